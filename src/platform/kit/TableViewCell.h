#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

// One row of a TableView: a content view over the cell's bounds, with an optional background view
// and a selected-background view shown while the row is highlighted or selected. While highlighted
// the filled backgrounds inside the content view are left unpainted, so the selected background
// shows through them.
class TableViewCell : public QWidget {
    Q_OBJECT
public:
    explicit TableViewCell(const QString& reuseIdentifier, QWidget* parent = nullptr);

    [[nodiscard]] QString reuseIdentifier() const { return identifier; }
    [[nodiscard]] QWidget* contentView() const { return content; }

    // The cell takes the views (nullptr removes them).
    void setBackgroundView(QWidget* view);
    [[nodiscard]] QWidget* backgroundView() const { return background; }
    void setSelectedBackgroundView(QWidget* view);
    [[nodiscard]] QWidget* selectedBackgroundView() const { return selectedBackground; }
    void setBackgroundColor(const QColor& color);

    void setHighlighted(bool highlighted);
    [[nodiscard]] bool isHighlighted() const { return highlighted; }
    void setSelected(bool selected, bool animated = false);
    [[nodiscard]] bool isSelected() const { return selected; }

    // Tags name views inside a cell, as the cells' labels are found again: the views' tags of
    // ViewTag, so a tag set either way is found either way.
    static void setTag(QWidget* view, int tag);
    // The view itself or its first descendant with that tag, or nullptr.
    [[nodiscard]] static QWidget* viewWithTag(QWidget* root, int tag);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void updateStateViews();
    QString identifier;
    QWidget* content;
    QWidget* background = nullptr;
    QWidget* selectedBackground = nullptr;
    QColor fill = Qt::transparent;
    bool highlighted = false;
    bool selected = false;
    QList<QPointer<QWidget>> unfilled; // content views whose fill is suspended while highlighted
};
