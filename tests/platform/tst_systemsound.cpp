// The kit's short sounds: the audio stack is loaded when a sound first plays, never before; a sound
// played just before the program ends must not keep it from ending; without the audio module the
// sounds are silent.
#include "Libraries.h"
#include "platform/kit/PluginModule.h"
#include "platform/kit/SystemSound.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {
// Run as a child: play the alarm and end at once, while the sound may still be loading.
int playAndQuit(int argc, char* argv[])
{
    QApplication app(argc, argv);
    auto sound = SystemSound::create(QStringLiteral("alarm"), QStringLiteral("wav"));
    if (!sound)
        return 3;
    sound->play();
    // Held by an object the application deletes as it ends, as the desktop notifier holds its sound.
    auto* holder = new QObject(&app);
    QObject::connect(holder, &QObject::destroyed, [s = sound.release()] { delete s; });
    return 0;
}
} // namespace

class TestSystemSound : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void missingSoundIsNull()
    {
        QVERIFY(!SystemSound::create(QStringLiteral("no-such-sound"), QStringLiteral("wav")));
        auto alarm = SystemSound::create(QStringLiteral("alarm"), QStringLiteral("wav"));
        QVERIFY(alarm);
        QCOMPARE(alarm->source(), QStringLiteral(":/sounds/alarm.wav"));
    }

    void audioLoadsOnFirstPlay()
    {
        auto alarm = SystemSound::create(QStringLiteral("alarm"), QStringLiteral("wav"));
        QVERIFY(alarm);
        QVERIFY(!Libraries::isMapped("libQt6Multimedia"));
        QVERIFY(!alarm->isAudible());
        alarm->play();
        QVERIFY2(alarm->isAudible(), qPrintable(SystemSound::module().errorString()));
        QVERIFY(Libraries::isMapped("libQt6Multimedia"));
        QCOMPARE(alarm->playCount(), 1);
        alarm->play();
        QCOMPARE(alarm->playCount(), 2);
    }

    void programEndsWhileASoundLoads_data()
    {
        QTest::addColumn<QString>("moduleDir");
        QTest::newRow("audio module") << QString();
        QTest::newRow("no audio module") << QStringLiteral("/nonexistent");
    }

    void programEndsWhileASoundLoads()
    {
        QFETCH(QString, moduleDir);
        for (int run = 0; run < 5; ++run) {
            QProcess child;
            if (!moduleDir.isEmpty()) {
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert(QStringLiteral("VELTO_MODULE_DIR"), moduleDir);
                child.setProcessEnvironment(env);
            }
            child.start(
                QCoreApplication::applicationFilePath(), { QStringLiteral("--play-and-quit"), QStringLiteral("leak") });
            QVERIFY(child.waitForStarted());
            const bool ended = child.waitForFinished(15000);
            if (!ended)
                child.kill();
            QVERIFY2(ended, "the program did not end");
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 0);
            QCOMPARE(child.readAllStandardError().contains("sound: no audio"), !moduleDir.isEmpty());
        }
    }
};

int main(int argc, char* argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--play-and-quit") == 0)
        return playAndQuit(argc, argv);
    QApplication app(argc, argv);
    TestSystemSound test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_systemsound.moc"
