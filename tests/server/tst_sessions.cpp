// Log-in sessions and the supervisor release, on SQLite and (when
// PED_TEST_PG_URL is set) on PostgreSQL.

#include "http_client.h"
#include "rpc/app_server.h"
#include "rpc/method_registry.h"
#include "rpc/rpc_dispatcher.h"
#include "rpc/session_service.h"
#include "rpc/worker_databases.h"
#include "store/database.h"
#include "demo_backends.h"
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

TestServerOptions sessionOptions()
{
    TestServerOptions options;
    options.sessionIdleSeconds = IdleSeconds;
    options.adjust = [](ServerOptions& server) {
        server.sessions.maxOperatorFailures = MaxOperatorFailures;
        server.sessions.maxAddressFailures = MaxAddressFailures;
    };
    return options;
}

} // namespace

#define SERVER_FOR_BACKEND() PED_SERVER_OF_GLOBAL_KIND(m_servers, server)

class TestSessions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data() { DemoBackends::addKinds(); }
    void init();
    void cleanupTestCase();

    void loginGivesWorkingToken();
    void callsWithoutValidSessionAreRefused_data();
    void callsWithoutValidSessionAreRefused();
    void loginFailuresLookAlike_data();
    void loginFailuresLookAlike();
    void sessionStaysAliveWhileUsed();
    void logoutEndsTheSession();
    void deactivatedOperatorLosesSession();
    void supervisorRelease_data();
    void supervisorRelease();
    void passwordChecksAreRefusedInBatches();
    void wrongPasswordsLockOut_data();
    void wrongPasswordsLockOut();
    void madeUpOperatorsUnlockNoOne();
    void guessingHoldsNoLockOthersNeed();

private:
    HttpResult callWithHeader(TestServer& server, const QByteArray& authorization);
    void forgetFailures(TestServer& server) { server.advanceClock(FailureWindowSeconds + 1); }

    ServerBackends m_servers{sessionOptions()};
};

// Each case starts with no failed log-ins counted.
void TestSessions::init()
{
    for (auto& [kind, server] : m_servers.started()) {
        if (server)
            forgetFailures(*server);
    }
}

void TestSessions::cleanupTestCase()
{
    m_servers.clear();
}

HttpResult TestSessions::callWithHeader(TestServer& server, const QByteArray& authorization)
{
    HttpClient client(server.port());
    HeaderList headers;
    if (!authorization.isEmpty())
        headers.append({"Authorization", authorization});
    return client.post("/rpc/" + LanPedido.toUtf8(), rpcRequest(QStringLiteral("GetPrxPedido"), {QStringLiteral("0001")}), headers);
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

    const QList<QVariantList> hashes = server.rows(QStringLiteral("SELECT DSHASHTOKEN FROM SESSAOSERV"));
    QVERIFY(hashes.contains(QVariantList{SessionService::tokenHash(token)}));
    QVERIFY(!hashes.contains(QVariantList{token}));
}

void TestSessions::callsWithoutValidSessionAreRefused_data()
{
    QTest::addColumn<QString>("situation");
    for (const char* situation : {"missing", "unknown", "not bearer", "expired", "logged out"})
        QTest::newRow(situation) << QString::fromLatin1(situation);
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
    QTest::addColumn<QString>("operatorCode");
    QTest::addColumn<QString>("password");
    QTest::newRow("unknown operator") << "NINGUEM" << "demo";
    QTest::newRow("wrong password") << "DEMO" << "errada";
    QTest::newRow("password of another operator") << "DEMO" << "maria";
    QTest::newRow("empty password") << "DEMO" << "";
    QTest::newRow("inactive operator") << "ANTIGO" << "antigo";
    QTest::newRow("code in other case") << "demo" << "demo";
    QTest::newRow("SQL in the code") << "' OR '1'='1" << "' OR '1'='1";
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
    server.execSql(QStringLiteral("UPDATE OPERADOR SET IDATIVO = 'N' WHERE CDOPERADOR = 'MARIA'"));
    QCOMPARE(callWithHeader(server, authorization).status, 401);
    server.execSql(QStringLiteral("UPDATE OPERADOR SET IDATIVO = 'S' WHERE CDOPERADOR = 'MARIA'"));
}

void TestSessions::supervisorRelease_data()
{
    QTest::addColumn<QString>("supervisor");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expectedError");   // empty: released
    QTest::newRow("leader with right password") << "DEMO" << "demo" << "";
    QTest::newRow("wrong password") << "DEMO" << "x" << "SENHA_INVALIDA";
    QTest::newRow("unknown supervisor") << "NINGUEM" << "demo" << "SENHA_INVALIDA";
    QTest::newRow("inactive supervisor") << "ANTIGO" << "antigo" << "SENHA_INVALIDA";
    QTest::newRow("no leader") << "MARIA" << "maria" << "OPER_SEM_PERMISSAO";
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
    QTest::addColumn<QString>("method");
    QTest::newRow("log-in") << "Login";
    QTest::newRow("supervisor release") << "AutorizaOperador";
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
    QFETCH_GLOBAL(QString, kind);
    if (kind != u"sqlite")
        QSKIP("failed log-ins are counted in memory, whatever the database");
    TestServerOptions options;
    options.adjust = [](ServerOptions& server) { server.sessions.maxAddressFailures = 1'000'000; };
    TestServer server(options);
    const QString token = server.login();
    std::atomic<bool> done = false;
    ThreadGroup guessers(2, [&](int t) {
        for (int i = 0; !done; ++i)
            server.call(DBGeral, QStringLiteral("Login"), {QStringLiteral("G%1-%2").arg(t).arg(i), QStringLiteral("x")});
    });
    const auto stopGuessing = qScopeGuard([&] { done = true; });
    qint64 slowestMs = 0;
    for (int i = 0; i < 30; ++i) {
        QElapsedTimer clock;
        clock.start();
        const QJsonObject answer = server.call(LanPedido, QStringLiteral("GetPrxPedido"), {QStringLiteral("0001")}, token);
        slowestMs = qMax(slowestMs, clock.elapsed());
        QVERIFY2(answer.contains(QStringLiteral("result")), qPrintable(errorMessage(answer)));
    }
    QVERIFY2(slowestMs < 2000, qPrintable(QString::number(slowestMs)));
}

QTEST_GUILESS_MAIN(TestSessions)
#include "tst_sessions.moc"
