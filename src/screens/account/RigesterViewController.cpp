/*
 * Runs the registration screen. It builds a phone, code, password and repeat-password form in a
 * scroll view and sends four server steps through one MainViewProvider, each answer callback
 * starting the next step. It fixes the account once the code is checked, so later edits to the
 * fields cannot change which number is registered or logged in. It records the focused field
 * through an event filter so that keyboard notifications can shrink the view and scroll that field
 * into sight. On final success it saves the login and pops the navigation stack.
 */
#include "screens/account/RigesterViewController.h"

#include "app/ViewController.h"
#include "controls/UITextFieldEx.h"
#include "data/UserInfo.h"
#include "net/BusinessEnvelope.h"
#include "net/MainViewProvider.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/kit/KeyboardNotifier.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/NavigationController.h"
#include "platform/kit/NotificationCenter.h"
#include "platform/kit/PanGestureRecognizer.h"
#include "platform/kit/ScrollView.h"
#include "platform/kit/UserDefaults.h"
#include "screens/account/AccountForm.h"
#include "store/FmdbHelper.h"
#include "store/MQuellor.h"
#include "util/Fonts.h"
#include "util/Tools.h"
#include "util/WXUtil.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>

RigesterViewController::RigesterViewController(QWidget* parent)
    : BaseViewController(parent)
{
}

RigesterViewController::~RigesterViewController()
{
    // The keyboard observers added in viewDidLoad capture this, so they must go before the screen
    // does.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void RigesterViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    // The client has to exist before any button can send a step, and renewClient also makes this
    // screen its delegate.
    renewClient();
    const double W = getMyWidth();
    const double H = getMyHeight();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(238, 238, 238));
    setPalette(palette);
    setAutoFillBackground(true);

    scrollView = new ScrollView(this);
    scrollView->setGeometry(QRectF(0, 0, W, H).toRect());
    // A content height of 300 holds the last row: the submit button starts at y 245, is 45 high
    // and ends at 290, which leaves 10 below it.
    scrollView->setContentSize(QSizeF(W, 300));
    scrollView->setScrollEnabled(true);
    QWidget* content = scrollView->contentView();

    usernameTF = AccountForm::createInputView(QRectF(10, 15, W - 20, 45), content, QStringLiteral("手机号:"),
        QStringLiteral("请输入手机号码"));
    usernameTF->setInputMethodHints(Qt::ImhDigitsOnly);

    codeButton = AccountForm::greenButton(QRectF(10, 70, 100, 45), QStringLiteral("获取验证码"), content);
    connect(codeButton, &QAbstractButton::clicked, this, &RigesterViewController::doGetSmsCode);

    smsCodeTF = new UITextFieldEx(content);
    smsCodeTF->setGeometry(QRectF(120, 70, W - 130, 45).toRect());
    smsCodeTF->setPadding(true, 0, 5, 0, 5);
    AccountForm::styleField(smsCodeTF);
    smsCodeTF->setStyleSheet(QStringLiteral("QLineEdit { color: #333333; background: white; }"));
    smsCodeTF->setClearButtonMode(UITextFieldEx::ClearButtonWhileEditing);
    smsCodeTF->setPlaceholderText(QStringLiteral("请输入验证码"));

    passwordTF = AccountForm::createInputView(QRectF(10, 125, W - 20, 45), content, QStringLiteral("密码:"),
        QStringLiteral("请输入密码"));
    passwordTF->setEchoMode(QLineEdit::Password);
    rePasswordTF = AccountForm::createInputView(QRectF(10, 180, W - 20, 45), content, QStringLiteral("确认密码:"),
        QStringLiteral("请输入确认密码"));
    rePasswordTF->setEchoMode(QLineEdit::Password);

    submitButton = AccountForm::greenButton(QRectF(10, 245, W - 20, 45), QStringLiteral("提交"), content);
    connect(submitButton, &QAbstractButton::clicked, this, &RigesterViewController::doSubmit);
    // Enter in the last field does what the submit button does.
    connect(rePasswordTF, &QLineEdit::returnPressed, this, &RigesterViewController::doSubmit);

    // Each field's focus-in passes through eventFilter, which records that field for the keyboard
    // scrolling. The cast gives the initializer list a single element type.
    for (QLineEdit* field : { usernameTF, static_cast<QLineEdit*>(smsCodeTF), passwordTF, rePasswordTF })
        field->installEventFilter(this);

    // A drag that begins anywhere on the screen takes focus from a field inside it, so typing ends
    // without a done key.
    new PanGestureRecognizer(this, [this](GestureRecognizer* recognizer) {
        if (recognizer->state() == GestureRecognizer::Began)
            if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
                focused->clearFocus();
    });
    KeyboardNotifier::ensureStarted();
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, KeyboardNotifier::willShowNotification, [this](const QVariant& frame) {
        // A frame that cannot be read as a rect counts as a keyboard of height 0, so the scroll
        // view keeps its full height.
        keyboardWillShow(true, frame.canConvert<QRectF>() ? frame.toRectF().height() : 0);
    });
    center.addObserver(
        this, KeyboardNotifier::willHideNotification, [this](const QVariant&) { keyboardWillShow(false, 0); });
}

void RigesterViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    AnalyticsClient::beginLogPageView(QStringLiteral("新用户注册"));
}

void RigesterViewController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    AnalyticsClient::endLogPageView(QStringLiteral("新用户注册"));
}

bool RigesterViewController::eventFilter(QObject* watched, QEvent* event)
{
    // Only focus-in is recorded, and focus-out leaves the last field in place. qobject_cast yields
    // null for a watched object that is not a QLineEdit. The event is always passed on.
    if (event->type() == QEvent::FocusIn)
        currentField = qobject_cast<QLineEdit*>(watched);
    return BaseViewController::eventFilter(watched, event);
}

void RigesterViewController::renewClient()
{
    // Assigning the unique_ptr destroys the previous client as the new one takes its place.
    mainViewProvider = std::make_unique<MainViewProvider>();
    mainViewProvider->setDelegate(this);
}

void RigesterViewController::sendStep(const QString& function, const QVariantMap& params, bool withUser)
{
    // All parameters travel as one JSON text, whatever the step.
    const QString paramText = MainViewProvider::dictionaryTOjsonString(params);
    if (!withUser) {
        mainViewProvider->requestInformationWithInterParam(paramText, function);
        return;
    }
    auto info = std::make_shared<UserInfo>();
    // Only "register" fills the UserInfo, with the phone and the plain password. "automaticLogin"
    // sends an empty UserInfo beside its parameters.
    if (function == QLatin1String("register")) {
        info->userId = params.value(QStringLiteral("phone")).toString();
        info->userPwd = params.value(QStringLiteral("pwd")).toString();
    }
    mainViewProvider->requestInformationWithInterParam(paramText, info, function);
}

// Step 1: the code button.

void RigesterViewController::doGetSmsCode()
{
    const QString phone = usernameTF->text();
    // For an empty phone, the field's own placeholder text becomes the message.
    if (phone.isEmpty()) {
        showDialog(usernameTF->placeholderText());
        return;
    }
    if (!Tools::checkPhoneNumberValid(phone)) {
        showDialog(QStringLiteral("手机号码格式不正确！"));
        return;
    }
    if (!checkNetStatus())
        return;
    // Progress appears only after every check has passed, so a refusal never leaves it showing.
    showProgress(QStringLiteral("正在发送中..."));
    sendStep(QStringLiteral("sendVerifyCode"),
        { { QStringLiteral("phone"), phone }, { QStringLiteral("verifyType"), QStringLiteral("ADD_ASSOCIATOR") } },
        false);
}

void RigesterViewController::getVerifyCodeData(const QVariant& data)
{
    // Progress is hidden before the branch, so both the refusal and the success dialog appear
    // without it.
    hideProgress();
    qInfo().noquote() << QStringLiteral("%1 %2").arg(data.toMap().value(QStringLiteral("result")).toString(),
        AccountForm::rltMsg(data));
    if (AccountForm::isFailed(data)) {
        AccountForm::showRefusal(data);
        return;
    }
    showDialog(QStringLiteral("验证码已发送到您的手机上，请查收！"));
}

// Step 2: the submit button.

bool RigesterViewController::checkFields()
{
    const QString phone = usernameTF->text();
    QString problem;
    // The checks run in order and only the first problem is reported. For example, a valid phone
    // with an empty code reports the code prompt even if the passwords also differ.
    if (phone.isEmpty())
        problem = usernameTF->placeholderText();
    else if (!Tools::checkPhoneNumberValid(phone))
        problem = QStringLiteral("手机号码格式不正确！");
    else if (smsCodeTF->text().isEmpty())
        problem = QStringLiteral("请输入验证码");
    else if (passwordTF->text().isEmpty())
        problem = QStringLiteral("请输入密码");
    else if (rePasswordTF->text().isEmpty())
        problem = QStringLiteral("请输入确认密码");
    else if (passwordTF->text() != rePasswordTF->text())
        problem = QStringLiteral("密码不一致，请重试！");
    // problem stays a null QString only when no check has set it.
    if (!problem.isNull()) {
        showDialog(problem);
        return false;
    }
    // The network is checked last, so field problems are reported even while offline.
    return checkNetStatus();
}

void RigesterViewController::doSubmit()
{
    // No progress is shown while the code is checked, so the rider can press submit again before
    // the answer.
    if (!checkFields())
        return;
    // A check still on its way is superseded: it goes with its client, and its answer can no
    // longer register the number of this one.
    if (checkPending)
        renewClient();
    // validVerifyCodeData clears this flag, whatever the answer.
    checkPending = true;
    // The number whose code the server checks is the one registered, whatever the phone field
    // holds when the answer comes.
    checkedPhone = usernameTF->text();
    sendStep(QStringLiteral("validVerifyCode"),
        { { QStringLiteral("phone"), checkedPhone }, { QStringLiteral("inputVerifyCode"), smsCodeTF->text() } }, false);
}

void RigesterViewController::validVerifyCodeData(const QVariant& data)
{
    // The flag is cleared first, so the next submit does not replace a client that has nothing
    // open.
    checkPending = false;
    hideProgress();
    // The code passed only when the check says so, as in password recovery.
    if (!AccountForm::isResultOne(data) || !BusinessEnvelope::numberEquals(data, QStringLiteral("verifyResult"), 1)) {
        AccountForm::showRefusal(data);
        return;
    }
    // The rider may have changed the fields while the check was on its way.
    if (!checkFields())
        return;
    // Focus is cleared so the keyboard goes away before the progress shows.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    showProgress(QStringLiteral("正在提交中..."));
    // The number is copied from checkedPhone, not from the field, so "register" and
    // "automaticLogin" both use the number whose code passed.
    registeredPhone = checkedPhone;
    // The hash is kept for "automaticLogin" and for the saved account row. "register" itself
    // receives the plain password.
    registeredHash = WXUtil::md5(passwordTF->text());
    sendStep(QStringLiteral("register"),
        { { QStringLiteral("phone"), registeredPhone }, { QStringLiteral("pwd"), passwordTF->text() },
            { QStringLiteral("imei"), MQuellor::getQuellor() },
            { QStringLiteral("version"), QStringLiteral(VELTO_VERSION) },
            { QStringLiteral("model"), Tools::deviceString() } },
        true);
}

// Step 3 and 4.

void RigesterViewController::registerData(const QVariant& data)
{
    hideProgress();
    if (AccountForm::isFailed(data)) {
        AccountForm::showRefusal(data);
        return;
    }
    // Progress shows again before step 4, and automaticLogin hides it.
    showProgress(QStringLiteral("正在提交中..."));
    loginAfterRigester();
}

void RigesterViewController::loginAfterRigester()
{
    sendStep(QStringLiteral("automaticLogin"),
        { { QStringLiteral("phone"), registeredPhone }, { QStringLiteral("pwd"), registeredHash },
            { QStringLiteral("imei"), MQuellor::getQuellor() },
            { QStringLiteral("version"), QStringLiteral(VELTO_VERSION) },
            { QStringLiteral("model"), Tools::deviceString() } },
        true);
}

void RigesterViewController::automaticLogin(const QVariant& data)
{
    hideProgress();
    qInfo().noquote() << QStringLiteral("密文登录:%1 %2").arg(data.toMap().value(QStringLiteral("result")).toString(),
        AccountForm::rltMsg(data));
    if (AccountForm::isFailed(data)) {
        AccountForm::showRefusal(data);
        return;
    }
    auto& defaults = UserDefaults::standardUserDefaults();
    // The same phone number is stored under both keys.
    defaults.setObject(registeredPhone, QStringLiteral("key_current_user_name"));
    defaults.setObject(registeredPhone, QStringLiteral("userPhone"));
    // The defaults are written out before the notification posts.
    defaults.synchronize();
    // As after a login: the root container and the personal centre read the login state again.
    NotificationCenter::defaultCenter().postNotificationName(
        QStringLiteral("Notification"), QVariant::fromValue<QObject*>(this));

    const QVariantMap row { { QStringLiteral("phonenum"), registeredPhone },
        { QStringLiteral("password"), registeredHash }, { QStringLiteral("time"), AccountForm::nowText() } };
    // The table is created before any write. When the insert fails, the row is updated instead, so
    // a phone saved before gets its new hash and time.
    FmdbHelper store;
    store.creatPersonTable();
    if (!store.insert(row))
        store.update(row);

    // Back to the screen just above the home screen: the login screen, or the personal centre.
    ViewController* root = getMyViewController();
    // qobject_cast yields null when the main controller is not a NavigationController, and then
    // nothing is popped.
    auto* nav = root ? qobject_cast<NavigationController*>(root->mainViewController()) : nullptr;
    // With a stack of home, X, ..., registration, the pop goes to X at index 1. A stack of one
    // stays as it is.
    if (nav && nav->viewControllers().size() > 1)
        nav->popToViewController(nav->viewControllers().at(1), true);
}

// Keyboard

std::optional<double> RigesterViewController::scrollOffsetFor(double fieldBottom, double H, double keyboardHeight)
{
    // For example, H 600 with a keyboard of 250 leaves 350 visible. A field ending at 400 needs an
    // offset of 50, while one ending at 300 gets none.
    const double visible = H - keyboardHeight;
    if (fieldBottom > visible)
        return fieldBottom - visible;
    return std::nullopt;
}

void RigesterViewController::keyboardWillShow(bool showing, double keyboardHeight)
{
    const double W = getMyWidth();
    const double H = getMyHeight();
    if (!showing) {
        scrollView->setGeometry(QRectF(0, 0, W, H).toRect());
        // When the keyboard hides, the full height is restored and the content scrolls back to the
        // top, animated.
        scrollView->setContentOffset(QPointF(0, 0), true);
        return;
    }
    scrollView->setGeometry(QRectF(0, 0, W, H - keyboardHeight).toRect());
    // With no recorded field, or one the QPointer saw destroyed, the view only shrinks.
    if (!currentField)
        return;
    // A field inside an input row is measured by its row.
    const QWidget* measured = currentField->parentWidget() == scrollView->contentView()
        ? static_cast<QWidget*>(currentField)
        : currentField->parentWidget();
    // QRect::bottom is top plus height minus one, so adding 1 gives the edge just below the
    // widget. For example, y 125 and height 45 give 169, plus 1 is 170.
    const double bottom = measured->geometry().bottom() + 1;
    if (const auto offset = scrollOffsetFor(bottom, H, keyboardHeight))
        scrollView->setContentOffset(QPointF(0, *offset), true);
}
