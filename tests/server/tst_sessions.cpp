// Log-in sessions and the supervisor release, on SQLite and (when
// PED_TEST_PG_URL is set) on PostgreSQL.

#include "http_client.h"
#include "rpc/app_server.h"
#include "rpc/method_registry.h"
#include "rpc/rpc_dispatcher.h"
#include "rpc/session_service.h"
#include "rpc/worker_databases.h"
#include "store/database.h"
#include "test_server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <QThread>
#include <atomic>
#include <map>

using namespace PedTest;

namespace {

const QString LanPedido = QStringLiteral("PED00100.rdmLanPedido");
const QString DBGeral = QStringLiteral("Bib.rdmDBGeral");
constexpr qint64 IdleSeconds = 60;
const qint64 FailureWindowSeconds = SessionConfig().failureWindowSeconds;
// Low, as every wrong password costs a real hash.
constexpr int MaxOperatorFailures = 3;
constexpr int MaxAddressFailures = 8;
const QString LockedOutText = QStringLiteral("Acesso bloqueado por excesso de tentativas");

QString errorMessage(const QJsonObject& answer)
{
    return answer.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
}

void addBackendRows(const std::function<void(const QString& backend, const char* backendTag)>& add)
{
    add(QStringLiteral("sqlite"), "sqlite");
    add(QStringLiteral("postgresql"), "postgresql");
}

} // namespace

#define SERVER_FOR_BACKEND()                                                                      \
    QFETCH(QString, backend);                                                                     \
    if (backend == QLatin1String("postgresql") && !TestServer::postgresRequested())                \
        QSKIP("PED_TEST_PG_URL is not set; scripts/test starts a PostgreSQL cluster and sets it"); \
    TestServer* serverPointer = serverFor(backend);                                               \
    if (!serverPointer)                                                                           \
        return;                                                                                   \
    TestServer& server = *serverPointer

class TestSessions : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();

    void loginGivesWorkingToken_data() { backendColumn(); }
    void loginGivesWorkingToken();
    void callsWithoutValidSessionAreRefused_data();
    void callsWithoutValidSessionAreRefused();
    void loginFailuresLookAlike_data();
    void loginFailuresLookAlike();
    void sessionStaysAliveWhileUsed_data() { backendColumn(); }
    void sessionStaysAliveWhileUsed();
    void logoutEndsTheSession_data() { backendColumn(); }
    void logoutEndsTheSession();
    void deactivatedOperatorLosesSession_data() { backendColumn(); }
    void deactivatedOperatorLosesSession();
    void supervisorRelease_data();
    void supervisorRelease();
    void passwordChecksAreRefusedInBatches_data() { backendColumn(); }
    void passwordChecksAreRefusedInBatches();
    void wrongPasswordsLockOut_data();
    void wrongPasswordsLockOut();
    void madeUpOperatorsUnlockNoOne_data() { backendColumn(); }
    void madeUpOperatorsUnlockNoOne();
    void guessingHoldsNoLockOthersNeed();

private:
    void backendColumn();
    TestServer* serverFor(const QString& backend);   // null after failing the test
    HttpResult callWithHeader(TestServer& server, const QByteArray& authorization);
    void forgetFailures(TestServer& server) { server.advanceClock(FailureWindowSeconds + 1); }
    void execSql(TestServer& server, const QString& sql, const QVariantList& values = {});
    QStringList storedHashes(TestServer& server);

    std::map<QString, std::unique_ptr<TestServer>> m_servers;
};

// Each case starts with no failed log-ins counted.
void TestSessions::init()
{
    for (auto& [backend, server] : m_servers)
        forgetFailures(*server);
}

void TestSessions::cleanupTestCase()
{
    m_servers.clear();
}

void TestSessions::backendColumn()
{
    QTest::addColumn<QString>("backend");
    addBackendRows([](const QString& backend, const char* tag) { QTest::newRow(tag) << backend; });
}

TestServer* TestSessions::serverFor(const QString& backend)
{
    auto& server = m_servers[backend];
    if (!server) {
        TestServerOptions options;
        options.backend = backend == QLatin1String("postgresql") ? TestServerOptions::Backend::PostgreSQL
                                                                 : TestServerOptions::Backend::SQLite;
        options.sessionIdleSeconds = IdleSeconds;
        options.adjust = [](ServerOptions& server) {
            server.sessions.maxOperatorFailures = MaxOperatorFailures;
            server.sessions.maxAddressFailures = MaxAddressFailures;
        };
        try {
            server = std::make_unique<TestServer>(options);
        } catch (const std::exception& error) {
            QTest::qFail(error.what(), __FILE__, __LINE__);
            return nullptr;
        }
    }
    return server.get();
}

HttpResult TestSessions::callWithHeader(TestServer& server, const QByteArray& authorization)
{
    HttpClient client(server.port());
    HeaderList headers;
    if (!authorization.isEmpty())
        headers.append({"Authorization", authorization});
    return client.post("/rpc/" + LanPedido.toUtf8(), rpcRequest(QStringLiteral("GetPrxPedido"), {QStringLiteral("0001")}), headers);
}

void TestSessions::execSql(TestServer& server, const QString& sql, const QVariantList& values)
{
    {
        QSqlDatabase db = openDatabase(server.databaseConfig(), QStringLiteral("tst-sessions"));
        QSqlQuery query(db);
        query.prepare(sql);
        for (const QVariant& value : values)
            query.addBindValue(value);
        if (!query.exec())
            QFAIL(qPrintable(query.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tst-sessions"));
}

QStringList TestSessions::storedHashes(TestServer& server)
{
    QStringList hashes;
    {
        QSqlDatabase db = openDatabase(server.databaseConfig(), QStringLiteral("tst-sessions"));
        QSqlQuery query(db);
        query.exec(QStringLiteral("SELECT DSHASHTOKEN FROM SESSAOSERV"));
        while (query.next())
            hashes.append(query.value(0).toString());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tst-sessions"));
    return hashes;
}

void TestSessions::loginGivesWorkingToken()
{
    SERVER_FOR_BACKEND();
    const QString token = server.login();
    QCOMPARE(token.size(), 43);   // 32 random bytes, base64url without padding
    QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]+$")).match(token).hasMatch());
    QVERIFY(server.login() != token);

    const QString number = server.result(LanPedido, QStringLiteral("GetPrxPedido"), {QStringLiteral("0001")}, token).toString();
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{10}$")).match(number).hasMatch(), qPrintable(number));

    const QStringList hashes = storedHashes(server);
    QVERIFY(hashes.contains(SessionService::tokenHash(token)));
    QVERIFY(!hashes.contains(token));
}

void TestSessions::callsWithoutValidSessionAreRefused_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("situation");
    addBackendRows([](const QString& backend, const char* tag) {
        for (const char* situation : {"missing", "unknown", "not bearer", "expired", "logged out"})
            QTest::addRow("%s, %s", tag, situation) << backend << QString::fromLatin1(situation);
    });
}

void TestSessions::callsWithoutValidSessionAreRefused()
{
    SERVER_FOR_BACKEND();
    QFETCH(QString, situation);
    QByteArray authorization;
    if (situation == QLatin1String("unknown")) {
        authorization = "Bearer AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
    } else if (situation == QLatin1String("not bearer")) {
        authorization = "Basic " + server.login().toLatin1();
    } else if (situation == QLatin1String("expired")) {
        authorization = "Bearer " + server.login().toLatin1();
        server.advanceClock(IdleSeconds + 1);
    } else if (situation == QLatin1String("logged out")) {
        const QString token = server.login();
        QCOMPARE(server.result(DBGeral, QStringLiteral("Logout"), {token}), QJsonValue(true));
        authorization = "Bearer " + token.toLatin1();
    }
    const HttpResult answer = callWithHeader(server, authorization);
    QCOMPARE(answer.status, 401);
    const QJsonObject error = answer.json().toObject().value(QStringLiteral("error")).toObject();
    QCOMPARE(error.value(QStringLiteral("code")).toInt(), -32001);
    QVERIFY(!error.value(QStringLiteral("message")).toString().isEmpty());
}

void TestSessions::loginFailuresLookAlike_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("operatorCode");
    QTest::addColumn<QString>("password");
    addBackendRows([](const QString& backend, const char* tag) {
        QTest::addRow("%s, unknown operator", tag) << backend << "NINGUEM" << "demo";
        QTest::addRow("%s, wrong password", tag) << backend << "DEMO" << "errada";
        QTest::addRow("%s, password of another operator", tag) << backend << "DEMO" << "maria";
        QTest::addRow("%s, empty password", tag) << backend << "DEMO" << "";
        QTest::addRow("%s, inactive operator", tag) << backend << "ANTIGO" << "antigo";
        QTest::addRow("%s, code in other case", tag) << backend << "demo" << "demo";
        QTest::addRow("%s, SQL in the code", tag) << backend << "' OR '1'='1" << "' OR '1'='1";
    });
}

void TestSessions::loginFailuresLookAlike()
{
    SERVER_FOR_BACKEND();
    QFETCH(QString, operatorCode);
    QFETCH(QString, password);
    const QJsonObject answer = server.call(DBGeral, QStringLiteral("Login"), {operatorCode, password});
    const QJsonObject error = answer.value(QStringLiteral("error")).toObject();
    QCOMPARE(error.value(QStringLiteral("code")).toInt(), -32000);
    QCOMPARE(error.value(QStringLiteral("message")).toString(), QStringLiteral("Operador ou senha inválidos."));
}

void TestSessions::sessionStaysAliveWhileUsed()
{
    SERVER_FOR_BACKEND();
    const QByteArray authorization = "Bearer " + server.login().toLatin1();
    server.advanceClock(IdleSeconds * 2 / 3);
    QCOMPARE(callWithHeader(server, authorization).status, 200);
    server.advanceClock(IdleSeconds * 2 / 3);   // longer than idle since log-in, not since last use
    QCOMPARE(callWithHeader(server, authorization).status, 200);
    server.advanceClock(IdleSeconds + 1);
    QCOMPARE(callWithHeader(server, authorization).status, 401);
}

void TestSessions::logoutEndsTheSession()
{
    SERVER_FOR_BACKEND();
    const QString token = server.login();
    const QString other = server.login();
    QCOMPARE(server.result(DBGeral, QStringLiteral("Logout"), {token}), QJsonValue(true));
    QCOMPARE(server.result(DBGeral, QStringLiteral("Logout"), {token}), QJsonValue(false));
    QCOMPARE(callWithHeader(server, "Bearer " + token.toLatin1()).status, 401);
    QCOMPARE(callWithHeader(server, "Bearer " + other.toLatin1()).status, 200);
}

void TestSessions::deactivatedOperatorLosesSession()
{
    SERVER_FOR_BACKEND();
    const QByteArray authorization = "Bearer " + server.login(QStringLiteral("MARIA"), QStringLiteral("maria")).toLatin1();
    QCOMPARE(callWithHeader(server, authorization).status, 200);
    execSql(server, QStringLiteral("UPDATE OPERADOR SET IDATIVO = 'N' WHERE CDOPERADOR = 'MARIA'"));
    QCOMPARE(callWithHeader(server, authorization).status, 401);
    execSql(server, QStringLiteral("UPDATE OPERADOR SET IDATIVO = 'S' WHERE CDOPERADOR = 'MARIA'"));
}

void TestSessions::supervisorRelease_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("supervisor");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expectedError");   // empty: released
    addBackendRows([](const QString& backend, const char* tag) {
        QTest::addRow("%s, leader with right password", tag) << backend << "DEMO" << "demo" << "";
        QTest::addRow("%s, wrong password", tag) << backend << "DEMO" << "x" << "SENHA_INVALIDA";
        QTest::addRow("%s, unknown supervisor", tag) << backend << "NINGUEM" << "demo" << "SENHA_INVALIDA";
        QTest::addRow("%s, inactive supervisor", tag) << backend << "ANTIGO" << "antigo" << "SENHA_INVALIDA";
        QTest::addRow("%s, no leader", tag) << backend << "MARIA" << "maria" << "OPER_SEM_PERMISSAO";
    });
}

void TestSessions::supervisorRelease()
{
    SERVER_FOR_BACKEND();
    QFETCH(QString, supervisor);
    QFETCH(QString, password);
    QFETCH(QString, expectedError);
    const QString token = server.login(QStringLiteral("MARIA"), QStringLiteral("maria"));
    const QJsonObject answer = server.call(DBGeral, QStringLiteral("AutorizaOperador"), {supervisor, password, 14}, token);
    if (expectedError.isEmpty()) {
        QCOMPARE(answer.value(QStringLiteral("result")).toArray(),
                 QJsonArray({true, QStringLiteral("Operador de Demonstração")}));
        return;
    }
    const QJsonObject error = answer.value(QStringLiteral("error")).toObject();
    QCOMPARE(error.value(QStringLiteral("code")).toInt(), -32000);
    QCOMPARE(error.value(QStringLiteral("message")).toString(), expectedError);
}

void TestSessions::passwordChecksAreRefusedInBatches()
{
    SERVER_FOR_BACKEND();
    const QString token = server.login();
    // Many guesses in one request would cost the guesser one answer's delay.
    QByteArray logins = "[";
    for (int i = 0; i < 5; ++i)
        logins += rpcRequest(QStringLiteral("Login"), {QStringLiteral("MARIA"), QStringLiteral("errada%1").arg(i)}, i) + ',';
    logins += rpcRequest(QStringLiteral("Login"), {QStringLiteral("MARIA"), QStringLiteral("maria")}, 5) + ']';
    const QByteArray releases = '[' + rpcRequest(QStringLiteral("AutorizaOperador"), {QStringLiteral("DEMO"), QStringLiteral("demo"), 14}) + ']';
    for (const QByteArray& batch : {logins, releases}) {
        HttpClient client(server.port());
        const HttpResult answer = client.post("/rpc/" + DBGeral.toUtf8(), batch, {{"Authorization", "Bearer " + token.toLatin1()}});
        QCOMPARE(answer.status, 200);
        const QJsonArray elements = answer.json().toArray();
        QCOMPARE(elements.size(), qsizetype(batch.count("\"method\"")));
        for (const QJsonValue& element : elements) {
            QVERIFY(!element.toObject().contains(QStringLiteral("result")));
            QCOMPARE(element.toObject().value(QStringLiteral("error")).toObject().value(QStringLiteral("code")).toInt(), -32600);
            QVERIFY(errorMessage(element.toObject()).contains(QStringLiteral("not in a batch")));
        }
    }
    // None of them was tried.
    QVERIFY(!server.login(QStringLiteral("MARIA"), QStringLiteral("maria")).isEmpty());
}

void TestSessions::wrongPasswordsLockOut_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("method");
    addBackendRows([](const QString& backend, const char* tag) {
        QTest::addRow("%s, log-in", tag) << backend << "Login";
        QTest::addRow("%s, supervisor release", tag) << backend << "AutorizaOperador";
    });
}

void TestSessions::wrongPasswordsLockOut()
{
    SERVER_FOR_BACKEND();
    QFETCH(QString, method);
    forgetFailures(server);
    QString token = server.login(QStringLiteral("MARIA"), QStringLiteral("maria"));
    const auto attempt = [&](const QString& password) {
        QJsonArray params{QStringLiteral("DEMO"), password};
        if (method == QLatin1String("AutorizaOperador"))
            params.append(14);
        return errorMessage(server.call(DBGeral, method, params, token));
    };
    for (int i = 0; i < MaxOperatorFailures; ++i)
        QVERIFY(!attempt(QStringLiteral("errada%1").arg(i)).contains(LockedOutText));
    // Now even the right password is refused, and says why.
    QVERIFY2(attempt(QStringLiteral("demo")).contains(LockedOutText), qPrintable(attempt(QStringLiteral("demo"))));

    // Another server of the same database sees the same count.
    WorkerDatabases databases(server.databaseConfig());
    MethodRegistry registry;
    SessionConfig config;
    config.maxOperatorFailures = MaxOperatorFailures;
    SessionService sessions(config);
    sessions.registerMethods(registry);
    RpcDispatcher other(registry, sessions, databases);
    const RpcReply reply = other.handle(DBGeral, {}, rpcRequest(QStringLiteral("Login"), {QStringLiteral("DEMO"), QStringLiteral("demo")}),
                                        QStringLiteral("127.0.0.1"));
    QVERIFY2(reply.body.contains(LockedOutText.toUtf8()), reply.body.constData());

    forgetFailures(server);
    token = server.login(QStringLiteral("MARIA"), QStringLiteral("maria"));   // the session went idle meanwhile
    QVERIFY(attempt(QStringLiteral("demo")).isEmpty());
}

void TestSessions::madeUpOperatorsUnlockNoOne()
{
    SERVER_FOR_BACKEND();
    for (int i = 0; i < MaxOperatorFailures; ++i)
        server.call(DBGeral, QStringLiteral("Login"), {QStringLiteral("MARIA"), QStringLiteral("errada")});
    // Beyond the address's limit every try is refused before any password is hashed.
    for (int i = 0; i < MaxAddressFailures + 20; ++i)
        server.call(DBGeral, QStringLiteral("Login"), {QStringLiteral("X%1").arg(i), QStringLiteral("x")});
    server.advanceClock(FailureWindowSeconds / 2);
    QVERIFY(errorMessage(server.call(DBGeral, QStringLiteral("Login"), {QStringLiteral("MARIA"), QStringLiteral("maria")}))
                .contains(LockedOutText));
    // The address itself is locked, for every operator.
    QVERIFY(errorMessage(server.call(DBGeral, QStringLiteral("Login"), {QStringLiteral("DEMO"), QStringLiteral("demo")}))
                .contains(LockedOutText));
    forgetFailures(server);
    QVERIFY(!server.login(QStringLiteral("MARIA"), QStringLiteral("maria")).isEmpty());
}

// Guesses hash their passwords outside any transaction: a clerk's calls
// meanwhile neither wait for them nor fail with a locked database.
void TestSessions::guessingHoldsNoLockOthersNeed()
{
    TestServerOptions options;
    options.adjust = [](ServerOptions& server) { server.sessions.maxAddressFailures = 1'000'000; };
    TestServer server(options);
    const QString token = server.login();
    std::atomic<bool> done = false;
    std::vector<std::unique_ptr<QThread>> guessers;
    for (int t = 0; t < 2; ++t) {
        guessers.emplace_back(QThread::create([&server, &done, t] {
            for (int i = 0; !done; ++i)
                server.call(DBGeral, QStringLiteral("Login"), {QStringLiteral("G%1-%2").arg(t).arg(i), QStringLiteral("x")});
        }));
        guessers.back()->start();
    }
    qint64 slowestMs = 0;
    for (int i = 0; i < 30; ++i) {
        QElapsedTimer clock;
        clock.start();
        const QJsonObject answer = server.call(LanPedido, QStringLiteral("GetPrxPedido"), {QStringLiteral("0001")}, token);
        slowestMs = qMax(slowestMs, clock.elapsed());
        QVERIFY2(answer.contains(QStringLiteral("result")), qPrintable(errorMessage(answer)));
    }
    done = true;
    for (auto& guesser : guessers)
        guesser->wait();
    QVERIFY2(slowestMs < 2000, qPrintable(QString::number(slowestMs)));
}

QTEST_GUILESS_MAIN(TestSessions)
#include "tst_sessions.moc"
