#include "database.h"

#include "migration_text.h"
#include "sql.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>

namespace {

const QString migrationsFolder = QStringLiteral(":/store/migrations");

[[noreturn]] void fail(const QString& message)
{
    throw StoreError(message.toStdString());
}

void execPragma(QSqlDatabase& db, const QString& pragma)
{
    QSqlQuery query(db);
    if (!query.exec(pragma))
        fail(QStringLiteral("Cannot set up the SQLite database (%1): %2").arg(pragma, query.lastError().text()));
}

QString pragmaText(QSqlDatabase& db, const QString& pragma)
{
    QSqlQuery query(db);
    if (!query.exec(pragma) || !query.next())
        fail(QStringLiteral("Cannot set up the SQLite database (%1): %2").arg(pragma, query.lastError().text()));
    return query.value(0).toString();
}

void configureSqlite(QSqlDatabase& db, const QString& path)
{
    // WAL lets readers work while a writer commits; FULL syncs each commit so
    // a confirmed order survives a power cut.
    const QString journalMode = pragmaText(db, QStringLiteral("PRAGMA journal_mode=WAL")).toLower();
    if (journalMode != QLatin1String("wal") && path != QLatin1String(":memory:"))
        fail(QStringLiteral("The SQLite database %1 cannot use write-ahead logging (journal mode is %2).")
                 .arg(path, journalMode));
    execPragma(db, QStringLiteral("PRAGMA synchronous=FULL"));
    execPragma(db, QStringLiteral("PRAGMA busy_timeout=5000"));
    execPragma(db, QStringLiteral("PRAGMA foreign_keys=ON"));
}

void configurePostgres(QSqlDatabase& db)
{
    for (const QString& statement : {QStringLiteral("SET client_encoding TO 'UTF8'"),
                                     QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL READ COMMITTED")}) {
        QSqlQuery query(db);
        if (!query.exec(statement))
            fail(QStringLiteral("Cannot set up the PostgreSQL session (%1): %2").arg(statement, query.lastError().text()));
    }
    // The driver sends a date-time as an instant in UTC but reads a stored
    // one back as local wall-clock time. A session in this machine's zone
    // stores the local wall-clock time, so both directions agree (and the
    // stored values read like SQLite's).
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("SELECT set_config('TimeZone', ?, false)")))
        fail(QStringLiteral("Cannot set up the PostgreSQL session time zone: %1").arg(query.lastError().text()));
    query.addBindValue(zone.isEmpty() ? QStringLiteral("UTC") : zone);
    if (!query.exec())
        fail(QStringLiteral("PostgreSQL does not know this machine's time zone %1: %2").arg(zone, query.lastError().text()));
}

QSqlDatabase openSqlite(const DatabaseConfig& config, const QString& connectionName)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        fail(QStringLiteral("The Qt SQLite driver (QSQLITE) is not installed."));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(config.sqlitePath);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        fail(QStringLiteral("Cannot open the SQLite database %1: %2").arg(config.sqlitePath, db.lastError().text()));
    configureSqlite(db, config.sqlitePath);
    return db;
}

QSqlDatabase openPostgres(const DatabaseConfig& config, const QString& connectionName)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        fail(QStringLiteral("The Qt PostgreSQL driver (QPSQL) is not installed."));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    config.postgresUrl().applyTo(db);
    if (!db.open())
        fail(QStringLiteral("Cannot connect to the PostgreSQL database %1: %2")
                 .arg(config.displayText(), db.lastError().text()));
    configurePostgres(db);
    return db;
}

QStringList availableMigrations(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
}

// "0009_regras_impostos.sql" -> "0009"
QString versionOf(const QString& fileName)
{
    return fileName.section(QLatin1Char('_'), 0, 0);
}

// A database that a newer server has already migrated may hold tables and
// rules this server does not know; writing to it could break them.
void refuseUnknownMigrations(QSqlDatabase& db, const QStringList& known)
{
    QStringList unknown;
    for (const QString& applied : appliedMigrations(db)) {
        if (!known.contains(applied))
            unknown.append(applied);
    }
    if (unknown.isEmpty())
        return;
    QStringList versions;
    for (const QString& fileName : std::as_const(unknown))
        versions.append(versionOf(fileName));
    fail(QStringLiteral("The database schema is newer than this server: the database has version(s) %1 (%2), "
                        "this server knows versions %3 to %4. Start a pedserver that knows them.")
             .arg(versions.join(QStringLiteral(", ")), unknown.join(QStringLiteral(", ")),
                  versionOf(known.first()), versionOf(known.last())));
}

void createVersionTable(QSqlDatabase& db)
{
    if (db.tables().contains(QStringLiteral("SCHEMAVERSION"), Qt::CaseInsensitive))
        return;
    execSql(db, QStringLiteral("CREATE TABLE IF NOT EXISTS SCHEMAVERSION ("
                               " NMARQUIVO VARCHAR(100) NOT NULL,"
                               " DTAPLICACAO TIMESTAMP NOT NULL,"
                               " CONSTRAINT PK_SCHEMAVERSION PRIMARY KEY (NMARQUIVO))"));
}

bool isApplied(QSqlDatabase& db, const QString& fileName)
{
    return selectValue(db, QStringLiteral("SELECT COUNT(*) FROM SCHEMAVERSION WHERE NMARQUIVO = ?"), {fileName}).toInt() > 0;
}

// Takes the schema lock: several servers may start at once on one database.
void beginMigration(QSqlDatabase& db)
{
    if (isPostgres(db)) {
        if (!db.transaction())
            fail(QStringLiteral("Cannot start a transaction: %1").arg(db.lastError().text()));
        execSql(db, QStringLiteral("LOCK TABLE SCHEMAVERSION IN EXCLUSIVE MODE"));
    } else {
        execSql(db, QStringLiteral("BEGIN IMMEDIATE"));
    }
}

void commitMigration(QSqlDatabase& db)
{
    if (isPostgres(db)) {
        if (!db.commit())
            fail(QStringLiteral("Cannot commit the schema change: %1").arg(db.lastError().text()));
    } else {
        execSql(db, QStringLiteral("COMMIT"));
    }
}

void rollbackMigration(QSqlDatabase& db)
{
    if (isPostgres(db))
        db.rollback();
    else
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
}

void applyMigration(QSqlDatabase& db, const QString& folder, const QString& fileName)
{
    QFile file(folder + QLatin1Char('/') + fileName);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Cannot read the migration %1.").arg(fileName));
    const QStringList statements = migrationStatements(QString::fromUtf8(file.readAll()),
                                                        isPostgres(db) ? DatabaseConfig::Kind::PostgreSQL : DatabaseConfig::Kind::SQLite);

    beginMigration(db);
    try {
        if (!isApplied(db, fileName)) {
            for (const QString& statement : statements)
                execSql(db, statement);
            execSql(db, QStringLiteral("INSERT INTO SCHEMAVERSION (NMARQUIVO, DTAPLICACAO) VALUES (?, ?)"),
                    {fileName, QDateTime::currentDateTime()});
        }
        commitMigration(db);
    } catch (const StoreError& error) {
        rollbackMigration(db);
        fail(QStringLiteral("Migration %1 failed: %2").arg(fileName, QString::fromStdString(error.what())));
    }
}

} // namespace

DatabaseConfig DatabaseConfig::fromText(const QString& pathOrUrl)
{
    const QString text = pathOrUrl.trimmed();
    if (text.isEmpty())
        fail(QStringLiteral("No database given: expected a SQLite file path or postgresql://user:password@host:port/dbname."));

    DatabaseConfig config;
    if (!PostgresUrl::isPostgresUrl(text)) {
        config.kind = Kind::SQLite;
        config.sqlitePath = text;
        return config;
    }

    PostgresUrl url;
    try {
        url = PostgresUrl::parse(text);
    } catch (const PostgresUrlError& error) {
        fail(QString::fromUtf8(error.what()));
    }
    config.kind = Kind::PostgreSQL;
    config.host = url.host;
    config.port = url.port;
    config.user = url.user;
    config.password = url.password;
    config.databaseName = url.databaseName;
    config.options = url.options;
    return config;
}

PostgresUrl DatabaseConfig::postgresUrl() const
{
    PostgresUrl url;
    url.host = host;
    url.port = port;
    url.user = user;
    url.password = password;
    url.databaseName = databaseName;
    url.options = options;
    return url;
}

QString DatabaseConfig::kindName() const
{
    return kind == Kind::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgresql");
}

QString DatabaseConfig::displayText() const
{
    if (kind == Kind::SQLite)
        return sqlitePath;
    return postgresUrl().withoutPassword();
}

QSqlDatabase openDatabase(const DatabaseConfig& config, const QString& connectionName)
{
    try {
        return config.kind == DatabaseConfig::Kind::SQLite ? openSqlite(config, connectionName)
                                                           : openPostgres(config, connectionName);
    } catch (const StoreError&) {
        QSqlDatabase::removeDatabase(connectionName);
        throw;
    }
}

void migrateSchema(QSqlDatabase& db)
{
    migrateSchema(db, migrationsFolder);
}

void migrateSchema(QSqlDatabase& db, const QString& folder)
{
    const QStringList files = availableMigrations(folder);
    if (files.isEmpty())
        fail(QStringLiteral("No schema migrations are built into this server."));
    createVersionTable(db);
    refuseUnknownMigrations(db, files);
    for (const QString& fileName : files) {
        if (!isApplied(db, fileName))
            applyMigration(db, folder, fileName);
    }
}

QStringList appliedMigrations(QSqlDatabase& db)
{
    createVersionTable(db);
    QSqlQuery query = execSql(db, QStringLiteral("SELECT NMARQUIVO FROM SCHEMAVERSION ORDER BY NMARQUIVO"));
    QStringList names;
    while (query.next())
        names.append(query.value(0).toString());
    return names;
}

bool isEmptyDatabase(QSqlDatabase& db)
{
    const QStringList tables = db.tables();
    const bool hasCompanyTable = tables.contains(QStringLiteral("EMPRESA"), Qt::CaseInsensitive);
    return !hasCompanyTable || selectValue(db, QStringLiteral("SELECT COUNT(*) FROM EMPRESA")).toInt() == 0;
}
