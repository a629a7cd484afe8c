/*
 * Builds the More screen: a banner showing the login state, three rows leading to feedback, help
 * and about, a login or logout button, and an account-switch button. setLoginUI reads "userPhone"
 * from user defaults and re-lays out the banner and both buttons. It runs on load, on appear, on
 * return from the login screen, on "Notification", after logout and after a switch. The switch
 * lists the saved accounts other than the current one and logs in with the chosen row's stored
 * password value through "automaticLogin". A successful switch updates the row's time, the
 * defaults and the banner.
 */
#include "screens/account/MoreViewController.h"

#include "app/ViewController.h"
#include "data/UserInfo.h"
#include "net/MainViewProvider.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/kit/ImageView.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/KitView.h"
#include "platform/kit/MainScreen.h"
#include "platform/kit/NotificationCenter.h"
#include "platform/kit/UserDefaults.h"
#include "platform/kit/ViewTag.h"
#include "screens/account/AboutViewController.h"
#include "screens/account/AccountForm.h"
#include "screens/account/HelpViewController.h"
#include "screens/account/LoginViewController.h"
#include "screens/account/SuggestViewController.h"
#include "store/FmdbHelper.h"
#include "store/MQuellor.h"
#include "util/Fonts.h"
#include "util/Tools.h"

#include <QLabel>

namespace {
constexpr double rowHeight = 44;
const QString secondLine = QStringLiteral("登录后可同步收藏夹");
} // namespace

MoreViewController::MoreViewController(QWidget* parent)
    : BaseViewController(parent)
{
}

MoreViewController::~MoreViewController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

// Each row is a full-width white button with a bottom line, a title label and a next arrow. The
// children ignore the mouse, so every click lands on the row button, and each row is also kept in
// rows.
KitButton* MoreViewController::addRow(double y, const QString& title)
{
    const double W = getMyWidth();
    auto* row = new KitButton(QRectF(0, y, W, rowHeight).toRect(), this);
    row->setBackgroundColor(Qt::white);
    auto* line = new KitView(QRectF(0, rowHeight - 0.5, W, 0.5).toRect(), Tools::colorWithHex(0xE8E8E8), 0, row);
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* label = new QLabel(title, row);
    label->setGeometry(QRectF(15, 0, W - 30, rowHeight).toRect());
    label->setFont(Fonts::fontWithName(QStringLiteral("Helvetica"), 16));
    label->setStyleSheet(QStringLiteral("color: #333333; background: transparent;"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    const KitImage next = KitImage::named(QStringLiteral("ic_next"));
    auto* nextView = new ImageView(next, row);
    // With no image the arrow keeps a 9 by 15 area so the layout does not collapse.
    const QSize nextSize = next.isNull() ? QSize(9, 15) : next.size();
    nextView->setGeometry(QRectF(W - 15 - nextSize.width(), (rowHeight - nextSize.height()) / 2, nextSize.width(),
        nextSize.height())
            .toRect());
    rows.append(row);
    return row;
}

void MoreViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    const double W = getMyWidth();
    // A login elsewhere posts "Notification", which makes this screen redraw its login state.
    NotificationCenter::defaultCenter().addObserver(
        this, QStringLiteral("Notification"), [this](const QVariant& object) { Notification(object); });

    // The banner: the head picture on its round background, the status label, and the mark tagged
    // 3000 that invites a login.
    _loginBannerBtn = new KitButton(QRectF(0, 15, W, bannerHeight).toRect(), this);
    _loginBannerBtn->setBackgroundColor(Qt::white);
    connect(_loginBannerBtn, &QAbstractButton::clicked, this, &MoreViewController::trafficVedioClick);
    _headerBGView = new KitView(QRectF(15, 15, 70, 70).toRect(), Tools::colorWithHex(0xF0F0F0), 0, _loginBannerBtn);
    // The radius is half of the 70-point side, which makes the background round.
    _headerBGView->setCornerRadius(35);
    _headerBGView->setAttribute(Qt::WA_TransparentForMouseEvents);
    _loginImgView = new ImageView(KitImage(), _headerBGView);
    _loginImgView->setGeometry(0, 0, 70, 70);
    _loginStatusLabel = new QLabel(_loginBannerBtn);
    _loginStatusLabel->setGeometry(QRectF(100, 0, W - 130, 60).toRect());
    _loginStatusLabel->setFont(Fonts::fontWithName(QStringLiteral("Helvetica"), 16));
    _loginStatusLabel->setStyleSheet(QStringLiteral("color: #333333; background: transparent;"));
    _loginStatusLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    const KitImage next = KitImage::named(QStringLiteral("ic_next"));
    auto* invite = new ImageView(next, _loginBannerBtn);
    const QSize nextSize = next.isNull() ? QSize(9, 15) : next.size();
    invite->setGeometry(QRectF(W - 15 - nextSize.width(), (bannerHeight - nextSize.height()) / 2, nextSize.width(),
        nextSize.height())
            .toRect());
    // The tag is how setLoginUI finds this mark again in order to show or hide it.
    ViewTag::setTag(invite, 3000);

    // The three rows start 15 below the banner, each 44 high: rowsTop, rowsTop + 44 and rowsTop +
    // 88.
    const double rowsTop = 15 + bannerHeight + 15;
    connect(addRow(rowsTop, QStringLiteral("用户反馈")), &QAbstractButton::clicked, this,
        &MoreViewController::suggestClick);
    connect(addRow(rowsTop + rowHeight, QStringLiteral("帮助")), &QAbstractButton::clicked, this,
        &MoreViewController::helpClick);
    connect(addRow(rowsTop + 2 * rowHeight, QStringLiteral("关于")), &QAbstractButton::clicked, this,
        &MoreViewController::aboutClick);

    // The y value is a placeholder; layoutLoginButton sets the real position once the state is
    // known.
    _loginButton = AccountForm::greenButton(QRectF(20, 0, W - 40, 44), QStringLiteral("登录"), this);
    connect(_loginButton, &QAbstractButton::clicked, this, &MoreViewController::loginClick);

    nologinImg = KitImage::named(QStringLiteral("ic_nologin_header"));
    loginImg = KitImage::named(QStringLiteral("ic_login_header"));

    // The button starts with no size; setLoginUI either places it or moves it off the screen.
    _qiehuanButtom = AccountForm::greenButton(QRectF(0, 0, 0, 0), QStringLiteral("切换账号"), this);
    _qiehuanButtom->setTitleShadowColor(QColor(0, 0, 0, 0), QPointF(0, 0));
    connect(_qiehuanButtom, &QAbstractButton::clicked, this, &MoreViewController::qiehuanzhanghao);

    // Runs only after every widget it touches exists.
    setLoginUI();
}

void MoreViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    setLoginUI();
    AnalyticsClient::beginLogPageView(QStringLiteral("更多"));
}

void MoreViewController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    AnalyticsClient::endLogPageView(QStringLiteral("更多"));
}

void MoreViewController::onRestart(const FilterObjPtr& filter, qint64 flag)
{
    BaseViewController::onRestart(filter, flag);
    // Flag 19 is the login screen's position, so coming back from a login refreshes the banner.
    if (flag == 19)
        setLoginUI();
}

void MoreViewController::Notification(const QVariant& object)
{
    Q_UNUSED(object)
    setLoginUI();
}

void MoreViewController::layoutLoginButton()
{
    const double W = getMyWidth();
    const double H = getMyHeight();
    // The button is anchored to the bottom with a gap of _dengYueshu. With H = 600, the logged-in
    // gap of 72 puts it at 484 and the logged-out gap of 14 puts it at 542.
    _loginButton->setGeometry(QRectF(20, H - 44 - _dengYueshu, W - 40, 44).toRect());
}

void MoreViewController::setLoginUI()
{
    // Guards against calls from appear, restart or the notification before viewDidLoad has built
    // the widgets.
    if (!_loginStatusLabel)
        return;
    const double SW = MainScreen::width();
    const double SH = MainScreen::height();
    const QString userPhone = UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("userPhone"));
    QWidget* invite = ViewTag::viewWithTag(_loginBannerBtn, 3000);
    QRect label = _loginStatusLabel->geometry();
    // Logged-in means the string is not null, so an empty but present value also shows as logged
    // in.
    if (!userPhone.isNull()) {
        _loginImgView->setImage(loginImg);
        invite->hide();
        // Plain text, so the phone number is never read as markup; the other branch switches to
        // rich text.
        _loginStatusLabel->setTextFormat(Qt::PlainText);
        _loginStatusLabel->setText(userPhone);
        _loginButton->setTitle(QStringLiteral("注销"));
        _dengYueshu = 72;
        // While logged in, the switch button sits 122 above the screen's bottom, above the raised
        // login button.
        _qiehuanButtom->setGeometry(QRectF(20, SH - 122, SW - 40, 44).toRect());
        label.moveTop(qRound((bannerHeight - label.height()) / 2));
    } else {
        _dengYueshu = 14;
        // Logged out, the switch button is moved 100 below the screen's bottom instead of being
        // hidden.
        _qiehuanButtom->setGeometry(QRectF(20, SH + 100, SW - 40, 44).toRect());
        _loginImgView->setImage(nologinImg);
        invite->show();
        // "未登录", a blank line, then the second line in light grey.
        _loginStatusLabel->setTextFormat(Qt::RichText);
        _loginStatusLabel->setText(
            QStringLiteral("未登录<br><br><span style=\"color:#AAAAAA\">%1</span>").arg(secondLine));
        _loginButton->setTitle(QStringLiteral("登录"));
        // The label is centred together with the invite mark's height, because the mark is shown
        // in this state.
        label.moveTop(qRound((bannerHeight - label.height() - invite->height()) / 2));
    }
    _loginStatusLabel->setGeometry(label);
    layoutLoginButton();
}

// Login and logout

void MoreViewController::loginClick()
{
    checkLogin();
}

void MoreViewController::checkLogin()
{
    // Logged in asks for confirmation and logs out in willDismissWithButtonIndex; otherwise the
    // login screen opens.
    if (!UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("userPhone")).isNull()) {
        // The only alert this screen answers: the switch's refusal has no delegate.
        showDialog(QStringLiteral("是否退出登录？"), true, this);
        return;
    }
    if (ViewController* root = getMyViewController())
        root->showPage(this, new LoginViewController);
}

void MoreViewController::willDismissWithButtonIndex(AlertView* alertView, qint64 buttonIndex)
{
    // Logout runs only for the alert's cancel-button index; any other button leaves the login as
    // it is.
    if (buttonIndex != alertView->cancelButtonIndex())
        return;
    if (ViewController* root = getMyViewController())
        root->loginOut();
    // Redraws after loginOut so the banner shows the result of the logout.
    setLoginUI();
}

void MoreViewController::suggestClick()
{
    if (ViewController* root = getMyViewController())
        root->showPage(this, new SuggestViewController);
}

void MoreViewController::helpClick()
{
    if (ViewController* root = getMyViewController())
        root->showPage(this, new HelpViewController);
}

void MoreViewController::aboutClick()
{
    if (ViewController* root = getMyViewController())
        root->showPage(this, new AboutViewController);
}

// The account switch

void MoreViewController::qiehuanzhanghao()
{
    // The current account is left out of the list, so the switch never offers the number already
    // in use.
    const QString current = UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("userPhone"));
    // Rebuilt on every open, so the sheet's indexes match this list in clickedButtonAtIndex.
    _zhanghaoArray1.clear();
    QStringList titles;
    for (const QVariantMap& row : FmdbHelper().chaxunzhanghao()) {
        const QString phone = row.value(QStringLiteral("phonenum")).toString();
        if (phone == current)
            continue;
        _zhanghaoArray1.append(row);
        titles.append(phone);
    }
    if (_zhanghaoArray1.isEmpty()) {
        auto* alert = new AlertView(
            QStringLiteral("提示"), QStringLiteral("没有可以切换的账号"), nullptr, QStringLiteral("确定"));
        alert->show();
        return;
    }
    auto* sheet = new ActionSheet(QStringLiteral("切换账号"), this, QStringLiteral("取消"), titles);
    sheet->showInView(this);
}

void MoreViewController::clickedButtonAtIndex(ActionSheet* actionSheet, qint64 buttonIndex)
{
    Q_UNUSED(actionSheet)
    if (buttonIndex < 1 || buttonIndex > _zhanghaoArray1.size())
        return;
    // Kept so that the answer knows which account was chosen.
    _currDict = _zhanghaoArray1.at(buttonIndex - 1);
    mainViewProvider = std::make_unique<MainViewProvider>();
    mainViewProvider->setDelegate(this);
    auto info = std::make_shared<UserInfo>();
    info->userId = _currDict.value(QStringLiteral("phonenum")).toString();
    // The row's stored password value is sent as "pwd" unchanged, with no hashing here.
    info->userPwd = _currDict.value(QStringLiteral("password")).toString();
    const QVariantMap params { { QStringLiteral("phone"), info->userId }, { QStringLiteral("pwd"), info->userPwd },
        { QStringLiteral("version"), QStringLiteral(VELTO_VERSION) },
        { QStringLiteral("imei"), MQuellor::getQuellor() }, { QStringLiteral("model"), Tools::deviceString() } };
    mainViewProvider->requestInformationWithInterParam(
        MainViewProvider::dictionaryTOjsonString(params), info, QStringLiteral("automaticLogin"));
}

void MoreViewController::automaticLogin(const QVariant& data)
{
    hideProgress();
    if (!AccountForm::isResultOne(data)) {
        // The rider stays logged in as before: a refused or unanswered switch changes nothing.
        AccountForm::showRefusal(data);
        return;
    }
    const QString phone = _currDict.value(QStringLiteral("phonenum")).toString();
    // Refreshing the row's time makes it the latest account that the login screen pre-fills.
    FmdbHelper().update1({ { QStringLiteral("time"), AccountForm::nowText() }, { QStringLiteral("phonenum"), phone } });
    auto& defaults = UserDefaults::standardUserDefaults();
    // Both keys get the phone number, as the login screen's "automaticLogin" path does.
    defaults.setObject(phone, QStringLiteral("key_current_user_name"));
    defaults.setObject(phone, QStringLiteral("userPhone"));
    defaults.synchronize();
    NotificationCenter::defaultCenter().postNotificationName(
        QStringLiteral("Notification"), QVariant::fromValue<QObject*>(this));
    setLoginUI();
}
