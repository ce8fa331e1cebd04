/*
 * Trims, collapses, splits, folds and compares UTF-16 text. The scanning loops go by code point
 * through codePointAt and codePointBefore, which report how many code units they took so that the
 * loop can step past them. Splitting into user-perceived characters is left to Graphemes or Qt's
 * boundary finder. The views that firstGrapheme and letterOrNumberRuns return point into the
 * caller's text, which must outlive them.
 */
#include "processing/UnicodeText.h"

#include "core/Graphemes.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace tavo::UnicodeText {
namespace {

bool isWhitespace(char32_t c) { return QChar::isSpace(c); }

bool isWhitespaceOrPunctuation(char32_t c) { return QChar::isSpace(c) || QChar::isPunct(c); }

// ASCII text other than a carriage return has one character per code unit.
bool isSimpleAscii(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80 && c != u'\r'; });
}

// Moves both ends inwards while the predicate accepts the code point there. With punctuation
// dropped, "  hi. " goes from 0..6 to 2..4 and gives "hi". If everything is dropped, begin reaches
// end, the second loop does not run and the result is empty.
template <class Predicate> QString trimmedBy(const QString& text, Predicate drop) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end) {
        qsizetype length = 0;
        if (!drop(codePointAt(text, begin, &length))) break;
        begin += length;
    }
    while (end > begin) {
        qsizetype length = 0;
        if (!drop(codePointBefore(text, end, &length))) break;
        end -= length;
    }
    if (begin == 0 && end == text.size()) return text;
    return text.mid(begin, end - begin);
}

} // namespace

bool isMark(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

// The index must lie inside the text. A surrogate without its partner is returned as it is with
// length 1, so a loop stepping by the length still advances.
char32_t codePointAt(QStringView text, qsizetype index, qsizetype* length) {
    const QChar c = text[index];
    if (c.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate()) {
        if (length) *length = 2;
        return QChar::surrogateToUcs4(c, text[index + 1]);
    }
    if (length) *length = 1;
    return c.unicode();
}

// Here end is exclusive and must be at least 1; the test for 2 keeps the look at the preceding
// unit inside the text.
char32_t codePointBefore(QStringView text, qsizetype end, qsizetype* length) {
    const QChar c = text[end - 1];
    if (c.isLowSurrogate() && end >= 2 && text[end - 2].isHighSurrogate()) {
        if (length) *length = 2;
        return QChar::surrogateToUcs4(text[end - 2], c);
    }
    if (length) *length = 1;
    return c.unicode();
}

QString trimmed(const QString& text) { return trimmedBy(text, isWhitespace); }

QString trimmedWithPunctuation(const QString& text) { return trimmedBy(text, isWhitespaceOrPunctuation); }

// A run at either end also becomes one space rather than vanishing, so a caller that wants none
// there trims first.
QString collapsedWhitespace(const QString& text) {
    QString result;
    result.reserve(text.size());
    bool inRun = false;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype length = 0;
        const char32_t c = codePointAt(text, i, &length);
        if (isWhitespace(c)) {
            if (!inRun) result.append(u' ');
            inRun = true;
        } else {
            result.append(QStringView(text).mid(i, length));
            inRun = false;
        }
        i += length;
    }
    return result;
}

qsizetype graphemeCount(QStringView text) { return Graphemes::count(text); }

std::vector<QStringView> graphemes(QStringView text) { return Graphemes::split(text); }

QStringView firstGrapheme(QStringView text) {
    if (text.isEmpty()) return text;
    // An ASCII character followed by ASCII or by nothing stands alone. A following non-ASCII unit
    // may be a combining mark, as in "e" plus U+0301, and a carriage return may join a line feed,
    // so those go to the finder.
    if (text[0].unicode() < 0x80 && text[0] != u'\r' && (text.size() == 1 || text[1].unicode() < 0x80))
        return text.first(1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return text.first(end > 0 ? end : text.size());
}

std::vector<QStringView> letterOrNumberRuns(QStringView text) {
    std::vector<QStringView> runs;
    qsizetype start = -1;
    qsizetype end = 0;
    for (QStringView character : graphemes(text)) {
        const char32_t first = codePointAt(character, 0);
        const bool inRun = QChar::isLetter(first) || QChar::isNumber(first);
        // The characters are views into the text, so the pointer difference is an offset in code
        // units. In "ab, c1" the comma at 2 closes the run 0..2, and the next run starts at 4.
        const qsizetype offset = character.data() - text.data();
        if (inRun && start < 0) start = offset;
        if (!inRun && start >= 0) {
            runs.push_back(text.mid(start, offset - start));
            start = -1;
        }
        end = offset + character.size();
    }
    // A run that reaches the end of the text met no separator to close it.
    if (start >= 0) runs.push_back(text.mid(start, end - start));
    return runs;
}

// Both tests are needed: the first rules out digits and punctuation, which have no lower case, the
// second titlecase letters such as "ǅ".
bool isUppercase(QStringView character) {
    const QString text = character.toString();
    return text.toLower() != text && text.toUpper() == text;
}

QString folded(const QString& text) {
    // ASCII holds no combining marks, so adding 32 to a capital ("A" 65, "a" 97) is the whole
    // folding, and text without capitals is returned as it is.
    if (isSimpleAscii(text)) {
        const auto upper = std::find_if(text.begin(), text.end(), [](QChar c) { return c >= u'A' && c <= u'Z'; });
        if (upper == text.end()) return text;
        QString lower = text;
        for (QChar& c : lower) {
            if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
        }
        return lower;
    }
    // Decomposing has to come first: a precomposed "É" is a single letter, and only as "E" plus
    // U+0301 does it have a mark to drop.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString stripped;
    stripped.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size();) {
        qsizetype length = 0;
        const char32_t c = codePointAt(decomposed, i, &length);
        if (!isMark(c)) stripped.append(QStringView(decomposed).mid(i, length));
        i += length;
    }
    return stripped.toCaseFolded().normalized(QString::NormalizationForm_C);
}

bool equalsIgnoringCase(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Takes the default locale at construction; an existing order does not follow a later change of
// it.
LocalizedCaseInsensitiveOrder::LocalizedCaseInsensitiveOrder() : collator_(QLocale()) {
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
}

} // namespace tavo::UnicodeText
