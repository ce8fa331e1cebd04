#include "processing/ContentLine.h"

#include <QStringDecoder>

#include <array>
#include <optional>

namespace tavo {
namespace {

// Windows-1252 where it differs from Latin-1 (0x80 to 0x9F); old address books export in it.
constexpr std::array<char16_t, 32> windows1252High{0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString fromWindows1252(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        text.append(QChar(code >= 0x80 && code <= 0x9F ? windows1252High[code - 0x80] : char16_t(code)));
    }
    return text;
}

std::optional<QString> fromStrictUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

QString decodeCharset(const QByteArray& bytes, const QByteArray& charset) {
    if (charset == "UTF-8" || charset == "UTF8") return QString::fromUtf8(bytes);
    if (charset == "ISO-8859-1" || charset == "LATIN1" || charset == "US-ASCII") return QString::fromLatin1(bytes);
    if (charset == "WINDOWS-1252" || charset == "CP1252") return fromWindows1252(bytes);
    // No character set named (or one we do not know): UTF-8 when the bytes are UTF-8, else
    // the Windows code page that older exports use.
    if (auto text = fromStrictUtf8(bytes)) return *text;
    return fromWindows1252(bytes);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

QByteArray decodeQuotedPrintable(const QByteArray& encoded) {
    QByteArray bytes;
    bytes.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '=' && i + 2 < encoded.size() && hexValue(encoded[i + 1]) >= 0 &&
            hexValue(encoded[i + 2]) >= 0) {
            bytes.append(static_cast<char>(hexValue(encoded[i + 1]) * 16 + hexValue(encoded[i + 2])));
            i += 2;
        } else {
            bytes.append(encoded[i]);
        }
    }
    return bytes;
}

// The index of the first `wanted` outside double quotes; -1 when there is none.
qsizetype indexOutsideQuotes(const QByteArray& line, char wanted, qsizetype from = 0) {
    bool quoted = false;
    for (qsizetype i = from; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == wanted && !quoted)
            return i;
    }
    return -1;
}

QList<QByteArray> splitOutsideQuotes(const QByteArray& head, char separator) {
    QList<QByteArray> parts;
    qsizetype start = 0;
    for (qsizetype end = indexOutsideQuotes(head, separator); end >= 0;
         end = indexOutsideQuotes(head, separator, start)) {
        parts.append(head.mid(start, end - start));
        start = end + 1;
    }
    parts.append(head.mid(start));
    return parts;
}

bool isQuotedPrintable(const QByteArray& line) {
    const qsizetype colon = indexOutsideQuotes(line, ':');
    return colon > 0 && line.left(colon).toUpper().contains("QUOTED-PRINTABLE");
}

// Files from Windows are sometimes UTF-16; everything below reads bytes of an ASCII-based set.
QByteArray asciiCompatible(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) return bytes.mid(3);
    for (auto [mark, encoding] :
         {std::pair{"\xFF\xFE", QStringConverter::Utf16LE}, std::pair{"\xFE\xFF", QStringConverter::Utf16BE}}) {
        if (!bytes.startsWith(mark)) continue;
        QStringDecoder decoder(encoding);
        return QString(decoder.decode(bytes.mid(2))).toUtf8();
    }
    return bytes;
}

QList<QByteArray> physicalLines(const QByteArray& bytes) {
    const char breakCharacter = bytes.contains('\n') ? '\n' : '\r';
    QList<QByteArray> lines = bytes.split(breakCharacter);
    for (QByteArray& line : lines) {
        if (line.endsWith('\r')) line.chop(1);
    }
    return lines;
}

QList<QByteArray> logicalLines(const QList<QByteArray>& physical) {
    QList<QByteArray> lines;
    bool softBreak = false;
    for (const QByteArray& line : physical) {
        if (!lines.isEmpty() && softBreak) {
            lines.last().append(line);
        } else if (!lines.isEmpty() && (line.startsWith(' ') || line.startsWith('\t'))) {
            lines.last().append(line.mid(1));
        } else {
            lines.append(line);
        }
        softBreak = isQuotedPrintable(lines.last()) && lines.last().endsWith('=');
        if (softBreak) lines.last().chop(1);
    }
    return lines;
}

std::optional<ContentLine> parse(const QByteArray& line) {
    const qsizetype colon = indexOutsideQuotes(line, ':');
    if (colon <= 0) return std::nullopt;
    const QList<QByteArray> head = splitOutsideQuotes(line.left(colon), ';');
    QByteArray name = head.first().trimmed().toUpper();
    name = name.mid(name.lastIndexOf('.') + 1);
    if (name.isEmpty()) return std::nullopt;
    QByteArray encoding;
    QByteArray charset;
    for (qsizetype i = 1; i < head.size(); ++i) {
        const QByteArray parameter = head[i].trimmed();
        const qsizetype equals = parameter.indexOf('=');
        const QByteArray key = (equals < 0 ? QByteArray() : parameter.left(equals)).toUpper();
        QByteArray value = (equals < 0 ? parameter : parameter.mid(equals + 1)).toUpper();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) value = value.mid(1, value.size() - 2);
        if (key == "CHARSET") charset = value;
        // vCard 2.1 also writes the encoding as a bare parameter.
        else if (key == "ENCODING" || value == "QUOTED-PRINTABLE" || value == "BASE64")
            encoding = value;
    }
    QByteArray raw = line.mid(colon + 1);
    if (encoding == "QUOTED-PRINTABLE")
        raw = decodeQuotedPrintable(raw);
    else if (encoding == "B" || encoding == "BASE64")
        raw = QByteArray::fromBase64(raw.trimmed());
    return ContentLine{QString::fromLatin1(name), decodeCharset(raw, charset)};
}

} // namespace

std::vector<ContentLine> ContentLine::parseAll(const QByteArray& bytes) {
    std::vector<ContentLine> result;
    for (const QByteArray& line : logicalLines(physicalLines(asciiCompatible(bytes)))) {
        if (auto parsed = parse(line)) result.push_back(std::move(*parsed));
    }
    return result;
}

QStringList ContentLine::splitUnescaped(const QString& value, QChar separator) {
    QStringList parts;
    QString current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            current.append(value[i]).append(value[i + 1]);
            ++i;
        } else if (value[i] == separator) {
            parts.append(current);
            current.clear();
        } else {
            current.append(value[i]);
        }
    }
    parts.append(current);
    return parts;
}

QString ContentLine::unescaped(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\' || i + 1 == text.size()) {
            result.append(text[i]);
            continue;
        }
        const QChar next = text[i + 1];
        if (next == u'n' || next == u'N')
            result.append(u'\n');
        else if (next == u',' || next == u';' || next == u':' || next == u'\\')
            result.append(next);
        else
            result.append(text[i]).append(next); // a backslash of its own (2.1 writes them)
        ++i;
    }
    return result;
}

} // namespace tavo
