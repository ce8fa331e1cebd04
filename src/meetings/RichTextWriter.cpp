#include "meetings/RichTextWriter.h"

#include <cmath>

namespace tavo::RichTextWriter {
namespace {

// Font names sit in the font table unescaped up to their ";".
QByteArray fontTableName(const QString& family) {
    QByteArray name;
    for (QChar c : family) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7f && u != ';' && u != '{' && u != '}' && u != '\\') name.append(static_cast<char>(u));
    }
    return name.isEmpty() ? QByteArrayLiteral("Helvetica") : name;
}

constexpr char16_t lineSeparator = 0x2028;
constexpr char16_t paragraphSeparator = 0x2029;

bool isBreak(char16_t u) { return u == lineSeparator || u == paragraphSeparator; }

} // namespace

QByteArray document(const QString& text, const QString& fontFamily, double pointSize) {
    const int halfPoints = static_cast<int>(std::lround(pointSize * 2));
    QByteArray out = QByteArrayLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss\\fcharset0 ") +
                     fontTableName(fontFamily) +
                     QByteArrayLiteral(";}}{\\colortbl;\\red0\\green0\\blue0;}\n\\pard\\f0\\fs") +
                     QByteArray::number(halfPoints) + QByteArrayLiteral("\\cf1 ");
    out.reserve(out.size() + text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        switch (u) {
        case '\\': out.append("\\\\"); break;
        case '{': out.append("\\{"); break;
        case '}': out.append("\\}"); break;
        case '\t': out.append("\\tab "); break;
        case '\r':
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
            out.append("\\par\n");
            break;
        case '\n':
        case lineSeparator:
        case paragraphSeparator: out.append("\\par\n"); break;
        default:
            if (u >= 0x80) {
                // A run of non-ASCII units goes into a group of its own: some readers (unrtf)
                // skip everything up to the next delimiter after a fallback "?", which would
                // eat the letters that follow; the closing brace is such a delimiter.
                out.append('{');
                for (; i < text.size() && text[i].unicode() >= 0x80 && !isBreak(text[i].unicode()); ++i)
                    // RTF numbers are signed 16-bit: units above 0x7FFF are written negative.
                    out.append("\\u" + QByteArray::number(static_cast<qint16>(text[i].unicode())) + '?');
                out.append('}');
                --i;
            } else if (u >= 0x20 && u != 0x7f) {
                out.append(static_cast<char>(u));
            }
            break;
        }
    }
    out.append("}\n");
    return out;
}

} // namespace tavo::RichTextWriter
