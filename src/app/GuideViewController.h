#pragma once

#include "platform/kit/KitViewController.h"
#include "platform/kit/ScrollView.h"

#include <QPointF>
#include <QStringList>

class KitButton;
class PageControl;
class QLabel;

// The guide pages: three full-screen pictures side by side, swiped through, with page dots and a
// button on the last page that leads into the application. Opening it turns on the two login
// check boxes ("保存密码", "自动登录"). Enter on the last page does what its button does.
class GuideViewController : public KitViewController, public ScrollViewDelegate {
    Q_OBJECT
public:
    explicit GuideViewController(QWidget* parent = nullptr);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    ScrollView* myscrollview();
    void createUIimageview();
    void scrollViewDidEndDecelerating(ScrollView* scrollView) override;
    void buttonClick();

    [[nodiscard]] PageControl* pageControl() const { return pagecontrol; }
    [[nodiscard]] QLabel* imageview() const { return imageView; }
    [[nodiscard]] KitButton* button() const { return lastButton; }
    [[nodiscard]] QPointF restingPoint() const { return point; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The last page fills the view (not only on its way in).
    [[nodiscard]] bool isOnLastPage();
    QPointF point;
    PageControl* pagecontrol = nullptr;
    QStringList imageArray;
    ScrollView* scrollView = nullptr;
    QLabel* imageView = nullptr;
    KitButton* lastButton = nullptr;
    bool leaving = false;
};
