#include "ScreenProbe.h"

#include "app/ViewController.h"
#include "controls/Toast.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/kit/ActivityIndicatorView.h"
#include "platform/kit/TableView.h"

#include <QFile>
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
