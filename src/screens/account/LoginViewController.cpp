/*
 * Builds the login screen and runs its login request. The password field shows either typed text
 * or a filler for a saved account, and _isMingwen records which, so passwordHash sends either the
 * MD5 of the typed text or the saved account's stored hash. doLogin checks the input, records what
 * goes out in sent, and asks for "automaticLogin". Both answer handlers end in loginSucceeded,
 * which stores the user keys, posts "Notification", saves the account when a box is checked, and
 * returns to the opener. The keyboard notifications move the view up while a keyboard is shown and
 * restore the remembered geometry when it hides.
 */
#include "screens/account/LoginViewController.h"

#include "app/ViewController.h"
#include "controls/CheckBox.h"
#include "controls/UITextFieldEx.h"
#include "data/UserInfo.h"
#include "net/MainViewProvider.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/kit/KeyboardNotifier.h"
#include "platform/kit/ImageView.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/KitView.h"
#include "platform/kit/MainScreen.h"
#include "platform/kit/NotificationCenter.h"
#include "platform/kit/PanGestureRecognizer.h"
#include "platform/kit/TapGestureRecognizer.h"
#include "platform/kit/UserDefaults.h"
#include "screens/account/AccountForm.h"
#include "screens/account/ForgetPassViewController.h"
#include "screens/account/RigesterViewController.h"
#include "store/FmdbHelper.h"
#include "store/MQuellor.h"
#include "util/Fonts.h"
#include "util/Tools.h"
#include "util/WXUtil.h"

#include <QApplication>
#include <QLineEdit>

namespace {
const QString savePasswordKey = QStringLiteral("保存密码");
const QString autoLoginKey = QStringLiteral("自动登录");

// A box counts as checked when the user-defaults string under its key equals CheckBox::chosenText;
// the keys are the same strings given to the two CheckBox constructors.
bool isChecked(const QString& key)
{
    return UserDefaults::standardUserDefaults().stringForKey(key) == QString::fromUtf8(CheckBox::chosenText);
}
} // namespace

LoginViewController::LoginViewController(QWidget* parent)
    : BaseViewController(parent)
{
}

LoginViewController::~LoginViewController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

void LoginViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    // W and H are this view's size and lay out every row; SW is the screen width, used only to
    // right-align the auto-login box and the register link.
    const double W = getMyWidth();
    const double H = getMyHeight();
    const double SW = MainScreen::width();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(238, 238, 238));
    setPalette(palette);
    setAutoFillBackground(true);

    auto* background = new ImageView(KitImage::named(QStringLiteral("bg_imgview_login")), this);
    background->setGeometry(QRectF(0, 0, W, H).toRect());

    // Rows are stacked up from the bottom edge: phone at H - 240, password at H - 185, boxes at H
    // - 130, login at H - 105, links at H - 55. With H = 600 the phone row starts at 360.
    auto* phoneRow = new KitView(QRectF(10, H - 240, W - 20, 45).toRect(), Qt::white, 0, this);
    _usernameTF = new QLineEdit(phoneRow);
    _usernameTF->setGeometry(QRectF(5, 0, phoneRow->width() - 5, 45).toRect());
    AccountForm::styleField(_usernameTF);
    _usernameTF->setPlaceholderText(QStringLiteral("手机号码"));
    _usernameTF->setInputMethodHints(Qt::ImhDigitsOnly);
    _usernameTF->setObjectName(QStringLiteral("usernameTF"));

    const KitImage arrowImage = KitImage::named(QStringLiteral("down_arrow"));
    arrow = new ImageView(arrowImage, _usernameTF);
    // With no image the arrow still gets a 20 by 20 area, so it can still be clicked.
    const QSize arrowSize = arrowImage.isNull() ? QSize(20, 20) : arrowImage.size();
    // The arrow is placed in the phone field's own coordinates, centred on x = W - 40 and on the
    // 45-high row's middle (22.5). A 20 by 20 arrow gets x = W - 50 and y = 12.5 before rounding.
    arrow->setGeometry(QRectF(W - 40 - arrowSize.width() / 2.0, 22.5 - arrowSize.height() / 2.0, arrowSize.width(),
        arrowSize.height())
            .toRect());
    arrow->setCursor(Qt::PointingHandCursor);
    // A tap on the arrow opens the sheet of saved accounts.
    new TapGestureRecognizer(arrow, [this](GestureRecognizer*) { selectZhanghao(); });
    // A click on the arrow would put the focus in the phone field around it, and the account sheet
    // would give it back there. The arrow takes the click's focus itself and hands it straight
    // back to where it was, so that the sheet leaves it there (typing goes on where it was).
    arrow->setFocusPolicy(Qt::ClickFocus);
    connect(qApp, &QApplication::focusChanged, arrow, [this](QWidget* before, QWidget* now) {
        if (now != arrow)
            return;
        // When no visible widget had the focus before, the arrow drops the focus instead of
        // keeping it.
        if (before && before->isVisible())
            before->setFocus(Qt::OtherFocusReason);
        else
            arrow->clearFocus();
    });

    auto* passwordRow = new KitView(QRectF(10, H - 185, W - 20, 45).toRect(), Qt::white, 0, this);
    // The local keeps the UITextFieldEx type, which setClearButtonMode needs; the member stores it
    // as a plain QLineEdit.
    auto* passwordField = new UITextFieldEx(passwordRow);
    _passwordTF = passwordField;
    _passwordTF->setGeometry(QRectF(5, 0, passwordRow->width() - 5, 45).toRect());
    AccountForm::styleField(_passwordTF);
    _passwordTF->setPlaceholderText(QStringLiteral("密码"));
    _passwordTF->setEchoMode(QLineEdit::Password);
    passwordField->setClearButtonMode(UITextFieldEx::ClearButtonWhileEditing);
    _passwordTF->setObjectName(QStringLiteral("passwordTF"));
    // Typing into the field or clearing it makes its text the password to send.
    connect(_passwordTF, &QLineEdit::textEdited, this, [this]() { _isMingwen = true; });
    // Enter in the last field does what the login button does.
    connect(_passwordTF, &QLineEdit::returnPressed, this, &LoginViewController::doLogin);

    // Each box's state is read back by isChecked under the same string it is built with.
    _baocunCheckBox = new CheckBox(QRectF(10, H - 130, 80, 15).toRect(), savePasswordKey, this);
    _zhidongCheckBox = new CheckBox(QRectF(SW - 90, H - 130, 80, 15).toRect(), autoLoginKey, this);

    loginBtn = AccountForm::greenButton(QRectF(10, H - 105, W - 20, 45), QStringLiteral("登录"), this);
    connect(loginBtn, &QAbstractButton::clicked, this, &LoginViewController::doLogin);

    forgetBtn = new KitButton(QRectF(10, H - 55, 100, 45).toRect(), this);
    forgetBtn->setTitle(QStringLiteral("忘记密码"));
    forgetBtn->setTitleColor(Qt::lightGray);
    forgetBtn->setTitleColor(Qt::lightGray, KitButton::Highlighted);
    forgetBtn->setTitleFont(Fonts::fontWithName(QStringLiteral("Helvetica"), 15));
    forgetBtn->setTitleShadowColor(QColor(0, 0, 0, 0), QPointF(0, 1));
    connect(forgetBtn, &QAbstractButton::clicked, this, &LoginViewController::fogetPassWord);

    registerBtn = new KitButton(QRectF(SW - 110, H - 55, 100, 45).toRect(), this);
    registerBtn->setTitle(QStringLiteral("新用户注册"));
    registerBtn->setTitleColor(Qt::lightGray);
    registerBtn->setTitleColor(Qt::gray, KitButton::Highlighted);
    registerBtn->setTitleFont(Fonts::fontWithName(QStringLiteral("Helvetica"), 15));
    registerBtn->setTitleShadowColor(Qt::lightGray, QPointF(0, 1));
    connect(registerBtn, &QAbstractButton::clicked, this, &LoginViewController::showRegister);

    // A drag anywhere on the view ends editing.
    new PanGestureRecognizer(this, [this](GestureRecognizer* recognizer) {
        // Focus is cleared only when the drag begins and only if the focused widget is inside this
        // screen, so editing on other screens is left alone.
        if (recognizer->state() == GestureRecognizer::Began)
            if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
                focused->clearFocus();
    });

    auto& center = NotificationCenter::defaultCenter();
    // The keyboard notifier is started before observing, so that its show and hide notifications
    // are posted.
    KeyboardNotifier::ensureStarted();
    // A payload that is not a rectangle counts as height 0, which moves the view down by 60.
    center.addObserver(this, KeyboardNotifier::willShowNotification,
        [this](const QVariant& frame) { keyboardDidShow(frame.canConvert<QRectF>() ? frame.toRectF().height() : 0); });
    center.addObserver(this, KeyboardNotifier::willHideNotification, [this](const QVariant&) { keyboardDidHide(); });

    // Starts out as "not typed". setText in prefill does not emit textEdited, so the filler it
    // writes keeps this false.
    _isMingwen = false;
    prefill();
}

void LoginViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    AnalyticsClient::beginLogPageView(QStringLiteral("登录"));
}

void LoginViewController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    AnalyticsClient::endLogPageView(QStringLiteral("登录"));
}

// The search starts from the first row and replaces it only on a strictly greater time, so ties
// keep the earlier row. A time that is not a number converts to 0. For times "5", "9", "9" the
// second row wins.
std::optional<QVariantMap> LoginViewController::latestAccount(const QList<QVariantMap>& rows)
{
    if (rows.isEmpty())
        return std::nullopt;
    QVariantMap candidate = rows.first();
    for (const QVariantMap& row : rows) {
        if (row.value(QStringLiteral("time")).toString().toLongLong()
            > candidate.value(QStringLiteral("time")).toString().toLongLong())
            candidate = row;
    }
    return candidate;
}

// Pre-fills only while "保存密码" is checked and at least one account is saved.
void LoginViewController::prefill()
{
    if (!isChecked(savePasswordKey))
        return;
    const auto candidate = latestAccount(FmdbHelper().chaxunzhanghao());
    if (!candidate)
        return;
    _usernameTF->setText(candidate->value(QStringLiteral("phonenum")).toString());
    // The filler appears only if the row has a password column; the stored hash is copied either
    // way, and is empty when the column is absent.
    if (candidate->contains(QStringLiteral("password")))
        _passwordTF->setText(QString::fromLatin1(passwordFiller));
    _zhanweifu = candidate->value(QStringLiteral("password")).toString();
}

void LoginViewController::selectZhanghao()
{
    qInfo("换账号");
    // The list is re-read on every open and kept, so the sheet's button indexes can be mapped back
    // to rows in clickedButtonAtIndex.
    _zhanghaoArray1 = FmdbHelper().chaxunzhanghao();
    if (_zhanghaoArray1.isEmpty()) {
        auto* alert = new AlertView(
            QStringLiteral("提示"), QStringLiteral("没有可以切换的账号"), nullptr, QStringLiteral("确定"));
        alert->show();
        return;
    }
    auto* sheet = new ActionSheet(QStringLiteral("请选择账号"), this, QStringLiteral("取消"));
    for (const QVariantMap& row : std::as_const(_zhanghaoArray1))
        sheet->addButtonWithTitle(row.value(QStringLiteral("phonenum")).toString());
    sheet->showInView(this);
}

void LoginViewController::clickedButtonAtIndex(ActionSheet* actionSheet, qint64 buttonIndex)
{
    Q_UNUSED(actionSheet)
    if (buttonIndex < 1 || buttonIndex > _zhanghaoArray1.size())
        return;
    const QVariantMap& row = _zhanghaoArray1.at(buttonIndex - 1);
    _usernameTF->setText(row.value(QStringLiteral("phonenum")).toString());
    _passwordTF->setText(QString::fromLatin1(passwordFiller));
    _zhanweifu = row.value(QStringLiteral("password")).toString();
    // Set after setText, so the login sends the stored hash rather than the hash of the filler.
    _isMingwen = false;
}

QString LoginViewController::passwordHash() const
{
    // Typed text is hashed here; a saved account's hash is sent unchanged.
    return _isMingwen ? WXUtil::md5(_passwordTF->text()) : _zhanweifu;
}

// The checks run in order and stop at the first failure. An empty field shows its own placeholder
// as the message.
void LoginViewController::doLogin()
{
    const QString phone = _usernameTF->text();
    if (phone.isEmpty()) {
        showDialog(_usernameTF->placeholderText());
        return;
    }
    if (!Tools::checkPhoneNumberValid(phone)) {
        showDialog(QStringLiteral("手机号码格式不正确！"));
        return;
    }
    if (_passwordTF->text().isEmpty()) {
        showDialog(_passwordTF->placeholderText());
        return;
    }
    if (!checkNetStatus())
        return;
    // The request carries the typed phone number and text in a UserInfo; loginData reads userId
    // back from it.
    auto info = std::make_shared<UserInfo>();
    info->userId = phone;
    info->userPwd = _passwordTF->text();
    showProgress(QStringLiteral("正在登录中..."));
    // A new provider replaces any earlier one, so only the latest request has a live delegate
    // here.
    mainViewProvider = std::make_unique<MainViewProvider>();
    mainViewProvider->setDelegate(this);
    // Recorded before the request goes out, so each answer uses these values whatever the fields
    // hold by then.
    sent = { phone, passwordHash(), WXUtil::md5(_passwordTF->text()) };
    QVariantMap params;
    params.insert(QStringLiteral("phone"), sent.phone);
    params.insert(QStringLiteral("pwd"), sent.pwd);
    params.insert(QStringLiteral("version"), QStringLiteral(VELTO_VERSION));
    params.insert(QStringLiteral("imei"), MQuellor::getQuellor());
    params.insert(QStringLiteral("model"), Tools::deviceString());
    mainViewProvider->requestInformationWithInterParam(
        MainViewProvider::dictionaryTOjsonString(params), info, QStringLiteral("automaticLogin"));
}

// On "automaticLogin" success, the phone number is the user id and the pwd that was sent is the
// hash that gets saved.
void LoginViewController::automaticLogin(const QVariant& data)
{
    hideProgress();
    if (!AccountForm::isResultOne(data)) {
        AccountForm::showRefusal(data);
        return;
    }
    loginSucceeded(sent.phone, sent.phone, sent.pwd);
}

void LoginViewController::loginData(const QVariant& data, const NetRequestPtr& request)
{
    hideProgress();
    if (!AccountForm::isResultOne(data)) {
        AccountForm::showRefusal(data);
        return;
    }
    QString userId = sent.phone;
    // The pointer form of any_cast gives nullptr on a type mismatch instead of throwing, so a
    // request without a UserInfo keeps the phone number as the id.
    if (request)
        if (const auto* user = std::any_cast<std::shared_ptr<UserInfo>>(&request->obj); user && *user)
            userId = (*user)->userId;
    // On this path the saved hash is the hash of the field's text.
    loginSucceeded(userId, sent.phone, sent.typedHash);
}

// The defaults are written and synchronized before "Notification" is posted, so observers such as
// the More screen read the new "userPhone".
void LoginViewController::loginSucceeded(const QString& userId, const QString& phone, const QString& passwordHash)
{
    auto& defaults = UserDefaults::standardUserDefaults();
    defaults.setObject(userId, QStringLiteral("key_current_user_name"));
    defaults.setObject(phone, QStringLiteral("userPhone"));
    defaults.synchronize();
    NotificationCenter::defaultCenter().postNotificationName(
        QStringLiteral("Notification"), QVariant::fromValue<QObject*>(this));
    // Either box is enough to save the row; prefill later needs "保存密码".
    if (isChecked(savePasswordKey) || isChecked(autoLoginKey)) {
        const QVariantMap row { { QStringLiteral("phonenum"), phone }, { QStringLiteral("password"), passwordHash },
            { QStringLiteral("time"), AccountForm::nowText() } };
        FmdbHelper store;
        store.creatPersonTable();
        // When the insert is refused, the existing row for this number is updated.
        if (!store.insert(row))
            store.update(row);
    }
    // Returns to the screen that opened this one, with the flag it was opened with.
    if (ViewController* root = getMyViewController())
        root->showPrevious(this, getFromFlag(), nullptr);
}

void LoginViewController::showRegister()
{
    if (ViewController* root = getMyViewController())
        root->showPage(this, new RigesterViewController);
}

void LoginViewController::fogetPassWord()
{
    if (ViewController* root = getMyViewController())
        root->showPage(this, new ForgetPassViewController);
}

void LoginViewController::keyboardDidShow(double keyboardHeight)
{
    // The resting geometry is recorded only on the first show, so repeated show events measure
    // from it instead of adding up. With a 300-high keyboard the view moves up by 240.
    if (!restingGeometry)
        restingGeometry = geometry();
    // The view's top goes from 64 to 124 - the keyboard's height.
    setGeometry(restingGeometry->translated(0, qRound(60 - keyboardHeight)));
}

void LoginViewController::keyboardDidHide()
{
    // A hide without an earlier show does nothing. The reset makes the next show record a fresh
    // resting geometry.
    if (!restingGeometry)
        return;
    setGeometry(*restingGeometry);
    restingGeometry.reset();
}
