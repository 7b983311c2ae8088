// pedserver: the application server of the sales-order module.

#include "rpc/app_server.h"
#include "rpc/http_server.h"
#include "rpc/protocol_doc.h"
#include "store/database.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr int ShutdownGraceMs = 30'000;
int signalPipe[2] = {-1, -1};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

void installSignalPipe()
{
    if (::pipe(signalPipe) != 0)
        throw std::runtime_error("cannot create the signal pipe");
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

int positiveNumber(const QCommandLineParser& parser, const QString& option, int maximum)
{
    bool numeric = false;
    const int value = parser.value(option).toInt(&numeric);
    if (!numeric || value < 1 || value > maximum)
        throw UsageError(QStringLiteral("--%1 needs a whole number from 1 to %2, not '%3'")
                             .arg(option).arg(maximum).arg(parser.value(option)).toStdString());
    return value;
}

void parseListen(const QString& text, ServerOptions& options)
{
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    bool numeric = false;
    const uint port = colon > 0 ? text.mid(colon + 1).toUInt(&numeric) : 0;
    QString host = colon > 0 ? text.left(colon) : QString();
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    const QHostAddress address = host == QLatin1String("localhost") ? QHostAddress(QHostAddress::LocalHost)
                                                                     : QHostAddress(host);
    if (!numeric || port > 65535 || address.isNull())
        throw UsageError(QStringLiteral("--listen needs ADDRESS:PORT such as 127.0.0.1:8100, not '%1'")
                             .arg(text).toStdString());
    options.address = address;
    options.port = quint16(port);
}

DatabaseConfig databaseConfig(const QCommandLineParser& parser)
{
    if (parser.isSet(QStringLiteral("db"))) {
        if (parser.isSet(QStringLiteral("data-dir")))
            throw UsageError("give either --db or --data-dir, not both");
        return DatabaseConfig::fromText(parser.value(QStringLiteral("db")));
    }
    QString dataDir = parser.value(QStringLiteral("data-dir"));
    if (dataDir.isEmpty())
        dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!QDir().mkpath(dataDir))
        throw std::runtime_error(QStringLiteral("cannot create the data folder %1").arg(dataDir).toStdString());
    DatabaseConfig config;
    config.kind = DatabaseConfig::Kind::SQLite;
    config.sqlitePath = QDir(dataDir).absoluteFilePath(QStringLiteral("erp.sqlite"));
    return config;
}

// The reference of every method the server registers, without a database.
QString serverMethodReference()
{
    MethodRegistry registry;
    SessionService sessions({});
    AppServer::registerMethods(registry, sessions);
    return methodReference(registry);
}

void updateProtocolDoc(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("cannot read %1").arg(path).toStdString());
    const QString updated = withMethodReference(QString::fromUtf8(file.readAll()), serverMethodReference());
    file.close();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(updated.toUtf8()) < 0)
        throw std::runtime_error(QStringLiteral("cannot write %1").arg(path).toStdString());
}

// Migrates; loads the demo data or generates orders when asked. Returns false
// when the process has nothing more to do.
bool prepareDatabase(const DatabaseConfig& config, const QCommandLineParser& parser)
{
    const QString connectionName = QStringLiteral("ped-setup");
    bool serve = true;
    {
        QSqlDatabase db = openDatabase(config, connectionName);
        migrateSchema(db);
        if (parser.isSet(QStringLiteral("init-demo")) && isEmptyDatabase(db))
            loadDemoData(db);
        if (parser.isSet(QStringLiteral("generate-orders"))) {
            generateOrders(db, positiveNumber(parser, QStringLiteral("generate-orders"), 100'000'000));
            serve = false;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    return serve;
}

int run(QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Application server of the sales-order module (JSON-RPC 2.0 over HTTP)."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({
        {QStringLiteral("data-dir"), QStringLiteral("Folder of the SQLite database erp.sqlite (created when missing)."), QStringLiteral("DIR")},
        {QStringLiteral("db"), QStringLiteral("PostgreSQL database instead of SQLite: postgresql://user:password@host:port/dbname."), QStringLiteral("URL")},
        {QStringLiteral("listen"), QStringLiteral("Address and port to serve on (port 0: any free port)."), QStringLiteral("ADDRESS:PORT"), QStringLiteral("127.0.0.1:8100")},
        {QStringLiteral("init-demo"), QStringLiteral("Load the demo data into an empty database.")},
        {QStringLiteral("generate-orders"), QStringLiteral("Add N generated orders, then exit."), QStringLiteral("N")},
        {QStringLiteral("workers"), QStringLiteral("Calls served in parallel (default: max(4, 2 x cores))."), QStringLiteral("N")},
        {QStringLiteral("session-idle-minutes"), QStringLiteral("A session unused this long expires."), QStringLiteral("MINUTES"), QStringLiteral("480")},
        {QStringLiteral("max-body-mb"), QStringLiteral("Largest request body accepted."), QStringLiteral("MB"), QStringLiteral("32")},
        {QStringLiteral("update-protocol-doc"), QStringLiteral("Regenerate the method reference in FILE (docs/protocol.md), then exit."), QStringLiteral("FILE")},
        {QStringLiteral("print-protocol-doc"), QStringLiteral("Print the method reference, then exit.")},
    });
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        throw UsageError(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()).toStdString());

    if (parser.isSet(QStringLiteral("print-protocol-doc"))) {
        std::fputs(serverMethodReference().toUtf8().constData(), stdout);
        return 0;
    }
    if (parser.isSet(QStringLiteral("update-protocol-doc"))) {
        updateProtocolDoc(parser.value(QStringLiteral("update-protocol-doc")));
        return 0;
    }

    ServerOptions options;
    parseListen(parser.value(QStringLiteral("listen")), options);
    if (parser.isSet(QStringLiteral("workers")))
        options.workers = positiveNumber(parser, QStringLiteral("workers"), 1024);
    options.sessions.idleSeconds = qint64(positiveNumber(parser, QStringLiteral("session-idle-minutes"), 525'600)) * 60;
    options.maxBodyBytes = qint64(positiveNumber(parser, QStringLiteral("max-body-mb"), 4096)) * 1024 * 1024;
    options.database = databaseConfig(parser);

    if (!prepareDatabase(options.database, parser))
        return 0;

    installSignalPipe();
    AppServer server(options);
    server.listen();
    std::printf("pedserver %s listening on http://%s:%u (%s, %d workers)\n",
                qPrintable(PedServerVersion), qPrintable(options.address.toString()),
                unsigned(server.port()), qPrintable(options.database.kindName()), server.workerCount());
    std::fflush(stdout);

    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [&] {
        char byte = 0;
        [[maybe_unused]] const auto readBytes = ::read(signalPipe[0], &byte, 1);
        signalNotifier.setEnabled(false);
        std::fprintf(stderr, "pedserver: stopping after the calls in flight\n");
        QObject::connect(&server.http(), &HttpServer::drained, &app, &QCoreApplication::quit);
        QTimer::singleShot(ShutdownGraceMs, &app, &QCoreApplication::quit);
        server.close();
    });
    app.exec();
    return 0;
}

// Driver messages span several lines; a start-up error is one line.
QString oneLine(const std::exception& error)
{
    return QString::fromUtf8(error.what()).simplified();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pedserver"));
    QCoreApplication::setApplicationVersion(PedServerVersion);
    qSetMessagePattern(QStringLiteral("%{time yyyy-MM-ddTHH:mm:ss.zzz} %{if-category}%{category}: %{endif}%{message}"));
    try {
        return run(app);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "pedserver: %s (see --help)\n", qPrintable(oneLine(error)));
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pedserver: %s\n", qPrintable(oneLine(error)));
        return 1;
    }
}
