/*
 * Shows a simulated payment window with a title, detail rows and three choice buttons, and answers
 * once through its callback. Only one sheet is current: a new one silences and closes the previous
 * one. While a sheet is shown, a Shield over the key window holds the keys and sends presses back
 * to the sheet; the shield goes when the sheet closes or is deleted. Each way out takes the answer
 * before closing, so closeEvent reports Cancelled only when nothing else has answered.
 */
#include "platform/kit/PaySheet.h"

#include "platform/kit/KeyGuard.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/KitWindow.h"
#include "util/Fonts.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace {
QPointer<PaySheet>& currentSheet()
{
    // Held in a QPointer, so it turns null once the sheet is deleted.
    static QPointer<PaySheet> sheet;
    return sheet;
}

// Lies over the whole application window, title bar included, while a payment window is open, and
// holds its keys (KeyGuard): on the phone the payment app is in front, so nothing beneath can be
// used. It draws nothing; a press on it brings the payment window to the front.
class Shield : public QWidget {
public:
    Shield(QWidget* window, PaySheet* sheet)
        : QWidget(window)
        , sheet(sheet)
        , keys(new KeyGuard(this))
    {
        setObjectName(QStringLiteral("paymentShield"));
        setFocusPolicy(Qt::StrongFocus);
        setGeometry(window->rect());
        show();
        raise();
        keys->engage();
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // Accepting the press keeps it from reaching anything beneath.
        event->accept();
        if (sheet)
            sheet->bringForward();
    }

private:
    QPointer<PaySheet> sheet;
    KeyGuard* keys;
};

KitButton* choiceButton(const QString& title, const QColor& fill, const QColor& text, QWidget* parent)
{
    auto* button = new KitButton(parent);
    button->setTitle(title);
    button->setTitleColor(text);
    button->setBackgroundColor(fill);
    button->setTitleFont(Fonts::systemFontOfSize(16));
    button->setFixedHeight(40);
    return button;
}
} // namespace

PaySheet::PaySheet(const QString& service, const QColor& color, const QList<QPair<QString, QString>>& detailRows,
    std::function<void(Choice)> answer)
    : QWidget(nullptr)
    , answer(std::move(answer))
{
    // The previous sheet's answer is cleared before it closes, so its closeEvent reports no
    // Cancelled for it.
    if (PaySheet* previous = currentSheet()) {
        previous->answer = nullptr;
        previous->close();
    }
    currentSheet() = this;
    // Closing deletes the sheet later rather than at once, so an answer callback run after close()
    // still finds a live object.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(service + QStringLiteral("（模拟）"));
    setFixedSize(320, 360);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    auto* title = new QLabel(service, this);
    title->setFont(Fonts::boldSystemFontOfSize(22));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: %1").arg(color.name()));
    column->addWidget(title);
    for (const auto& [name, value] : detailRows) {
        auto* row = new QLabel(name + QStringLiteral("：") + value, this);
        row->setWordWrap(true);
        // Plain text, so names and values are shown as written and never read as rich text.
        row->setTextFormat(Qt::PlainText);
        row->setStyleSheet(QStringLiteral("color: #333333"));
        column->addWidget(row);
        details += name + QStringLiteral("：") + value + QLatin1Char('\n');
    }
    column->addStretch();
    const struct {
        QString title;
        Choice choice;
        QColor fill;
        QColor text;
    } choices[] = {
        { QStringLiteral("确认支付"), Paid, color, Qt::white },
        { QStringLiteral("支付失败"), Failed, QColor(0xEE, 0xEE, 0xEE), QColor(0x33, 0x33, 0x33) },
        { QStringLiteral("取消"), Cancelled, QColor(0xEE, 0xEE, 0xEE), QColor(0x33, 0x33, 0x33) },
    };
    for (const auto& c : choices) {
        KitButton* button = choiceButton(c.title, c.fill, c.text, this);
        button->setObjectName(c.title);
        const Choice choice = c.choice;
        connect(button, &QAbstractButton::clicked, this, [this, choice]() { choose(choice); });
        column->addWidget(button);
    }
}

PaySheet::~PaySheet()
{
    delete shield.data();
    if (currentSheet() == this)
        currentSheet() = nullptr;
}

PaySheet* PaySheet::current()
{
    return currentSheet();
}

QString PaySheet::detailText() const
{
    return details;
}

void PaySheet::choose(Choice choice)
{
    // The answer is taken before close(), so closeEvent finds none and the caller hears only this
    // choice.
    auto reply = std::move(answer);
    answer = nullptr;
    close();
    if (reply)
        reply(choice);
}

void PaySheet::dismiss()
{
    // Clearing the answer first makes the close end the sheet with no reply at all.
    answer = nullptr;
    close();
}

void PaySheet::bringForward()
{
    // Clears only the minimised flag and keeps any other window state.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void PaySheet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Built once per showing: a second show while the shield exists adds none, and without a key
    // window no shield is made.
    if (KitWindow* window = KitWindow::keyWindow(); window && !shield)
        shield = new Shield(window, this);
}

void PaySheet::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Closed (not minimised): the payment is over, before its answer goes out.
    if (!event->spontaneous())
        delete shield.data();
}

void PaySheet::closeEvent(QCloseEvent* event)
{
    // Closing the window is the payer walking away.
    auto reply = std::move(answer);
    answer = nullptr;
    // Cleared here as well, so a closing sheet stops being current before it is deleted.
    if (currentSheet() == this)
        currentSheet() = nullptr;
    QWidget::closeEvent(event);
    if (reply)
        reply(Cancelled);
}
