#include "processing/ContextVocabularyStore.h"

#include "core/AppPaths.h"
#include "core/NotificationCenter.h"
#include "core/Settings.h"
#include "processing/StoreJson.h"
#include "processing/UnicodeText.h"

#include <QMultiHash>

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

} // namespace

QString ContextVocabularyStore::defaultFileURL() {
    return AppPaths::applicationSupportFile(QStringLiteral("context-vocabulary.json"));
}

ContextVocabularyStore& ContextVocabularyStore::shared() {
    static ContextVocabularyStore store;
    return store;
}

ContextVocabularyStore::ContextVocabularyStore(const std::optional<QString>& fileURL)
    : file_(fileURL.value_or(defaultFileURL())), terms_(file_.load()) {}

ContextVocabularyStore::~ContextVocabularyStore() = default;

std::optional<QString> ContextVocabularyStore::cleanedValue(const QString& value) {
    const QString cleaned = UnicodeText::collapsedWhitespace(UnicodeText::trimmedWithPunctuation(value));
    const qsizetype length = UnicodeText::graphemeCount(cleaned);
    if (length < minimumLength || length > maximumLength || !hasLetter(cleaned)) return std::nullopt;
    return cleaned;
}

std::optional<QString> ContextVocabularyStore::add(const QStringList& values, ContextTermSource source,
                                                   const std::optional<QString>& bundleIdentifier) {
    std::vector<ContextTerm> before = terms_;
    // Imports bring thousands of values at once: find earlier terms with the same value
    // (ignoring case) and scope through an index rather than a scan per value.
    QMultiHash<QString, std::size_t> indexByKey;
    indexByKey.reserve(static_cast<qsizetype>(terms_.size()) + values.size());
    for (std::size_t i = 0; i < terms_.size(); ++i)
        indexByKey.insert(duplicateKey(terms_[i].value, terms_[i].bundleIdentifier), i);
    std::vector<bool> replaced(terms_.size(), false);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QString& value : values) {
        const std::optional<QString> cleaned = cleanedValue(value);
        if (!cleaned) continue;
        const QString key = duplicateKey(*cleaned, bundleIdentifier);
        for (auto earlier = indexByKey.constFind(key); earlier != indexByKey.constEnd() && earlier.key() == key;
             ++earlier)
            replaced[earlier.value()] = true;
        indexByKey.remove(key);
        indexByKey.insert(key, terms_.size());
        terms_.push_back({QUuid::createUuid(), *cleaned, source, bundleIdentifier, now});
        replaced.push_back(false);
    }
    std::vector<ContextTerm> kept;
    kept.reserve(terms_.size());
    for (std::size_t i = 0; i < terms_.size(); ++i) {
        if (!replaced[i]) kept.push_back(std::move(terms_[i]));
    }
    terms_ = std::move(kept);
    const UnicodeText::LocalizedCaseInsensitiveOrder order;
    std::stable_sort(terms_.begin(), terms_.end(),
                     [&](const ContextTerm& a, const ContextTerm& b) { return order(a.value, b.value); });
    return save(std::move(before));
}

std::optional<QString> ContextVocabularyStore::remove(const QUuid& id) {
    std::vector<ContextTerm> before = terms_;
    std::erase_if(terms_, [&](const ContextTerm& term) { return term.id == id; });
    return save(std::move(before));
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
    for (const ContextTerm& term : terms_) {
        if (!term.bundleIdentifier || term.bundleIdentifier == bundleIdentifier) values.append(term.value);
    }
    if (prepared_.size() >= preparedApplications) prepared_.pop_back();
    prepared_.insert(prepared_.begin(), std::make_unique<PreparedVocabulary>(PreparedVocabulary{
                                            bundleIdentifier, ApproximateTermReplacer::Vocabulary(values)}));
    return prepared_.front()->vocabulary;
}

std::optional<QString> ContextVocabularyStore::save(std::vector<ContextTerm> before) {
    // What the file holds is what dictation corrects towards and the page lists.
    if (std::optional<QString> failure = file_.saveOrUndo(terms_, std::move(before))) return failure;
    prepared_.clear();
    NotificationCenter::shared().post(Notification::contextVocabularyDidChange);
    return std::nullopt;
}

} // namespace tavo
