#pragma once

#include <QRegularExpression>
#include <QString>

namespace tavo {

// Regular expressions written in ICU syntax, run on QRegularExpression. The patterns
// themselves carry over once Unicode properties are on (so \b, \w and \s know every script);
// the replacement templates do not: ICU writes "$1" for a group and escapes "$" and "\"
// with a backslash, which Qt's own replacement cannot express in every case, so templates
// are expanded here.
namespace IcuRegex {

// The compiled pattern; check isValid() before use.
QRegularExpression compile(const QString& pattern);
// A pattern that matches `literal` character for character.
QString escapedPattern(const QString& literal);
// A template that inserts `literal` as typed ("$" and "\" lose their meaning).
QString escapedTemplate(const QString& literal);

// Every match of the whole text, left to right and without overlap, replaced by the template:
// "$n" inserts group n (the longest run of digits that names an existing group; a group that
// does not exist or did not take part inserts nothing), "\x" inserts x, anything else is literal.
QString replaceAll(const QString& text, const QRegularExpression& expression, const QString& icuTemplate);
// The same with a replacement inserted exactly as given.
QString replaceAllLiteral(const QString& text, const QRegularExpression& expression, const QString& replacement);

} // namespace IcuRegex
} // namespace tavo
