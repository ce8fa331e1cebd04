/*
 * Keeps the running per-day totals in memory and queues a copy of them for disk after each counted
 * dictation. The constructor fills `days_` from the file, `record` changes one day, and `save`
 * turns the whole map into one JSON document for `writer_`. Memory changes first and the write
 * follows on the queue, so a disk failure arrives later and does not undo the count. `reset` goes
 * the other way: it drains the queue, removes the file and only then empties the map.
 */
#include "processing/FootprintsStore.h"

#include "core/AppPaths.h"
#include "core/NotificationCenter.h"
#include "core/ProcessEnd.h"
#include "core/Settings.h"
#include "processing/StoreJson.h"
#include "processing/UnicodeText.h"

#include <QJsonObject>

#include <cmath>

namespace tavo {
namespace {

const QString dictationsKey = QStringLiteral("dictations");
const QString wordsKey = QStringLiteral("words");
const QString speakingSecondsKey = QStringLiteral("speakingSeconds");

// One malformed day rejects the whole document, so totals are never built from part of a file. An
// empty object is valid and gives an empty map. The keys are taken as they stand, without checking
// that they are dates.
std::optional<QMap<QString, FootprintsStore::DayAggregate>> decodeDays(const QJsonDocument& document) {
    if (!document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    QMap<QString, FootprintsStore::DayAggregate> days;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isObject()) return std::nullopt;
        const QJsonObject day = it.value().toObject();
        const auto dictations = StoreJson::integer(day, dictationsKey);
        const auto words = StoreJson::integer(day, wordsKey);
        const auto seconds = StoreJson::number(day, speakingSecondsKey);
        if (!dictations || !words || !seconds) return std::nullopt;
        days.insert(it.key(), {*dictations, *words, *seconds});
    }
    return days;
}

} // namespace

QString FootprintsStore::defaultFileURL() {
    return AppPaths::applicationSupportFile(QStringLiteral("footprints.json"));
}

FootprintsStore& FootprintsStore::shared() {
    static FootprintsStore store;
    // The application ends without destructors: the last writes are made then.
    static const bool finishedAtEnd = (ProcessEnd::finishAtProcessEnd([] { store.waitForPendingWrites(); }), true);
    (void)finishedAtEnd;
    return store;
}

FootprintsStore::FootprintsStore(const std::optional<QString>& fileURL, std::function<bool()> isEnabled)
    : file_(std::make_shared<JsonStoreFile>(fileURL.value_or(defaultFileURL()))), isEnabled_(std::move(isEnabled)),
      writer_(std::make_unique<QueuedStoreWriter>(file_, QStringLiteral("tavo.footprints"))) {
    if (!isEnabled_) isEnabled_ = [] { return Settings::footprintsEnabled(); };
    if (auto loaded = file_->load<QMap<QString, DayAggregate>>(decodeDays)) days_ = std::move(*loaded);
}

qint64 FootprintsStore::wordCount(const QString& text) {
    return static_cast<qint64>(UnicodeText::letterOrNumberRuns(text).size());
}

// The zone decides the day: 23:30 UTC on 4 March 2024 gives "2024-03-05" in a zone one hour ahead.
// The zero padding makes the map's text order match the order of the dates.
QString FootprintsStore::dayKey(const QDateTime& moment, const QTimeZone& zone) {
    const QDate day = moment.toTimeZone(zone).date();
    return QStringLiteral("%1-%2-%3")
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

bool FootprintsStore::record(const QString& text, double duration, bool isPrivate, const QDateTime& now) {
    if (isPrivate || !isEnabled_()) return false;
    const qint64 words = wordCount(text);
    if (words == 0) return false;
    const QString key = dayKey(now);
    const auto previous = days_.constFind(key);
    // Copied by value before the insert below overwrites the entry. Empty means the day was new,
    // so undoing must remove the key; a leftover zero day would still raise `activeDays`.
    const std::optional<DayAggregate> before =
        previous == days_.constEnd() ? std::nullopt : std::optional<DayAggregate>(*previous);
    DayAggregate day = before.value_or(DayAggregate{});
    day.dictations += 1;
    day.words += words;
    if (duration >= 0) day.speakingSeconds += duration; // NaN compares false and adds nothing
    days_.insert(key, day);
    // Fails only for a total that is not finite, as after an infinite `duration`, which passes the
    // check above.
    if (save()) return true;
    if (before)
        days_.insert(key, *before);
    else
        days_.remove(key);
    return false;
}

FootprintsSummary FootprintsStore::summary() const {
    FootprintsSummary total;
    for (const DayAggregate& day : days_) {
        total.dictations += day.dictations;
        total.words += day.words;
        total.speakingSeconds += day.speakingSeconds;
    }
    total.activeDays = days_.size();
    return total;
}

bool FootprintsStore::reset() {
    // A count still queued would bring the file back.
    writer_->waitForPendingWrites();
    // The file goes first, so that a failed removal leaves the days in memory matching it.
    if (!file_->remove()) return false;
    days_.clear();
    NotificationCenter::shared().post(Notification::footprintsDidChange, this);
    return true;
}

// Writes every day each time, so a later write includes all earlier counts. True means the write
// was queued, not that it reached the disk.
bool FootprintsStore::save() {
    QJsonObject object;
    for (auto it = days_.cbegin(); it != days_.cend(); ++it) {
        // JSON has no infinity: such a total cannot be written.
        if (!std::isfinite(it->speakingSeconds)) return false;
        object.insert(it.key(), QJsonObject{{dictationsKey, it->dictations},
                                            {wordsKey, it->words},
                                            {speakingSecondsKey, it->speakingSeconds}});
    }
    // The count stays for this run when it cannot be written; the user hears of that once.
    writer_->write(QJsonDocument(object), [file = file_](const std::optional<QString>& failure) {
        if (failure) file->reportFailedSave(*failure);
    });
    NotificationCenter::shared().post(Notification::footprintsDidChange, this);
    return true;
}

} // namespace tavo
