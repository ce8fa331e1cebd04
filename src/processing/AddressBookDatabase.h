#pragma once

#include <QByteArray>
#include <QString>

#include <stop_token>
#include <vector>

namespace tavo {

// The address book that GNOME's contacts keep: an SQLite file ("contacts.db") in which one table
// holds each contact as a vCard in a column named `vcard`. The file is opened read-only and never
// written; the table is found by that column, whatever it is called.
namespace AddressBookDatabase {

// The file name an address book of this kind has in its source's folder.
inline constexpr char fileName[] = "contacts.db";

// The vCards of the file, one per row that has one, in row order; a row's text is returned as it
// is, damaged or not, for the vCard reader to judge. Any thread. Throws TavoError with a sentence
// naming the file when it is damaged, held by another program, of another layout, or cannot be
// opened at all (then with `accessMessage`).
// Once `stop` is requested, no further row is read.
std::vector<QByteArray> vCards(const QString& path, const QString& accessMessage, std::stop_token stop = {});

} // namespace AddressBookDatabase
} // namespace tavo
