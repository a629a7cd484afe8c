#pragma once

#include "app/BaseViewController.h"
#include "data/SearcherProvider.h"
#include "platform/mapkit/MapPoiInfo.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QRectF>

#include <memory>

class KitButton;
class MapTransitRouteLine;
class ScrollView;
class SearcherInterface;

// The transit plan detail (id 6): one plan, step by step, on a scrolling page: a header with the
// plan's title, duration and stations ridden, a start block (with the first walk), a block per later
// walk and per ride, and an end block, over a route strip running down the left side. A bus ride's
// block opens the real-time screen of its line at the boarding stop (after the bus-data line search
// for the opposite direction's id and the map kit's bus-line search). The title-bar button shows the
// plan on the map, or goes back to the map that opened the detail.
//
// The plan arrives titled by the plan list: the nodes carry the boarding and alighting stop names.
class TransitDetailViewController : public BaseViewController, public SearcherDelegate {
    Q_OBJECT
public:
    explicit TransitDetailViewController(QWidget* parent = nullptr);
    ~TransitDetailViewController() override;

    [[nodiscard]] qint64 getMyViewPosition() const override { return 6; }
    void setFilter(const FilterObjPtr& filter, qint64 flag) override;
    QString getBackTitle() override;
    QWidget* getRightBarView() override;
    void viewDidLoad() override;

    QWidget* createStartStepView(const QRectF& frame, double labelHeight, const QColor& itemBgColor,
        const QFont& labelFont, const QColor& labelColor, const QString& startStation, const QString& startStepStr);
    QWidget* createWalkView(const QRectF& frame, double labelHeight, const QFont& labelFont, const QColor& labelColor,
        const QString& walkDest, bool isArrow);
    KitButton* createPassView(const QRectF& frame, const QColor& itemBgColor, const QFont& labelFont,
        const QColor& labelColor, double labelHeight, const QString& name, const QString& upStation,
        const QString& passDest, const QString& downStation);
    QWidget* createChangeStationView(const QRectF& frame, const QFont& labelFont, const QColor& labelColor,
        const QString& text, const QString& mark);
    QWidget* createStopStepView(const QRectF& frame, const QColor& itemBgColor, const QFont& labelFont,
        const QColor& labelColor, const QString& stopStation);
    // The header; answers its height (43).
    double addDestView(QWidget* parent, const QRectF& frame, const QString& title, const QString& timeStr,
        const QString& walkTime, int passStationNum);

    void showMap();
    void showRealBus(KitButton* sender);
    void onPoiSearchResult(qint64 requestCode, qint64 responseCode, const QList<MapPoiInfo>& result) override;
    void onProviderResponse(const NetRequestPtr& task, qint64 responseCode, const std::any& result) override;

    // The boarding stop's name as the real-time screen knows the station: a final "站" dropped from a
    // title of more than one character.
    [[nodiscard]] static QString stationNameOf(const QString& nodeTitle);
    // The header's second line: "约%@分钟  共%d站", without "分钟" after whole days or hours.
    [[nodiscard]] static QString headerLine(const QString& timeStr, int passStationNum);

    [[nodiscard]] ScrollView* getScrollView() const { return scrollView; }
    [[nodiscard]] QWidget* getRouteStrip() const { return routeStrip; }
    // The page's blocks from top to bottom: start, walks and rides, end (the header not included).
    [[nodiscard]] const QList<QPointer<QWidget>>& getBlocks() const { return blocks; }
    [[nodiscard]] QWidget* getHeader() const { return header; }
    [[nodiscard]] int getStationTotal() const { return stationTotal; }
    [[nodiscard]] const std::shared_ptr<MapTransitRouteLine>& getRoute() const { return _transitRouteLine; }
    [[nodiscard]] QString getBusRid() const { return _busRid; }

private:
    std::shared_ptr<MapTransitRouteLine> _transitRouteLine;
    MapPoiInfo _startPoi;
    MapPoiInfo _endPoi;
    int _curStepIndex = -1;
    QString _busRid;
    std::unique_ptr<SearcherProvider> _searcher;
    std::shared_ptr<SearcherInterface> lineSearcher; // the map search of the ride being opened

    ScrollView* scrollView = nullptr;
    QWidget* routeStrip = nullptr;
    QWidget* header = nullptr;
    QList<QPointer<QWidget>> blocks;
    int stationTotal = 0;
};
