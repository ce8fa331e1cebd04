#include "meetings/MeetingText.h"

#include "core/Graphemes.h"
#include <QChar>
#include <QSet>

#include <cmath>
#include <limits>

namespace tavo::meeting_text {

namespace {

bool isWordCharacter(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other: return true;
    default: return false;
    }
}

// Whole units of a non-negative quantity, rounded half away from zero. Times are finite in
// practice; anything else reads as zero rather than as undefined behaviour.
qint64 roundedUnits(double value) {
    if (!std::isfinite(value) || value <= 0) return 0;
    const double rounded = std::round(value);
    constexpr double limit = static_cast<double>(std::numeric_limits<qint64>::max() / 2);
    return rounded >= limit ? static_cast<qint64>(limit) : static_cast<qint64>(rounded);
}

QString clockForm(qint64 totalSeconds) {
    return QString::asprintf("%02lld:%02lld:%02lld", totalSeconds / 3600, (totalSeconds % 3600) / 60,
                             totalSeconds % 60);
}

} // namespace

QString folded(const QString& text) {
    // Lower-cased by Unicode's own rules, never the user's locale: the word lists are English,
    // and a Turkish locale would turn "I will" into "ı will". Lower-casing comes first so that
    // "İ" becomes "i", whose dot the decomposition step then drops with every other diacritic.
    const QString decomposed = text.toLower().normalized(QString::NormalizationForm_D);
    QList<uint> kept;
    kept.reserve(decomposed.size());
    for (uint c : decomposed.toUcs4()) {
        if (QChar::category(c) != QChar::Mark_NonSpacing) kept.append(c);
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size())
        .normalized(QString::NormalizationForm_C);
}

QStringList normalizedWords(const QString& text) {
    QStringList words;
    QList<uint> current;
    const auto flush = [&] {
        if (current.isEmpty()) return;
        words.append(QString::fromUcs4(reinterpret_cast<const char32_t*>(current.constData()), current.size()));
        current.clear();
    };
    for (uint c : folded(text).toUcs4()) {
        if (isWordCharacter(c))
            current.append(c);
        else
            flush();
    }
    flush();
    return words;
}

QString joinedWords(const QString& text) { return normalizedWords(text).join(QLatin1Char(' ')); }

QString cleaned(const QString& text) { return text.simplified(); }

double wordOverlap(const QString& a, const QString& b) {
    const QStringList wordsA = normalizedWords(a);
    const QStringList wordsB = normalizedWords(b);
    const QSet<QString> setA(wordsA.begin(), wordsA.end());
    const QSet<QString> setB(wordsB.begin(), wordsB.end());
    if (setA.isEmpty() || setB.isEmpty()) return 0;
    qsizetype shared = 0;
    for (const QString& word : setA) {
        if (setB.contains(word)) ++shared;
    }
    return static_cast<double>(shared) / static_cast<double>(std::min(setA.size(), setB.size()));
}

qsizetype characterCount(const QString& text) { return Graphemes::count(text); }

double orderKey(double seconds) { return std::isnan(seconds) ? -std::numeric_limits<double>::infinity() : seconds; }

QString timestamp(double seconds) { return clockForm(roundedUnits(seconds)); }

QString captionTimestamp(double seconds, const QString& separator) {
    const qint64 ms = roundedUnits(seconds * 1000);
    return clockForm(ms / 1000) + separator + QString::asprintf("%03lld", ms % 1000);
}

} // namespace tavo::meeting_text
