#pragma once

#include "app/BaseViewController.h"
#include "net/MainViewProviderDelegate.h"
#include "platform/kit/ActionSheet.h"
#include "platform/kit/AlertView.h"
#include "platform/kit/KitImage.h"

#include <QList>
#include <QVariantMap>

#include <memory>

class ImageView;
class KitButton;
class KitView;
class MainViewProvider;
class QLabel;

// The personal centre (id 2): who is logged in, logging in (through the login screen) and out,
// switching between the accounts saved on this phone, and the way to feedback, help and about.
//
// Its layout stands for the interface file of the phone: a login banner (the head picture on a
// rounded background, the status label, and the view tagged 3000 shown only while nobody is logged
// in), rows for feedback, help and about, and the login button, whose distance to the foot of the
// view is dengYueshu (72 logged in, 14 not). The switch button is made in code and lies below the
// screen while nobody is logged in.
class MoreViewController : public BaseViewController,
                           public MainViewProviderDelegate,
                           public ActionSheetDelegate,
                           public AlertViewDelegate {
    Q_OBJECT
public:
    explicit MoreViewController(QWidget* parent = nullptr);
    ~MoreViewController() override;

    [[nodiscard]] qint64 getMyViewPosition() const override { return 2; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void onRestart(const FilterObjPtr& filter, qint64 flag) override;

    // Actions the layout wires.
    void loginClick();
    void suggestClick();
    void trafficVedioClick() { }
    void helpClick();
    void aboutClick();
    void checkLogin();

    // The switch.
    void qiehuanzhanghao();
    void clickedButtonAtIndex(ActionSheet* actionSheet, qint64 buttonIndex) override;
    void automaticLogin(const QVariant& data) override;
    // The logout confirmation: its confirming button logs out.
    void willDismissWithButtonIndex(AlertView* alertView, qint64 buttonIndex) override;

    void setLoginUI();
    void Notification(const QVariant& object);

    // Outlets.
    [[nodiscard]] KitButton* loginBannerBtn() const { return _loginBannerBtn; }
    [[nodiscard]] ImageView* loginImgView() const { return _loginImgView; }
    [[nodiscard]] QLabel* loginStatusLabel() const { return _loginStatusLabel; }
    [[nodiscard]] KitView* headerBGView() const { return _headerBGView; }
    [[nodiscard]] KitButton* loginButton() const { return _loginButton; }
    [[nodiscard]] double dengYueshu() const { return _dengYueshu; }
    [[nodiscard]] KitButton* qiehuanButtom() const { return _qiehuanButtom; }
    [[nodiscard]] QList<KitButton*> rowButtons() const { return rows; }
    [[nodiscard]] QList<QVariantMap> zhanghaoArray1() const { return _zhanghaoArray1; }
    [[nodiscard]] QVariantMap currDict() const { return _currDict; }

    static constexpr double bannerHeight = 100;

private:
    KitButton* addRow(double y, const QString& title);
    void layoutLoginButton();

    KitButton* _loginBannerBtn = nullptr;
    ImageView* _loginImgView = nullptr;
    QLabel* _loginStatusLabel = nullptr;
    KitView* _headerBGView = nullptr;
    KitButton* _loginButton = nullptr;
    double _dengYueshu = 14;
    KitButton* _qiehuanButtom = nullptr;
    QList<KitButton*> rows;
    KitImage nologinImg;
    KitImage loginImg;
    QList<QVariantMap> _zhanghaoArray1;
    QVariantMap _currDict;
    std::unique_ptr<MainViewProvider> mainViewProvider;
};
