/*
 * Second step of password recovery. It checks that both password fields are filled and equal, then
 * sends the phone number handed over by step 1 with the new password as a resetPassword request.
 * The reply arrives in resetPassword through the MainViewProvider the screen owns. On success,
 * navigation goes back from the login screen to whatever screen opened it.
 */
#include "screens/account/ForgetSecondViewController.h"

#include "app/ViewController.h"
#include "data/UserInfo.h"
#include "net/MainViewProvider.h"
#include "platform/kit/KitButton.h"
#include "screens/account/AccountForm.h"

#include <QApplication>
#include <QLineEdit>

ForgetSecondViewController::ForgetSecondViewController(QWidget* parent)
    : BaseViewController(parent)
{
}

ForgetSecondViewController::~ForgetSecondViewController() = default;

void ForgetSecondViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    const double W = getMyWidth();
    AccountForm::setGreyPage(this);

    _passwordTF = AccountForm::createInputView(QRectF(10, 15, W - 20, 45), this, QStringLiteral("密码:"),
        QStringLiteral("请输入密码"));
    _passwordTF->setEchoMode(QLineEdit::Password);
    _rePasswordTF = AccountForm::createInputView(QRectF(10, 70, W - 20, 45), this, QStringLiteral("确认密码:"),
        QStringLiteral("请输入确认密码"));
    _rePasswordTF->setEchoMode(QLineEdit::Password);
    _submitButton = AccountForm::greenButton(QRectF(10, 335, W - 20, 45), QStringLiteral("提交"), this);
    connect(_submitButton, &QAbstractButton::clicked, this, &ForgetSecondViewController::doSubmit1);

    // The return key puts the keyboard away; in the last field it submits, as the button does.
    connect(_passwordTF, &QLineEdit::returnPressed, _passwordTF, [this]() { _passwordTF->clearFocus(); });
    connect(_rePasswordTF, &QLineEdit::returnPressed, this, &ForgetSecondViewController::doSubmit1);
}

void ForgetSecondViewController::doSubmit1()
{
    QString problem;
    // Checks run in field order and only the first problem is shown; for example, with both fields
    // empty the password prompt appears.
    if (_passwordTF->text().isEmpty())
        problem = QStringLiteral("请输入密码");
    else if (_rePasswordTF->text().isEmpty())
        problem = QStringLiteral("请输入确认密码");
    else if (_passwordTF->text() != _rePasswordTF->text())
        problem = QStringLiteral("密码不一致，请重试！");
    // isNull is used instead of isEmpty because problem stays a null QString only when no branch
    // assigned it.
    if (!problem.isNull()) {
        showDialog(problem);
        return;
    }
    if (!checkNetStatus())
        return;
    // The UserInfo goes with the request as a shared pointer, carrying the phone number as userId
    // and the new password.
    auto info = std::make_shared<UserInfo>();
    info->userId = phoneNum;
    info->userPwd = _passwordTF->text();
    // Focus is cleared only when it sits inside this screen, which puts the keyboard away without
    // touching widgets elsewhere.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    showProgress(QStringLiteral("正在提交中..."));
    // Each submit makes a new provider, replacing any earlier one along with its delegate link.
    mainViewProvider = std::make_unique<MainViewProvider>();
    mainViewProvider->setDelegate(this);
    const QVariantMap params { { QStringLiteral("phone"), phoneNum }, { QStringLiteral("pwd"), _passwordTF->text() } };
    mainViewProvider->requestInformationWithInterParam(
        MainViewProvider::dictionaryTOjsonString(params), info, QStringLiteral("resetPassword"));
}

void ForgetSecondViewController::resetPassword(const QVariant& data)
{
    hideProgress();
    if (AccountForm::isFailed(data)) {
        AccountForm::showRefusal(data);
        return;
    }
    // Back past the login screen to the screen that opened it, as after a login.
    ViewController* root = getMyViewController();
    if (!root)
        return;
    // If no page is found at position 19, nothing navigates and this screen stays. The success
    // reply shows no message in either case.
    if (BaseViewController* login = root->getPageObjByPos(19))
        root->showPrevious(login, login->getFromFlag(), nullptr);
}
