#include "screens/bus/MainViewController.h"

#include "app/ViewController.h"
#include "data/SummaryInfo.h"
#include "platform/kit/AlertView.h"
#include "config/AppConfig.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/UserDefaults.h"
#include "platform/mapkit/MapBusLineResult.h"
#include "platform/mapkit/MapCityData.h"
#include "screens/account/AboutViewController.h"
#include "screens/account/HelpViewController.h"
#include "screens/bus/FormerMainViewController.h"
#include "screens/account/KSTWebViewController.h"
#include "screens/bus/RealBusViewController.h"
#include "search/SearcherInterface.h"
#include "screens/bus/NearbyListViewController.h"
#include "screens/bus/SearchViewController.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

KitButton* trialButton(const QString& title, QWidget* parent)
{
    auto* button = new KitButton(parent);
    button->setTitle(title);
    button->setTitleColor(Qt::white);
    button->setTitleColor(QColor(0xDD, 0xDD, 0xDD), KitButton::Highlighted);
    button->setBackgroundColor(QColor(0x45, 0x8B, 0x00));
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(16);
    button->setTitleFont(font);
    button->setFixedHeight(40);
    return button;
}

// A trial screen with the id it is given: it opens another, returns home, and tries the dialogs.
class TrialScreen : public BaseViewController {
public:
    explicit TrialScreen(qint64 pos)
        : pos(pos)
    {
    }
    qint64 getMyViewPosition() const override { return pos; }
    void viewDidLoad() override
    {
        BaseViewController::viewDidLoad();
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(12);
        connect(addButton(column, QStringLiteral("打开下一页")), &QAbstractButton::clicked, this, [this]() {
            if (ViewController* root = getMyViewController())
                root->showPage(this, new TrialScreen(pos == 23 ? 22 : 23));
        });
        connect(addButton(column, QStringLiteral("回到首页")), &QAbstractButton::clicked, this, [this]() {
            if (ViewController* root = getMyViewController())
                root->showPrevious(this, 1, nullptr);
        });
        connect(addButton(column, QStringLiteral("提示")), &QAbstractButton::clicked, this,
            [this]() { showDialog(QStringLiteral("这是一条两秒钟的提示")); });
        column->addStretch();
    }

private:
    KitButton* addButton(QVBoxLayout* column, const QString& title)
    {
        KitButton* button = trialButton(title, this);
        column->addWidget(button);
        return button;
    }
    qint64 pos;
};

} // namespace

MainViewController::MainViewController(QWidget* parent)
    : BaseViewController(parent)
{
}

void MainViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto* note = new QLabel(QStringLiteral("临时首页"), this);
    note->setAlignment(Qt::AlignCenter);
    column->addWidget(note);

    auto add = [this, column](const QString& title, std::function<void()> action) {
        KitButton* button = trialButton(title, this);
        connect(button, &QAbstractButton::clicked, this, std::move(action));
        column->addWidget(button);
    };
    // The information screens and the former home, side by side.
    auto* infoRow = new QHBoxLayout;
    infoRow->setSpacing(8);
    auto addInfo = [this, infoRow](const QString& title, std::function<BaseViewController*()> make) {
        KitButton* button = trialButton(title, this);
        connect(button, &QAbstractButton::clicked, this, [this, make]() {
            if (ViewController* root = getMyViewController())
                root->showPage(this, make());
        });
        infoRow->addWidget(button);
    };
    addInfo(QStringLiteral("关于"), [] { return new AboutViewController; });
    addInfo(QStringLiteral("帮助"), [] { return new HelpViewController; });
    addInfo(QStringLiteral("旧首页"), [] { return new FormerMainViewController; });
    column->addLayout(infoRow);
    // The business web pages (until the real home screen opens them).
    auto* webRow = new QHBoxLayout;
    webRow->setSpacing(8);
    auto addWeb = [this, webRow](const QString& title, qint64 position, const QString& path) {
        KitButton* button = trialButton(title, this);
        connect(button, &QAbstractButton::clicked, this, [this, position, path]() {
            const QString phone = UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("userPhone"));
            auto* page = new KSTWebViewController;
            page->setViewPosition(position);
            page->setUrl(AppConfig::businessBase() + QStringLiteral("vltBusinessServer/project/foreground/")
                + (path.contains(QLatin1String("%1")) ? path.arg(phone) : path));
            if (ViewController* root = getMyViewController())
                root->showPage(this, page);
        });
        webRow->addWidget(button);
    };
    addWeb(QStringLiteral("我的4G+"), 32, QStringLiteral("invoicePrinting/introduction.do?assPhone=%1"));
    addWeb(QStringLiteral("特惠精选"), 33, QStringLiteral("special/index.do?assPhone=%1"));
    addWeb(QStringLiteral("广告"), 49, QStringLiteral("ad/detail.do?id=1"));
    column->addLayout(webRow);
    add(QStringLiteral("打开“公告栏”"), [this]() {
        if (ViewController* root = getMyViewController())
            root->showPage(this, new TrialScreen(17));
    });
    add(QStringLiteral("线路搜索"), [this]() {
        if (ViewController* root = getMyViewController())
            root->showPage(this, new SearchViewController);
    });
    add(QStringLiteral("到站查询"), [this]() {
        if (ViewController* root = getMyViewController())
            root->showPage(this, new NearbyListViewController);
    });
    // The root's dialogs, busy indicator and network check, side by side.
    auto* toolRow = new QHBoxLayout;
    toolRow->setSpacing(8);
    auto addTool = [this, toolRow](const QString& title, std::function<void()> action) {
        KitButton* button = trialButton(title, this);
        connect(button, &QAbstractButton::clicked, this, std::move(action));
        toolRow->addWidget(button);
    };
    addTool(QStringLiteral("提示"), [this]() { showDialog(QStringLiteral("这是一条两秒钟的提示")); });
    addTool(QStringLiteral("对话框"), [this]() {
        showDialog(QStringLiteral("设置到站提醒？"), true, nullptr, QStringLiteral("设置提醒"),
            QStringLiteral("取消设置"));
    });
    addTool(QStringLiteral("忙碌"), [this]() {
        showProgress(QStringLiteral("正在搜索中..."));
        QTimer::singleShot(2000, this, [this]() { hideProgress(); });
    });
    addTool(QStringLiteral("网络"), [this]() { checkNetStatus(); });
    column->addLayout(toolRow);
    // A shortcut to the city's first line, opened as the search screen opens a line.
    add(QStringLiteral("实时公交（首条线路）"), [this]() {
        const auto city = MapCityData::shared();
        if (!city || city->lines.isEmpty() || !checkNetStatus())
            return;
        pendingReverseUid = city->lines.first().pairUid;
        showProgress(QStringLiteral("正在搜索中..."));
        if (!createMKSearcher()->busLineSearch(0, AppConfig::text(QStringLiteral("city/name")), city->lines.first().uid))
            hideProgress();
    });
    status = new QLabel(this);
    status->setAlignment(Qt::AlignCenter);
    column->addWidget(status);
    summary = new QLabel(this);
    summary->setAlignment(Qt::AlignCenter);
    column->addWidget(summary);
    column->addStretch();
}

void MainViewController::onRestart(const FilterObjPtr& filter, qint64 flag)
{
    Q_UNUSED(filter)
    status->setText(QStringLiteral("返回自 %1").arg(flag));
}

void MainViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // The usage summary runs from here on (a second start of the same summary changes nothing).
    if (ViewController* root = getMyViewController())
        root->startSummaryTrack();
}

void MainViewController::onSummaryReceive(const SummaryInfo& info)
{
    if (!summary)
        return;
    summary->setText(QStringLiteral("10分钟内共服务%1次查询，%2位用户在线").arg(info.allAccessNum).arg(info.activeNum));
}

void MainViewController::onProviderResponse(const NetRequestPtr& task, qint64 responseCode, const std::any& result)
{
    Q_UNUSED(task)
    hideProgress();
    const auto* line = std::any_cast<std::shared_ptr<MapBusLineResult>>(&result);
    if (responseCode != 0 || !line || !*line) {
        showDialog(QStringLiteral("没有搜索到相关信息！"));
        return;
    }
    auto filter = std::make_shared<FilterObj>();
    filter->mFlag = getMyViewPosition();
    filter->mTag = *line;
    filter->mObjs = pendingReverseUid;
    if (ViewController* root = getMyViewController())
        root->showPage(this, new RealBusViewController, filter);
}
