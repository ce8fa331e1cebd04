#pragma once

#include "core/SerialQueue.h"
#include "processing/ApproximateTermReplacer.h"
#include "processing/ContextTerm.h"
#include "processing/JsonListFile.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavo {

// The user's context vocabulary ("context-vocabulary.json"): names and phrases towards which
// dictated words that are a letter or two off are corrected. Lives on the main thread. An import
// brings hundreds of thousands of values: every change is merged, sorted and written on a queue
// of the store's own ("tavo.vocabulary"), in order, and reaches the main thread once written
// (announced with "TavoContextVocabularyDidChange"), so what the store serves is what the file
// holds. The store waits for the changes still queued when it goes.
class ContextVocabularyStore {
public:
    static constexpr qsizetype minimumLength = 4;
    static constexpr qsizetype maximumLength = 80;

    // What one change came to, on the main thread: how many terms the store gained, whether
    // values were left out at the limit of new terms, or why it could not be saved (the
    // vocabulary then staying as it was).
    struct Outcome {
        int gained = 0;
        bool cut = false;
        std::optional<QString> failure;
    };
    using Done = std::function<void(const Outcome&)>;

    static QString defaultFileURL();
    static ContextVocabularyStore& shared();

    // Absent location: the default file.
    explicit ContextVocabularyStore(const std::optional<QString>& fileURL = std::nullopt);
    ~ContextVocabularyStore();
    ContextVocabularyStore(const ContextVocabularyStore&) = delete;
    ContextVocabularyStore& operator=(const ContextVocabularyStore&) = delete;

    // Ascending by value, ignoring case, after every add.
    const std::vector<ContextTerm>& terms() const { return *terms_; }
    const QString& storageURL() const { return path_; }

    // Cleans each value (trimmed of white space and punctuation, inner white space collapsed;
    // 4 to 80 characters with a letter) and adds it, replacing a term with the same value
    // (ignoring case) and the same application limit. Sorts and saves once, also when nothing
    // was accepted. Answers why the terms could not be saved, the vocabulary then staying as it was.
    // Waits for the change to be written (tools and tests; windows use addLater).
    std::optional<QString> add(const QStringList& values, ContextTermSource source,
                               const std::optional<QString>& bundleIdentifier);
    // Why the removal could not be saved, the term then staying. Waits like add.
    std::optional<QString> remove(const QUuid& id);

    // The same on the store's queue; `done` gets the outcome on the main thread. At most
    // `newTermLimit` terms that the vocabulary did not have are added (values that replace a term
    // always are), the rest left out.
    void addLater(const QStringList& values, ContextTermSource source, const std::optional<QString>& bundleIdentifier,
                  std::optional<std::size_t> newTermLimit, Done done);
    void removeLater(const QUuid& id, Done done);
    // Blocks until every change made so far is written and has reached the main thread.
    void waitForPendingWrites();

    // The vocabulary step: unless the user turned context vocabulary off, the terms for every
    // application and for this one corrected into the text.
    QString apply(const QString& text, const std::optional<QString>& bundleIdentifier) const;

    // A value as `add` would store it; nothing when it is not acceptable.
    static std::optional<QString> cleanedValue(const QString& value);

    // How many applications keep their prepared selection of terms.
    static constexpr std::size_t preparedApplications = 8;

private:
    struct PreparedVocabulary;
    using Terms = std::shared_ptr<const std::vector<ContextTerm>>;
    // The queue's side: the terms as the last queued change left them, and their file.
    struct Queued {
        JsonListFile<ContextTerm> file;
        Terms terms;
    };
    const ApproximateTermReplacer::Vocabulary& preparedFor(const std::optional<QString>& bundleIdentifier) const;
    // Runs `change` on the queue over the queued terms, writes what it gives and hands it over.
    void changeLater(std::function<std::vector<ContextTerm>(const std::vector<ContextTerm>&, bool& cut)> change,
                     Done done);
    void changed(const Terms& terms, const Outcome& outcome, const Done& done);

    QString path_;
    Terms terms_;
    std::shared_ptr<Queued> queued_;
    // The candidates of the recent selections, most recent first; all go when the terms change.
    mutable std::vector<std::unique_ptr<PreparedVocabulary>> prepared_;
    QObject replies_; // the queue's answers come back through it while the store lives
    SerialQueue writer_{QStringLiteral("tavo.vocabulary"), SerialQueue::Priority::utility};
};

} // namespace tavo
