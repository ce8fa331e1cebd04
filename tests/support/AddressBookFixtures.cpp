/*
 * Builds SQLite address books through Qt's SQL module, and can leave a book with rows still in its
 * write-ahead log. The two public functions that open a database each name their connection with a
 * fresh UUID, hand the work to a helper, and remove the connection after the helper has returned,
 * when its database and query objects are gone. Adding pending rows needs a book that was written
 * earlier in write-ahead mode, since that path creates no tables and copies the log file. The card
 * builder only makes text.
 */
#include "support/AddressBookFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace tavo::test {
namespace {

// A failed statement is reported with its SQL, but the caller carries on with the next one.
void run(QSqlQuery& query, const QString& sql) {
    EXPECT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
}

// An ASSERT leaves only this function, so the caller still removes the connection after a failure.
void write(const QString& connection, const QString& path, const QVariantList& vcards, bool writeAheadLog) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    QSqlQuery query(db);
    // SQLite records WAL mode in the database file, which is how addPending gets it on its own
    // connection without asking.
    run(query,
        writeAheadLog ? QStringLiteral("PRAGMA journal_mode = WAL") : QStringLiteral("PRAGMA journal_mode = DELETE"));
    run(query, QStringLiteral("CREATE TABLE folders (folder_id TEXT PRIMARY KEY, version INTEGER, multivalues TEXT, "
                              "lc_collate TEXT, countrycode VARCHAR(2))"));
    run(query, QStringLiteral("INSERT INTO folders VALUES ('folder_id', 12, 'email;tel', 'en_US.UTF-8', 'US')"));
    run(query,
        QStringLiteral("CREATE TABLE keys (key TEXT PRIMARY KEY, value TEXT, folder_id TEXT REFERENCES folders)"));
    // SQLite takes the quoted string as a table name here. The table is literally called
    // folder_id, matching the id in the row of `folders`.
    run(query, QStringLiteral("CREATE TABLE 'folder_id' (uid TEXT PRIMARY KEY, Rev TEXT, file_as TEXT, nickname TEXT, "
                              "full_name TEXT, given_name TEXT, family_name TEXT, email_1 TEXT, is_list INTEGER, "
                              "bdata TEXT, vcard TEXT)"));
    run(query, QStringLiteral("CREATE TABLE 'folder_id_email_list' (uid TEXT NOT NULL REFERENCES 'folder_id'(uid) ON "
                              "DELETE CASCADE, value TEXT, value_localized TEXT)"));
    // One transaction, as the service writes a batch: without it every row would wait for the disk.
    ASSERT_TRUE(db.transaction());
    int row = 0;
    for (const QVariant& vcard : vcards) {
        ASSERT_TRUE(
            query.prepare(QStringLiteral("INSERT INTO 'folder_id' (uid, Rev, is_list, vcard) VALUES (?, ?, 0, ?)")));
        query.addBindValue(QStringLiteral("pas-id-%1").arg(++row));
        query.addBindValue(QStringLiteral("2026-03-01T09:00:00Z(%1)").arg(row));
        query.addBindValue(vcard);
        EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
        run(query, QStringLiteral("INSERT INTO 'folder_id_email_list' VALUES ('pas-id-%1', 'row%1@example.org', "
                                  "'row%1@example.org')")
                       .arg(row));
    }
    query.finish();
    EXPECT_TRUE(db.commit()) << db.lastError().text().toStdString();
    // In write-ahead mode this last close also copies the log into the database file, so the
    // finished book needs no log beside it.
    db.close();
}

void addPending(const QString& connection, const QString& path, const QVariantList& vcards) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    QSqlQuery query(db);
    // Otherwise SQLite would copy the log into the database file by itself once it had grown
    // enough, and the rows would no longer be pending.
    run(query, QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
    // The first uid is pas-id-1001, clear of the rows written with the book as long as those
    // number at most 1000. The uid is the primary key, so a second call on the same book would
    // collide with the first.
    int row = 1000;
    for (const QVariant& vcard : vcards) {
        ASSERT_TRUE(query.prepare(QStringLiteral("INSERT INTO 'folder_id' (uid, is_list, vcard) VALUES (?, 0, ?)")));
        query.addBindValue(QStringLiteral("pas-id-%1").arg(++row));
        query.addBindValue(vcard);
        EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
    }
    query.finish();
    // Closing the last connection would copy the log into the file: keep both as they are now.
    const QString log = path + QStringLiteral("-wal");
    // QFile::copy does not overwrite, so leftovers of an earlier run have to go first.
    QFile::remove(path + QStringLiteral(".kept"));
    QFile::remove(log + QStringLiteral(".kept"));
    ASSERT_TRUE(QFile::copy(path, path + QStringLiteral(".kept")));
    ASSERT_TRUE(QFile::copy(log, log + QStringLiteral(".kept")));
    db.close();
    // QFile::rename does not overwrite either. The -shm file is only an index of the log, which
    // SQLite rebuilds when the book is next opened.
    QFile::remove(path);
    QFile::remove(log);
    QFile::remove(path + QStringLiteral("-shm"));
    ASSERT_TRUE(QFile::rename(path + QStringLiteral(".kept"), path));
    ASSERT_TRUE(QFile::rename(log + QStringLiteral(".kept"), log));
}

} // namespace

void addPendingEvolutionCards(const QString& path, const QVariantList& vcards) {
    const QString connection = QStringLiteral("fixture.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    addPending(connection, path, vcards);
    QSqlDatabase::removeDatabase(connection);
}

void writeEvolutionAddressBook(const QString& path, const QVariantList& vcards, bool writeAheadLog) {
    // SQLite creates a missing database file but not the folders above it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString connection = QStringLiteral("fixture.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    write(connection, path, vcards, writeAheadLog);
    QSqlDatabase::removeDatabase(connection);
}

// With uid "c1", given "Ann" and family "Lee" the card has FILE-AS "Lee\, Ann", FN "Ann Lee" and N
// "Lee;Ann;;;". The parts go in unescaped, so a comma or semicolon in a name must arrive already
// escaped.
QString evolutionCard(const QString& uid, const QString& given, const QString& family, const QString& organization) {
    QString card = QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:%1\r\nX-EVOLUTION-FILE-AS:%2\\, %3\r\n"
                                  "FN:%3 %2\r\nN:%2;%3;;;\r\n")
                       .arg(uid, family, given);
    if (!organization.isEmpty()) card += QStringLiteral("ORG:%1;\r\n").arg(organization);
    card += QStringLiteral("EMAIL;TYPE=WORK:%1@example.org\r\nREV:2026-03-01T09:00:00Z\r\nEND:VCARD").arg(uid);
    return card;
}

} // namespace tavo::test
