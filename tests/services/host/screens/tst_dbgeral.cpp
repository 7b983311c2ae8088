// The general connection opens the ERP database read only and says clearly
// why when it cannot.

#include "screens/dbgeral.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest/QtTest>

class TstDbGeral : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        databasePath = dir.filePath(QStringLiteral("erp.sqlite"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup"));
            db.setDatabaseName(databasePath);
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("CREATE TABLE FILIAL (CDFILIAL VARCHAR(4), NMFILIAL VARCHAR(30))")));
            QVERIFY(query.exec(QStringLiteral("INSERT INTO FILIAL VALUES ('0001', 'MATRIZ')")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("setup"));
    }

    void cleanup() { closeDtmDBGeral(); }

    void readsButNeverWrites()
    {
        openDtmDBGeral(databasePath);
        QVERIFY(isDtmDBGeralOpen());
        QSqlQuery query(dtmDBGeral());
        QVERIFY(query.exec(QStringLiteral("SELECT NMFILIAL FROM FILIAL WHERE CDFILIAL = '0001'")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("MATRIZ"));
        QVERIFY(!query.exec(QStringLiteral("UPDATE FILIAL SET NMFILIAL = 'X'")));
        QVERIFY2(query.lastError().text().contains(QStringLiteral("readonly"), Qt::CaseInsensitive),
                 qPrintable(query.lastError().text()));
    }

    // A PostgreSQL URL never shows its password in a message.
    void refusals_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing file") << "/nonexistent/erp.sqlite" << "Banco de dados /nonexistent/erp.sqlite não encontrado.";
        QTest::newRow("nothing given") << "  " << "Nenhum banco de dados informado.";
        QTest::newRow("url without host") << "postgresql:///erp" << "Endereço de banco de dados inválido";
        QTest::newRow("unreachable PostgreSQL") << "postgresql://erp:s3nha@127.0.0.1:1/erp"
                                                << "Não foi possível abrir o banco de dados postgresql://erp@127.0.0.1:1/erp";
    }

    void refusals()
    {
        QFETCH(QString, target);
        QFETCH(QString, message);
        try {
            openDtmDBGeral(target);
            QFAIL("opened");
        } catch (const DbGeralError& error) {
            const QString text = QString::fromUtf8(error.what());
            QVERIFY2(text.startsWith(message), error.what());
            QVERIFY(!text.contains(QStringLiteral("s3nha")));
        }
        QVERIFY(!isDtmDBGeralOpen());
        QVERIFY_THROWS_EXCEPTION(DbGeralError, dtmDBGeral());
    }

private:
    QTemporaryDir dir;
    QString databasePath;
};

QTEST_MAIN(TstDbGeral)
#include "tst_dbgeral.moc"
