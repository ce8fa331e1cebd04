#include "processing/LocalizedDates.h"

#include <vector>

namespace tavo::LocalizedDates {
namespace {

// One piece of a Qt date format: a run of one field letter, or literal text as written
// (quotes included).
struct Piece {
    QString text;
    bool isField = false;
    QChar letter;
};

std::vector<Piece> split(const QString& format) {
    std::vector<Piece> pieces;
    auto appendLiteral = [&](QStringView text) {
        if (pieces.empty() || pieces.back().isField) pieces.push_back({});
        pieces.back().text.append(text);
    };
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == u'\'') {
            qsizetype end = i + 1;
            while (end < format.size()) {
                if (format[end] == u'\'' && end + 1 < format.size() && format[end + 1] == u'\'') {
                    end += 2;
                } else if (format[end] == u'\'') {
                    break;
                } else {
                    ++end;
                }
            }
            end = std::min(end + 1, format.size());
            appendLiteral(QStringView(format).mid(i, end - i));
            i = end;
        } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
            qsizetype end = i;
            while (end < format.size() && format[end] == c)
                ++end;
            pieces.push_back({format.mid(i, end - i), true, c});
            i = end;
        } else {
            appendLiteral(QStringView(format).mid(i, 1));
            ++i;
        }
    }
    return pieces;
}

// Literal text that only separates fields (", ", " ", "- "), never one that carries meaning.
bool isSeparator(const Piece& piece) {
    if (piece.isField) return false;
    for (QChar c : piece.text) {
        if (!c.isSpace() && !c.isPunct()) return false;
    }
    return true;
}

// Removes the first field that `matches`, with the separator after it (or, at the end, before it).
template <class Matches> void dropField(std::vector<Piece>& pieces, Matches matches) {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (!pieces[i].isField || !matches(pieces[i])) continue;
        std::size_t first = i;
        std::size_t last = i;
        if (i + 1 < pieces.size() && isSeparator(pieces[i + 1])) {
            last = i + 1;
        } else if (i > 0 && isSeparator(pieces[i - 1])) {
            first = i - 1;
        }
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(first),
                     pieces.begin() + static_cast<std::ptrdiff_t>(last) + 1);
        return;
    }
}

QString join(const std::vector<Piece>& pieces) {
    QString format;
    for (const Piece& piece : pieces)
        format.append(piece.text);
    return format;
}

// The long date without its weekday and with the month abbreviated.
QString mediumDateFormat(const QLocale& locale) {
    std::vector<Piece> pieces = split(locale.dateFormat(QLocale::LongFormat));
    dropField(pieces, [](const Piece& piece) { return piece.letter == u'd' && piece.text.size() >= 3; });
    for (Piece& piece : pieces) {
        if (piece.isField && piece.letter == u'M' && piece.text.size() == 4) piece.text = QStringLiteral("MMM");
    }
    return join(pieces);
}

// The short time never shows seconds (the C locale's does).
QString shortTimeFormat(const QLocale& locale) {
    std::vector<Piece> pieces = split(locale.timeFormat(QLocale::ShortFormat));
    dropField(pieces, [](const Piece& piece) { return piece.letter == u's'; });
    return join(pieces);
}

} // namespace

QString mediumDate(const QDate& date, const QLocale& locale) { return locale.toString(date, mediumDateFormat(locale)); }

QString shortTime(const QTime& time, const QLocale& locale) { return locale.toString(time, shortTimeFormat(locale)); }

} // namespace tavo::LocalizedDates
