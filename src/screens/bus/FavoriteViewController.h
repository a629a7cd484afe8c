#pragma once

#include "app/BaseViewController.h"
#include "data/SearcherProvider.h"
#include "platform/kit/AlertView.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/TableView.h"
#include "platform/mapkit/MapPoiInfo.h"
#include "store/FavoriteProvider.h"
#include "store/PoiInfo.h"

#include <QList>
#include <QPointer>

#include <memory>
#include <optional>

class KitButton;
class QAbstractAnimation;
class QLabel;
class SegmentedControl;

// Screen 25, "线路收藏": the saved lines and the saved stations on two tabs, read from the favourites
// store once when the view loads. In edit mode rows are marked by taps and the marked ones are
// deleted after a confirmation; a saved line opens its real-time screen and a saved station its
// lines-at-a-station screen. A third list, the planned-route history, has a table of its own that
// no control brings on show.
class FavoriteViewController : public BaseViewController,
                               public SearcherDelegate,
                               public TableViewDataSource,
                               public TableViewDelegate,
                               public AlertViewDelegate {
    Q_OBJECT
public:
    explicit FavoriteViewController(QWidget* parent = nullptr);
    ~FavoriteViewController() override;

    [[nodiscard]] qint64 getMyViewPosition() const override { return 25; }
    QWidget* getRightBarView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void doEdit();
    void addFootView();
    void doCancelAll();
    void doSelectAll();
    void doDelete();
    void willDismissWithButtonIndex(AlertView* alertView, qint64 buttonIndex) override;
    void changeFavorite(qint64 tab, bool isMark, bool isDel);
    void changeFavoriteTypeWithIndex(qint64 tab);
    void changeFavoriteType(SegmentedControl* control);
    [[nodiscard]] TableView* getTableViewByIndex(qint64 tab) const;

    int numberOfSectionsInTableView(TableView* tableView) override;
    int numberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    double heightForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    QWidget* viewForHeaderInSection(TableView* tableView, int section) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

    void onProviderResponse(const NetRequestPtr& task, qint64 responseCode, const std::any& result) override;
    void onStationBusSearchResult(qint64 requestCode, qint64 responseCode, const QList<BusInfo>& result) override;

    // What the screen shows, for its tests.
    [[nodiscard]] qint64 tabIndex() const { return _tabIndex; }
    [[nodiscard]] bool isEditMode() const { return _isEditMode; }
    [[nodiscard]] const std::optional<QList<PoiInfo>>& listOf(qint64 tab) const;
    [[nodiscard]] SegmentedControl* tabControl() const { return segment; }
    [[nodiscard]] QWidget* footView() const { return _footView; }
    [[nodiscard]] KitButton* editButton() const { return editBtn; }
    [[nodiscard]] KitButton* doneButton() const { return doneBtn; }
    [[nodiscard]] KitButton* footButton(int index) const { return footButtons.value(index); }
    // Ends a running tab slide at once.
    void finishSlide();

private:
    std::optional<QList<PoiInfo>>* listRef(qint64 tab);
    [[nodiscard]] qint64 tabOf(const TableView* tableView) const;
    [[nodiscard]] static int storeTypeOf(qint64 tab);

    qint64 _tabIndex = 0;
    std::optional<QList<PoiInfo>> _buslines;
    std::optional<QList<PoiInfo>> _stations;
    std::optional<QList<PoiInfo>> _historys;
    TableView* _buslineTableView = nullptr;
    TableView* _stationTableView = nullptr;
    TableView* _historyTableView = nullptr;
    bool _isEditMode = false;
    KitImage _noSelectedImg;
    KitImage _selectedImg;
    QPointer<QWidget> _barContainerView;
    QWidget* _footView = nullptr;
    QColor _buttonBgColor;
    std::unique_ptr<FavoriteProvider> _favoriteProvider;
    std::unique_ptr<SearcherProvider> _searcher;
    qint64 _mPosition = 0;
    MapPoiInfo _tmpStartPoi;
    MapPoiInfo _tmpEndPoi;

    SegmentedControl* segment = nullptr;
    QPointer<KitButton> editBtn;
    QPointer<KitButton> doneBtn;
    QList<KitButton*> footButtons;
    QPointer<QAbstractAnimation> slide;
};
