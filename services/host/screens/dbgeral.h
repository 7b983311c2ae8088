#pragma once
// The host's general database connection (data module `dtmDBGeral`): the ERP
// database the server uses, opened read only, for the screens' look-up
// queries. Every change goes through the application server instead.

#include <QSqlDatabase>
#include <QString>
#include <stdexcept>

class DbGeralError : public std::runtime_error {
public:
    explicit DbGeralError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The QtSql connection name; a look-up query finds the connection by it.
inline const QString DbGeralConnectionName = QStringLiteral("dtmDBGeral");

// Opens (or reopens) the connection: a SQLite file path, opened read only,
// or "postgresql://user:password@host:port/dbname?option=value", whose
// session is set read only (without a password in the URL, libpq's own
// PGPASSWORD or ~/.pgpass supply it). Throws DbGeralError naming the database
// and the driver's text, never the password.
void openDtmDBGeral(const QString& pathOrUrl);
// The database as it may be remembered in the user's settings: a
// PostgreSQL URL loses its password. Throws DbGeralError on a bad URL.
QString dbGeralSettingText(const QString& pathOrUrl);
void closeDtmDBGeral();
bool isDtmDBGeralOpen();

// The open connection; throws DbGeralError when the shell has not opened it.
QSqlDatabase dtmDBGeral();
