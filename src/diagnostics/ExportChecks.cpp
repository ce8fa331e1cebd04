// Meeting exports and their local brief, model-file verification, and the support bundle.
#include "diagnostics/FeatureDiagnostics.h"
#include "diagnostics/FeatureSubjects.h"

#include "core/SaveFiles.h"
#include "core/TavoError.h"
#include "diagnostics/SupportBundleBuilder.h"
#include "diagnostics/ZipArchive.h"
#include "meetings/MeetingBrief.h"
#include "speech/ModelFileIntegrity.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <algorithm>

namespace tavo::FeatureDiagnostics {
namespace {

using Segment = MeetingTranscriptSegment;
using Segments = QList<MeetingTranscriptSegment>;

// Sample people: a four-letter and a six-letter first name.
const QString firstPerson = QStringLiteral("Maya");
const QString secondPerson = QStringLiteral("Tobias");
// The expected texts below spell these labels out, as in "You —" and "requested by Speaker 1", so
// a label changed here has to change there too.
const QString you = QStringLiteral("You");
const QString speaker1 = QStringLiteral("Speaker 1");

// Builds a transcript the way the checks need it. The action items come from
// MeetingBrief::actionItems rather than being typed in, so the item counts tested later judge the
// real extraction.
MeetingTranscript transcript(const QString& title, double duration, const Segments& segments) {
    MeetingTranscript meeting;
    meeting.title = title;
    // A fixed creation time keeps the current date out of the sample, so its content does not
    // change from run to run.
    meeting.createdAt = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    meeting.duration = duration;
    meeting.segments = segments;
    meeting.actionItems = MeetingBrief::actionItems(segments);
    return meeting;
}

bool containsInsensitive(const QString& text, const QString& part) { return text.contains(part, Qt::CaseInsensitive); }

// An empty list gives false. A negated use therefore also passes when nothing was found at all,
// which is why the checks pair it with a count or with a positive match.
bool any(const QStringList& items, const std::function<bool(const QString&)>& test) {
    return std::any_of(items.begin(), items.end(), test);
}

// SaveFiles::writeWhole is read here as reporting an error: a result that tests true is the
// failing case. The message names the file without its folder.
void writeWhole(const QString& path, const QByteArray& bytes) {
    if (SaveFiles::writeWhole(path, bytes))
        throw TavoError(QStringLiteral("Tavo could not write ") + QFileInfo(path).fileName() + QLatin1Char('.'));
}

// Empty input is a parse error too, so a report that could not be read ends here with an exception
// and is not mistaken for a report without keys. That exception lacks the "Feature diagnostic
// failed: " prefix, because it does not come from fail.
QJsonValue parsed(const QByteArray& json, const QString& what) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw TavoError(QStringLiteral("The %1 is not valid JSON: %2.").arg(what, error.errorString()));
    // A parsed document has an object or an array at its top, and jsonKeys walks both.
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

// A list as the standard library prints one: ["a", "b"].
QString listForm(QStringList names) {
    // Sorting gives the failure text a stable order, since one caller fills its list from a QSet,
    // whose order is not fixed. The parameter is a copy, so the caller's list stays as it was.
    names.sort();
    for (QString& name : names)
        name = QLatin1Char('"') + name + QLatin1Char('"');
    return QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

// All samples and derived transcripts are made first, then five verdicts follow in a fixed order.
// Since fail throws, the first broken promise hides the later ones. The exporter is a parameter,
// so the same promises can be put to a different MeetingExports.
void checkMeetingExports(const MeetingExports& exports) {
    // Each of the two sentences has to yield one action item, and the first one's range, 0 to 5
    // seconds, is the subtitle cue looked for below.
    const Segments planningSegments{Segment(0, 5, you, QStringLiteral("I will send the proposal.")),
                                    Segment(6, 12, speaker1, QStringLiteral("Please schedule the review."))};
    // The first two segments carry the same words at the same time under two speakers, which is
    // the echo to be removed. The others give promises split over neighbouring segments, an
    // unfinished sentence that is no promise, and a request made by the other side.
    const Segments echoSegments{
        Segment(77, 81, speaker1, QStringLiteral("Do we just need to wait?")),
        Segment(77, 81, you, QStringLiteral("Do we just need to wait?")),
        Segment(385, 389, you, QStringLiteral("I'll continue.")),
        Segment(390, 399, you, QStringLiteral("Continue planning, organizing structurally what we want.")),
        Segment(465, 470, speaker1, QStringLiteral("It's something I need to figure out because my")),
        Segment(576, 577, you, QStringLiteral("I'll definitely put some together for you.")),
        Segment(577, 579, you, QStringLiteral("I'll send you a few examples.")),
        Segment(610, 614, speaker1, QStringLiteral("Could you email me the final options?"))};
    // These five lines are tuned to exact counts: three summary lines, one decision and two action
    // items, namely the promised artwork and the requested review. Rewording a line can shift any
    // of those counts.
    const Segments launchSegments{
        Segment(0, 6, you, QStringLiteral("The purpose today is to finalize the September launch plan.")),
        Segment(7, 14, firstPerson,
                QStringLiteral("We agreed to launch on September fifteenth and use the final blue artwork.")),
        Segment(15, 22, you, QStringLiteral("I will send the approved artwork to the web team tomorrow.")),
        Segment(23, 30, firstPerson,
                QStringLiteral("Could you schedule the final review with ") + secondPerson + QLatin1Char('?')),
        Segment(31, 38, you, QStringLiteral("The release checklist is otherwise complete."))};

    const MeetingTranscript planning = transcript(QStringLiteral("Planning"), 12, planningSegments);
    const MeetingTranscript launch = transcript(QStringLiteral("September Launch"), 38, launchSegments);
    const MeetingTranscript empty = transcript(QStringLiteral("Empty"), 0, {});

    const Segments overlap = MeetingTranscript::deduplicatingSourceOverlap(echoSegments, you);
    // The items are taken from the list after echo removal, so a fault in that step can show up in
    // the action item verdicts as well.
    const QStringList items = MeetingBrief::actionItems(overlap);
    // The renamed transcript is a separate value. The checks below still export planning under its
    // first labels.
    const MeetingTranscript relabelled = planning.renamingSpeaker(speaker1, firstPerson);
    // The ids are collected from relabelled, the same transcript they are then applied to, so the
    // check does not depend on ids surviving the renaming.
    QSet<QUuid> yourSegments;
    for (const Segment& segment : relabelled.segments) {
        if (segment.speaker == you) yourSegments.insert(segment.id);
    }
    // With You handed to Tobias and Speaker 1 already renamed to Maya, the expected names are
    // Tobias and then Maya, following the order of the segments.
    const MeetingTranscript assigned = relabelled.assigningSpeaker(secondPerson, yourSegments);
    const Segments sentences =
        Segment::sentenceSegments(0, 12, speaker1, QStringLiteral("First person speaking. Second person answering!"));

    // Exactly one copy has to remain: two would mean that the echo survived, none that the spoken
    // line was lost with it.
    const auto echoes = std::count_if(overlap.begin(), overlap.end(), [](const Segment& segment) {
        return segment.text == QStringLiteral("Do we just need to wait?");
    });
    if (echoes != 1) fail(QStringLiteral("meeting cross-track echo removal"));

    const bool contextual = !any(items, [](const QString& item) {
        return containsInsensitive(item, QStringLiteral("need to wait"));
    }) && any(items, [](const QString& item) {
        return item.contains(QStringLiteral("You —")) &&
               containsInsensitive(item, QStringLiteral("continue planning")) &&
               item.contains(QStringLiteral("00:06:25"));
    }) && std::count_if(items.begin(), items.end(), [](const QString& item) {
              return containsInsensitive(item, QStringLiteral("examples"));
          }) == 1;
    if (!contextual) fail(QStringLiteral("meeting contextual action items"));

    // Speaker 1 asks and You has to act, so the item must be listed under You and still name who
    // requested it.
    if (!any(items, [](const QString& item) {
            return item.contains(QStringLiteral("You —")) &&
                   containsInsensitive(item, QStringLiteral("email me the final options")) &&
                   item.contains(QStringLiteral("requested by Speaker 1"));
        }))
        fail(QStringLiteral("meeting action request ownership"));

    const QString relabelledMarkdown = exports.markdown(relabelled);
    // Every clause needs the ones before it to hold, so the size test on sentences protects the
    // two index reads after it. The last comparison is exact: the second sentence must start at
    // the very value where the first one ends, leaving neither gap nor overlap within the 12
    // seconds.
    const bool exported = exports.markdown(planning).contains(QStringLiteral("## Action items")) &&
                          exports.srt(planning).contains(QStringLiteral("00:00:00,000 --> 00:00:05,000")) &&
                          exports.vtt(planning).startsWith(QStringLiteral("WEBVTT")) &&
                          planning.actionItems.size() == 2 && !relabelledMarkdown.contains(speaker1) &&
                          relabelledMarkdown.contains(firstPerson) &&
                          exports.srt(relabelled).contains(firstPerson + QLatin1Char(':')) &&
                          exports.vtt(relabelled).contains(QStringLiteral("<v ") + firstPerson + QLatin1Char('>')) &&
                          assigned.speakerNames() == QStringList{secondPerson, firstPerson} && sentences.size() == 2 &&
                          sentences[0].endTime == sentences[1].startTime;
    if (!exported) fail(QStringLiteral("meeting exports"));

    const QStringList summary = MeetingBrief::summary(launchSegments);
    const QStringList decisions = MeetingBrief::decisions(launchSegments);
    // Next steps are made from the finished action items, not from the segments, so an error in
    // the extraction carries over into them.
    const QStringList nextSteps = MeetingBrief::nextSteps(launch.actionItems);
    const QString launchMarkdown = exports.markdown(launch);
    const QString emptyMarkdown = exports.markdown(empty);
    // The size tests come before the index reads, which would be out of range on an empty list.
    // The launch meeting lasts 38 seconds, so a time stamp left in a next step would begin with
    // "00:00:", and none may. The empty meeting must still get a sentence of its own for each of
    // the four parts.
    const bool brief = summary.size() == 3 && summary[0].contains(QStringLiteral("purpose today")) &&
                       decisions.size() == 1 && decisions[0].contains(QStringLiteral("We agreed")) &&
                       launch.actionItems.size() == 2 && nextSteps.size() == 2 &&
                       !any(nextSteps, [](const QString& step) { return step.contains(QStringLiteral("00:00:")); }) &&
                       launchMarkdown.contains(QStringLiteral("## Summary")) &&
                       launchMarkdown.contains(QStringLiteral("## Decisions")) &&
                       launchMarkdown.contains(QStringLiteral("## Next steps")) &&
                       launchMarkdown.contains(QStringLiteral("1. You — I will send the approved artwork")) &&
                       emptyMarkdown.contains(QStringLiteral("No substantive discussion was captured.")) &&
                       emptyMarkdown.contains(QStringLiteral("No explicit decisions were detected.")) &&
                       emptyMarkdown.contains(QStringLiteral("No explicit action items were detected.")) &&
                       emptyMarkdown.contains(QStringLiteral("No explicit next steps were detected."));
    if (!brief) fail(QStringLiteral("automatic local meeting brief"));
}

void checkMeetingExports() { checkMeetingExports(MeetingExports{}); }

// Asks the validator twice about one path with the same size and digest. Only the bytes and the
// date of the file change in between, so a second acceptance can only come from not looking at the
// content.
void checkModelFileIntegrity(const ModelFileValidation& isValid) {
    const QString file = temporaryFile(QStringLiteral("same-size-corrupt-model.bin"));
    const QByteArray original("12345678");
    writeWhole(file, original);
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(original, QCryptographicHash::Sha256).toHex());
    // The accepting call has to come first: it gives a validator that remembers verdicts the
    // chance to store one, which the changed file then puts to the test.
    if (!isValid(file, 8, digest)) fail(QStringLiteral("Model integrity must accept the expected file"));

    // Same size, new bytes, a later date: neither the size nor an unchanged stamp may vouch for it.
    writeWhole(file, QByteArray("abcdefgh"));
    // Both writes may fall within one tick of the file system's clock, so the date is moved two
    // seconds ahead to make it differ. Opening for reading and writing keeps the new bytes, where
    // opening for writing alone would empty the file.
    QFile touched(file);
    if (!touched.open(QIODevice::ReadWrite) ||
        !touched.setFileTime(QDateTime::currentDateTime().addSecs(2), QFileDevice::FileModificationTime))
        throw TavoError(QStringLiteral("Tavo could not change the date of ") + file + QLatin1Char('.'));
    touched.close();
    // The verdict is kept in a variable until the metadata is gone, because fail throws and would
    // skip the removal.
    const bool rejected = !isValid(file, 8, digest);
    ModelFileIntegrity::removeMetadata(file);
    if (!rejected) fail(QStringLiteral("Model integrity must reject same-size corrupted files"));
}

void checkModelFileIntegrity() {
    checkModelFileIntegrity([](const QString& path, std::int64_t size, const QString& sha256) {
        return ModelFileIntegrity::isValid(path, size, sha256);
    });
}

// Applies the same ban on private keys to the sample report and to the report unpacked from an
// archive made by createArchive. The second pass shows what a recipient of the bundle would find.
void checkSupportBundle(const QByteArray& sampleReport, const SupportArchiveMaker& createArchive) {
    const QString sampleText = QString::fromUtf8(sampleReport);
    // Decoding replaces malformed UTF-8 with a substitute character, so bytes that do not come
    // back unchanged were not valid text.
    if (sampleText.toUtf8() != sampleReport) fail(QStringLiteral("support bundle encoding"));
    const QString lowered = sampleText.toLower();
    const QSet<QString> sampleKeys = jsonKeys(parsed(sampleReport, QStringLiteral("sample support report")));
    // Entries must be in lower case, because jsonKeys lowers the keys it returns. Whole keys are
    // compared: "name" bans a key Name but not a longer key that merely contains the word.
    const QSet<QString> forbidden{
        QStringLiteral("transcript"), QStringLiteral("transcripttext"), QStringLiteral("clipboard"),
        QStringLiteral("audio"),      QStringLiteral("recording"),      QStringLiteral("dictionary"),
        QStringLiteral("contact"),    QStringLiteral("name"),           QStringLiteral("filepath")};

    const QString archive = temporaryFile(QStringLiteral("Tavo-Support-Diagnostic.zip"));
    const QString extracted = QFileInfo(archive).dir().filePath(QStringLiteral("support-extracted"));
    // The archive and its unpacked copy go, whatever the verdict.
    struct CleanUp {
        QString archive, folder;
        // Runs on exceptions as well. The report file is declared later and so is destroyed
        // earlier, which closes it before its folder is removed.
        ~CleanUp() {
            QFile::remove(archive);
            QDir(folder).removeRecursively();
        }
    } const cleanUp{archive, extracted};
    QFile::remove(archive);
    createArchive(archive);
    // A missing archive has size 0 and so fails the size test below.
    const qint64 archiveSize = QFileInfo(archive).size();
    if (!QDir().mkpath(extracted))
        throw TavoError(QStringLiteral("Tavo could not create ") + extracted + QLatin1Char('.'));

    // A TavoError from unpacking is turned into a number for the failure text, while other
    // exceptions leave the check.
    int unzipStatus = 0;
    try {
        ZipArchive::extract(archive, extracted);
    } catch (const TavoError&) {
        unzipStatus = 1;
    }
    // Folders are listed along with files, so an unexpected folder breaks the allowlist too.
    const QStringList files = QDir(extracted).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    QFile report(QDir(extracted).filePath(QStringLiteral("diagnostics.json")));
    // A report that cannot be opened gives empty bytes, which parsed refuses with its own error
    // before the verdict is reached.
    const QByteArray reportBytes =
        report.open(QIODevice::ReadOnly) ? QString::fromUtf8(report.readAll()).toLower().toUtf8() : QByteArray();
    const QSet<QString> reportKeys = jsonKeys(parsed(reportBytes, QStringLiteral("unpacked support report")));

    QStringList found;
    for (const QString& key : forbidden) {
        if (reportKeys.contains(key)) found.append(key);
    }
    // The four required names are searched in the lowered text of the sample, not among its keys.
    // Comparing sets leaves the listing order out of the verdict.
    const bool holds =
        !sampleKeys.intersects(forbidden) && found.isEmpty() && lowered.contains(QStringLiteral("appversion")) &&
        lowered.contains(QStringLiteral("osversion")) && lowered.contains(QStringLiteral("permissionstatus")) &&
        lowered.contains(QStringLiteral("selectedmodel")) && archiveSize > 100 && unzipStatus == 0 &&
        QSet<QString>(files.begin(), files.end()) ==
            QSet<QString>{QStringLiteral("README.txt"), QStringLiteral("diagnostics.json")} &&
        files.size() == 2;
    // The text carries the measured values, so a failure can be read without a second run. A
    // correct listing prints as ["README.txt", "diagnostics.json"], and no forbidden key as [].
    if (!holds)
        fail(QStringLiteral("support bundle allowlist files=") + listForm(files) + QStringLiteral(" archive=") +
             QString::number(archiveSize) + QStringLiteral(" unzip=") + QString::number(unzipStatus) +
             QStringLiteral(" forbidden=") + listForm(found));
}

void checkSupportBundle() {
    checkSupportBundle(SupportBundleBuilder::diagnosticJSONForTesting(),
                       [](const QString& destination) { SupportBundleBuilder::createArchive(destination, true); });
}

} // namespace tavo::FeatureDiagnostics
