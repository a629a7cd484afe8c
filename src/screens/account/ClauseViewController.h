#pragma once

#include "app/BaseViewController.h"

class QLabel;
class ScrollView;

// Screen 24, "使用条款和隐私政策": the terms of service and privacy policy, one text scrolled
// in a view that fills the screen. It asks no server.
class ClauseViewController : public BaseViewController {
    Q_OBJECT
public:
    explicit ClauseViewController(QWidget* parent = nullptr);

    [[nodiscard]] qint64 getMyViewPosition() const override { return 24; }
    void viewDidLoad() override;

    // Nothing in the application calls these two: the terms are read, not signed.
    void doAccept();
    void doNoAccept();

    // The terms text shipped with the application.
    [[nodiscard]] static QString clauseText();

    // What the screen shows, for its tests.
    [[nodiscard]] ScrollView* scrollView() const { return scroll; }
    [[nodiscard]] QLabel* clauseLabel() const { return label; }

private:
    ScrollView* scroll = nullptr;
    QLabel* label = nullptr;
};
