#pragma once

#include "app/BaseViewController.h"

class QLabel;

// TEMPORARY home screen (id 1) until the real one is built: a few buttons that open trial
// screens, so navigation, title bars, messages, alerts and the busy indicator can be tried by hand.
class MainViewController : public BaseViewController {
    Q_OBJECT
public:
    explicit MainViewController(QWidget* parent = nullptr);

    [[nodiscard]] qint64 getMyViewPosition() const override { return 1; }
    void viewDidLoad() override;
    void onRestart(const FilterObjPtr& filter, qint64 flag) override;
    void viewWillAppear(bool animated) override;
    void onSummaryReceive(const SummaryInfo& summary) override;
    // The line search behind the real-time bus button: opens the real-time bus screen.
    void onProviderResponse(const NetRequestPtr& task, qint64 responseCode, const std::any& result) override;

    [[nodiscard]] QLabel* statusLabel() const { return status; }
    [[nodiscard]] QLabel* summaryLabel() const { return summary; }

private:
    QLabel* status = nullptr;
    QLabel* summary = nullptr; // the usage summary from the root's poller

    QString pendingReverseUid;
};
