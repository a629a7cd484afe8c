#pragma once

#include "app/BaseViewController.h"
#include "data/NoticeInfo.h"
#include "data/SearcherProvider.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/TableView.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

class GonggaoHelper;

// Screen 17, "公告栏": the operator's bulletins, asked for once per screen on its first appearance
// with a working network, one row per bulletin with its icon, title, summary and date. Titles of
// bulletins already opened are grey; the read marks are read again at every appearance. A tap
// marks the bulletin read and opens its page.
class BulletinViewController : public BaseViewController,
                               public SearcherDelegate,
                               public TableViewDataSource,
                               public TableViewDelegate {
    Q_OBJECT
public:
    explicit BulletinViewController(QWidget* parent = nullptr);
    ~BulletinViewController() override;

    [[nodiscard]] qint64 getMyViewPosition() const override { return 17; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void doSearch();
    void onNoticeSearchResult(qint64 requestCode, qint64 responseCode, const QList<NoticeInfo>& result) override;

    int numberOfSectionsInTableView(TableView* tableView) override;
    int numberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    double heightForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    QWidget* viewForHeaderInSection(TableView* tableView, int section) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

    [[nodiscard]] GonggaoHelper* helper() const { return _helper.get(); }
    [[nodiscard]] const QStringList& yiduArray() const { return _yiduArray; }

    // What the screen shows, for its tests.
    [[nodiscard]] TableView* tableView() const { return _myTableView; }
    [[nodiscard]] const std::optional<QList<NoticeInfo>>& notices() const { return _notices; }
    [[nodiscard]] bool isSearchDone() const { return _isSearchDone; }

private:
    TableView* _myTableView = nullptr;
    std::optional<QList<NoticeInfo>> _notices;
    KitImage _defaultImg;
    std::unique_ptr<SearcherProvider> _searcher;
    bool _isSearchDone = false;
    std::unique_ptr<GonggaoHelper> _helper;
    QStringList _yiduArray;
};
