#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace tavo {

// One logical line of a vCard file ("NAME;PARAM=x:value"), as address books write them. The
// value is decoded from its transfer encoding (quoted-printable, base64) and character set
// but keeps its backslash escapes, so that structured values can still be split.
struct ContentLine {
    QString name; // upper case, without its group ("item1.ORG" is "ORG")
    QString value;

    // The logical lines of a file: folded lines joined (a line that starts with a space or tab
    // continues the one before; a quoted-printable value that ends with "=" continues on the
    // next line unless that line begins a property), byte-order marks and either line ending
    // accepted. Lines without a name and a colon are left out, and so are values in a
    // character set the system cannot decode.
    static std::vector<ContentLine> parseAll(const QByteArray& bytes);

    // The parts of a value between unescaped separators, escapes intact.
    static QStringList splitUnescaped(const QString& value, QChar separator);
    // "\n" and "\N" become a line break; "\,", "\;", "\:" and "\\" the character itself.
    static QString unescaped(const QString& text);
};

} // namespace tavo
