#pragma once

#include "app/BaseViewController.h"
#include "controls/TSPopoverTextProgress.h"
#include "data/RealbusTrackProvider.h"
#include "platform/kit/AlertView.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/KitImage.h"

#include <QColor>
#include <QMutex>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

#include <memory>

class DispatchQueue;
class FavoriteProvider;
class GestureRecognizer;
class ImageView;
class MapBusLineResult;
class QLabel;
class ScrollView;
class UnclippedView;

// The real-time bus screen (id 7): one line at one station. The line's stations stand as a
// vertical strip, its last station at the top; a stop line runs under the chosen station and the
// next buses approaching it are drawn in the column to its right, each with its distance and
// minutes, redrawn from every answer of the screen's own poller while the screen is visible. A tap
// on a station chooses it, a tap on a bus shows its pop-up, a long press on a station sets the
// arrival alarm; the title bar holds the map and favourite buttons, the bar at the bottom the
// line's direction, its first and last departures and the button to the opposite direction.
//
// The bus texts are built on the screen's serial queue and the views on the main thread.
class RealBusViewController : public BaseViewController, public RealbusTrackDelegate, public AlertViewDelegate {
    Q_OBJECT
public:
    explicit RealBusViewController(QWidget* parent = nullptr);
    ~RealBusViewController() override;

    // Title-bar hooks.
    [[nodiscard]] qint64 getMyViewPosition() const override { return 7; }
    void setFilter(const FilterObjPtr& filter, qint64 flag) override;
    QString getBackTitle() override;
    QWidget* getRightBarView() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The station strip.
    void addAllStationView();
    double addStationView(QWidget* view, double offsetY, const KitImage& bgImg, const QColor& textColor,
        const QString& name, int index);
    // (station view width, name button width) for a name of that size.
    static QSizeF getParamWidth(const QWidget* view, const QSizeF& stationSize, double alarmImgWidth,
        const KitImage& bgImg);
    void resetStation(int index);
    void changeStationView(int index, const KitImage& bgImg, const QColor& textColor);
    void changeStation(KitButton* button);
    void removeAllStationView();

    // The buses.
    void onRealBusTrackResult(const RealbusResult& result) override;
    void onRealBusTrackFailed(int failedInRow) override;
    void addRealBus(UnclippedView* view, double itemWidth, double itemRatio, int itemIndex, const KitImage& arrowImg,
        const QString& busIcon, const QString& dest);
    void busTouched(GestureRecognizer* recognizer);
    void removeRealbusView();

    // The destination bar and the summary line.
    QWidget* createBusDestView();
    void setDestData();
    void onSummaryReceive(const SummaryInfo& summary) override;

    // Actions: the arrival alarm, the favourite line, the opposite direction and the map.
    void onStationLongPressed(GestureRecognizer* recognizer);
    void willDismissWithButtonIndex(AlertView* alertView, qint64 buttonIndex) override;
    void setAlarmView(int index, bool isAlarm);
    void onFinishAlarmReceive(const QString& busUid, const QString& stationUid) override;
    void doFavorite(KitButton* button);
    void showReverseBus(KitButton* button);
    void onProviderResponse(const NetRequestPtr& task, qint64 responseCode, const std::any& result) override;
    void showMap(KitButton* button);

    // Properties.
    [[nodiscard]] TSPopoverTextProgress* mPopText() const { return popText; }
    [[nodiscard]] QString mCurrentStation() const;
    void setMCurrentStation(const QString& name);
    // The pop-up texts as the serial queue holds them (read on the queue).
    [[nodiscard]] QStringList mBusInfoStringArrarys() const;

    // State read by the root container, the map screen and tests.
    [[nodiscard]] const std::shared_ptr<MapBusLineResult>& getBusLineResult() const { return busLineResult; }
    [[nodiscard]] QString getCurStation() const { return curStation; }
    [[nodiscard]] QString getBusRid() const { return busRid; }
    [[nodiscard]] int getSelectedIndex() const { return selectedIndex; }
    [[nodiscard]] int getAlarmIndex() const { return alarmIndex; }
    [[nodiscard]] bool getIsInFavorite() const { return isInFavorite; }
    [[nodiscard]] RealbusTrackProvider* getBusTracker() const { return busTracker.get(); }
    [[nodiscard]] DispatchQueue* getQueue() const { return queue.get(); }
    [[nodiscard]] ScrollView* getScrollView() const { return scrollView; }
    [[nodiscard]] QWidget* getStationContainerView() const { return stationContainerView; }
    [[nodiscard]] QWidget* getStopLineView() const { return stopLineView; }
    [[nodiscard]] UnclippedView* getRealBusContainerView() const { return realBusContainerView; }
    [[nodiscard]] QLabel* getSummaryLabel() const { return summaryLabel; }
    // The bus column is marked out of date (greyed, with a note) after failed polls.
    [[nodiscard]] bool isBusColumnOutOfDate() const { return busesOutOfDate; }
    [[nodiscard]] QLabel* getOutOfDateLabel() const { return outOfDateLabel; }
    [[nodiscard]] QWidget* getBusDestView() const { return busDestView; }
    [[nodiscard]] KitButton* getFavoriteBtn() const { return favoriteBtn; }
    [[nodiscard]] ImageView* getStationAlarmView() const { return stationAlarmView; }
    [[nodiscard]] double getStationHeight() const { return stationHeight; }

    // The station id of a station title: the lower-case hexadecimal MD5 of its UTF-8 bytes.
    static QString stationIdOf(const QString& title);

private:
    [[nodiscard]] int stationCount() const;
    [[nodiscard]] QString stationTitle(int index) const;
    void placeStopLine(int index);
    void placeRealBusContainer();
    void animateAlarmViews(int narrowIndex, int widenIndex);
    void refreshFavoriteButton();
    void showBusPopup(const QString& text);
    void setBusesOutOfDate(bool outOfDate);
    void logEvent(const char* eventId);

    // Page parameters and state.
    std::shared_ptr<MapBusLineResult> busLineResult;
    QString curStation;
    QString busRid;
    int selectedIndex = -1;
    int alarmIndex = -1;
    bool isInFavorite = false;
    std::unique_ptr<RealbusTrackProvider> busTracker;
    std::unique_ptr<FavoriteProvider> favoriteProvider;
    std::unique_ptr<DispatchQueue> queue;
    // Emptied, filled and read on the queue only.
    QStringList busInfoStrings;
    mutable QMutex currentStationLock;
    QString currentStation;
    QPointer<TSPopoverTextProgress> popText;
    // Counts every clearing of the bus column (main thread): a bus view queued before the latest
    // clearing belongs to an older answer or station and is not drawn.
    quint64 busViewsGeneration = 0;
    bool busesOutOfDate = false;

    // Looks.
    double stationHeight = 0;
    KitImage stationNormalBgImg;
    KitImage stationSelectedBgImg;
    QColor stationNormalColor;
    QColor stationSelectedColor;
    KitImage buslineArrowImg;

    // Views.
    ImageView* stationAlarmView = nullptr;
    ScrollView* scrollView = nullptr;
    QWidget* stationContainerView = nullptr;
    QWidget* stopLineView = nullptr;
    UnclippedView* realBusContainerView = nullptr;
    QLabel* summaryLabel = nullptr;
    QLabel* outOfDateLabel = nullptr;
    QWidget* busDestView = nullptr;
    QPointer<KitButton> favoriteBtn;
};
