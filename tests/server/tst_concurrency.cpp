// Calls from many clients at once, and a server killed and started again:
// order numbers stay distinct and keep growing.

#include "http_client.h"
#include "method_calls.h"
#include "rpc/app_server.h"
#include "rpc/method_registry.h"
#include "rpc/http_server.h"
#include "demo_backends.h"
#include "server_process.h"
#include "test_server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSemaphore>
#include <QSqlError>
#include <QSqlQuery>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <set>

using namespace PedTest;

namespace {

const QString LanPedido = QStringLiteral("PED00100.rdmLanPedido");
const QString DBGeral = QStringLiteral("Bib.rdmDBGeral");
constexpr int ClientThreads = 8;
constexpr int CallsPerThread = 200;
constexpr int ParallelCalls = 4;

std::atomic<int> arrivedCalls{0};

// Waits inside the call until ParallelCalls calls are inside at once; fails
// (after a generous bound) when the server runs them one after the other.
void registerMeetingMethod(MethodRegistry& registry)
{
    MethodSpec spec = testMethod(QStringLiteral("TstEncontro"), {}, [](CallContext&, QJsonArray&) {
        ++arrivedCalls;
        QDeadlineTimer deadline(30'000);
        while (arrivedCalls.load() < ParallelCalls && !deadline.hasExpired())
            QThread::msleep(2);
        return QJsonValue(arrivedCalls.load() >= ParallelCalls);
    });
    spec.readOnly = true;
    registry.addOutsideCatalogue(std::move(spec));
}

std::atomic<int> heldCalls{0};
QSemaphore heldRelease;

// Holds its worker until the test lets it go.
void registerHoldingMethod(MethodRegistry& registry)
{
    MethodSpec spec = testMethod(QStringLiteral("TstSegura"), {}, [](CallContext&, QJsonArray&) {
        ++heldCalls;
        const bool released = heldRelease.tryAcquire(1, 30'000);
        --heldCalls;
        return QJsonValue(released);
    });
    spec.readOnly = true;
    registry.addOutsideCatalogue(std::move(spec));
}

std::atomic<int> lockingCalls{0};
std::atomic<int> lockingAttempts{0};

void execOrThrow(QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery query(db);
    bool done = false;
    if (values.isEmpty()) {
        done = query.exec(sql);   // PostgreSQL cannot prepare DDL
    } else {
        query.prepare(sql);
        for (const QVariant& value : values)
            query.addBindValue(value);
        done = query.exec();
    }
    if (!done)
        throw DatabaseFailure(query.lastError().text(), query.lastError());
}

// Updates two rows in the given order, waiting after the first until another
// call has done its first update too: two calls in opposite orders deadlock
// on PostgreSQL, and the server must retry the loser.
void registerCrossingMethod(MethodRegistry& registry)
{
    const QList<ArgSpec> args{testArg(QStringLiteral("first"), ArgKind::Integer, false, false),
                              testArg(QStringLiteral("second"), ArgKind::Integer, false, false)};
    registry.addOutsideCatalogue(testMethod(QStringLiteral("TstCruza"), args, [](CallContext& context, QJsonArray& params) {
        ++lockingAttempts;
        const QString update = QStringLiteral("UPDATE TESTE_TRAVA SET NRVALOR = NRVALOR + 1 WHERE ID = ?");
        execOrThrow(context.db, update, {params[0].toInt()});
        ++lockingCalls;
        QDeadlineTimer deadline(3'000);
        while (lockingCalls.load() < 2 && !deadline.hasExpired())
            QThread::msleep(2);
        execOrThrow(context.db, update, {params[1].toInt()});
        return QJsonValue(true);
    }));
}

QString postgresUrl(const DatabaseConfig& config)
{
    const QString credentials = config.password.isEmpty() ? config.user : config.user + QLatin1Char(':') + config.password;
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(credentials, config.host).arg(config.port).arg(config.databaseName);
}

} // namespace

class TestConcurrency : public QObject {
    Q_OBJECT

private slots:
    void parallelClientsGetDistinctIncreasingNumbers_data() { DemoBackends::addKinds(); }
    void parallelClientsGetDistinctIncreasingNumbers();
    void callsRunInParallel_data() { DemoBackends::addKinds(); }
    void callsRunInParallel();
    void numberingSurvivesKill_data() { DemoBackends::addKinds(); }
    void numberingSurvivesKill();
    void crossedUpdatesBothSucceed_data() { DemoBackends::addKinds(); }
    void crossedUpdatesBothSucceed();
    void healthAnswersWhileEveryWorkerIsBusy();
    void healthSaysWhenTheDatabaseDoesNotAnswer();
    void everyCallIsLoggedOnce();
    void closeAnswersCallsInFlight();
    void connectionsBeyondTheLimitAreRefused();
    void commandLineErrors_data();
    void commandLineErrors();
};

void TestConcurrency::parallelClientsGetDistinctIncreasingNumbers()
{
    QFETCH(QString, kind);
    const auto started = startServer(kind);
    if (!started)
        return;
    TestServer& server = *started;
    const QString token = server.login();

    std::vector<QStringList> numbers(ClientThreads);
    std::vector<QString> failures(ClientThreads);
    ThreadGroup(ClientThreads, [&](int t) {
        try {
            for (int i = 0; i < CallsPerThread; ++i)
                numbers[t].append(server.result(LanPedido, QStringLiteral("GetPrxPedido"), {QStringLiteral("0001")}, token).toString());
        } catch (const std::exception& error) {
            failures[t] = QString::fromUtf8(error.what());
        }
    }).wait();

    std::set<QString> distinct;
    for (int t = 0; t < ClientThreads; ++t) {
        QVERIFY2(failures[t].isEmpty(), qPrintable(failures[t]));
        QCOMPARE(numbers[t].size(), CallsPerThread);
        for (int i = 0; i < numbers[t].size(); ++i) {
            QCOMPARE(numbers[t][i].size(), 10);
            if (i > 0)
                QVERIFY2(numbers[t][i] > numbers[t][i - 1], qPrintable(numbers[t][i]));
            distinct.insert(numbers[t][i]);
        }
    }
    QCOMPARE(int(distinct.size()), ClientThreads * CallsPerThread);
    // and none is skipped
    QCOMPARE(distinct.rbegin()->toLongLong() - distinct.begin()->toLongLong() + 1, qlonglong(distinct.size()));
}

void TestConcurrency::callsRunInParallel()
{
    QFETCH(QString, kind);
    TestServerOptions options;
    options.workers = ParallelCalls;
    options.extraMethods = registerMeetingMethod;
    const auto started = startServer(kind, options);
    if (!started)
        return;
    TestServer& server = *started;
    arrivedCalls = 0;

    std::vector<QJsonValue> results(ParallelCalls);
    ThreadGroup(ParallelCalls, [&](int t) {
        try {
            results[t] = server.result(LanPedido, QStringLiteral("TstEncontro"), {});
        } catch (const std::exception& error) {
            results[t] = QString::fromUtf8(error.what());
        }
    }).wait();
    for (const QJsonValue& result : results)
        QCOMPARE(result, QJsonValue(true));
}

void TestConcurrency::numberingSurvivesKill()
{
    QFETCH(QString, kind);
    QTemporaryDir dataDir;
    QStringList arguments{QStringLiteral("--data-dir"), dataDir.path(), QStringLiteral("--init-demo")};
    std::unique_ptr<TestServer> postgres;   // creates and fills the database, drops it at the end
    if (kind == QLatin1String("postgresql")) {
        postgres = startServer(kind);
        if (!postgres)
            return;
        arguments = QStringList{QStringLiteral("--db"), postgresUrl(postgres->databaseConfig())};
    }
    const auto nextNumbers = [&](int count) {
        ServerProcess server(arguments);
        HttpClient client(server.port());
        const QString token = rpcResult(client, DBGeral, QStringLiteral("Login"), {QStringLiteral("DEMO"), QStringLiteral("demo")}).toString();
        QString highest;
        for (int i = 0; i < count; ++i)
            highest = qMax(highest, rpcResult(client, LanPedido, QStringLiteral("GetPrxPedido"), {QStringLiteral("0001")}, token).toString());
        server.kill();
        return highest;
    };
    const QString highest = nextNumbers(30);
    const QString next = nextNumbers(1);
    QVERIFY2(next > highest, qPrintable(next + QStringLiteral(" after ") + highest));
}

void TestConcurrency::crossedUpdatesBothSucceed()
{
    QFETCH(QString, kind);
    TestServerOptions options;
    options.extraMethods = registerCrossingMethod;
    const auto started = startServer(kind, options);
    if (!started)
        return;
    TestServer& server = *started;
    server.execSql(QStringLiteral("CREATE TABLE TESTE_TRAVA (ID INTEGER PRIMARY KEY, NRVALOR INTEGER)"));
    server.execSql(QStringLiteral("INSERT INTO TESTE_TRAVA (ID, NRVALOR) VALUES (1, 0), (2, 0)"));
    lockingCalls = 0;
    lockingAttempts = 0;

    QJsonObject answers[2];
    ThreadGroup(2, [&](int t) {
        answers[t] = server.call(LanPedido, QStringLiteral("TstCruza"), {t == 0 ? 1 : 2, t == 0 ? 2 : 1});
    }).wait();
    for (const QJsonObject& answer : answers)
        QCOMPARE(answer.value(QStringLiteral("result")), QJsonValue(true));
    if (kind == QLatin1String("postgresql"))
        QVERIFY(lockingAttempts.load() > 2);   // the deadlock happened and was retried
    // Two calls, two updates each, none lost or doubled.
    QCOMPARE(server.rows(QStringLiteral("SELECT SUM(NRVALOR) FROM TESTE_TRAVA")), (QList<QVariantList>{{4}}));
}

// A load balancer asks /health while clerks keep every worker busy: the
// answer must not wait behind their calls.
void TestConcurrency::healthAnswersWhileEveryWorkerIsBusy()
{
    TestServerOptions options;
    options.workers = 2;
    options.extraMethods = registerHoldingMethod;
    TestServer server(options);
    heldCalls = 0;
    // Two hold the workers, one waits for a worker.
    ThreadGroup threads(3, [&](int) { server.call(LanPedido, QStringLiteral("TstSegura"), {}); });
    const auto releaseAll = qScopeGuard([] { heldRelease.release(3); });
    QTRY_COMPARE(heldCalls.load(), 2);

    HttpClient client(server.port());
    const HttpResult health = client.get("/health");
    const HttpResult head = client.sendRaw("HEAD /health HTTP/1.1\r\n\r\n");
    QCOMPARE(heldCalls.load(), 2);
    QCOMPARE(health.status, 200);
    QCOMPARE(health.json().toObject().value(QStringLiteral("databaseAnswers")), QJsonValue(true));
    QCOMPARE(head.status, 200);
    QVERIFY(head.body.isEmpty());
}

void TestConcurrency::healthSaysWhenTheDatabaseDoesNotAnswer()
{
    ServerOptions options;
    options.address = QHostAddress::LocalHost;
    options.port = 0;
    // Port 1 on the loopback refuses connections at once.
    options.database = DatabaseConfig::fromText(QStringLiteral("postgresql://ped:Segredo%21123@127.0.0.1:1/erp"));
    AppServer server(options);
    server.listen();
    HttpResult answer;
    std::atomic<bool> answered{false};
    std::unique_ptr<QThread> client(QThread::create([&, port = server.port()] {
        answer = HttpClient(port).get("/health");
        answered = true;
    }));
    client->start();
    QTRY_VERIFY(answered.load());
    client->wait();
    QCOMPARE(answer.status, 503);
    const QJsonObject body = answer.json().toObject();
    QCOMPARE(body.value(QStringLiteral("databaseAnswers")), QJsonValue(false));
    QCOMPARE(body.value(QStringLiteral("database")).toString(), QStringLiteral("postgresql"));
    const QString problem = body.value(QStringLiteral("databaseProblem")).toString();
    QVERIFY2(problem.contains(QStringLiteral("127.0.0.1:1/erp")), qPrintable(problem));
    QVERIFY2(!QString::fromUtf8(answer.body).contains(QStringLiteral("Segredo")), answer.body.constData());
}

// One line per call: level, client address, operator, module, method,
// duration and outcome; a password never appears. A terminated server
// finishes cleanly although a keep-alive connection is still open.
void TestConcurrency::everyCallIsLoggedOnce()
{
    QTemporaryDir dataDir;
    ServerProcess server({QStringLiteral("--data-dir"), dataDir.path(), QStringLiteral("--init-demo")});
    HttpClient client(server.port());
    const QString token = rpcResult(client, DBGeral, QStringLiteral("Login"), {QStringLiteral("DEMO"), QStringLiteral("demo")}).toString();
    rpcResult(client, LanPedido, QStringLiteral("GetPrxPedido"), {QStringLiteral("0001")}, token);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, rpcResult(client, LanPedido, QStringLiteral("GetNada"), {}, token));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, rpcResult(client, DBGeral, QStringLiteral("Login"), {QStringLiteral("DEMO"), QStringLiteral("Errada#77")}));
    QCOMPARE(server.terminate(), 0);
    QVERIFY2(server.output().contains("stopping"), server.output().constData());

    const QList<QByteArray> lines = server.output().split('\n');
    const auto lineWith = [&](const QByteArray& method, const QByteArray& outcome) {
        QByteArrayList found;
        for (const QByteArray& line : lines) {
            if (line.contains(" method=" + method + " ") && line.contains(" outcome=" + outcome))
                found.append(line);
        }
        return found;
    };
    const QByteArrayList numbering = lineWith("GetPrxPedido", "ok");
    QCOMPARE(numbering.size(), 1);
    QVERIFY2(numbering[0].contains(" info ped.rpc: client=127.0.0.1 operator=DEMO module=PED00100.rdmLanPedido method=GetPrxPedido ms="),
             numbering[0].constData());
    QCOMPARE(lineWith("Login", "ok").size(), 1);
    QCOMPARE(lineWith("GetNada", "error code=-32601").size(), 1);
    QCOMPARE(lineWith("Login", "error code=-32000").size(), 1);
    QVERIFY(!server.output().contains("Errada#77"));
}

void TestConcurrency::closeAnswersCallsInFlight()
{
    QThreadPool pool;
    QSemaphore entered;
    QSemaphore release;
    HttpServer server(&pool,
        [&](const HttpRequest&) {
            entered.release();
            release.acquire();
            return HttpResponse{200, QByteArray("{\"result\":\"done\"}"), {}, 0};
        },
        [](int, const QString& message) { return message.toUtf8(); }, HttpLimits());
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.port();
    QSignalSpy drained(&server, &HttpServer::drained);

    HttpResult answer;
    std::unique_ptr<QThread> client(QThread::create([&] { answer = HttpClient(port).post("/x", "{}"); }));
    client->start();
    QTRY_VERIFY(entered.available() == 1);

    server.close();
    QCOMPARE(drained.count(), 0);            // the call in flight holds the server open
    HttpClient late(port);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, late.get("/health"));   // no longer accepting
    release.release();
    QTRY_COMPARE(drained.count(), 1);
    client->wait();
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.body, QByteArray("{\"result\":\"done\"}"));
    QCOMPARE(answer.header("connection"), QByteArray("close"));
}

void TestConcurrency::connectionsBeyondTheLimitAreRefused()
{
    QThreadPool pool;
    HttpLimits limits;
    limits.maxConnections = 2;
    HttpServer server(&pool, [](const HttpRequest&) { return HttpResponse{200, "{}", {}, 0}; },
                      [](int, const QString& message) { return message.toUtf8(); }, limits);
    server.listen(QHostAddress::LocalHost, 0);

    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < 3; ++i) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        sockets.back()->connectToHost(QHostAddress::LocalHost, server.port());
        if (i < 2)
            QTRY_COMPARE(sockets.back()->state(), QAbstractSocket::ConnectedState);
    }
    QByteArray refused;
    QTRY_VERIFY((refused += sockets[2]->readAll()).contains("\r\n\r\n"));
    QVERIFY2(refused.startsWith("HTTP/1.1 503"), refused.constData());
    QVERIFY(sockets[0]->bytesAvailable() == 0);   // the first two stay open and unanswered

    sockets[0]->write("GET /health HTTP/1.1\r\n\r\n");
    QByteArray answered;
    QTRY_VERIFY((answered += sockets[0]->readAll()).contains("{}"));
    QVERIFY(answered.startsWith("HTTP/1.1 200"));
}

void TestConcurrency::commandLineErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("messagePart");
    QTest::newRow("bad listen") << QStringList{QStringLiteral("--listen"), QStringLiteral("nowhere")} << "--listen needs ADDRESS:PORT";
    QTest::newRow("bad workers") << QStringList{QStringLiteral("--workers"), QStringLiteral("0")} << "--workers needs a whole number";
    QTest::newRow("bad body limit") << QStringList{QStringLiteral("--max-body-mb"), QStringLiteral("lots")} << "--max-body-mb needs a whole number";
    QTest::newRow("both databases") << QStringList{QStringLiteral("--db"), QStringLiteral("postgresql://u@127.0.0.1:1/x"), QStringLiteral("--data-dir"), QStringLiteral("/tmp")} << "either --db or --data-dir";
    QTest::newRow("unreachable database") << QStringList{QStringLiteral("--db"), QStringLiteral("postgresql://u@127.0.0.1:1/x")} << "pedserver:";
}

void TestConcurrency::commandLineErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, messagePart);
    const ServerProcess::Run run = ServerProcess::run(arguments, 60'000);
    QVERIFY(run.exitCode > 0);
    QVERIFY2(run.output.contains(messagePart), qPrintable(run.output));
    QCOMPARE(run.output.trimmed().count(QLatin1Char('\n')), 0);   // one line
}

QTEST_GUILESS_MAIN(TestConcurrency)
#include "tst_concurrency.moc"
