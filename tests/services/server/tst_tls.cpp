// The client and the server over TLS, with certificates the test makes: the
// protocol works once the client trusts the server's authority, and a
// certificate it cannot trust is refused with a clear message, never
// answered over plain HTTP instead.

#include "netconnection.h"
#include "server_address.h"
#include "serversession.h"
#include "test_certificate.h"
#include "test_server.h"

#include <QTemporaryDir>
#include <QTest>

using namespace PedTest;

namespace {
const QString LanPedido = QStringLiteral("PED00100.rdmLanPedido");
}

class TstTls : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void addressForms_data();
    void addressForms();
    void badAddresses_data();
    void badAddresses();
    void protocolRunsOverTls();
    void untrustedServerIsRefused_data();
    void untrustedServerIsRefused();
    void caFileWithoutCertificateIsRefused();

private:
    QTemporaryDir m_folder;
    TestCertificate m_loopback;    // names 127.0.0.1 and localhost
    TestCertificate m_elsewhere;   // names another host only
    std::unique_ptr<TestServer> m_tls;
    std::unique_ptr<TestServer> m_wrongName;
    std::unique_ptr<TestServer> m_plain;
};

void TstTls::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_loopback = TestCertificate::make(m_folder.path(), QStringLiteral("loopback"),
                                       {QStringLiteral("IP:127.0.0.1"), QStringLiteral("DNS:localhost")});
    m_elsewhere = TestCertificate::make(m_folder.path(), QStringLiteral("elsewhere"), {QStringLiteral("DNS:erp.outra-loja.example")});
    TestServerOptions options;
    options.tlsCertificateFile = m_loopback.certificateFile;
    options.tlsKeyFile = m_loopback.keyFile;
    m_tls = std::make_unique<TestServer>(options);
    options.tlsCertificateFile = m_elsewhere.certificateFile;
    options.tlsKeyFile = m_elsewhere.keyFile;
    m_wrongName = std::make_unique<TestServer>(options);
    m_plain = std::make_unique<TestServer>();
}

void TstTls::cleanup()
{
    ServerSession::instance().logout();
    TNetConnection::setCaCertificatesFile({});
}

void TstTls::addressForms_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("webUrl");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("callUrl");
    QTest::newRow("host and port") << "127.0.0.1:8100" << "127.0.0.1" << 8100 << "http://127.0.0.1:8100/rpc/X";
    QTest::newRow("https, own port") << "https://erp.loja:8443" << "https://erp.loja" << 8443 << "https://erp.loja:8443/rpc/X";
    QTest::newRow("https behind a proxy prefix") << "https://erp.loja/ped/" << "https://erp.loja/ped" << 443
                                                 << "https://erp.loja:443/ped/rpc/X";
    QTest::newRow("plain url") << "http://erp.loja/ped" << "http://erp.loja/ped" << 80 << "http://erp.loja:80/ped/rpc/X";
}

void TstTls::addressForms()
{
    QFETCH(QString, typed);
    const ServerAddress address = ServerAddress::parse(typed);
    QTEST(address.webUrl(), "webUrl");
    QTEST(address.port, "port");
    QTEST(address.callUrl(QStringLiteral("X")).toString(), "callUrl");
    // What the context keeps leads back to the same address.
    const std::optional<ServerAddress> again = ServerAddress::fromContext(address.webUrl(), address.port);
    QVERIFY(again);
    QCOMPARE(again->callUrl(QStringLiteral("X")), address.callUrl(QStringLiteral("X")));
}

void TstTls::badAddresses_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("no port") << "erp.loja";
    QTest::newRow("port out of range") << "erp.loja:70000";
    QTest::newRow("other scheme") << "ftp://erp.loja/ped";
    QTest::newRow("credentials in the url") << "https://demo:demo@erp.loja/ped";
    QTest::newRow("query") << "https://erp.loja/ped?x=1";
    QTest::newRow("no host") << "https:///ped";
}

void TstTls::badAddresses()
{
    QFETCH(QString, typed);
    try {
        ServerAddress::parse(typed);
        QFAIL("accepted");
    } catch (const ServerAddressError& error) {
        QVERIFY2(error.text().contains(QStringLiteral("Endereço de servidor inválido")), error.what());
    }
}

void TstTls::protocolRunsOverTls()
{
    TNetConnection::setCaCertificatesFile(m_loopback.certificateFile);
    const ServerResult login = ServerSession::instance().login(QStringLiteral("https://127.0.0.1"), m_tls->port(),
                                                               QStringLiteral("DEMO"), QStringLiteral("demo"));
    QVERIFY2(login.ok(), qPrintable(login.errorMessage()));
    TNetConnection netLanPed(LanPedido);
    const ServerResult first = netLanPed.call(Rpc::LanPedido::GetPrxPedido, {QStringLiteral("0001")});
    const ServerResult second = netLanPed.call(Rpc::LanPedido::GetPrxPedido, {QStringLiteral("0001")});
    QVERIFY2(first.ok() && second.ok(), qPrintable(first.errorMessage() + second.errorMessage()));
    QVERIFY(second.value().toString() > first.value().toString());
}

void TstTls::untrustedServerIsRefused_data()
{
    QTest::addColumn<QString>("caFile");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("messagePart");
    QTest::newRow("authority not trusted") << QString() << "tls" << "certificado do servidor";
    QTest::newRow("certificate for another host") << m_elsewhere.certificateFile << "wrongName" << "certificado do servidor";
    QTest::newRow("server without tls") << m_loopback.certificateFile << "plain" << "conexão segura (TLS)";
}

void TstTls::untrustedServerIsRefused()
{
    QFETCH(QString, caFile);
    QFETCH(QString, server);
    QFETCH(QString, messagePart);
    TNetConnection::setCaCertificatesFile(caFile);
    const TestServer& target = server == QLatin1String("tls") ? *m_tls : server == QLatin1String("wrongName") ? *m_wrongName : *m_plain;
    const ServerResult login = ServerSession::instance().login(QStringLiteral("https://127.0.0.1"), target.port(),
                                                               QStringLiteral("DEMO"), QStringLiteral("demo"));
    QVERIFY(!login.ok());
    QCOMPARE(login.errorCode(), ServerError::ConnectionFailed);
    QVERIFY2(login.errorMessage().contains(messagePart), qPrintable(login.errorMessage()));
    QVERIFY2(login.errorMessage().contains(QStringLiteral("https://127.0.0.1:%1").arg(target.port())), qPrintable(login.errorMessage()));
    QVERIFY(!ServerSession::instance().isOpen());
}

void TstTls::caFileWithoutCertificateIsRefused()
{
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, TNetConnection::setCaCertificatesFile(m_loopback.keyFile));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, TNetConnection::setCaCertificatesFile(m_folder.filePath(QStringLiteral("nenhum.pem"))));
}

QTEST_GUILESS_MAIN(TstTls)
#include "tst_tls.moc"
