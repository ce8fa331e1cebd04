/*
 * Counts or cuts text by grapheme cluster, using a fast path for plain ASCII and Qt's boundary
 * finder for the rest. Both functions choose the route by the same test, so they agree on the
 * number of characters. The views that split returns point into the caller's text, which must
 * outlive them.
 */
#include "core/Graphemes.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace tavo::Graphemes {
namespace {

// Plain ASCII without carriage returns has one character per unit; most dictated text is.
bool isSimpleAscii(QStringView text) {
    // "\r\n" is one cluster of two units, so "a\r\n" must count as 2, not 3.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80 && c != u'\r'; });
}

} // namespace

qsizetype count(QStringView text) {
    if (isSimpleAscii(text)) return text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype result = 0;
    while (finder.toNextBoundary() != -1)
        ++result;
    return result;
}

std::vector<QStringView> split(QStringView text) {
    std::vector<QStringView> result;
    if (isSimpleAscii(text)) {
        result.reserve(static_cast<std::size_t>(text.size()));
        for (qsizetype i = 0; i < text.size(); ++i)
            result.push_back(text.mid(i, 1));
        return result;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        result.push_back(text.mid(start, end - start));
        start = end;
    }
    return result;
}

} // namespace tavo::Graphemes
