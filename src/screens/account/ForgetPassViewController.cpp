/*
 * Runs the first step of password recovery. The code button sends a reset verification code to the
 * typed phone number, and the submit button sends the phone number with the typed code for
 * checking. Both requests go through one MainViewProvider that this screen owns and serves as
 * delegate for, and the replies come back through getVerifyCodeData and validVerifyCodeData. A
 * passed check opens the second step with the phone number stored at submit time.
 */
#include "screens/account/ForgetPassViewController.h"

#include "app/ViewController.h"
#include "controls/UITextFieldEx.h"
#include "net/BusinessEnvelope.h"
#include "net/MainViewProvider.h"
#include "platform/kit/KitButton.h"
#include "screens/account/AccountForm.h"
#include "screens/account/ForgetSecondViewController.h"
#include "util/Tools.h"

#include <QLineEdit>

ForgetPassViewController::ForgetPassViewController(QWidget* parent)
    : BaseViewController(parent)
{
}

ForgetPassViewController::~ForgetPassViewController() = default;

void ForgetPassViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    const double W = getMyWidth();
    AccountForm::setGreyPage(this);

    _shoujiTextField = AccountForm::createInputView(QRectF(10, 15, W - 20, 45), this, QStringLiteral("手机号:"),
        QStringLiteral("请输入手机号码"));
    // The digits hint only shapes the input method and does not block other characters, so
    // checkPhone still validates the text.
    _shoujiTextField->setInputMethodHints(Qt::ImhDigitsOnly);

    _codeButton = AccountForm::greenButton(QRectF(10, 70, 100, 45), QStringLiteral("获取验证码"), this);
    connect(_codeButton, &QAbstractButton::clicked, this, &ForgetPassViewController::doGetSmsCode);

    _smsCodeTF = new UITextFieldEx(this);
    _smsCodeTF->setGeometry(QRectF(120, 70, W - 130, 45).toRect());
    _smsCodeTF->setPadding(true, 0, 5, 0, 5);
    AccountForm::styleField(_smsCodeTF);
    _smsCodeTF->setStyleSheet(QStringLiteral("QLineEdit { color: #333333; background: white; }"));
    _smsCodeTF->setClearButtonMode(UITextFieldEx::ClearButtonWhileEditing);
    _smsCodeTF->setPlaceholderText(QStringLiteral("请输入验证码"));

    _submitButton = AccountForm::greenButton(QRectF(10, 135, W - 20, 45), QStringLiteral("提交"), this);
    connect(_submitButton, &QAbstractButton::clicked, this, &ForgetPassViewController::doSubmit1);

    // The return key puts the keyboard away; in the last field it submits, as the button does.
    connect(
        _shoujiTextField, &QLineEdit::returnPressed, _shoujiTextField, [this]() { _shoujiTextField->clearFocus(); });
    connect(_smsCodeTF, &QLineEdit::returnPressed, this, &ForgetPassViewController::doSubmit1);
}

// An empty field shows the field's own placeholder as the message, so the prompt matches the
// field. The first failing check returns false.
bool ForgetPassViewController::checkPhone()
{
    const QString phone = _shoujiTextField->text();
    if (phone.isEmpty()) {
        showDialog(_shoujiTextField->placeholderText());
        return false;
    }
    if (!Tools::checkPhoneNumberValid(phone)) {
        showDialog(QStringLiteral("手机号码格式不正确！"));
        return false;
    }
    return true;
}

void ForgetPassViewController::newProvider()
{
    // Replacing the pointer destroys any earlier provider, so a code request always starts from a
    // fresh provider with this screen as its delegate.
    mainViewProvider = std::make_unique<MainViewProvider>();
    mainViewProvider->setDelegate(this);
}

void ForgetPassViewController::doGetSmsCode()
{
    // The phone is checked before the network, so a bad number is reported even when offline.
    if (!checkPhone() || !checkNetStatus())
        return;
    showProgress(QStringLiteral("正在发送中..."));
    newProvider();
    const QVariantMap params { { QStringLiteral("phone"), _shoujiTextField->text() },
        { QStringLiteral("verifyType"), QStringLiteral("RESET_PASSWORD") } };
    mainViewProvider->requestInformationWithInterParam(
        MainViewProvider::dictionaryTOjsonString(params), QStringLiteral("sendVerifyCode"));
}

void ForgetPassViewController::getVerifyCodeData(const QVariant& data)
{
    // Progress is hidden on every reply, whether it failed or not, before any dialog appears.
    hideProgress();
    if (AccountForm::isFailed(data)) {
        AccountForm::showRefusal(data);
        return;
    }
    showDialog(QStringLiteral("验证码已发送到您的手机上，请查收！"));
}

void ForgetPassViewController::doSubmit1()
{
    if (!checkPhone())
        return;
    if (_smsCodeTF->text().isEmpty()) {
        showDialog(QStringLiteral("请输入验证码"));
        return;
    }
    if (!checkNetStatus())
        return;
    showProgress(QStringLiteral("正在提交中..."));
    // Reuses the provider left by a code request when there is one. A new provider is made only
    // when no code was requested on this screen.
    if (!mainViewProvider)
        newProvider();
    // Stored before sending, so step 2 gets the number that this check used even if the field is
    // edited while the request is out.
    checkedPhone = _shoujiTextField->text();
    const QVariantMap params { { QStringLiteral("phone"), checkedPhone },
        { QStringLiteral("inputVerifyCode"), _smsCodeTF->text() } };
    mainViewProvider->requestInformationWithInterParam(
        MainViewProvider::dictionaryTOjsonString(params), QStringLiteral("validVerifyCode"));
}

void ForgetPassViewController::validVerifyCodeData(const QVariant& data)
{
    hideProgress();
    // Both the envelope's result and its verifyResult field must equal 1. Any other combination is
    // shown as a refusal and stays on this screen.
    if (!AccountForm::isResultOne(data) || !BusinessEnvelope::numberEquals(data, QStringLiteral("verifyResult"), 1)) {
        AccountForm::showRefusal(data);
        return;
    }
    auto* second = new ForgetSecondViewController;
    second->setPhoneNum(checkedPhone);
    if (ViewController* root = getMyViewController())
        root->showPage(this, second);
}
