#pragma once

#include "app/BaseViewController.h"

#include "platform/kit/ActivityIndicatorView.h"
#include "platform/web/WebView.h"

#include <QPointer>

// Screen 18: one bulletin's page, its title in the title bar. The page is loaded once, when the
// screen is built, and every navigation inside it is allowed; the busy indicator shows over the
// page while a load runs, without holding any input.
class BulletinDetailViewController : public BaseViewController {
    Q_OBJECT
public:
    explicit BulletinDetailViewController(QWidget* parent = nullptr);

    [[nodiscard]] qint64 getMyViewPosition() const override { return 18; }
    // Takes mTag (the page address) and mKey (the title) of a filter that is given.
    void setFilter(const FilterObjPtr& filter, qint64 flag) override;
    QString getBackTitle() override { return _bulletinTitle; }
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    void webViewDidStartLoad();
    void webViewDidFinishLoad();
    // The page's busy indicator, made at the first load.
    [[nodiscard]] ActivityIndicatorView* busyIndicator() const { return pageIndicator; }

    [[nodiscard]] QString bulletinUrl() const { return _bulletinUrl; }
    // The page view, or nullptr when the web engine could not be loaded.
    [[nodiscard]] WebView* webView() const { return _webView; }

private:
    QString _bulletinUrl;
    QString _bulletinTitle;
    QPointer<WebView> _webView;
    bool loading = false;
    QPointer<ActivityIndicatorView> pageIndicator;
};
