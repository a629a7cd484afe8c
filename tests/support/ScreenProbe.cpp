#include "ScreenProbe.h"

#include "app/ViewController.h"
#include "controls/Toast.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/kit/ActivityIndicatorView.h"
#include "platform/kit/TableView.h"
#include "platform/kit/UserDefaults.h"

#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

QStringList ScreenProbe::toastTexts(const QWidget* window)
{
    QStringList texts;
    for (const Toast* toast : window->findChildren<Toast*>()) {
        if (toast->toastLabel())
            texts.append(toast->toastLabel()->text());
    }
    return texts;
}

bool ScreenProbe::isBusy(const ViewController* root)
{
    return root->progressIndicator() && root->progressIndicator()->isAnimating() && !root->isUserInteractionEnabled();
}

QString ScreenProbe::rowLabelText(TableView* table, int row, int tag)
{
    auto* label = qobject_cast<QLabel*>(TableViewCell::viewWithTag(table->cellForRowAtIndexPath({ 1, row }), tag));
    return label ? label->text() : QStringLiteral("<none>");
}

QStringList ScreenProbe::analyticsCalls()
{
    QFile file(AnalyticsClient::logFilePath());
    QStringList calls;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return calls;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line);
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        if (tab >= 0)
            calls.append(text.mid(tab + 1));
    }
    return calls;
}

void ScreenProbe::tapRow(TableView* table, const IndexPath& indexPath)
{
    const QRect row = table->rectForRowAtIndexPath(indexPath);
    const QPoint inViewport = row.center() - QPoint(0, table->verticalScrollBar()->value());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, inViewport);
}

namespace {
void sendMouse(QWidget* widget, QEvent::Type type)
{
    const QPointF pos(5, 5);
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), Qt::LeftButton,
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}
} // namespace

void ScreenProbe::tap(QWidget* widget)
{
    sendMouse(widget, QEvent::MouseButtonPress);
    sendMouse(widget, QEvent::MouseButtonRelease);
}

void ScreenProbe::longPress(QWidget* widget)
{
    sendMouse(widget, QEvent::MouseButtonPress);
    QTest::qWait(600);
    sendMouse(widget, QEvent::MouseButtonRelease);
}

void ScreenProbe::logIn(const QString& phone)
{
    auto& defaults = UserDefaults::standardUserDefaults();
    defaults.setObject(phone, QStringLiteral("key_current_user_name"));
    defaults.setObject(phone, QStringLiteral("userPhone"));
    defaults.synchronize();
}
