#pragma once

#include "app/BaseViewController.h"
#include "net/MainViewProviderDelegate.h"

#include <QPointer>

#include <memory>
#include <optional>

class KitButton;
class MainViewProvider;
class QLineEdit;
class ScrollView;
class UITextFieldEx;

// Registration (id 20), a chain of four business steps, each started by the answer before it:
// "sendVerifyCode" (the code button), "validVerifyCode" (the submit button), "register" with the
// password as typed, and "automaticLogin" with its MD5 hash. The last one's success stores the
// login keys and the saved account, posts "Notification" as a login does, and pops the stack back
// to its second screen. The last two steps keep to the account that "register" sent, whatever the
// fields hold by then. Enter in the repeat field does what the submit button does.
//
// The screen stays usable while the code is checked, so the rider may submit again before the
// answer: the check still on its way is then dropped with the client that sent it (its answer
// reaches nobody), and only the last check's answer goes on, for the number it went out with.
class RigesterViewController : public BaseViewController, public MainViewProviderDelegate {
    Q_OBJECT
public:
    explicit RigesterViewController(QWidget* parent = nullptr);
    ~RigesterViewController() override;

    [[nodiscard]] qint64 getMyViewPosition() const override { return 20; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Step 1, step 2 and the sending of step 4.
    void doGetSmsCode();
    void doSubmit();
    void loginAfterRigester();

    // Answers of the four steps.
    void getVerifyCodeData(const QVariant& data) override;
    void validVerifyCodeData(const QVariant& data) override;
    void registerData(const QVariant& data) override;
    void automaticLogin(const QVariant& data) override;

    // The keyboard is about to show (with its height) or to hide.
    void keyboardWillShow(bool showing, double keyboardHeight);
    // The content offset that brings a field ending at fieldBottom above a keyboard of that height
    // on a content area of height H; none when the field is already in sight.
    [[nodiscard]] static std::optional<double> scrollOffsetFor(double fieldBottom, double H, double keyboardHeight);

    [[nodiscard]] ScrollView* getScrollView() const { return scrollView; }
    [[nodiscard]] QLineEdit* getUsernameTF() const { return usernameTF; }
    [[nodiscard]] UITextFieldEx* getSmsCodeTF() const { return smsCodeTF; }
    [[nodiscard]] QLineEdit* getPasswordTF() const { return passwordTF; }
    [[nodiscard]] QLineEdit* getRePasswordTF() const { return rePasswordTF; }
    [[nodiscard]] KitButton* getCodeButton() const { return codeButton; }
    [[nodiscard]] KitButton* getSubmitButton() const { return submitButton; }
    [[nodiscard]] QLineEdit* getCurrentField() const { return currentField; }
    [[nodiscard]] MainViewProvider* getMainViewProvider() const { return mainViewProvider.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The checks before and after the code check; the first failing one tells the rider.
    bool checkFields();
    void sendStep(const QString& function, const QVariantMap& params, bool withUser);
    // A new business client in place of the old one, whose open request ends unanswered.
    void renewClient();

    std::unique_ptr<MainViewProvider> mainViewProvider;
    ScrollView* scrollView = nullptr;
    QLineEdit* usernameTF = nullptr;
    UITextFieldEx* smsCodeTF = nullptr;
    QLineEdit* passwordTF = nullptr;
    QLineEdit* rePasswordTF = nullptr;
    KitButton* codeButton = nullptr;
    KitButton* submitButton = nullptr;
    QPointer<QLineEdit> currentField;
    // The phone number that the last "validVerifyCode" went out with, and whether its answer is
    // still to come.
    QString checkedPhone;
    bool checkPending = false;
    // The account that "register" went out with: its phone number and password hash.
    QString registeredPhone;
    QString registeredHash;
};
