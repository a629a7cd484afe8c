#pragma once

#include "app/BaseViewController.h"
#include "net/MainViewProviderDelegate.h"
#include "platform/kit/ActionSheet.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QVariantMap>

#include <memory>

class CheckBox;
class ImageView;
class KitButton;
class MainViewProvider;
class QLineEdit;
class UITextFieldEx;

// The login screen (id 19): a phone number and a password, or an account saved on this phone. The
// login is the business function "automaticLogin" with the password's MD5 hash; a saved account
// is used through its stored hash, never a password. On success the login keys are stored, the
// account is saved when either check box ("保存密码", "自动登录") is on, "Notification" is posted
// and the screen returns to its opener. The answer is applied to the number and the password that
// went out with the request, whatever the fields hold by then. Enter in the password field logs in.
class LoginViewController : public BaseViewController, public MainViewProviderDelegate, public ActionSheetDelegate {
    Q_OBJECT
public:
    explicit LoginViewController(QWidget* parent = nullptr);
    ~LoginViewController() override;

    [[nodiscard]] qint64 getMyViewPosition() const override { return 19; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Actions.
    void doLogin();
    void showRegister();
    void fogetPassWord();
    void selectZhanghao();
    void clickedButtonAtIndex(ActionSheet* actionSheet, qint64 buttonIndex) override;
    // The keyboard came up (its height) or is about to go: the view moves by 60 - height and back.
    void keyboardDidShow(double keyboardHeight);
    void keyboardDidHide();

    // Answers.
    void automaticLogin(const QVariant& data) override;
    void loginData(const QVariant& data, const NetRequestPtr& request) override;

    // The saved account to pre-fill: the first row of the largest "time" (as integers), or none.
    [[nodiscard]] static std::optional<QVariantMap> latestAccount(const QList<QVariantMap>& rows);
    // The password filler shown for a saved account; never sent.
    static constexpr const char* passwordFiller = "000000";

    // The rows the account sheet offers, whether the password field holds typed text, the stored
    // hash in use.
    [[nodiscard]] QList<QVariantMap> zhanghaoArray1() const { return _zhanghaoArray1; }
    [[nodiscard]] bool isMingwen() const { return _isMingwen; }
    [[nodiscard]] QString zhanweifu() const { return _zhanweifu; }

    [[nodiscard]] QLineEdit* usernameTF() const { return _usernameTF; }
    [[nodiscard]] QLineEdit* passwordTF() const { return _passwordTF; }
    [[nodiscard]] CheckBox* baocunCheckBox() const { return _baocunCheckBox; }
    [[nodiscard]] CheckBox* zhidongCheckBox() const { return _zhidongCheckBox; }
    [[nodiscard]] ImageView* accountArrow() const { return arrow; }
    [[nodiscard]] KitButton* loginButton() const { return loginBtn; }
    [[nodiscard]] KitButton* forgetButton() const { return forgetBtn; }
    [[nodiscard]] KitButton* registerButton() const { return registerBtn; }

private:
    void prefill();
    void loginSucceeded(const QString& userId, const QString& phone, const QString& passwordHash);
    // The hash that goes out as "pwd": of the typed text, or the saved account's.
    [[nodiscard]] QString passwordHash() const;

    QLineEdit* _usernameTF = nullptr;
    QLineEdit* _passwordTF = nullptr;
    CheckBox* _baocunCheckBox = nullptr;
    CheckBox* _zhidongCheckBox = nullptr;
    ImageView* arrow = nullptr;
    KitButton* loginBtn = nullptr;
    KitButton* forgetBtn = nullptr;
    KitButton* registerBtn = nullptr;
    std::unique_ptr<MainViewProvider> mainViewProvider;
    // What the latest login request sent: the phone number, its "pwd", and the hash of the password
    // field's text (what a "login" answer saves).
    struct SentLogin {
        QString phone;
        QString pwd;
        QString typedHash;
    };
    SentLogin sent;
    bool _isMingwen = false;
    QString _zhanweifu;
    QList<QVariantMap> _zhanghaoArray1;
    // Where the view sits while no keyboard is up.
    std::optional<QRect> restingGeometry;
};
