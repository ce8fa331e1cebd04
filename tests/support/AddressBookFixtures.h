#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace tavo::test {

// Writes an address book laid out as GNOME's contacts service keeps it ("contacts.db"): a folder
// list, a key table, the contacts table named after its folder with one vCard per row in a
// `vcard` column among the summary columns, and a multi-value side table without one. Each
// entry of `vcards` is one row: a QString is stored as text, a QByteArray as a blob, a null
// QVariant as NULL. `writeAheadLog` sets the journal mode the service uses. Fails the test on
// any error.
void writeEvolutionAddressBook(const QString& path, const QVariantList& vcards, bool writeAheadLog = true);

// Adds rows as the service does while it runs: into the write-ahead log, not yet copied into the
// database file, and leaves them there as a service that stopped abruptly would.
void addPendingEvolutionCards(const QString& path, const QVariantList& vcards);

// A vCard 3.0 text with the given name parts and organisation, as the service stores it.
QString evolutionCard(const QString& uid, const QString& given, const QString& family,
                      const QString& organization = {});

} // namespace tavo::test
