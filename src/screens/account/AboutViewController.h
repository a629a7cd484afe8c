#pragma once

#include "app/BaseViewController.h"

class ImageView;
class KitButton;
class KitView;
class QLabel;

// Screen 23, "关于": the application's logo, name and version, what it does, and the button that
// opens the terms of service and privacy policy. Laid out once, on a card; it asks no server.
class AboutViewController : public BaseViewController {
    Q_OBJECT
public:
    explicit AboutViewController(QWidget* parent = nullptr);

    [[nodiscard]] qint64 getMyViewPosition() const override { return 23; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void showClause();

    // The name written with two blanks between its letters, a line feed, then the version.
    [[nodiscard]] static QString nameText(const QString& name, const QString& version);

    // What the screen shows, for its tests.
    [[nodiscard]] KitView* card() const { return cardView; }
    [[nodiscard]] ImageView* logo() const { return logoView; }
    [[nodiscard]] QLabel* nameLabel() const { return nameView; }
    [[nodiscard]] QLabel* descriptionLabel() const { return descriptionView; }
    [[nodiscard]] KitButton* clauseButton() const { return clauseBtn; }

private:
    KitView* cardView = nullptr;
    ImageView* logoView = nullptr;
    QLabel* nameView = nullptr;
    QLabel* descriptionView = nullptr;
    KitButton* clauseBtn = nullptr;
};
