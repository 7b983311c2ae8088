// Log-in sessions and the supervisor release, on SQLite and (when
// PED_TEST_PG_URL is set) on PostgreSQL.

#include "http_client.h"
#include "rpc/session_service.h"
#include "store/database.h"
#include "test_server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <map>

using namespace PedTest;

namespace {

const QString LanPedido = QStringLiteral("PED00100.rdmLanPedido");
const QString DBGeral = QStringLiteral("Bib.rdmDBGeral");
constexpr qint64 IdleSeconds = 60;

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

private:
    void backendColumn();
    TestServer* serverFor(const QString& backend);   // null after failing the test
    HttpResult callWithHeader(TestServer& server, const QByteArray& authorization);
    void execSql(TestServer& server, const QString& sql, const QVariantList& values = {});
    QStringList storedHashes(TestServer& server);

    std::map<QString, std::unique_ptr<TestServer>> m_servers;
};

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

QTEST_GUILESS_MAIN(TestSessions)
#include "tst_sessions.moc"
