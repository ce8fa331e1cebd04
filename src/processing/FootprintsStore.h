#pragma once

#include "processing/JsonStoreFile.h"
#include "processing/QueuedStoreWriter.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <optional>

namespace tavo {

// The totals over every stored day.
struct FootprintsSummary {
    qint64 dictations = 0;
    qint64 words = 0;
    qint64 activeDays = 0;
    double speakingSeconds = 0;

    friend bool operator==(const FootprintsSummary&, const FootprintsSummary&) = default;
};

// The opt-in usage statistics ("footprints.json"): per local calendar day, how many dictations
// were inserted, how many words they held and how many seconds were spoken. No dictated text
// is ever stored. Lives on the main thread; every dictation's count is written on the store's own
// queue ("tavo.footprints"), so the dictation never waits for the disk. "TavoFootprintsDidChange"
// is posted, with the store as its object, after every counted dictation and every reset. A count
// that could not be written is kept for this run and told to the user once.
class FootprintsStore : public QObject {
    Q_OBJECT
public:
    struct DayAggregate {
        qint64 dictations = 0;
        qint64 words = 0;
        double speakingSeconds = 0;

        friend bool operator==(const DayAggregate&, const DayAggregate&) = default;
    };

    static QString defaultFileURL();
    static FootprintsStore& shared();

    // Absent location: the default file. Absent switch: the `footprintsEnabled` setting, read
    // at every record (off when never written).
    explicit FootprintsStore(const std::optional<QString>& fileURL = std::nullopt,
                             std::function<bool()> isEnabled = {});

    const QMap<QString, DayAggregate>& days() const { return days_; }
    const QString& storageURL() const { return file_->path(); }

    // Counts one inserted dictation on the day of `now`. False, with nothing changed, when the
    // statistics are off, the dictation is private, the text holds no word, or the totals cannot
    // be written (an endless duration).
    bool record(const QString& text, double duration, bool isPrivate,
                const QDateTime& now = QDateTime::currentDateTime());
    FootprintsSummary summary() const;
    // Erases every day and the file. False, with nothing changed, when the file stays.
    bool reset();
    // Blocks until every count made so far is written (or its failure told).
    void waitForPendingWrites() { writer_->waitForPendingWrites(); }

    // Words are maximal runs of letters and numbers: "don't" and "well-known" are two each.
    static qint64 wordCount(const QString& text);
    // "yyyy-MM-dd" of the moment's calendar day in the zone (the user's own by default).
    static QString dayKey(const QDateTime& moment, const QTimeZone& zone = QTimeZone::systemTimeZone());

private:
    bool save();

    std::shared_ptr<JsonStoreFile> file_;
    std::function<bool()> isEnabled_;
    QMap<QString, DayAggregate> days_;
    std::unique_ptr<QueuedStoreWriter> writer_;
};

} // namespace tavo
