/*
 * Replaces matches by copying the text between them and letting a callback append what stands in
 * each match's place. `replaceAll` and `replaceAllLiteral` share that loop in `replaceEach` and
 * differ only in the callback: one expands a template through `appendExpanded`, the other appends
 * its string untouched. Inserted text goes straight to the output and is not searched again.
 */
#include "processing/IcuRegex.h"

#include <functional>

namespace tavo::IcuRegex {
namespace {

QString replaceEach(const QString& text, const QRegularExpression& expression,
                    const std::function<void(QString&, const QRegularExpressionMatch&)>& appendReplacement) {
    // An invalid expression leaves the text unchanged.
    if (!expression.isValid()) return text;
    QRegularExpressionMatchIterator matches = expression.globalMatch(text);
    if (!matches.hasNext()) return text;
    QString result;
    result.reserve(text.size());
    // End of the previous match in the original text; what lies between it and the next match is
    // copied as is.
    qsizetype copied = 0;
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result.append(QStringView(text).mid(copied, match.capturedStart() - copied));
        appendReplacement(result, match);
        copied = match.capturedEnd();
    }
    result.append(QStringView(text).mid(copied));
    return result;
}

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

void appendExpanded(QString& out, const QString& icuTemplate, const QRegularExpressionMatch& match, int groups) {
    for (qsizetype i = 0; i < icuTemplate.size(); ++i) {
        const QChar c = icuTemplate[i];
        if (c == u'\\') {
            // A backslash at the very end of the template has nothing to escape and is dropped.
            if (i + 1 < icuTemplate.size()) out.append(icuTemplate[++i]);
            continue;
        }
        if (c == u'$' && i + 1 < icuTemplate.size() && isAsciiDigit(icuTemplate[i + 1])) {
            int group = icuTemplate[++i].digitValue();
            // Takes another digit only while the number still names a group: "$12" is group 12
            // when there are twelve, but with one group it is group 1 followed by a literal "2".
            // "$0" inserts the whole match.
            while (i + 1 < icuTemplate.size() && isAsciiDigit(icuTemplate[i + 1]) &&
                   group * 10 + icuTemplate[i + 1].digitValue() <= groups) {
                group = group * 10 + icuTemplate[++i].digitValue();
            }
            if (group <= groups) out.append(match.capturedView(group));
            continue;
        }
        out.append(c);
    }
}

} // namespace

QRegularExpression compile(const QString& pattern) {
    return QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption);
}

QString escapedPattern(const QString& literal) { return QRegularExpression::escape(literal); }

// Undone by `appendExpanded`: "$5" becomes "\$5" here and comes out as "$5" again.
QString escapedTemplate(const QString& literal) {
    QString result;
    result.reserve(literal.size());
    for (QChar c : literal) {
        if (c == u'\\' || c == u'$') result.append(u'\\');
        result.append(c);
    }
    return result;
}

QString replaceAll(const QString& text, const QRegularExpression& expression, const QString& icuTemplate) {
    const int groups = expression.captureCount();
    return replaceEach(text, expression, [&](QString& out, const QRegularExpressionMatch& match) {
        appendExpanded(out, icuTemplate, match, groups);
    });
}

QString replaceAllLiteral(const QString& text, const QRegularExpression& expression, const QString& replacement) {
    return replaceEach(text, expression,
                       [&](QString& out, const QRegularExpressionMatch&) { out.append(replacement); });
}

} // namespace tavo::IcuRegex
