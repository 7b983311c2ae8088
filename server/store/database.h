#pragma once
// Opening the ERP database the server owns: a SQLite file (WAL, synchronous
// FULL, busy timeout) or a PostgreSQL URL (read committed).

#include "postgres_url.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <stdexcept>

struct DatabaseConfig {
    enum class Kind { SQLite, PostgreSQL };
    Kind kind = Kind::SQLite;
    QString sqlitePath;     // SQLite: the database file
    QString host;           // PostgreSQL
    int port = 5432;
    QString user;
    QString password;
    QString databaseName;
    // libpq connection options from the URL's query (sslmode=verify-full,
    // sslrootcert=..., application_name=...).
    QList<QPair<QString, QString>> options;

    // "postgresql://user:password@host:port/dbname?option=value&..." or a
    // SQLite file path.
    static DatabaseConfig fromText(const QString& pathOrUrl);   // throws StoreError
    PostgresUrl postgresUrl() const;
    QString kindName() const;   // "sqlite" or "postgresql"
    QString displayText() const;   // for messages and logs: never shows the password
};

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Opens a named connection for the calling thread (a QSqlDatabase belongs to
// the thread that opened it). Throws StoreError with the driver's text.
QSqlDatabase openDatabase(const DatabaseConfig& config, const QString& connectionName);

// Brings the schema to the newest version (idempotent; versioned migrations,
// each in a transaction of its own). Refuses a database that holds a
// migration this server does not know (a newer server migrated it).
void migrateSchema(QSqlDatabase& db);
// The same from another folder of migration files (tests).
void migrateSchema(QSqlDatabase& db, const QString& folder);

// Names of the migration files recorded as applied, in order.
QStringList appliedMigrations(QSqlDatabase& db);

// True when the schema holds no company yet (a fresh database).
bool isEmptyDatabase(QSqlDatabase& db);
