/*
 * Times single calls of the transcript clean-up and the vCard and calendar readers on oversized or
 * damaged input. Each input is built first and handed to a callable that measure runs once, so
 * building it stays out of the printed time. Results are thrown away: only the duration counts,
 * not whether the parse succeeded.
 */
#include "processing/DisfluencyProcessor.h"
#include "processing/ICalendarReader.h"
#include "processing/VCardReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include "BenchTool.h"
#include <cstdio>
#include <functional>
#include <tuple>

namespace {

// What the benchmark measures and how to call it; printed by --help.
constexpr const char* usage =
    R"(Inputs a user never means to give but a file or a recogniser can: how long each takes to
read or clean. Prints one line per input with the time of one call.
Usage: bench_hostile_inputs
)";

} // namespace

using namespace tavo;

namespace {

void measure(const char* name, const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    std::printf("%-60s %10.1f ms\n", name, double(timer.nsecsElapsed()) / 1e6);
}

// "a-a-a-…", as a recogniser caught in a repetition loop writes it.
QString hyphenChain(qsizetype length) {
    // Pairs are appended until the length is reached, so an odd length overshoots by one
    // character; the reserve leaves room for that and left() trims it.
    QString text;
    text.reserve(length + 2);
    while (text.size() < length)
        text += QStringLiteral("a-");
    return text.left(length);
}

// A card with a photo of about `megabytes` MB folded at 75 columns, its head damaged so that
// no colon ends it.
QByteArray cardWithDamagedPhoto(int megabytes) {
    // The quote before JPEG is never closed, so the colon after it counts as quoted text and not
    // as the end of the header.
    QByteArray bytes = "BEGIN:VCARD\r\nFN:Big Photo\r\nPHOTO;ENCODING=b;TYPE=\"JPEG:";
    // The space after the line break marks a continuation, so all the folds unfold into one
    // logical line of megabytes.
    const QByteArray fold = "\r\n " + QByteArray(74, 'A');
    while (bytes.size() < qsizetype(megabytes) * 1024 * 1024)
        bytes += fold;
    return bytes + "\r\nEND:VCARD\r\n";
}

} // namespace

int main(int argc, char** argv) {
    if (tavo::bench::printedHelp(argc, argv, usage)) return 0;
    QCoreApplication app(argc, argv);
    for (const qsizetype length : {10000, 100000}) {
        const QString chain = hyphenChain(length);
        measure(qPrintable(QStringLiteral("repeated-word clean-up, hyphen chain of %1 characters").arg(length)),
                [&] { (void)DisfluencyProcessor::clean(chain); });
    }
    const QByteArray card = cardWithDamagedPhoto(14);
    measure("vCard with a 14 MB folded photo and a damaged header", [&] { (void)VCardReader::read(card); });
    // A fixed moment keeps the work equal from run to run: 20514 days after the 1970 start of the
    // events.
    const QDateTime now(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    const auto calendar = [](const QByteArray& rule, int events) {
        QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
        for (int i = 0; i < events; ++i)
            text += "BEGIN:VEVENT\r\nDTSTART:19700101T000000Z\r\nRRULE:" + rule + "\r\nSUMMARY:Event\r\nEND:VEVENT\r\n";
        return text + "END:VCALENDAR\r\n";
    };
    // COUNT=2000000000 in seconds lasts until 2033 and COUNT=30000 in days until 2052, so both
    // series still run in the 30 days asked for, with about 1.77 billion and 20514 occurrences
    // before them. February has no 30th, so that rule never yields a date to stop at.
    for (const auto& [name, rule, events] :
         {std::tuple{"calendar: FREQ=SECONDLY;COUNT=2000000000 from 1970", QByteArray("FREQ=SECONDLY;COUNT=2000000000"),
                     1},
          std::tuple{"calendar: 100 events that never occur (BYMONTH=2;BYMONTHDAY=30)",
                     QByteArray("FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30"), 100},
          std::tuple{"calendar: 100 daily events from 1970", QByteArray("FREQ=DAILY"), 100},
          std::tuple{"calendar: 100 daily events from 1970 with a COUNT", QByteArray("FREQ=DAILY;COUNT=30000"), 100}}) {
        const QByteArray text = calendar(rule, events);
        measure(name, [&] { (void)ICalendarReader::eventValues(text, now, now.addDays(30)); });
    }
    return 0;
}
