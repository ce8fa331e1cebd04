// The transcript's four text exports: plain text, Markdown brief, SubRip and WebVTT captions.
#include "meetings/MeetingTranscript.h"

#include "meetings/MeetingBrief.h"
#include "meetings/MeetingText.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tavo {

using meeting_text::captionTimestamp;
using meeting_text::timestamp;

namespace {

// A segment starting at 299.9 belongs to the first chapter, one at 300 to the second.
constexpr double chapterLength = 300; // seconds

// Both outcomes end in a blank line, so the next heading can follow directly. The empty message
// takes a plain "- " whatever the prefix, which keeps it from appearing as an open checkbox under
// the action items.
QString markdownList(const QStringList& items, const QString& emptyMessage, const QString& prefix) {
    if (items.isEmpty()) return QStringLiteral("- ") + emptyMessage + QStringLiteral("\n\n");
    QStringList lines;
    for (const QString& item : items)
        lines.append(prefix + item);
    return lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n");
}

// Numbers are written out from 1, and the empty message stands as item 1.
QString markdownNumberedList(const QStringList& items, const QString& emptyMessage) {
    if (items.isEmpty()) return QStringLiteral("1. ") + emptyMessage + QStringLiteral("\n\n");
    QStringList lines;
    for (qsizetype i = 0; i < items.size(); ++i)
        lines.append(QString::number(i + 1) + QStringLiteral(". ") + items[i]);
    return lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n");
}

// The locale's medium date ("Sep 15, 2025", "15 sept. 2025"): Qt offers only long and short
// formats, so take the long one without its weekday and with abbreviated month names.
QString mediumDate(const QLocale& locale, const QDate& date) {
    // This is a pattern, not a date. "dddd, MMMM d, yyyy" loses "dddd, " and then has its month
    // shortened, which leaves "MMM d, yyyy".
    QString format = locale.dateFormat(QLocale::LongFormat);
    // Four d's are the full weekday name; the day of the month has one or two and stays. The
    // separators on both sides are taken along, so no stray comma is left.
    static const QRegularExpression weekday(QStringLiteral("[,\\s]*d{4}[,\\s]*"));
    const QRegularExpressionMatch match = weekday.match(format);
    if (match.hasMatch()) {
        // At either end of the pattern the weekday simply goes. In the middle a blank takes its
        // place, or the parts beside it would run together.
        const bool atEdge = match.capturedStart() == 0 || match.capturedEnd() == format.size();
        format.replace(match.capturedStart(), match.capturedLength(), atEdge ? QString() : QStringLiteral(" "));
    }
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    // Should day, month or year be absent from the edited pattern, the locale's short format is
    // used whole.
    if (!format.contains(QLatin1Char('d')) || !format.contains(QLatin1Char('M')) || !format.contains(QLatin1Char('y')))
        format = locale.dateFormat(QLocale::ShortFormat);
    return locale.toString(date, format);
}

// Date and time are both taken from one local value, so they agree around midnight, and both
// follow the application's default locale.
QString dateLine(const QDateTime& createdAt) {
    const QLocale locale;
    const QDateTime local = createdAt.toLocalTime();
    return mediumDate(locale, local.date()) + QLatin1Char(' ') + locale.toString(local.time(), QLocale::ShortFormat);
}

// A blank line ends a caption cue, so a cue's payload stays on one line.
QString singleLine(const QString& text) {
    // A run of breaks with the white space around it becomes one blank: "yes \n\n no" gives "yes
    // no".
    static const QRegularExpression lineBreaks(QStringLiteral("\\s*[\\r\\n\\x{2028}\\x{2029}]+\\s*"));
    QString line = text;
    return line.replace(lineBreaks, QStringLiteral(" "));
}

// Cue text is markup in WebVTT: "<" opens a tag, "&" a character reference, and ">" would
// end the voice tag early, so all three are written as references.
QString vttEscaped(const QString& text) {
    QString escaped = singleLine(text);
    // The ampersand has to go first. Done later, it would escape the references just written and
    // turn "&lt;" into "&amp;lt;".
    escaped.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    escaped.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    escaped.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return escaped;
}

// SubRip wants a comma before the milliseconds and WebVTT a full stop. With a comma, 1.5 to 3
// seconds gives "00:00:01,500 --> 00:00:03,000".
QString cueTimes(const MeetingTranscriptSegment& segment, const QString& separator) {
    return captionTimestamp(segment.startTime, separator) + QStringLiteral(" --> ") +
           captionTimestamp(segment.endTime, separator);
}

} // namespace

// One paragraph per segment, such as "[00:01:05] Anna: Hello". Line breaks inside the text are
// kept, and no segments give an empty string.
QString MeetingTranscript::plainText() const {
    QStringList paragraphs;
    for (const MeetingTranscriptSegment& segment : segments) {
        paragraphs.append(QLatin1Char('[') + timestamp(segment.startTime) + QStringLiteral("] ") + segment.speaker +
                          QStringLiteral(": ") + segment.text);
    }
    return paragraphs.join(QStringLiteral("\n\n"));
}

QString MeetingTranscript::srt() const {
    QStringList cues;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const MeetingTranscriptSegment& segment = segments[i];
        // Speaker and text are joined before flattening, so a line break in either one cannot
        // split the cue.
        cues.append(QString::number(i + 1) + QLatin1Char('\n') + cueTimes(segment, QStringLiteral(",")) +
                    QLatin1Char('\n') + singleLine(segment.speaker + QStringLiteral(": ") + segment.text));
    }
    return cues.join(QStringLiteral("\n\n"));
}

QString MeetingTranscript::vtt() const {
    QStringList cues;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const MeetingTranscriptSegment& segment = segments[i];
        // The ">" that closes the voice tag is added after the speaker has been escaped, so it is
        // the only one a player reads as markup.
        cues.append(QString::number(i + 1) + QLatin1Char('\n') + cueTimes(segment, QStringLiteral(".")) +
                    QStringLiteral("\n<v ") + vttEscaped(segment.speaker) + QLatin1Char('>') +
                    vttEscaped(segment.text));
    }
    // The header is written even without cues, as a WebVTT file must begin with it.
    return QStringLiteral("WEBVTT\n\n") + cues.join(QStringLiteral("\n\n"));
}

// Summary and decisions are worked out from the segments on each call, while action items come
// from the stored list and the next steps are derived from that same list.
QString MeetingTranscript::markdown() const {
    QString out = QStringLiteral("# ") + title + QStringLiteral("\n\n");
    out += QStringLiteral("- Date: ") + dateLine(createdAt) + QLatin1Char('\n');
    out += QStringLiteral("- Duration: ") + timestamp(duration) + QLatin1Char('\n');
    out += QStringLiteral("- Processing: Fully local\n");
    if (systemAudioStoppedAt)
        out += QStringLiteral("- System audio: stopped at ") + timestamp(*systemAudioStoppedAt) +
               QStringLiteral("; the other participants were not recorded after that\n");
    if (lostTrack) out += QStringLiteral("- Missing audio: ") + *lostTrack + QLatin1Char('\n');
    // The blank line ends the list of facts, including the optional lines above, before the first
    // heading.
    out += QLatin1Char('\n');

    out += QStringLiteral("## Summary\n\n");
    out += markdownList(MeetingBrief::summary(segments), QStringLiteral("No substantive discussion was captured."),
                        QStringLiteral("- "));
    out += QStringLiteral("## Decisions\n\n");
    out += markdownList(MeetingBrief::decisions(segments), QStringLiteral("No explicit decisions were detected."),
                        QStringLiteral("- "));
    out += QStringLiteral("## Action items\n\n");
    out +=
        markdownList(actionItems, QStringLiteral("No explicit action items were detected."), QStringLiteral("- [ ] "));
    out += QStringLiteral("## Next steps\n\n");
    out += markdownNumberedList(MeetingBrief::nextSteps(actionItems),
                                QStringLiteral("No explicit next steps were detected."));

    out += QStringLiteral("## Transcript\n\n");
    // Chapters count from zero, so -1 matches none and the first segment always gets a heading.
    double previousChapter = -1;
    for (const MeetingTranscriptSegment& segment : segments) {
        // Negative (or non-finite) times count as zero here as in the clock form, so every
        // segment belongs to a real chapter.
        const double start = std::isfinite(segment.startTime) ? std::max(segment.startTime, 0.0) : 0.0;
        // A start of 725 seconds gives 2, printed as "Chapter 3 · 00:10:00". The number stays a
        // double, which spares very large times a conversion to an integer that might not hold
        // them.
        const double chapter = std::trunc(start / chapterLength);
        // Only the segment before is compared. A stretch of five minutes in which nothing starts
        // gets no heading, so chapter numbers can skip.
        if (chapter != previousChapter) {
            // The fixed format without decimals keeps large numbers in plain digits instead of an
            // exponent.
            out += QStringLiteral("### Chapter ") + QString::number(chapter + 1, 'f', 0) + QStringLiteral(" · ") +
                   timestamp(chapter * chapterLength) + QStringLiteral("\n\n");
            previousChapter = chapter;
        }
        // The clock is rounded while the chapter is cut off, so a segment at 299.7 prints 00:05:00
        // and still stands in Chapter 1.
        out += QStringLiteral("**") + timestamp(segment.startTime) + QStringLiteral(" — ") + segment.speaker +
               QStringLiteral(":** ") + segment.text + QStringLiteral("\n\n");
    }
    return out;
}

} // namespace tavo
