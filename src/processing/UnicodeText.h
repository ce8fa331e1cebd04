#pragma once

#include <QCollator>
#include <QString>
#include <QStringView>

#include <vector>

namespace tavo {

// The text facilities of transcript processing. Lengths and first characters count
// user-perceived characters (extended grapheme clusters); nothing here depends on the
// process locale except the localized ordering, so a Turkish locale cannot change how
// "I" folds in the English word lists.
namespace UnicodeText {

// Without white space and line breaks at both ends.
QString trimmed(const QString& text);
// Without white space, line breaks and punctuation (Unicode category P) at both ends.
QString trimmedWithPunctuation(const QString& text);
// Every run of white space (line breaks included) replaced by one space.
QString collapsedWhitespace(const QString& text);

qsizetype graphemeCount(QStringView text);
std::vector<QStringView> graphemes(QStringView text);
// The first user-perceived character; empty for an empty text.
QStringView firstGrapheme(QStringView text);
// A character that changes when lower-cased and stays when upper-cased.
bool isUppercase(QStringView character);

// Case- and diacritic-insensitive folding: decomposed, combining marks dropped, case-folded,
// recomposed. "Élan" folds to "elan".
QString folded(const QString& text);
// The plain case-insensitive comparison: equal when the texts differ only in letter case.
bool equalsIgnoringCase(const QString& a, const QString& b);

// Ascending order by the current locale's case-insensitive collation, for stable sorts.
class LocalizedCaseInsensitiveOrder {
public:
    LocalizedCaseInsensitiveOrder();
    bool operator()(const QString& a, const QString& b) const { return collator_.compare(a, b) < 0; }

private:
    QCollator collator_;
};

// The maximal runs of characters that are letters or numbers, in order. A character counts by
// its first code point (a letter, or a number of any numeric type), so a letter keeps its
// accents; everything else (space, punctuation, apostrophe, hyphen, symbol) separates.
std::vector<QStringView> letterOrNumberRuns(QStringView text);

// A combining mark (Unicode categories Mn, Mc, Me).
bool isMark(char32_t c);

// Code-point iteration over UTF-16 text, surrogate pairs read as one code point.
char32_t codePointAt(QStringView text, qsizetype index, qsizetype* length = nullptr);
char32_t codePointBefore(QStringView text, qsizetype end, qsizetype* length = nullptr);

} // namespace UnicodeText
} // namespace tavo
