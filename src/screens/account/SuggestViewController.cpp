/*
 * Runs the feedback screen, a text box and a submit button in a scroll view. Submit checks that
 * the text is not empty and that there is a network, shows progress and hands the text to the root
 * view controller. The answer comes back through onProviderResponse, which hides the progress and
 * either reports the error or clears the box and thanks the rider. Keyboard notifications only
 * change the scroll view's height.
 */
#include "screens/account/SuggestViewController.h"

#include "app/ViewController.h"
#include "net/NetRequestObj.h"
#include "platform/kit/KeyboardNotifier.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/MainScreen.h"
#include "platform/kit/NotificationCenter.h"
#include "platform/kit/PanGestureRecognizer.h"
#include "platform/kit/ScrollView.h"
#include "screens/account/AccountForm.h"
#include "util/Fonts.h"

#include <QApplication>
#include <QPlainTextEdit>

SuggestViewController::SuggestViewController(QWidget* parent)
    : BaseViewController(parent)
{
}

SuggestViewController::~SuggestViewController()
{
    // This drops the keyboard observers, whose lambdas capture this.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void SuggestViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    const double W = getMyWidth();
    const double H = getMyHeight();
    const KitImage pattern = KitImage::named(QStringLiteral("bg_page_img"));
    QPalette palette = this->palette();
    palette.setBrush(
        QPalette::Window, pattern.isNull() ? QBrush(QColor(0xEE, 0xEE, 0xEE)) : QBrush(pattern.toPixmap()));
    setPalette(palette);
    setAutoFillBackground(true);

    scrollView = new ScrollView(this);
    scrollView->setGeometry(QRectF(0, 0, W, H).toRect());
    scrollView->setScrollEnabled(true);
    QWidget* content = scrollView->contentView();

    _suggestTF = new QPlainTextEdit(content);
    _suggestTF->setGeometry(QRectF(10, 15, W - 20, 120).toRect());
    _suggestTF->setFont(Fonts::fontWithName(QStringLiteral("Helvetica"), 16));
    _suggestTF->setStyleSheet(
        QStringLiteral("QPlainTextEdit { color: #333333; background: #F6F9FD; border: 0.5px solid "
                       "#CDCED1; border-radius: 3px; }"));

    _submitButton = AccountForm::greenButton(QRectF(10, 155, W - 20, 45), QStringLiteral("提交"), content);
    connect(_submitButton, &QAbstractButton::clicked, this, &SuggestViewController::doSubmit);
    // The content height of 210 is the button's top of 155, plus its height of 45, plus a 10
    // margin.
    scrollView->setContentSize(QSizeF(W, 155 + 45 + 10));

    // The observers are registered only when the system version is not 5.0. Otherwise the scroll
    // view keeps its full height while the keyboard shows.
    if (MainScreen::systemVersion() != 5.0) {
        auto& center = NotificationCenter::defaultCenter();
        KeyboardNotifier::ensureStarted();
        center.addObserver(this, KeyboardNotifier::willShowNotification, [this](const QVariant& frame) {
            keyboardWillShow(true, frame.canConvert<QRectF>() ? frame.toRectF().height() : 0);
        });
        center.addObserver(this, KeyboardNotifier::willHideNotification,
            [this](const QVariant&) { keyboardWillShow(false, 0); });
    }
    new PanGestureRecognizer(this, [this](GestureRecognizer* recognizer) {
        if (recognizer->state() == GestureRecognizer::Began)
            if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
                focused->clearFocus();
    });
}

void SuggestViewController::keyboardWillShow(bool showing, double keyboardHeight)
{
    const double W = getMyWidth();
    const double H = getMyHeight();
    // Unlike registration, nothing scrolls here: only the height shrinks. For example, H 600 with
    // a 250 keyboard gives 350.
    scrollView->setGeometry(QRectF(0, 0, W, showing ? H - keyboardHeight : H).toRect());
}

void SuggestViewController::doSubmit()
{
    const QString text = _suggestTF->toPlainText();
    if (text.isEmpty()) {
        showDialog(QStringLiteral("您不想说点什么吗？"));
        return;
    }
    if (!checkNetStatus())
        return;
    showProgress(QStringLiteral("正在提交中..."));
    // The request goes through the root view controller, not through a client owned by this
    // screen.
    if (ViewController* root = getMyViewController())
        root->submitSuggest(9, text);
}

void SuggestViewController::onProviderResponse(const NetRequestPtr& task, qint64 responseCode, const std::any& result)
{
    Q_UNUSED(result)
    hideProgress();
    // A code of 1 is a failure. The task's error text is shown, or a busy message when there is no
    // task or its text is empty.
    if (responseCode == 1) {
        const QString reason = task ? task->err : QString();
        showDialog(reason.isEmpty() ? QStringLiteral("服务器繁忙，请稍后重试！") : reason);
        return;
    }
    // The text is cleared only on success, so feedback that failed can be sent again unchanged.
    _suggestTF->clear();
    showDialog(QStringLiteral("非常感谢您的反馈！"));
}
