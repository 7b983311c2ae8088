#pragma once
// A PostgreSQL database named by URL, as both the server and the shell's
// look-up connection take it:
//   postgresql://user:password@host:port/dbname?sslmode=verify-full&...
// The query's items are libpq connection options, passed on as they are.

#include <QList>
#include <QPair>
#include <QString>
#include <stdexcept>

class QSqlDatabase;

class PostgresUrlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PostgresUrl {
    QString host;
    int port = 5432;
    QString user;
    QString password;
    QString databaseName;
    QList<QPair<QString, QString>> options;

    static bool isPostgresUrl(const QString& text);
    // Throws PostgresUrlError; its text never holds the password.
    static PostgresUrl parse(const QString& text);

    // The URL again, without the password (for messages, logs and settings).
    QString withoutPassword() const;
    // Host, port, user, password, database and options on a QPSQL connection.
    void applyTo(QSqlDatabase& db) const;
};

// The options in the driver's form, with connect_timeout=10 unless given.
QString postgresConnectOptions(const QList<QPair<QString, QString>>& options);
