#pragma once

#include "app/BaseViewController.h"
#include "net/MainViewProviderDelegate.h"

#include <memory>

class KitButton;
class MainViewProvider;
class QLineEdit;

// Password recovery, step 2 (id 50): the new password twice, sent as typed with "resetPassword"
// for the number step 1 handed over (phoneNum). On success the application returns past the login
// screen to the screen that opened it; nobody is logged in. Enter in the repeat
// field does what the submit button does.
class ForgetSecondViewController : public BaseViewController, public MainViewProviderDelegate {
    Q_OBJECT
public:
    explicit ForgetSecondViewController(QWidget* parent = nullptr);
    ~ForgetSecondViewController() override;

    [[nodiscard]] qint64 getMyViewPosition() const override { return 50; }
    void viewDidLoad() override;

    void setPhoneNum(const QString& phone) { phoneNum = phone; }
    void doSubmit1();
    void resetPassword(const QVariant& data) override;

    [[nodiscard]] QLineEdit* passwordTF() const { return _passwordTF; }
    [[nodiscard]] QLineEdit* rePasswordTF() const { return _rePasswordTF; }
    [[nodiscard]] KitButton* submitButton() const { return _submitButton; }

private:
    std::unique_ptr<MainViewProvider> mainViewProvider;
    QLineEdit* _passwordTF = nullptr;
    QLineEdit* _rePasswordTF = nullptr;
    KitButton* _submitButton = nullptr;
};
