#include "desktop/CorrectionPair.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <vector>

namespace tavo {
namespace {

// UTF-16 boundaries of the user-perceived characters: entry i is where character i starts; the
// last entry is the text's length.
std::vector<qsizetype> graphemeBoundaries(const QString& text) {
    std::vector<qsizetype> boundaries{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() != -1)
        boundaries.push_back(finder.position());
    if (boundaries.back() != text.size()) boundaries.push_back(text.size());
    return boundaries;
}

QString grapheme(const QString& text, const std::vector<qsizetype>& bounds, std::size_t i) {
    return text.mid(bounds[i], bounds[i + 1] - bounds[i]).normalized(QString::NormalizationForm_C);
}

char32_t codePointAt(const QString& text, qsizetype i, int& units) {
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        units = 2;
        return QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
    }
    units = 1;
    return text.at(i).unicode();
}

bool isTrimmable(char32_t c) { return QChar::isSpace(c) || QChar::isPunct(c); }

// Without white space, line breaks and punctuation at both ends.
QString trimmedWord(const QString& text) {
    qsizetype start = 0, end = text.size();
    while (start < end) {
        int units = 1;
        if (!isTrimmable(codePointAt(text, start, units))) break;
        start += units;
    }
    while (end > start) {
        const qsizetype last = text.at(end - 1).isLowSurrogate() && end - 2 >= start ? end - 2 : end - 1;
        int units = 1;
        if (!isTrimmable(codePointAt(text, last, units))) break;
        end = last;
    }
    return text.mid(start, end - start);
}

bool hasLetter(const QString& text) {
    for (qsizetype i = 0; i < text.size();) {
        int units = 1;
        const char32_t c = codePointAt(text, i, units);
        if (QChar::isLetter(c) || QChar::isMark(c)) return true;
        i += units;
    }
    return false;
}

qsizetype characterCount(const QString& text) { return static_cast<qsizetype>(graphemeBoundaries(text).size()) - 1; }

} // namespace

TextChange TextChange::between(const QString& oldValue, const QString& newValue) {
    const auto oldBounds = graphemeBoundaries(oldValue);
    const auto newBounds = graphemeBoundaries(newValue);
    const std::size_t oldCount = oldBounds.size() - 1;
    const std::size_t newCount = newBounds.size() - 1;

    std::size_t prefix = 0;
    while (prefix < oldCount && prefix < newCount &&
           grapheme(oldValue, oldBounds, prefix) == grapheme(newValue, newBounds, prefix)) {
        ++prefix;
    }
    std::size_t suffix = 0;
    while (suffix < oldCount - prefix && suffix < newCount - prefix &&
           grapheme(oldValue, oldBounds, oldCount - 1 - suffix) ==
               grapheme(newValue, newBounds, newCount - 1 - suffix)) {
        ++suffix;
    }
    TextChange change;
    const qsizetype location = oldBounds[prefix];
    change.oldText = oldValue.mid(location, oldBounds[oldCount - suffix] - location);
    change.newText = newValue.mid(newBounds[prefix], newBounds[newCount - suffix] - newBounds[prefix]);
    change.oldRange = TextRange{location, change.oldText.size()};
    change.newRange = TextRange{location, change.newText.size()};
    return change;
}

std::optional<QString> CorrectionPair::word(std::int64_t location, const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("[\\p{L}\\p{M}\\x{2019}'-]+"));
    if (!pattern.isValid()) return std::nullopt;
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        if (match.capturedStart() <= location && location <= match.capturedEnd()) return match.captured();
    }
    return std::nullopt;
}

std::optional<CorrectionPair> CorrectionPair::extract(const QString& insertedText, const QString& oldValue,
                                                      const QString& newValue, const TextChange& change) {
    const QString heard = trimmedWord(word(change.oldRange.location, oldValue).value_or(change.oldText));
    const QString replacement = trimmedWord(word(change.newRange.location, newValue).value_or(change.newText));
    for (const QString& side : {heard, replacement}) {
        if (side.isEmpty() || characterCount(side) > maximumWordLength || !hasLetter(side)) return std::nullopt;
    }
    if (!insertedText.contains(heard, Qt::CaseInsensitive)) return std::nullopt;
    return CorrectionPair{heard, replacement};
}

} // namespace tavo
