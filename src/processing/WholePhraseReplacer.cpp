/*
 * Replaces standalone occurrences of a phrase in one left-to-right scan, copying the untouched
 * text between matches into a new string. It returns the input itself when nothing was replaced.
 */
#include "processing/WholePhraseReplacer.h"

#include "processing/UnicodeText.h"

namespace tavo::WholePhraseReplacer {
namespace {

bool isLetterOrNumber(char32_t c) { return QChar::isLetter(c) || QChar::isNumber(c); }

// A letter or number directly before `start` or directly after `end`.
bool touchesWord(const QString& text, qsizetype start, qsizetype end) {
    if (start > 0 && isLetterOrNumber(UnicodeText::codePointBefore(text, start))) return true;
    return end < text.size() && isLetterOrNumber(UnicodeText::codePointAt(text, end));
}

} // namespace

QString replace(const QString& phrase, const QString& replacement, const QString& text) {
    if (phrase.isEmpty()) return text;
    QString result;
    qsizetype copied = 0;
    qsizetype from = 0;
    while (from <= text.size() - phrase.size()) {
        const qsizetype at = text.indexOf(phrase, from, Qt::CaseInsensitive);
        if (at < 0) break;
        const qsizetype end = at + phrase.size();
        if (touchesWord(text, at, end)) {
            // Moves on by one, not by the phrase length, since a rejected match may overlap a good
            // one: for "a a" in "ba a a", the match at 1 touches "b", but the one at 3 stands
            // alone.
            from = at + 1;
            continue;
        }
        if (copied == 0) result.reserve(text.size() + replacement.size());
        result.append(QStringView(text).mid(copied, at - copied));
        result.append(replacement);
        copied = end;
        from = end;
    }
    // A replacement leaves `copied` at least 1, so 0 means none happened.
    if (copied == 0) return text;
    result.append(QStringView(text).mid(copied));
    return result;
}

} // namespace tavo::WholePhraseReplacer
