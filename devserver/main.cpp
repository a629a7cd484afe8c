// velto-devserver: the stand-in for the operator's bus-data and business servers, on 127.0.0.1 only.
// docs/devserver.md describes its options, controls and answers.
#include "AccountStore.h"
#include "BusDataService.h"
#include "BusSimulator.h"
#include "BusinessService.h"
#include "City.h"
#include "DevHttpServer.h"
#include "EnvelopeCipher.h"
#include "Log.h"
#include "SimClock.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// The self-pipe that carries signals into the event loop. The read end [0] is watched by the
// QSocketNotifier, and the write end [1] is written by onSignal. Both stay -1 when pipe() fails,
// and in that case the handlers are never installed.
int signalPipe[2] = { -1, -1 };

// Does nothing but write one byte, because write() is async-signal-safe and quitting the
// application from inside a handler is not. The byte's value is never read; the notifier fires on
// readability alone. The write's result is deliberately discarded.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// Prints the message to stderr with the program prefix and returns 2, so every rejected option or
// failed setup step ends main with `return failWith(...)` and exit status 2.
int failWith(const QString& message)
{
    std::fprintf(stderr, "velto-devserver: %s\n", message.toUtf8().constData());
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    // The application object must exist before parser.process(app), which uses it and exits by
    // itself on --help or an unknown option.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velto-devserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Stand-in bus-data and business servers for Velto (127.0.0.1 only)."));
    parser.addHelpOption();
    const QCommandLineOption portOption(
        QStringLiteral("port"), QStringLiteral("Port; 0 picks a free one."), QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption cityOption(QStringLiteral("city"),
        QStringLiteral("The city file (resources/city/shenyang.json)."), QStringLiteral("FILE"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Seed of headways and bus ids."),
        QStringLiteral("S"), QStringLiteral("1"));
    const QCommandLineOption faultOption(QStringLiteral("fault"), QStringLiteral("none|slow|500|notjson|drop"),
        QStringLiteral("MODE"), QStringLiteral("none"));
    const QCommandLineOption slowOption(QStringLiteral("slow-ms"), QStringLiteral("Delay of the slow fault."),
        QStringLiteral("MS"), QStringLiteral("3000"));
    const QCommandLineOption dbOption(QStringLiteral("db"),
        QStringLiteral("Account database file (default: a temporary file)."), QStringLiteral("PATH"));
    const QCommandLineOption clockOption(QStringLiteral("clock"),
        QStringLiteral("Start time, seconds after midnight (default: now)."), QStringLiteral("SECONDS"));
    const QCommandLineOption speedOption(QStringLiteral("speed"), QStringLiteral("Clock speed factor; 0 stops it."),
        QStringLiteral("F"), QStringLiteral("1"));
    const QCommandLineOption hoursOption(
        QStringLiteral("service-hours"), QStringLiteral("Run buses only within each line's service hours."));
    const QCommandLineOption keyOption(QStringLiteral("envelope-key"),
        QStringLiteral("Key text of the business envelope (default: VELTO_ENVELOPE_KEY or the application's default)."),
        QStringLiteral("TEXT"));
    parser.addOptions({ portOption, cityOption, seedOption, faultOption, slowOption, dbOption, clockOption, speedOption,
                        hoursOption, keyOption });
    parser.process(app);

    bool ok = false;
    // The default 0 lets the system choose a free port. The port actually in use comes back from
    // listen() and is the one that gets logged.
    const int port = parser.value(portOption).toInt(&ok);
    if (!ok || port < 0 || port > 65535)
        return failWith(QStringLiteral("--port needs a number from 0 to 65535"));
    // toUInt rejects negative and non-numeric text. The same seed always gives BusSimulator the
    // same headways and bus ids.
    const quint32 seed = parser.value(seedOption).toUInt(&ok);
    if (!ok)
        return failWith(QStringLiteral("--seed needs a whole number"));
    DevHttpServer::Fault fault = DevHttpServer::Fault::None;
    if (!DevHttpServer::parseFault(parser.value(faultOption), &fault))
        return failWith(QStringLiteral("unknown --fault mode %1").arg(parser.value(faultOption)));
    // Defaults to 3000. The value only matters when the fault mode is slow, and it is handed to
    // setFault below.
    const int slowMs = parser.value(slowOption).toInt(&ok);
    if (!ok || slowMs < 0)
        return failWith(QStringLiteral("--slow-ms needs a number of milliseconds"));
    if (!parser.isSet(cityOption))
        return failWith(QStringLiteral("--city FILE is required"));
    // Checked before the city file is read, so a missing DES provider fails fast with its own
    // message.
    if (!EnvelopeCipher::loadProviders())
        return failWith(QStringLiteral("OpenSSL's legacy provider (single DES) is not available"));

    City city;
    QString error;
    if (!city.load(parser.value(cityOption), &error))
        return failWith(error);

    SimClock clock;
    // The clock is reset only when --clock or --speed is given; otherwise SimClock keeps the state
    // it was constructed with. Example: `--speed 5` alone starts from clock.now(), and ok is still
    // true from the --slow-ms check.
    if (parser.isSet(clockOption) || parser.isSet(speedOption)) {
        const double start = parser.isSet(clockOption) ? parser.value(clockOption).toDouble(&ok) : clock.now();
        if (!ok || !SimClock::validTime(start))
            return failWith(QStringLiteral("--clock needs seconds after midnight"));
        // When only --clock is given, this reads the option's default "1", so the clock runs in
        // real time from the chosen start.
        const double speed = parser.value(speedOption).toDouble(&ok);
        if (!ok || !SimClock::validSpeed(speed))
            return failWith(QStringLiteral("--speed needs a factor from 0 to 10000"));
        clock.set(start, speed);
    }

    // Declared before accounts, so it is destroyed after the store when main returns. Its
    // directory, and with it the default accounts.sqlite, is deleted then. It is created even when
    // --db names another file.
    QTemporaryDir scratch;
    const QString dbPath
        = parser.isSet(dbOption) ? parser.value(dbOption) : scratch.filePath(QStringLiteral("accounts.sqlite"));
    AccountStore accounts;
    if (!accounts.open(dbPath, &error))
        return failWith(error);

    // Precedence is the --envelope-key text, then the VELTO_ENVELOPE_KEY environment variable,
    // then a built-in default. An empty value at any step counts as absent.
    QByteArray key = parser.value(keyOption).toUtf8();
    if (key.isEmpty())
        key = qgetenv("VELTO_ENVELOPE_KEY");
    if (key.isEmpty())
        key = "kpt-transfer-routine";

    // --service-hours is passed as a plain flag. The simulator is const and is built before the
    // services that take it.
    const BusSimulator buses(city, seed, parser.isSet(hoursOption));
    BusDataService busData(city, buses, clock, accounts);
    BusinessService business(accounts, key);
    DevHttpServer server(busData, business, clock);
    // The fault is set before listen(), so it applies from the first request on.
    server.setFault(fault, slowMs);

    // listen() reports 0 on failure, otherwise the bound port. LocalHost keeps the server on
    // 127.0.0.1.
    const quint16 bound = server.listen(QHostAddress::LocalHost, quint16(port));
    if (bound == 0)
        return failWith(QStringLiteral("cannot listen on 127.0.0.1:%1").arg(port));

    // SIGTERM and SIGINT end the loop, so the temporary account file is removed.
    if (::pipe(signalPipe) == 0) {
        // Parented to app, so the notifier is deleted along with it.
        auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        // The handlers are installed only after the connection exists, so a byte written to the
        // pipe always has a reader. Until then, and whenever pipe() failed, SIGTERM and SIGINT
        // keep their default action of ending the process without unwinding.
        QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
        std::signal(SIGTERM, onSignal);
        std::signal(SIGINT, onSignal);
    }

    // Logs the bound port, which differs from --port whenever 0 was asked for.
    Log::line(QStringLiteral("listening 127.0.0.1:%1").arg(bound));
    return app.exec();
}
