// The store: connection settings, schema migrations, demo data and the
// order generator, on SQLite and (when PED_TEST_PG_URL is set) PostgreSQL.

#include "check_digits.h"
#include "demo_backends.h"
#include "method_calls.h"
#include "demo/demo_data.h"
#include "rpc/password.h"
#include "rpc/transaction.h"
#include "store/counters.h"
#include "store/database.h"
#include "store/kept_statements.h"
#include "store/migration_text.h"
#include "store/sql.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QScopeGuard>
#include <QTest>
#include <ctime>
#include <memory>

namespace {

int count(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    return selectValue(db, sql, values).toInt();
}

QString nextConnection()
{
    static int sequence = 0;
    return QStringLiteral("tst_store_%1").arg(++sequence);
}

} // namespace

// An empty database of the kind for this test row, named `db`.
#define OPEN_DATABASE(kindName)                 \
    PedTest::DemoBackend fixture;               \
    fixture.create(kindName, nextConnection()); \
    PED_CHECK_BACKEND(fixture)                  \
    QSqlDatabase db = fixture.db();

#define OPEN_FIXTURE()     \
    QFETCH(QString, kind); \
    OPEN_DATABASE(kind)

class TestStore : public QObject {
    Q_OBJECT

private slots:
    void configFromText_data();
    void configFromText();
    void configRefusesBadText_data();
    void configRefusesBadText();
    void urlKeepsConnectionOptions_data();
    void urlKeepsConnectionOptions();
    void openFailureNamesTheDatabaseButNotThePassword();
    void migrationTextSplitsStatementsPerDatabase_data();
    void migrationTextSplitsStatementsPerDatabase();
    void migrationTextRefusesAnUnterminatedStatement();
    void sqliteConnectionSettings();

    void dateTimesSurviveTheRoundTrip_data();
    void dateTimesSurviveTheRoundTrip();

    void migrationsAreVersionedAndIdempotent_data() { PedTest::DemoBackends::addKinds(); }
    void migrationsAreVersionedAndIdempotent();
    void newerSchemaIsRefused_data() { PedTest::DemoBackends::addKinds(); }
    void newerSchemaIsRefused();
    void failedMigrationLeavesNoTrace_data() { PedTest::DemoBackends::addKinds(); }
    void failedMigrationLeavesNoTrace();
    void schemaHasTheLookUpColumns_data();
    void schemaHasTheLookUpColumns();

    void demoDataHasThePromisedShape_data() { PedTest::DemoBackends::addKinds(); }
    void demoDataHasThePromisedShape();
    void demoDataGoesOnlyIntoAnEmptyMigratedDatabase();

    void generatorAddsOrdersWithItems_data() { PedTest::DemoBackends::addKinds(); }
    void generatorAddsOrdersWithItems();

    void countersCountUpFromWhereTheyAre_data() { PedTest::DemoBackends::addKinds(); }
    void countersCountUpFromWhereTheyAre();
    void keptStatementsServeEveryRun_data() { PedTest::DemoBackends::addKinds(); }
    void keptStatementsServeEveryRun();

    void cleanupTestCase() { m_migrated.reset(); }

private:
    std::unique_ptr<PedTest::DemoBackend> m_migrated;   // shared by the schema rows
};

void TestStore::configFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("sqlitePath");

    QTest::newRow("sqlite path") << "/var/lib/ped/erp.sqlite" << "sqlite" << "" << 5432 << "" << "" << "" << "/var/lib/ped/erp.sqlite";
    QTest::newRow("sqlite relative, trimmed") << "  dados/erp.db " << "sqlite" << "" << 5432 << "" << "" << "" << "dados/erp.db";
    QTest::newRow("full url") << "postgresql://ped:s3gredo@db.example:6543/erp" << "postgresql" << "db.example" << 6543
                              << "ped" << "s3gredo" << "erp" << "";
    QTest::newRow("default port, no user") << "postgresql://127.0.0.1/erp" << "postgresql" << "127.0.0.1" << 5432
                                           << "" << "" << "erp" << "";
    QTest::newRow("percent-decoded") << "postgres://ped%40loja:p%3Aw%2Fd%25@localhost:5432/erp%20teste" << "postgresql" << "localhost"
                                     << 5432 << "ped@loja" << "p:w/d%" << "erp teste" << "";
}

void TestStore::configFromText()
{
    QFETCH(QString, text);
    const DatabaseConfig config = DatabaseConfig::fromText(text);
    QTEST(config.kindName(), "kind");
    QTEST(config.host, "host");
    QTEST(config.port, "port");
    QTEST(config.user, "user");
    QTEST(config.password, "password");
    QTEST(config.databaseName, "database");
    QTEST(config.sqlitePath, "sqlitePath");
    if (!config.password.isEmpty())
        QVERIFY(!config.displayText().contains(config.password));
}

void TestStore::configRefusesBadText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("blank") << "   ";
    QTest::newRow("no database") << "postgresql://ped:x@localhost:5432/";
    QTest::newRow("no host") << "postgresql:///erp";
    QTest::newRow("bad port") << "postgresql://localhost:porta/erp";
    QTest::newRow("nested path") << "postgresql://localhost/erp/outra";
    QTest::newRow("password as option") << "postgresql://ped@localhost/erp?password=x";
    QTest::newRow("host as option") << "postgresql://localhost/erp?host=outro";
    QTest::newRow("odd option name") << "postgresql://localhost/erp?ssl-mode=require";
    QTest::newRow("separator in option") << "postgresql://localhost/erp?application_name=a;b";
}

void TestStore::configRefusesBadText()
{
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(StoreError, DatabaseConfig::fromText(text));
}

void TestStore::urlKeepsConnectionOptions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("displayText");
    QTest::addColumn<QString>("driverOptions");
    QTest::newRow("none") << "postgresql://ped:x@db:5432/erp" << "postgresql://ped@db:5432/erp" << "connect_timeout=10";
    QTest::newRow("ssl") << "postgresql://ped:x@db/erp?sslmode=verify-full&sslrootcert=/etc/ped/ca.pem"
                         << "postgresql://ped@db:5432/erp?sslmode=verify-full&sslrootcert=/etc/ped/ca.pem"
                         << "connect_timeout=10;sslmode='verify-full';sslrootcert='/etc/ped/ca.pem'";
    QTest::newRow("own timeout, quoted value") << "postgresql://db/erp?connect_timeout=3&application_name=loja%2001"
                                               << "postgresql://db:5432/erp?connect_timeout=3&application_name=loja 01"
                                               << "connect_timeout='3';application_name='loja 01'";
}

void TestStore::urlKeepsConnectionOptions()
{
    QFETCH(QString, text);
    const DatabaseConfig config = DatabaseConfig::fromText(text);
    QTEST(config.displayText(), "displayText");
    QTEST(postgresConnectOptions(config.options), "driverOptions");
}

void TestStore::openFailureNamesTheDatabaseButNotThePassword()
{
    DatabaseConfig sqlite = DatabaseConfig::fromText(QStringLiteral("/nonexistent-folder/sub/erp.sqlite"));
    try {
        openDatabase(sqlite, QStringLiteral("tst_store_fail_sqlite"));
        QFAIL("opening a SQLite file in a missing folder succeeded");
    } catch (const StoreError& error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(QStringLiteral("/nonexistent-folder/sub/erp.sqlite")), error.what());
    }
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("tst_store_fail_sqlite")));

    // Port 1 on the loopback refuses connections at once.
    DatabaseConfig postgres = DatabaseConfig::fromText(QStringLiteral("postgresql://ped:Segredo%21123@127.0.0.1:1/erp"));
    try {
        openDatabase(postgres, QStringLiteral("tst_store_fail_pg"));
        QFAIL("connecting to a closed port succeeded");
    } catch (const StoreError& error) {
        const QString message = QString::fromUtf8(error.what());
        QVERIFY2(message.contains(QStringLiteral("127.0.0.1:1/erp")), error.what());
        QVERIFY2(!message.contains(QStringLiteral("Segredo")), error.what());
    }
}

void TestStore::migrationTextSplitsStatementsPerDatabase_data()
{
    QTest::addColumn<QString>("fileText");
    QTest::addColumn<QStringList>("sqlite");
    QTest::addColumn<QStringList>("postgresql");
    QTest::newRow("comments and blank lines")
        << "-- Orders.\n\nCREATE TABLE A (X INTEGER);\n  -- an indented comment\nCREATE INDEX IX_A ON A (X);\n"
        << QStringList{"CREATE TABLE A (X INTEGER)", "CREATE INDEX IX_A ON A (X)"}
        << QStringList{"CREATE TABLE A (X INTEGER)", "CREATE INDEX IX_A ON A (X)"};
    QTest::newRow("statement over several lines")
        << "CREATE TABLE B (\r\n    X INTEGER, -- no end here\r\n    Y VARCHAR(2)\r\n);\r\n"
        << QStringList{"CREATE TABLE B (\nX INTEGER, -- no end here\nY VARCHAR(2)\n)"}
        << QStringList{"CREATE TABLE B (\nX INTEGER, -- no end here\nY VARCHAR(2)\n)"};
    QTest::newRow("dialect lines")
        << "CREATE TABLE C (\n  X INTEGER,\n-- sqlite:   Y BLOB\n-- postgresql: Y BYTEA\n);\n-- postgresql: CREATE INDEX IX_C ON C USING BRIN (X);\n"
        << QStringList{"CREATE TABLE C (\nX INTEGER,\nY BLOB\n)"}
        << QStringList{"CREATE TABLE C (\nX INTEGER,\nY BYTEA\n)", "CREATE INDEX IX_C ON C USING BRIN (X)"};
    QTest::newRow("nothing but comments") << "-- empty\n" << QStringList{} << QStringList{};
}

void TestStore::migrationTextSplitsStatementsPerDatabase()
{
    QFETCH(QString, fileText);
    QTEST(migrationStatements(fileText, DatabaseConfig::Kind::SQLite), "sqlite");
    QTEST(migrationStatements(fileText, DatabaseConfig::Kind::PostgreSQL), "postgresql");
}

void TestStore::migrationTextRefusesAnUnterminatedStatement()
{
    QVERIFY_THROWS_EXCEPTION(StoreError, migrationStatements(QStringLiteral("CREATE TABLE D (X INTEGER);\nCREATE TABLE E (X INTEGER)\n"),
                                                             DatabaseConfig::Kind::SQLite));
}

void TestStore::sqliteConnectionSettings()
{
    OPEN_DATABASE(QStringLiteral("sqlite"));
    QCOMPARE(selectValue(db, QStringLiteral("PRAGMA journal_mode")).toString().toLower(), QStringLiteral("wal"));
    QCOMPARE(selectValue(db, QStringLiteral("PRAGMA synchronous")).toInt(), 2);   // FULL
    QCOMPARE(selectValue(db, QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
    QCOMPARE(selectValue(db, QStringLiteral("PRAGMA busy_timeout")).toInt(), 5000);
}

void TestStore::dateTimesSurviveTheRoundTrip_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("zone");
    for (const char* kind : {"sqlite", "postgresql"})
        for (const char* zone : {"UTC", "America/Sao_Paulo", "Asia/Kolkata"})
            QTest::addRow("%s: %s", kind, zone) << QString::fromLatin1(kind) << QByteArray(zone);
}

// A date-time written and read back is the same wall-clock time whatever
// the machine's zone, and compares with bound values as written.
void TestStore::dateTimesSurviveTheRoundTrip()
{
    QFETCH(QByteArray, zone);
    const QByteArray previousZone = qgetenv("TZ");
    qputenv("TZ", zone);
    tzset();
    const auto restoreZone = qScopeGuard([&] {
        previousZone.isEmpty() ? qunsetenv("TZ") : qputenv("TZ", previousZone);
        tzset();
    });

    OPEN_FIXTURE();
    migrateSchema(db);
    const QDateTime orderDate(QDate(2026, 3, 10), QTime(10, 15, 30));
    const QDateTime deliveryDate(QDate(2026, 10, 18), QTime(0, 30));   // a DST change day in Brazil's old rules
    execSql(db, QStringLiteral("INSERT INTO PEDIDO (CDFILIAL, NRPEDIDO, DTPEDIDO, DTENTPED, IDSITPEDIDO) VALUES ('0001', '0000000001', ?, ?, '1')"),
            {orderDate, deliveryDate});
    QSqlQuery query = execSql(db, QStringLiteral("SELECT DTPEDIDO, DTENTPED FROM PEDIDO"));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toDateTime(), orderDate);
    QCOMPARE(query.value(1).toDateTime().date(), deliveryDate.date());
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM PEDIDO WHERE DTPEDIDO >= ? AND DTPEDIDO < ?"),
                   {orderDate, orderDate.addSecs(1)}), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM PEDIDO WHERE DTPEDIDO >= ?"), {QDate(2026, 3, 10)}), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM PEDIDO WHERE DTPEDIDO < ?"), {QDate(2026, 3, 11)}), 1);
}

void TestStore::migrationsAreVersionedAndIdempotent()
{
    OPEN_FIXTURE();
    const QStringList files = QDir(QStringLiteral(":/store/migrations")).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    QVERIFY(files.size() >= 6);

    QVERIFY(appliedMigrations(db).isEmpty());
    migrateSchema(db);
    QCOMPARE(appliedMigrations(db), files);
    const QVariant firstAppliedAt = selectValue(db, QStringLiteral("SELECT MIN(DTAPLICACAO) FROM SCHEMAVERSION"));

    migrateSchema(db);   // a second start changes nothing
    QCOMPARE(appliedMigrations(db), files);
    QCOMPARE(selectValue(db, QStringLiteral("SELECT MIN(DTAPLICACAO) FROM SCHEMAVERSION")), firstAppliedAt);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM SCHEMAVERSION")), int(files.size()));
    QVERIFY(isEmptyDatabase(db));
}

// A database migrated by a newer server is left alone, and the message says
// which versions each side has.
void TestStore::newerSchemaIsRefused()
{
    OPEN_FIXTURE();
    migrateSchema(db);
    const QStringList known = appliedMigrations(db);
    execSql(db, QStringLiteral("INSERT INTO SCHEMAVERSION (NMARQUIVO, DTAPLICACAO) VALUES ('9100_futuro.sql', ?)"),
            {QDateTime::currentDateTime()});
    try {
        migrateSchema(db);
        QFAIL("a database with an unknown migration was accepted");
    } catch (const StoreError& error) {
        const QString message = QString::fromUtf8(error.what());
        QVERIFY2(message.contains(QStringLiteral("9100")), error.what());
        QVERIFY2(message.contains(QStringLiteral("%1 to %2").arg(known.first().left(4), known.last().left(4))), error.what());
    }
    QCOMPARE(appliedMigrations(db), known + QStringList{QStringLiteral("9100_futuro.sql")});
}

// A migration that fails half-way is rolled back whole: its first table is
// gone and it is not recorded, while the migration before it stays applied.
void TestStore::failedMigrationLeavesNoTrace()
{
    OPEN_FIXTURE();
    QTemporaryDir folder;
    const auto write = [&](const QString& name, const QByteArray& text) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write(QStringLiteral("0001_a.sql"), "CREATE TABLE TST_A (X INTEGER);\n");
    write(QStringLiteral("0002_b.sql"), "CREATE TABLE TST_B (X INTEGER);\nINSERT INTO TST_NENHUMA VALUES (1);\n");
    QVERIFY_THROWS_EXCEPTION(StoreError, migrateSchema(db, folder.path()));
    QCOMPARE(appliedMigrations(db), QStringList{QStringLiteral("0001_a.sql")});
    QVERIFY(db.tables().contains(QStringLiteral("tst_a"), Qt::CaseInsensitive));
    QVERIFY(!db.tables().contains(QStringLiteral("tst_b"), Qt::CaseInsensitive));
}

// Every table and column the look-up queries name exists: a SELECT of them
// fails on a missing one.
void TestStore::schemaHasTheLookUpColumns_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("columns");
    QTest::newRow("CLIENTE") << "CLIENTE" << "CDCLIENTE, NRINSJURCLIE, IDTPIJURCLIE, NMFANTCLIE, NMRAZSOCCLIE, IDCLIEATIV, IDBLOQUEADO, VRPEMAXDESCL, CDPAIS, SGESTADO, NRTELECLIE, NRINSESTCLIE";
    QTest::newRow("ENDECLIE") << "ENDECLIE" << "CDCLIENTE, NRSEQEND, IDTPENDECLIE, CDPAIS, SGESTADO, CDMUNICIPIO, DSENDECLIE, NMBAIRCLIE, NRCEPCLIE";
    QTest::newRow("ENDEFILI") << "ENDEFILI" << "CDFILIAL, IDTPENDEFILI, CDPAIS, SGESTADO, CDMUNICIPIO, DSENDEFILI, NMBAIRFILI, NRCEPFILI";
    QTest::newRow("PAIS") << "PAIS" << "CDPAIS, NMPAIS";
    QTest::newRow("ESTADO") << "ESTADO" << "CDPAIS, SGESTADO, NMESTADO";
    QTest::newRow("MUNICIPIO") << "MUNICIPIO" << "CDPAIS, SGESTADO, CDMUNICIPIO, NMMUNICIPIO";
    QTest::newRow("VENDEDOR") << "VENDEDOR" << "CDVENDEDOR, NMFANVEN, NMRAZSOCVEN, VRPECOMVEN, VRPEMAXDESVE, CDCOMISSAO, IDGERACOMISVEND, IDTPIJURVEN, NRINSJURVEN, CDPRECOBASE";
    QTest::newRow("PRECOBASECLI") << "PRECOBASECLI" << "CDCLIENTE, CDPRECOBASE, IDPRBASEPRIN";
    QTest::newRow("PRECOBASE") << "PRECOBASE" << "CDPRECOBASE, DSPRECOBASE";
    QTest::newRow("FILIAL") << "FILIAL" << "CDFILIAL, NMFILIAL, CDSEGMER, CDEMPRESA, CDINSCESTA, CDINSCMUNI, CDSERIE, IDFUNCAOFILI";
    QTest::newRow("TIPOOPERAC") << "TIPOOPERAC" << "CDTIPOOPER, NMTIPOOPER, IDENTRSAIDOP, IDORIGDESTOP, IDATUESTTPOP, IDUTILOPER";
    QTest::newRow("TIPOOPERACFIL") << "TIPOOPERACFIL" << "CDFILIAL, CDTIPOOPER, IDENTRSAIDOP, IDLIBERADO";
    QTest::newRow("MODPGTO") << "MODPGTO" << "CDMODPGTO, DSMODPGTO, CDFORMPGTO, IDTPFORPGTOMOD, IDUTDIAPAGMOD, NRPARCPGTOMOD, NRDIAPGFIXMOD, VRPEDESMODPG, IDLANCPEDMOD";
    QTest::newRow("FORMPGTO") << "FORMPGTO" << "CDFORMPGTO, NMFORMPGTO";
    QTest::newRow("PRAZOPGTOPED") << "PRAZOPGTOPED" << "CDFILIAL, NRPEDIDO, DTPEDIDO, NRDIASPGTOPED, PREVISAO, VRPERCPGTOPED, DSPRAZOPGTOPED, VRPARCELA";
    QTest::newRow("RENTABILIDADE") << "RENTABILIDADE" << "NRSEQRENT, VRPERCINIRENT, VRPERCFIMRENT, VRCORRENT";
    QTest::newRow("PRODUTO") << "PRODUTO" << "CDPRODUTO, CDARVPROD, NMPRODUTO, SGUNIDADE, CDPRODESTO, VRFATOCONV, VRPESOUNID, CDPRODINTE";
    QTest::newRow("PARAMPRODMRP") << "PARAMPRODMRP" << "CDFILIAL, CDPRODUTO, HRENTRPROD";
    QTest::newRow("ITDESPREBASE") << "ITDESPREBASE" << "CDPRECOBASE, CDPAIS, SGESTADO, CDPRODUTO, VRPEMAXDESPR";
    QTest::newRow("PRODFATOR") << "PRODFATOR" << "CDPRODUTO, CDFATPRECO, VRFATPRECO";
    QTest::newRow("FATORPRECO") << "FATORPRECO" << "CDFATPRECO, SGFATPRECO, NMFATPRECO";
    QTest::newRow("TRANSPORT") << "TRANSPORT" << "IDTPIJURTRAN, NRINSJURTRAN, NMFANTTRAN, NMRAZSOCTRAN, CDTIPTRANS";
    QTest::newRow("TIPOTRANSP") << "TIPOTRANSP" << "CDTIPTRANS, NMTIPTRANS";
    QTest::newRow("MENSAGEM") << "MENSAGEM" << "CDMENSAGEM, DSMENSAGEM, IDSITUACAOMENS";
    QTest::newRow("DEPARTAMENTO") << "DEPARTAMENTO" << "CDDEPTO, NMDEPTO";
    QTest::newRow("SERIENF") << "SERIENF" << "CDSERIE, DSSERIE, CDEMPRESA, CDINSCESTA, CDINSCMUNI, NRMAXITNF, NRMAXSERVNF";
    QTest::newRow("OPERADOR") << "OPERADOR" << "CDOPERADOR, NMOPERADOR, CDGRUPOPER, CDLIDGRUPOP, IDLIDER, DSSENHAHASH, IDATIVO";
    QTest::newRow("PARAMPEDIDO") << "PARAMPEDIDO" << PedTest::Fields::orderParameters.join(u", ");
    QTest::newRow("PEDIDO") << "PEDIDO" << PedTest::Fields::orderList.join(u", ");
    QTest::newRow("ITEMPEDIDO") << "ITEMPEDIDO" << PedTest::Fields::orderItems.join(u", ");
    QTest::newRow("ENDEPEDIDO") << "ENDEPEDIDO" << PedTest::Fields::orderAddress.join(u", ");
    QTest::newRow("CONDDESC") << "CONDDESC" << "CDTIPODESC, NMTIPODESC, QTPRITPDESC, QTSEGTPDESC, QTTERTPDESC, QTQUATPDESC, QTQUITPDESC, QTSEXTPDESC, QTSETTPDESC, QTOITTPDESC";
    QTest::newRow("RESPRODPED") << "RESPRODPED" << "NRRESPRODPED, CDFILIAL, NRPEDIDO, NRITEMPED, QTRESPRODPED, NRLOTEESTQ, NRSUBLOTE";
    QTest::newRow("NOTAFISCAL") << "NOTAFISCAL" << "CDFILIEMIT, NRLANCTONF, DTENTRSAID, CDFILIAL, NRPEDIDO";
    QTest::newRow("CONTADORPEDIDO") << "CONTADORPEDIDO" << "CDFILIAL, NRULTPEDIDO";
}

void TestStore::schemaHasTheLookUpColumns()
{
    QFETCH(QString, table);
    QFETCH(QString, columns);
    if (!m_migrated) {
        m_migrated = std::make_unique<PedTest::DemoBackend>();
        m_migrated->create(QStringLiteral("sqlite"), nextConnection());
        QSqlDatabase db = m_migrated->db();
        migrateSchema(db);
    }
    QSqlQuery query(m_migrated->db());
    QVERIFY2(query.exec(QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0").arg(columns, table)), qPrintable(query.lastError().text()));
    QCOMPARE(query.record().count(), int(columns.split(u',').size()));
}

void TestStore::demoDataHasThePromisedShape()
{
    OPEN_FIXTURE();
    migrateSchema(db);
    QVERIFY(isEmptyDatabase(db));
    loadDemoData(db);
    QVERIFY(!isEmptyDatabase(db));

    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM EMPRESA WHERE CDEMPRESA = '01'")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM FILIAL WHERE CDEMPRESA = '01' AND CDFILIAL IN ('0001', '0002', '0003')")), 3);
    QCOMPARE(selectValue(db, QStringLiteral("SELECT IDTABPRECO FROM PARAMPEDIDO WHERE CDFILIAL = '0001'")).toString(), QStringLiteral("1"));
    QCOMPARE(selectValue(db, QStringLiteral("SELECT IDUTRESELOTE FROM PARAMPEDIDO WHERE CDFILIAL = '0001'")).toString(), QStringLiteral("S"));
    QCOMPARE(selectValue(db, QStringLiteral("SELECT IDTESTAEST FROM PARAMPEDIDO WHERE CDFILIAL = '0001'")).toString(), QStringLiteral("2"));
    QCOMPARE(selectValue(db, QStringLiteral("SELECT IDTABPRECO FROM PARAMPEDIDO WHERE CDFILIAL = '0002'")).toString(), QStringLiteral("2"));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM PARAMPEDIDO WHERE CDFILIAL = '0003'")), 0);

    // Operators: DEMO/demo leads; a second one does not; nobody's hash is the password.
    QVERIFY(verifyPassword(QStringLiteral("demo"),
                           selectValue(db, QStringLiteral("SELECT DSSENHAHASH FROM OPERADOR WHERE CDOPERADOR = 'DEMO'")).toString()));
    QCOMPARE(selectValue(db, QStringLiteral("SELECT IDLIDER FROM OPERADOR WHERE CDOPERADOR = 'DEMO'")).toString(), QStringLiteral("S"));
    QVERIFY(count(db, QStringLiteral("SELECT COUNT(*) FROM OPERADOR WHERE IDLIDER = 'N' AND IDATIVO = 'S'")) >= 1);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM OPERADOR WHERE DSSENHAHASH NOT LIKE 'pbkdf2-sha256$%'")), 0);

    // Customers with valid tax numbers.
    QSqlQuery customers = execSql(db, QStringLiteral("SELECT CDCLIENTE, IDTPIJURCLIE, NRINSJURCLIE FROM CLIENTE"));
    int customerCount = 0;
    while (customers.next()) {
        ++customerCount;
        const QString type = customers.value(1).toString();
        const QString number = customers.value(2).toString();
        QVERIFY2(type == QLatin1String("F") ? isValidCpf(number) : type == QLatin1String("J") && isValidCnpj(number),
                 qPrintable(customers.value(0).toString() + QLatin1Char(' ') + type + QLatin1Char(' ') + number));
    }
    QVERIFY(customerCount >= 40);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(DISTINCT NRINSJURCLIE) FROM CLIENTE")), customerCount);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM CLIENTE C WHERE NOT EXISTS"
                                      " (SELECT 1 FROM ENDECLIE E WHERE E.CDCLIENTE = C.CDCLIENTE AND E.IDTPENDECLIE = 'P')")), 0);

    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM VENDEDOR")), 9);   // one of them has left
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM VENDEDOR WHERE IDVENDATIVO = 'S'")), 8);
    QVERIFY(count(db, QStringLiteral("SELECT COUNT(*) FROM PRODUTO")) >= 150);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM PRODUTO P WHERE NOT EXISTS"
                                      " (SELECT 1 FROM ITEMPRECOBASE I WHERE I.CDPRODUTO = P.CDPRODUTO)")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM PRODUTO P WHERE NOT EXISTS"
                                      " (SELECT 1 FROM PRODFATOR F WHERE F.CDPRODUTO = P.CDPRODUTO)")), 0);
    QVERIFY(count(db, QStringLiteral("SELECT COUNT(*) FROM ESTOQUELOTE WHERE QTTOTALESTOQ > 0")) > 100);
    for (const char* table : {"MODPGTO", "PRAZOMODPGTO", "FORMPGTO", "TRANSPORT", "TIPOTRANSP", "ROTATRANS", "TIPOOPERAC",
                              "TIPOOPERACFIL", "CONDDESC", "RENTABILIDADE", "DEPARTAMENTO", "MENSAGEM", "SERIENF", "PAIS",
                              "ESTADO", "MUNICIPIO", "LOTE", "RESPRODPED", "NOTAFISCAL", "PRAZOPGTOPED", "OBSPEDIDO"})
        QVERIFY2(count(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))) > 0, table);
    QVERIFY(count(db, QStringLiteral("SELECT COUNT(*) FROM RENTABILIDADE WHERE VRCORRENT > 0")) >= 3);

    // Orders in every status, every one with items; some recent, some older.
    for (const char* status : {"1", "2", "3", "4", "5", "6"})
        QVERIFY2(count(db, QStringLiteral("SELECT COUNT(*) FROM PEDIDO WHERE IDSITPEDIDO = ?"), {QLatin1String(status)}) > 0, status);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM PEDIDO P WHERE NOT EXISTS"
                                      " (SELECT 1 FROM ITEMPEDIDO I WHERE I.CDFILIAL = P.CDFILIAL AND I.NRPEDIDO = P.NRPEDIDO)")), 0);
    const QDateTime tenDaysAgo = QDateTime(QDate::currentDate().addDays(-10), QTime(0, 0));
    QVERIFY(count(db, QStringLiteral("SELECT COUNT(*) FROM PEDIDO WHERE DTPEDIDO >= ?"), {tenDaysAgo}) > 0);
    QVERIFY(count(db, QStringLiteral("SELECT COUNT(*) FROM PEDIDO WHERE DTPEDIDO < ?"), {tenDaysAgo}) > 0);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM PEDIDO WHERE CDFILIAL = '0003'")), 0);

    // The number counters continue after the stored orders.
    for (const char* branch : {"0001", "0002", "0003"})
        QCOMPARE(selectValue(db, QStringLiteral("SELECT NRULTPEDIDO FROM CONTADORPEDIDO WHERE CDFILIAL = ?"), {QLatin1String(branch)}).toLongLong(),
                 selectValue(db, QStringLiteral("SELECT MAX(NRPEDIDO) FROM PEDIDO WHERE CDFILIAL = ?"), {QLatin1String(branch)}).toString().toLongLong());
}

void TestStore::demoDataGoesOnlyIntoAnEmptyMigratedDatabase()
{
    OPEN_DATABASE(QStringLiteral("sqlite"));
    QVERIFY_THROWS_EXCEPTION(StoreError, loadDemoData(db));   // no schema yet
    migrateSchema(db);
    loadDemoData(db);
    const int orders = count(db, QStringLiteral("SELECT COUNT(*) FROM PEDIDO"));
    QVERIFY_THROWS_EXCEPTION(StoreError, loadDemoData(db));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM PEDIDO")), orders);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM EMPRESA")), 1);
}

void TestStore::generatorAddsOrdersWithItems()
{
    OPEN_FIXTURE();
    migrateSchema(db);
    loadDemoData(db);
    const int ordersBefore = count(db, QStringLiteral("SELECT COUNT(*) FROM PEDIDO"));
    const qlonglong lastBefore = selectValue(db, QStringLiteral("SELECT NRULTPEDIDO FROM CONTADORPEDIDO WHERE CDFILIAL = '0001'")).toLongLong();

    constexpr int generated = 700;
    generateOrders(db, generated);

    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM PEDIDO")), ordersBefore + generated);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM PEDIDO P WHERE NOT EXISTS"
                                      " (SELECT 1 FROM ITEMPEDIDO I WHERE I.CDFILIAL = P.CDFILIAL AND I.NRPEDIDO = P.NRPEDIDO)")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM (SELECT CDFILIAL, NRPEDIDO FROM ITEMPEDIDO"
                                      " GROUP BY CDFILIAL, NRPEDIDO HAVING COUNT(*) > 20) T")), 0);
    QVERIFY(count(db, QStringLiteral("SELECT MAX(C) FROM (SELECT COUNT(*) AS C FROM ITEMPEDIDO GROUP BY CDFILIAL, NRPEDIDO) T")) > 6);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM PEDIDO WHERE IDSITPEDIDO NOT IN ('1', '2', '3', '4', '5', '6')")), 0);
    // Every branch takes orders, also 0003, which has no order parameters.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM PEDIDO WHERE CDFILIAL NOT IN ('0001', '0002', '0003')")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(DISTINCT CDFILIAL) FROM PEDIDO")), 3);
    QVERIFY(count(db, QStringLiteral("SELECT COUNT(*) FROM PEDIDO WHERE DTPEDIDO < ?"), {QDateTime::currentDateTime().addDays(-365)}) > 0);

    // Numbers continue after the demo orders, and the counter follows them.
    QVERIFY(count(db, QStringLiteral("SELECT COUNT(*) FROM PEDIDO WHERE CDFILIAL = '0001' AND NRPEDIDO > ?"), {QStringLiteral("%1").arg(lastBefore, 10, 10, QLatin1Char('0'))}) > 0);
    for (const char* branch : {"0001", "0002", "0003"})
        QCOMPARE(selectValue(db, QStringLiteral("SELECT NRULTPEDIDO FROM CONTADORPEDIDO WHERE CDFILIAL = ?"), {QLatin1String(branch)}).toLongLong(),
                 selectValue(db, QStringLiteral("SELECT MAX(NRPEDIDO) FROM PEDIDO WHERE CDFILIAL = ?"), {QLatin1String(branch)}).toString().toLongLong());
    // The header totals are the items' totals.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM PEDIDO P WHERE ABS(P.VRTOTALPED - (SELECT SUM(I.VRPREUNITPED * I.QTITEMPED - I.VRDESITPED)"
                                      " FROM ITEMPEDIDO I WHERE I.CDFILIAL = P.CDFILIAL AND I.NRPEDIDO = P.NRPEDIDO)) > 0.01")), 0);
}

void TestStore::countersCountUpFromWhereTheyAre()
{
    OPEN_FIXTURE();
    migrateSchema(db);
    loadDemoData(db);
    const qlonglong reservations = selectValue(db, QStringLiteral("SELECT MAX(NRRESPRODPED) FROM RESPRODPED")).toString().toLongLong();
    QVERIFY(reservations > 0);
    QVERIFY(db.transaction());
    QCOMPARE(nextCounterValue(db, QStringLiteral("RESPRODPED")), reservations + 1);
    QCOMPARE(nextCounterValue(db, QStringLiteral("RESPRODPED")), reservations + 2);
    QCOMPARE(nextCounterValue(db, QStringLiteral("LANCESTQ.0003")), 1);   // first use
    QCOMPARE(nextCounterValue(db, QStringLiteral("LANCESTQ.0003")), 2);
    QVERIFY(db.rollback());
    QCOMPARE(nextCounterValue(db, QStringLiteral("LANCESTQ.0003")), 1);   // rolled back with the transaction
}

// Statements kept per connection give the same answers as fresh ones: run
// again with other values, while the same text is still being read, after
// a failed transaction (PostgreSQL frees every prepared statement then),
// and beyond the number a connection keeps.
void TestStore::keptStatementsServeEveryRun()
{
    OPEN_FIXTURE();
    execSql(db, QStringLiteral("CREATE TABLE TESTE_KEPT (ID INTEGER PRIMARY KEY, NRVALOR INTEGER)"));
    const QString insert = QStringLiteral("INSERT INTO TESTE_KEPT (ID, NRVALOR) VALUES (?, ?)");
    for (int id = 1; id <= 3; ++id)
        QCOMPARE(execChange(db, insert, {id, id * 10}), 1);
    QCOMPARE(execChange(db, QStringLiteral("UPDATE TESTE_KEPT SET NRVALOR = NRVALOR + 1 WHERE ID >= ?"), {2}), 2);
    const QString valueOf = QStringLiteral("SELECT NRVALOR FROM TESTE_KEPT WHERE ID = ?");
    QCOMPARE(selectValue(db, valueOf, {3}).toInt(), 31);
    QCOMPARE(selectValue(db, valueOf, {1}).toInt(), 10);
    QVERIFY(!selectValue(db, valueOf, {9}).isValid());

    if (kind == u"sqlite") {   // PostgreSQL streams one statement's rows at a time
        const QString all = QStringLiteral("SELECT ID FROM TESTE_KEPT ORDER BY ID");
        KeptStatement outer(db, all, {});
        QList<int> seen;
        while (outer->next()) {
            seen << outer->value(0).toInt();
            KeptStatement inner(db, all, {});
            QVERIFY(inner->next());
            QCOMPARE(inner->value(0).toInt(), 1);
        }
        QCOMPARE(seen, QList<int>({1, 2, 3}));
    }

    QVERIFY_THROWS_EXCEPTION(StoreError, runInTransaction(db, [&] {
        execChange(db, insert, {4, 40});
        execChange(db, insert, {1, 99});   // the key is taken
        return QJsonValue();
    }, {1, 0}));
    QCOMPARE(selectValue(db, valueOf, {1}).toInt(), 10);
    QVERIFY(!selectValue(db, valueOf, {4}).isValid());
    QCOMPARE(execChange(db, insert, {4, 40}), 1);

    for (int n = 0; n < 300; ++n)
        QCOMPARE(selectValue(db, QStringLiteral("SELECT NRVALOR + %1 FROM TESTE_KEPT WHERE ID = ?").arg(n), {4}).toInt(), 40 + n);
    QCOMPARE(selectValue(db, valueOf, {4}).toInt(), 40);
    forgetStatements(db);
    QCOMPARE(selectValue(db, valueOf, {2}).toInt(), 21);
}

QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
