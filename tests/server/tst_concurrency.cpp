// Calls from many clients at once, and a server killed and started again:
// order numbers stay distinct and keep growing.

#include "http_client.h"
#include "rpc/app_server.h"
#include "rpc/method_registry.h"
#include "rpc/http_server.h"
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
#include <map>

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
    MethodSpec spec;
    spec.module = ServerNames::LanPedido;
    spec.name = QStringLiteral("TstEncontro");
    spec.needsSession = false;
    spec.readOnly = true;
    spec.function = [](CallContext&, QJsonArray&) {
        ++arrivedCalls;
        QDeadlineTimer deadline(30'000);
        while (arrivedCalls.load() < ParallelCalls && !deadline.hasExpired())
            QThread::msleep(2);
        return QJsonValue(arrivedCalls.load() >= ParallelCalls);
    };
    registry.addOutsideCatalogue(std::move(spec));
}

std::atomic<int> heldCalls{0};
QSemaphore heldRelease;

// Holds its worker until the test lets it go.
void registerHoldingMethod(MethodRegistry& registry)
{
    MethodSpec spec;
    spec.module = ServerNames::LanPedido;
    spec.name = QStringLiteral("TstSegura");
    spec.needsSession = false;
    spec.readOnly = true;
    spec.function = [](CallContext&, QJsonArray&) {
        ++heldCalls;
        const bool released = heldRelease.tryAcquire(1, 30'000);
        --heldCalls;
        return QJsonValue(released);
    };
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
    MethodSpec spec;
    spec.module = ServerNames::LanPedido;
    spec.name = QStringLiteral("TstCruza");
    spec.needsSession = false;
    spec.args = {ArgSpec{QStringLiteral("first"), ArgKind::Integer, false, false, QString()},
                 ArgSpec{QStringLiteral("second"), ArgKind::Integer, false, false, QString()}};
    spec.function = [](CallContext& context, QJsonArray& params) {
        ++lockingAttempts;
        const QString update = QStringLiteral("UPDATE TESTE_TRAVA SET NRVALOR = NRVALOR + 1 WHERE ID = ?");
        execOrThrow(context.db, update, {params[0].toInt()});
        ++lockingCalls;
        QDeadlineTimer deadline(3'000);
        while (lockingCalls.load() < 2 && !deadline.hasExpired())
            QThread::msleep(2);
        execOrThrow(context.db, update, {params[1].toInt()});
        return QJsonValue(true);
    };
    registry.addOutsideCatalogue(std::move(spec));
}

QJsonValue callOver(HttpClient& client, const QString& module, const QString& method,
                    const QJsonArray& params, const QString& token = {})
{
    HeaderList headers;
    if (!token.isEmpty())
        headers.append({"Authorization", "Bearer " + token.toLatin1()});
    const QJsonObject answer = client.post("/rpc/" + module.toUtf8(), rpcRequest(method, params), headers).json().toObject();
    if (answer.contains(QStringLiteral("error")))
        throw std::runtime_error(answer.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString().toStdString());
    return answer.value(QStringLiteral("result"));
}

QString postgresUrl(const DatabaseConfig& config)
{
    const QString credentials = config.password.isEmpty() ? config.user : config.user + QLatin1Char(':') + config.password;
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(credentials, config.host).arg(config.port).arg(config.databaseName);
}

// Starts a server; on failure fails the running test and returns null.
template <typename Server, typename Options>
std::unique_ptr<Server> start(const Options& options, const char* file, int line)
{
    try {
        return std::make_unique<Server>(options);
    } catch (const std::exception& error) {
        QTest::qFail(error.what(), file, line);
        return nullptr;
    }
}

} // namespace

#define START(Server, options)                                        \
    ([&] { return start<Server>(options, __FILE__, __LINE__); }())

#define SKIP_POSTGRES_UNLESS_REQUESTED()                                                          \
    QFETCH(QString, backend);                                                                     \
    if (backend == QLatin1String("postgresql") && !TestServer::postgresRequested())                \
        QSKIP("PED_TEST_PG_URL is not set; scripts/test starts a PostgreSQL cluster and sets it")

class TestConcurrency : public QObject {
    Q_OBJECT

private slots:
    void parallelClientsGetDistinctIncreasingNumbers_data() { backendColumn(); }
    void parallelClientsGetDistinctIncreasingNumbers();
    void callsRunInParallel_data() { backendColumn(); }
    void callsRunInParallel();
    void numberingSurvivesKill_data() { backendColumn(); }
    void numberingSurvivesKill();
    void crossedUpdatesBothSucceed_data() { backendColumn(); }
    void crossedUpdatesBothSucceed();
    void healthAnswersWhileEveryWorkerIsBusy();
    void healthSaysWhenTheDatabaseDoesNotAnswer();
    void everyCallIsLoggedOnce();
    void closeAnswersCallsInFlight();
    void connectionsBeyondTheLimitAreRefused();
    void terminateFinishesCleanly();
    void commandLineErrors_data();
    void commandLineErrors();

private:
    void backendColumn();
    static TestServerOptions::Backend backendOf(const QString& name);
};

void TestConcurrency::backendColumn()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

TestServerOptions::Backend TestConcurrency::backendOf(const QString& name)
{
    return name == QLatin1String("postgresql") ? TestServerOptions::Backend::PostgreSQL
                                               : TestServerOptions::Backend::SQLite;
}

void TestConcurrency::parallelClientsGetDistinctIncreasingNumbers()
{
    SKIP_POSTGRES_UNLESS_REQUESTED();
    TestServerOptions options;
    options.backend = backendOf(backend);
    const auto started = START(TestServer, options);
    if (!started)
        return;
    TestServer& server = *started;
    const QString token = server.login();

    std::vector<QStringList> numbers(ClientThreads);
    std::vector<QString> failures(ClientThreads);
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < ClientThreads; ++t) {
        threads.emplace_back(QThread::create([&, t] {
            try {
                for (int i = 0; i < CallsPerThread; ++i)
                    numbers[t].append(server.result(LanPedido, QStringLiteral("GetPrxPedido"), {QStringLiteral("0001")}, token).toString());
            } catch (const std::exception& error) {
                failures[t] = QString::fromUtf8(error.what());
            }
        }));
        threads.back()->start();
    }
    for (auto& thread : threads)
        thread->wait();

    QSet<QString> distinct;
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
    QCOMPARE(distinct.size(), ClientThreads * CallsPerThread);
}

void TestConcurrency::callsRunInParallel()
{
    SKIP_POSTGRES_UNLESS_REQUESTED();
    TestServerOptions options;
    options.backend = backendOf(backend);
    options.workers = ParallelCalls;
    options.extraMethods = registerMeetingMethod;
    const auto started = START(TestServer, options);
    if (!started)
        return;
    TestServer& server = *started;
    arrivedCalls = 0;

    std::vector<QJsonValue> results(ParallelCalls);
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < ParallelCalls; ++t) {
        threads.emplace_back(QThread::create([&, t] {
            try {
                results[t] = server.result(LanPedido, QStringLiteral("TstEncontro"), {});
            } catch (const std::exception& error) {
                results[t] = QString::fromUtf8(error.what());
            }
        }));
        threads.back()->start();
    }
    for (auto& thread : threads)
        thread->wait();
    for (const QJsonValue& result : results)
        QCOMPARE(result, QJsonValue(true));
}

void TestConcurrency::numberingSurvivesKill()
{
    SKIP_POSTGRES_UNLESS_REQUESTED();
    QTemporaryDir dataDir;
    QStringList arguments{QStringLiteral("--data-dir"), dataDir.path(), QStringLiteral("--init-demo")};
    std::unique_ptr<TestServer> postgres;   // creates and fills the database, drops it at the end
    if (backend == QLatin1String("postgresql")) {
        TestServerOptions options;
        options.backend = TestServerOptions::Backend::PostgreSQL;
        postgres = START(TestServer, options);
        if (!postgres)
            return;
        arguments = QStringList{QStringLiteral("--db"), postgresUrl(postgres->databaseConfig())};
    }

    QString highest;
    {
        const auto first = START(ServerProcess, arguments);
        if (!first)
            return;
        HttpClient client(first->port());
        const QString token = callOver(client, DBGeral, QStringLiteral("Login"), {QStringLiteral("DEMO"), QStringLiteral("demo")}).toString();
        for (int i = 0; i < 30; ++i)
            highest = qMax(highest, callOver(client, LanPedido, QStringLiteral("GetPrxPedido"), {QStringLiteral("0001")}, token).toString());
        first->kill();
    }
    const auto second = START(ServerProcess, arguments);
    if (!second)
        return;
    HttpClient client(second->port());
    const QString token = callOver(client, DBGeral, QStringLiteral("Login"), {QStringLiteral("DEMO"), QStringLiteral("demo")}).toString();
    const QString next = callOver(client, LanPedido, QStringLiteral("GetPrxPedido"), {QStringLiteral("0001")}, token).toString();
    QVERIFY2(next > highest, qPrintable(next + QStringLiteral(" after ") + highest));
}

void TestConcurrency::crossedUpdatesBothSucceed()
{
    SKIP_POSTGRES_UNLESS_REQUESTED();
    TestServerOptions options;
    options.backend = backendOf(backend);
    options.extraMethods = registerCrossingMethod;
    const auto started = START(TestServer, options);
    if (!started)
        return;
    TestServer& server = *started;
    {
        QSqlDatabase db = openDatabase(server.databaseConfig(), QStringLiteral("tst-crossing"));
        execOrThrow(db, QStringLiteral("CREATE TABLE TESTE_TRAVA (ID INTEGER PRIMARY KEY, NRVALOR INTEGER)"), {});
        execOrThrow(db, QStringLiteral("INSERT INTO TESTE_TRAVA (ID, NRVALOR) VALUES (1, 0), (2, 0)"), {});
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tst-crossing"));
    lockingCalls = 0;
    lockingAttempts = 0;

    QJsonObject answers[2];
    std::unique_ptr<QThread> threads[2];
    for (int t = 0; t < 2; ++t) {
        threads[t].reset(QThread::create([&, t] {
            answers[t] = server.call(LanPedido, QStringLiteral("TstCruza"), {t == 0 ? 1 : 2, t == 0 ? 2 : 1});
        }));
        threads[t]->start();
    }
    for (auto& thread : threads)
        thread->wait();
    for (const QJsonObject& answer : answers)
        QCOMPARE(answer.value(QStringLiteral("result")), QJsonValue(true));
    if (backend == QLatin1String("postgresql"))
        QVERIFY(lockingAttempts.load() > 2);   // the deadlock happened and was retried

    QSqlDatabase db = openDatabase(server.databaseConfig(), QStringLiteral("tst-crossing"));
    QSqlQuery sum(db);
    QVERIFY(sum.exec(QStringLiteral("SELECT SUM(NRVALOR) FROM TESTE_TRAVA")) && sum.next());
    QCOMPARE(sum.value(0).toInt(), 4);   // two calls, two updates each, none lost or doubled
    sum.finish();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("tst-crossing"));
}

// A load balancer asks /health while clerks keep every worker busy: the
// answer must not wait behind their calls.
void TestConcurrency::healthAnswersWhileEveryWorkerIsBusy()
{
    TestServerOptions options;
    options.workers = 2;
    options.extraMethods = registerHoldingMethod;
    const auto started = START(TestServer, options);
    if (!started)
        return;
    TestServer& server = *started;
    heldCalls = 0;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 3; ++t) {   // two hold the workers, one waits for a worker
        threads.emplace_back(QThread::create([&] { server.call(LanPedido, QStringLiteral("TstSegura"), {}); }));
        threads.back()->start();
    }
    QTRY_COMPARE(heldCalls.load(), 2);

    HttpClient client(server.port());
    const HttpResult health = client.get("/health");
    const HttpResult head = client.sendRaw("HEAD /health HTTP/1.1\r\n\r\n");
    const int stillHeld = heldCalls.load();
    heldRelease.release(3);
    for (auto& thread : threads)
        thread->wait();
    QCOMPARE(stillHeld, 2);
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
// duration and outcome; a password never appears.
void TestConcurrency::everyCallIsLoggedOnce()
{
    QTemporaryDir dataDir;
    ServerProcess server({QStringLiteral("--data-dir"), dataDir.path(), QStringLiteral("--init-demo")});
    HttpClient client(server.port());
    const QString token = callOver(client, DBGeral, QStringLiteral("Login"), {QStringLiteral("DEMO"), QStringLiteral("demo")}).toString();
    callOver(client, LanPedido, QStringLiteral("GetPrxPedido"), {QStringLiteral("0001")}, token);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, callOver(client, LanPedido, QStringLiteral("GetNada"), {}, token));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, callOver(client, DBGeral, QStringLiteral("Login"), {QStringLiteral("DEMO"), QStringLiteral("Errada#77")}));
    QCOMPARE(server.terminate(), 0);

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

void TestConcurrency::terminateFinishesCleanly()
{
    QTemporaryDir dataDir;
    ServerProcess server({QStringLiteral("--data-dir"), dataDir.path(), QStringLiteral("--init-demo")});
    HttpClient client(server.port());
    QCOMPARE(client.get("/health").status, 200);   // an idle keep-alive connection stays open
    QCOMPARE(server.terminate(), 0);
    QVERIFY2(server.output().contains("stopping"), server.output().constData());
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
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(ServerProcess::executable(), arguments);
    QVERIFY(process.waitForFinished(60'000));
    QVERIFY(process.exitCode() != 0);
    const QString output = QString::fromUtf8(process.readAll());
    QVERIFY2(output.contains(messagePart), qPrintable(output));
    QCOMPARE(output.trimmed().count(QLatin1Char('\n')), 0);   // one line
}

QTEST_GUILESS_MAIN(TestConcurrency)
#include "tst_concurrency.moc"
