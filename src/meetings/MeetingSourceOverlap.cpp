// Merging the microphone and system-audio tracks, and dropping the microphone's echo of the
// remote participants (heard through the loudspeakers, it would appear twice).
#include "meetings/MeetingTranscript.h"

#include "meetings/MeetingText.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace tavo {

namespace {

constexpr double echoWindow = 32;         // seconds between a microphone segment and the remote speech it echoes
constexpr double exactRepeatWindow = 3;   // seconds within which a word-for-word repeat is an echo
constexpr double sharedPairsShare = 0.72; // share of the microphone's word pairs also heard remotely

QStringList adjacentPairs(const QStringList& words) {
    QStringList pairs;
    for (qsizetype i = 0; i + 1 < words.size(); ++i)
        pairs.append(words[i] + QLatin1Char(' ') + words[i + 1]);
    return pairs;
}

bool isMicrophoneEcho(const MeetingTranscriptSegment& microphone,
                      const QList<const MeetingTranscriptSegment*>& nearby) {
    const QStringList spoken = meeting_text::normalizedWords(microphone.text);
    if (spoken.isEmpty() || nearby.isEmpty()) return false;

    QStringList heard;
    for (const MeetingTranscriptSegment* remote : nearby) {
        const QStringList words = meeting_text::normalizedWords(remote->text);
        if (std::abs(remote->startTime - microphone.startTime) <= exactRepeatWindow && words == spoken) return true;
        heard += words;
    }
    // Short replies ("yes", "okay") are too common to call an echo on anything but an exact repeat.
    if (spoken.size() < 4 || heard.size() < 4) return false;

    // A plain substring test: a word cut at a chunk border still counts.
    if (heard.join(QLatin1Char(' ')).contains(spoken.join(QLatin1Char(' ')))) return true;

    const QStringList spokenPairs = adjacentPairs(spoken);
    const QStringList heardPairList = adjacentPairs(heard);
    const QSet<QString> heardPairs(heardPairList.begin(), heardPairList.end());
    const auto shared = std::count_if(spokenPairs.begin(), spokenPairs.end(),
                                      [&](const QString& pair) { return heardPairs.contains(pair); });
    return static_cast<double>(shared) / static_cast<double>(spokenPairs.size()) >= sharedPairsShare;
}

} // namespace

QList<MeetingTranscriptSegment>
MeetingTranscript::deduplicatingSourceOverlap(const QList<MeetingTranscriptSegment>& segments,
                                              const QString& microphoneSpeaker) {
    QList<MeetingTranscriptSegment> sorted = segments;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        const double startA = meeting_text::orderKey(a.startTime);
        const double startB = meeting_text::orderKey(b.startTime);
        if (startA != startB) return startA < startB;
        return a.speaker < b.speaker;
    });

    QList<const MeetingTranscriptSegment*> others; // in start-time order, since `sorted` is
    for (const MeetingTranscriptSegment& segment : sorted) {
        if (segment.speaker != microphoneSpeaker) others.append(&segment);
    }
    if (others.isEmpty()) return sorted;

    const auto startsBefore = [](const MeetingTranscriptSegment* s, double t) {
        return meeting_text::orderKey(s->startTime) < t;
    };
    const auto startsAfter = [](double t, const MeetingTranscriptSegment* s) {
        return t < meeting_text::orderKey(s->startTime);
    };
    QList<MeetingTranscriptSegment> kept;
    kept.reserve(sorted.size());
    for (const MeetingTranscriptSegment& segment : sorted) {
        if (segment.speaker == microphoneSpeaker) {
            // The search range is a little wider than the window; the exact test below decides.
            const auto first =
                std::lower_bound(others.begin(), others.end(), segment.startTime - echoWindow - 1, startsBefore);
            const auto last = std::upper_bound(first, others.end(), segment.startTime + echoWindow + 1, startsAfter);
            QList<const MeetingTranscriptSegment*> nearby;
            for (auto it = first; it != last; ++it) {
                if (std::abs((*it)->startTime - segment.startTime) <= echoWindow) nearby.append(*it);
            }
            if (isMicrophoneEcho(segment, nearby)) continue;
        }
        kept.append(segment);
    }
    return kept;
}

} // namespace tavo
