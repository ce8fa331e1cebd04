/*
 * Collects vCards from an SQLite address book over a connection that lasts for one call. vCards
 * registers the connection under a fresh name, readAll opens it and looks through the tables for a
 * vcard column, and the cards come back as raw bytes. The queries run through one helper, which
 * passes SQL errors to fail, where the SQLite code decides the sentence the user sees. A stop
 * request ends the reading of cards early and returns those already read, without an error.
 */
#include "processing/AddressBookDatabase.h"

#include "core/TavoError.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QUuid>

namespace tavo::AddressBookDatabase {
namespace {

// SQLite's primary result codes that the messages tell apart.
constexpr int busy = 5;
constexpr int locked = 6;
constexpr int corrupt = 11;
constexpr int notADatabase = 26;

// The slash keeps a sibling folder from matching: with home /home/ann, /home/ann/a.db becomes
// ~/a.db, while /home/anna/a.db stays whole.
QString shownPath(const QString& path) {
    const QString home = QDir::homePath();
    if (path.startsWith(home + QLatin1Char('/'))) return QStringLiteral("~") + path.mid(home.size());
    return path;
}

// Table and column names cannot be bound as query parameters, so they are quoted into the SQL,
// with inner quotes doubled: a"b becomes "a""b".
QString quotedIdentifier(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

[[noreturn]] void fail(const QSqlError& error, const QString& path, const QString& accessMessage) {
    bool ok = false;
    // The low byte of an extended SQLite code is its primary code: 261 & 0xff gives 5, busy. An
    // error without a numeric code falls back to `accessMessage`.
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    if (!ok) throw TavoError(accessMessage);
    const QString where = shownPath(path);
    if (code == corrupt || code == notADatabase)
        throw TavoError(QStringLiteral("The address book %1 is damaged and could not be read.").arg(where));
    if (code == busy || code == locked)
        throw TavoError(
            QStringLiteral("The address book %1 is in use by another program. Try again in a moment.").arg(where));
    throw TavoError(accessMessage);
}

// Runs `sql` and hands each row to `row`; throws on any error.
template <typename Row>
void each(QSqlDatabase& db, const QString& sql, const QString& path, const QString& accessMessage, Row row,
          std::stop_token stop = {}) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(sql)) fail(query.lastError(), path, accessMessage);
    while (!stop.stop_requested() && query.next())
        row(query);
    // next() returns false both at the end of the rows and on failure; only the error tells a
    // complete result from a broken one.
    if (query.lastError().isValid()) fail(query.lastError(), path, accessMessage);
}

std::vector<QByteArray> readAll(const QString& connection, const QString& path, const QString& accessMessage,
                                std::stop_token stop) {
    // `false` fetches the connection without opening it, since connect options only take effect if
    // set before open().
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    // Read-only: the desktop's address-book service owns the file; this never takes a write lock
    // and never creates the file. A writer that holds it gets a short wait, then a message.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=1500"));
    db.setDatabaseName(path);
    if (!db.open()) fail(db.lastError(), path, accessMessage);

    QStringList tables;
    each(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"), path, accessMessage,
         [&](const QSqlQuery& q) { tables.append(q.value(0).toString()); });
    std::vector<QByteArray> cards;
    bool found = false;
    for (const QString& table : tables) {
        QString column;
        each(db, QStringLiteral("PRAGMA table_info(%1)").arg(quotedIdentifier(table)), path, accessMessage,
             [&](const QSqlQuery& q) {
                 const QString name = q.value(1).toString();
                 if (name.compare(QLatin1String("vcard"), Qt::CaseInsensitive) == 0) column = name;
             });
        if (column.isEmpty()) continue;
        // Set by the column, not by its rows, so an address book without contacts gives an empty
        // list instead of the layout error below.
        found = true;
        each(
            db, QStringLiteral("SELECT %1 FROM %2").arg(quotedIdentifier(column), quotedIdentifier(table)), path,
            accessMessage,
            [&](const QSqlQuery& q) {
                const QVariant value = q.value(0);
                // A NULL is skipped, but an empty text still counts as a card.
                if (!value.isNull()) cards.push_back(value.toByteArray());
            },
            stop);
    }
    db.close();
    if (!found)
        throw TavoError(QStringLiteral("The address book %1 is in a form Tavo cannot read.").arg(shownPath(path)));
    return cards;
}

} // namespace

std::vector<QByteArray> vCards(const QString& path, const QString& accessMessage, std::stop_token stop) {
    // Each read has a connection of its own, made and ended on the thread that reads.
    const QString connection = QStringLiteral("tavo.addressbook.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Declared before any database handle, so it is destroyed after them, also when an exception
    // passes through: Qt wants no handle or query left in use when a connection is removed.
    struct Remove {
        QString name;
        ~Remove() { QSqlDatabase::removeDatabase(name); }
    } remove{connection};
    {
        const QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        if (!db.isValid())
            throw TavoError(QStringLiteral("Tavo cannot read the desktop's address book because Qt's SQLite driver "
                                           "is not installed."));
    }
    return readAll(connection, path, accessMessage, std::move(stop));
}

} // namespace tavo::AddressBookDatabase
