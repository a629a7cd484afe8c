#pragma once

#include "app/BaseViewController.h"
#include "net/MainViewProviderDelegate.h"

#include <memory>

class KitButton;
class MainViewProvider;
class QLabel;
class QLineEdit;
class UITextFieldEx;

// Password recovery, step 1 (id 50): the rider proves the phone number with an SMS code
// ("sendVerifyCode" for "RESET_PASSWORD", then "validVerifyCode"); a passed check opens step 2 with
// the number that was checked, whatever the field holds by then. Enter in the code field does what
// the submit button does.
class ForgetPassViewController : public BaseViewController, public MainViewProviderDelegate {
    Q_OBJECT
public:
    explicit ForgetPassViewController(QWidget* parent = nullptr);
    ~ForgetPassViewController() override;

    [[nodiscard]] qint64 getMyViewPosition() const override { return 50; }
    void viewDidLoad() override;

    void doGetSmsCode();
    void doSubmit1();
    void getVerifyCodeData(const QVariant& data) override;
    void validVerifyCodeData(const QVariant& data) override;

    [[nodiscard]] QLabel* shoujiLabel() const { return _shoujiLabel; }
    void setShoujiLabel(QLabel* label) { _shoujiLabel = label; }
    [[nodiscard]] QLineEdit* shoujiTextField() const { return _shoujiTextField; }
    [[nodiscard]] UITextFieldEx* smsCodeTF() const { return _smsCodeTF; }
    [[nodiscard]] KitButton* codeButton() const { return _codeButton; }
    [[nodiscard]] KitButton* submitButton() const { return _submitButton; }
    [[nodiscard]] MainViewProvider* provider() const { return mainViewProvider.get(); }

private:
    // The phone checks shared by both buttons.
    bool checkPhone();
    void newProvider();

    std::unique_ptr<MainViewProvider> mainViewProvider;
    QLineEdit* _shoujiTextField = nullptr;
    UITextFieldEx* _smsCodeTF = nullptr;
    QLabel* _shoujiLabel = nullptr;
    KitButton* _codeButton = nullptr;
    KitButton* _submitButton = nullptr;
    // The phone number that the latest code check went out with.
    QString checkedPhone;
};
