#pragma once

#include "processing/ApproximateTermReplacer.h"
#include "processing/ContextTerm.h"
#include "processing/JsonListFile.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

namespace tavo {

// The user's context vocabulary ("context-vocabulary.json"): names and phrases towards which
// dictated words that are a letter or two off are corrected. Lives on the main thread; every
// change is saved at once and announced with "TavoContextVocabularyDidChange".
class ContextVocabularyStore {
public:
    static constexpr qsizetype minimumLength = 4;
    static constexpr qsizetype maximumLength = 80;

    static QString defaultFileURL();
    static ContextVocabularyStore& shared();

    // Absent location: the default file.
    explicit ContextVocabularyStore(const std::optional<QString>& fileURL = std::nullopt);
    ~ContextVocabularyStore();
    ContextVocabularyStore(const ContextVocabularyStore&) = delete;
    ContextVocabularyStore& operator=(const ContextVocabularyStore&) = delete;

    // Ascending by value, ignoring case, after every add.
    const std::vector<ContextTerm>& terms() const { return terms_; }
    const QString& storageURL() const { return file_.path(); }

    // Cleans each value (trimmed of white space and punctuation, inner white space collapsed;
    // 4 to 80 characters with a letter) and adds it, replacing a term with the same value
    // (ignoring case) and the same application limit. Sorts and saves once, also when nothing
    // was accepted. Answers why the terms could not be saved, the vocabulary then staying as it was.
    std::optional<QString> add(const QStringList& values, ContextTermSource source,
                               const std::optional<QString>& bundleIdentifier);
    // Why the removal could not be saved, the term then staying.
    std::optional<QString> remove(const QUuid& id);

    // The vocabulary step: unless the user turned context vocabulary off, the terms for every
    // application and for this one corrected into the text.
    QString apply(const QString& text, const std::optional<QString>& bundleIdentifier) const;

    // A value as `add` would store it; nothing when it is not acceptable.
    static std::optional<QString> cleanedValue(const QString& value);

    // How many applications keep their prepared selection of terms.
    static constexpr std::size_t preparedApplications = 8;

private:
    struct PreparedVocabulary;
    const ApproximateTermReplacer::Vocabulary& preparedFor(const std::optional<QString>& bundleIdentifier) const;
    // Writes the terms; on a failure puts `before` back and answers why.
    std::optional<QString> save(std::vector<ContextTerm> before);

    JsonListFile<ContextTerm> file_;
    std::vector<ContextTerm> terms_;
    // The candidates of the recent selections, most recent first; all go when the terms change.
    mutable std::vector<std::unique_ptr<PreparedVocabulary>> prepared_;
};

} // namespace tavo
