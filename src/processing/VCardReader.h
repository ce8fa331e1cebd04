#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace tavo {

// The names of one contact card.
struct VCardContact {
    QString givenName;
    QString familyName;
    QString formattedName; // FN: the name as displayed
    QString organization;  // the first part of ORG

    friend bool operator==(const VCardContact&, const VCardContact&) = default;
};

// Reads the cards of a vCard file (versions 2.1, 3.0 and 4.0, as address books and phones
// export them): folded lines, quoted-printable and base64 values, character sets, escaped
// separators, grouped properties and BOMs. Lenient: a line it cannot make sense of is skipped,
// and cards nested inside a card are not read as contacts of their own.
namespace VCardReader {

std::vector<VCardContact> read(const QByteArray& bytes);

} // namespace VCardReader
} // namespace tavo
