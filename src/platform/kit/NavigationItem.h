#pragma once

#include "platform/kit/BarButtonItem.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

// What the title bar shows for one screen: a title (or a title view) and the items on each side.
// The item views belong to the navigation item: they are deleted with it (that is, with the screen).
//
// Every navigation item of the application puts a fixed spacer before its single bar buttons:
// -10 on the left and -5 on the right, pulling the buttons towards the edges of the bar (Spacing).
class NavigationItem : public QObject {
    Q_OBJECT
public:
    explicit NavigationItem(QObject* parent = nullptr);
    ~NavigationItem() override;

    [[nodiscard]] QString title() const { return titleText; }
    void setTitle(const QString& title);
    [[nodiscard]] QWidget* titleView() const { return titleWidget; }
    void setTitleView(QWidget* view);

    // The spacer followed by the item (only the spacer when the item has no view).
    void setLeftBarButtonItem(const BarButtonItem& item);
    void setRightBarButtonItem(const BarButtonItem& item);
    void setLeftBarButtonItems(const QList<BarButtonItem>& items);
    void setRightBarButtonItems(const QList<BarButtonItem>& items);
    [[nodiscard]] const QList<BarButtonItem>& leftBarButtonItems() const { return leftItems; }
    [[nodiscard]] const QList<BarButtonItem>& rightBarButtonItems() const { return rightItems; }
    // The first item with a view on that side, or nullptr.
    [[nodiscard]] QWidget* leftBarButtonView() const;
    [[nodiscard]] QWidget* rightBarButtonView() const;

Q_SIGNALS:
    void changed();

private:
    void adopt(QWidget* view);
    QString titleText;
    QPointer<QWidget> titleWidget;
    QList<BarButtonItem> leftItems;
    QList<BarButtonItem> rightItems;
    QList<QPointer<QWidget>> owned;
};
