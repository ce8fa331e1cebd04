#include "processing/ContextVocabularyStore.h"

#include "core/AppPaths.h"
#include "core/MainThread.h"
#include "core/NotificationCenter.h"
#include "core/ProcessEnd.h"
#include "core/Settings.h"
#include "processing/StoreJson.h"
#include "processing/UnicodeText.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMultiHash>
#include <QThread>

#include <algorithm>

namespace tavo {

struct ContextVocabularyStore::PreparedVocabulary {
    std::optional<QString> bundleIdentifier;
    ApproximateTermReplacer::Vocabulary vocabulary;
};

namespace {

bool hasLetter(const QString& text) {
    for (qsizetype i = 0; i < text.size();) {
        qsizetype length = 0;
        const char32_t c = UnicodeText::codePointAt(text, i, &length);
        if (QChar::isLetter(c) || UnicodeText::isMark(c)) return true;
        i += length;
    }
    return false;
}

// Equal for values that differ only in letter case, with the same application limit.
QString duplicateKey(const QString& value, const std::optional<QString>& bundleIdentifier) {
    if (!bundleIdentifier) return QStringLiteral("-:") + value.toCaseFolded();
    return QString::number(bundleIdentifier->size()) + QLatin1Char(':') + *bundleIdentifier + value.toCaseFolded();
}

// `terms` with the cleaned values added, each replacing a term with the same value (ignoring
// case) and the same application limit, sorted. Values beyond `newTermLimit` new terms are left
// out, `cut` then being set. Any thread.
std::vector<ContextTerm> merged(const std::vector<ContextTerm>& terms, const QStringList& values,
                                ContextTermSource source, const std::optional<QString>& bundleIdentifier,
                                std::optional<std::size_t> newTermLimit, bool& cut) {
    std::vector<ContextTerm> all = terms;
    // Imports bring thousands of values at once: find earlier terms with the same value
    // (ignoring case) and scope through an index rather than a scan per value.
    QMultiHash<QString, std::size_t> indexByKey;
    indexByKey.reserve(static_cast<qsizetype>(all.size()) + values.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        indexByKey.insert(duplicateKey(all[i].value, all[i].bundleIdentifier), i);
    std::vector<bool> replaced(all.size(), false);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::size_t added = 0;
    for (const QString& value : values) {
        const std::optional<QString> cleaned = ContextVocabularyStore::cleanedValue(value);
        if (!cleaned) continue;
        const QString key = duplicateKey(*cleaned, bundleIdentifier);
        auto earlier = indexByKey.constFind(key);
        // Values that replace a term, or one added just before, never count towards the limit.
        const bool isNew = earlier == indexByKey.constEnd();
        if (isNew && newTermLimit && added >= *newTermLimit) {
            cut = true;
            continue;
        }
        if (isNew) ++added;
        for (; earlier != indexByKey.constEnd() && earlier.key() == key; ++earlier)
            replaced[earlier.value()] = true;
        indexByKey.remove(key);
        indexByKey.insert(key, all.size());
        all.push_back({QUuid::createUuid(), *cleaned, source, bundleIdentifier, now});
        replaced.push_back(false);
    }
    std::vector<ContextTerm> kept;
    kept.reserve(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (!replaced[i]) kept.push_back(std::move(all[i]));
    }
    const UnicodeText::LocalizedCaseInsensitiveOrder order;
    std::stable_sort(kept.begin(), kept.end(),
                     [&](const ContextTerm& a, const ContextTerm& b) { return order(a.value, b.value); });
    return kept;
}

} // namespace

QString ContextVocabularyStore::defaultFileURL() {
    return AppPaths::applicationSupportFile(QStringLiteral("context-vocabulary.json"));
}

ContextVocabularyStore& ContextVocabularyStore::shared() {
    static ContextVocabularyStore store;
    // The application ends without destructors: the last writes are made then.
    static const bool finishedAtEnd = (ProcessEnd::finishAtProcessEnd([] { store.waitForPendingWrites(); }), true);
    (void)finishedAtEnd;
    return store;
}

ContextVocabularyStore::ContextVocabularyStore(const std::optional<QString>& fileURL)
    : path_(fileURL.value_or(defaultFileURL())) {
    JsonListFile<ContextTerm> file(path_);
    terms_ = std::make_shared<const std::vector<ContextTerm>>(file.load());
    queued_ = std::make_shared<Queued>(Queued{std::move(file), terms_});
}

ContextVocabularyStore::~ContextVocabularyStore() { waitForPendingWrites(); }

std::optional<QString> ContextVocabularyStore::cleanedValue(const QString& value) {
    const QString cleaned = UnicodeText::collapsedWhitespace(UnicodeText::trimmedWithPunctuation(value));
    const qsizetype length = UnicodeText::graphemeCount(cleaned);
    if (length < minimumLength || length > maximumLength || !hasLetter(cleaned)) return std::nullopt;
    return cleaned;
}

std::optional<QString> ContextVocabularyStore::add(const QStringList& values, ContextTermSource source,
                                                   const std::optional<QString>& bundleIdentifier) {
    std::optional<QString> failure;
    addLater(values, source, bundleIdentifier, std::nullopt,
             [&](const Outcome& outcome) { failure = outcome.failure; });
    waitForPendingWrites();
    return failure;
}

std::optional<QString> ContextVocabularyStore::remove(const QUuid& id) {
    std::optional<QString> failure;
    removeLater(id, [&](const Outcome& outcome) { failure = outcome.failure; });
    waitForPendingWrites();
    return failure;
}

void ContextVocabularyStore::addLater(const QStringList& values, ContextTermSource source,
                                      const std::optional<QString>& bundleIdentifier,
                                      std::optional<std::size_t> newTermLimit, Done done) {
    changeLater(
        [values, source, bundleIdentifier, newTermLimit](const std::vector<ContextTerm>& terms, bool& cut) {
            return merged(terms, values, source, bundleIdentifier, newTermLimit, cut);
        },
        std::move(done));
}

void ContextVocabularyStore::removeLater(const QUuid& id, Done done) {
    changeLater(
        [id](const std::vector<ContextTerm>& terms, bool&) {
            std::vector<ContextTerm> kept;
            kept.reserve(terms.size());
            std::copy_if(terms.begin(), terms.end(), std::back_inserter(kept),
                         [&](const ContextTerm& term) { return term.id != id; });
            return kept;
        },
        std::move(done));
}

void ContextVocabularyStore::changeLater(
    std::function<std::vector<ContextTerm>(const std::vector<ContextTerm>&, bool& cut)> change, Done done) {
    writer_.async([this, queued = queued_, change = std::move(change), done = std::move(done)]() mutable {
        Outcome outcome;
        auto next = std::make_shared<const std::vector<ContextTerm>>(change(*queued->terms, outcome.cut));
        // What the file holds is what dictation corrects towards and the page lists: a change that
        // could not be written is dropped here and never reaches the main thread.
        outcome.failure = queued->file.write(*next);
        if (!outcome.failure) {
            outcome.gained = static_cast<int>(std::max<std::ptrdiff_t>(
                0, static_cast<std::ptrdiff_t>(next->size()) - static_cast<std::ptrdiff_t>(queued->terms->size())));
            queued->terms = next;
        }
        Terms terms = outcome.failure ? Terms() : std::move(next);
        postToMain(&replies_, [this, terms = std::move(terms), outcome, done = std::move(done)] {
            changed(terms, outcome, done);
        });
    });
}

void ContextVocabularyStore::changed(const Terms& terms, const Outcome& outcome, const Done& done) {
    if (terms) {
        terms_ = terms;
        prepared_.clear();
        NotificationCenter::shared().post(Notification::contextVocabularyDidChange);
    }
    if (done) done(outcome);
}

void ContextVocabularyStore::waitForPendingWrites() {
    writer_.sync();
    // And what the writes answered: the terms are in place, and told, before this returns.
    if (replies_.thread() == QThread::currentThread()) QCoreApplication::sendPostedEvents(&replies_, QEvent::MetaCall);
}

QString ContextVocabularyStore::apply(const QString& text, const std::optional<QString>& bundleIdentifier) const {
    if (!Settings::useContextVocabulary()) return text;
    return ApproximateTermReplacer::apply(preparedFor(bundleIdentifier), text);
}

const ApproximateTermReplacer::Vocabulary&
ContextVocabularyStore::preparedFor(const std::optional<QString>& bundleIdentifier) const {
    // Users switch between a few applications all day: each keeps its selection, the most
    // recently used first, so a switch back costs nothing.
    const auto found = std::find_if(prepared_.begin(), prepared_.end(), [&](const auto& prepared) {
        return prepared->bundleIdentifier == bundleIdentifier;
    });
    if (found != prepared_.end()) {
        std::rotate(prepared_.begin(), found, found + 1);
        return prepared_.front()->vocabulary;
    }
    QStringList values;
    for (const ContextTerm& term : *terms_) {
        if (!term.bundleIdentifier || term.bundleIdentifier == bundleIdentifier) values.append(term.value);
    }
    if (prepared_.size() >= preparedApplications) prepared_.pop_back();
    prepared_.insert(prepared_.begin(), std::make_unique<PreparedVocabulary>(PreparedVocabulary{
                                            bundleIdentifier, ApproximateTermReplacer::Vocabulary(values)}));
    return prepared_.front()->vocabulary;
}

} // namespace tavo
