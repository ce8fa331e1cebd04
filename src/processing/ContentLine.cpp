#include "processing/ContentLine.h"

#include <QStringDecoder>

#include <array>
#include <cctype>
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

// The value in its declared character set: any set the system's converters know, by any of
// its names; nothing for a set they do not know, since guessing would only store garbage terms.
std::optional<QString> decodeCharset(const QByteArray& bytes, const QByteArray& charset) {
    if (charset.isEmpty()) {
        // No character set named: UTF-8 when the bytes are UTF-8, else the Windows code page
        // that older exports use.
        if (auto text = fromStrictUtf8(bytes)) return *text;
        return fromWindows1252(bytes);
    }
    if (charset == "WINDOWS-1252" || charset == "CP1252") return fromWindows1252(bytes);
    QStringDecoder decoder(charset.constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid()) return std::nullopt;
    return QString(decoder.decode(bytes));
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

// Whether a property head ("NOTE;ENCODING=QUOTED-PRINTABLE") declares a quoted-printable value.
bool isQuotedPrintableHead(const QByteArray& head) { return head.toUpper().contains("QUOTED-PRINTABLE"); }

// Names a vCard property can carry; a line that starts with one of them (or with an extension
// "X-" name), after an optional group, begins a property of its own.
bool startsProperty(const QByteArray& line) {
    static const QList<QByteArray> names{
        "BEGIN",       "END",    "VERSION",   "N",           "FN",     "NICKNAME", "PHOTO",        "BDAY",
        "ANNIVERSARY", "GENDER", "ADR",       "LABEL",       "TEL",    "EMAIL",    "IMPP",         "LANG",
        "TZ",          "GEO",    "TITLE",     "ROLE",        "LOGO",   "ORG",      "MEMBER",       "RELATED",
        "CATEGORIES",  "NOTE",   "PRODID",    "REV",         "SOUND",  "UID",      "CLIENTPIDMAP", "URL",
        "KEY",         "FBURL",  "CALADRURI", "CALURI",      "SOURCE", "KIND",     "XML",          "AGENT",
        "MAILER",      "NAME",   "PROFILE",   "SORT-STRING", "CLASS"};
    qsizetype end = 0;
    while (end < line.size() &&
           (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '-' || line[end] == '.'))
        ++end;
    if (end == 0 || end == line.size() || (line[end] != ':' && line[end] != ';')) return false;
    QByteArray name = line.left(end).toUpper();
    name = name.mid(name.lastIndexOf('.') + 1);
    return name.startsWith("X-") || names.contains(name);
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

// Joins folded lines. The head of each logical line is looked at once, when its colon comes
// by, so a long folded value (a photo) costs one pass however many lines it spans.
QList<QByteArray> logicalLines(const QList<QByteArray>& physical) {
    QList<QByteArray> lines;
    qsizetype scanned = 0;  // how far the current line was searched for its colon
    bool quoted = false;    // inside double quotes at `scanned`
    bool headKnown = false; // the colon was found
    bool quotedPrintable = false;
    bool softBreak = false;
    const auto begin = [&](const QByteArray& line) {
        lines.append(line);
        scanned = 0;
        quoted = headKnown = quotedPrintable = false;
    };
    for (const QByteArray& line : physical) {
        if (!lines.isEmpty() && softBreak && !startsProperty(line)) {
            lines.last().append(line);
        } else if (!lines.isEmpty() && (line.startsWith(' ') || line.startsWith('\t'))) {
            lines.last().append(line.mid(1));
        } else {
            begin(line);
        }
        QByteArray& current = lines.last();
        for (; !headKnown && scanned < current.size(); ++scanned) {
            if (current[scanned] == '"') {
                quoted = !quoted;
            } else if (current[scanned] == ':' && !quoted) {
                headKnown = true;
                quotedPrintable = scanned > 0 && isQuotedPrintableHead(current.left(scanned));
            }
        }
        // A value that ends with "=" continues on the next line, unless that line begins a
        // property: a damaged value must not swallow the end of its card and every card after.
        softBreak = quotedPrintable && current.endsWith('=');
        if (softBreak) current.chop(1);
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
    std::optional<QString> value = decodeCharset(raw, charset);
    if (!value) return std::nullopt;
    return ContentLine{QString::fromLatin1(name), std::move(*value)};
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
