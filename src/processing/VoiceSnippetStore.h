#pragma once

#include "processing/JsonStoreFile.h"
#include "processing/QueuedStoreEdits.h"

#include <QDateTime>
#include <QJsonObject>
#include <QLocale>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavo {

// A trigger phrase and the prepared text said in its place.
struct VoiceSnippet {
    QUuid id;
    QString trigger;      // trimmed, never empty, case and punctuation as typed
    QString templateText; // trimmed, never empty; may hold {{date}}, {{time}} and {{clipboard}}

    QJsonObject toJson() const;
    static std::optional<VoiceSnippet> fromJson(const QJsonObject& object);
    friend bool operator==(const VoiceSnippet&, const VoiceSnippet&) = default;
};

// The user's voice snippets ("snippets.json"). Lives on the main thread; every change is written
// on the store's own queue ("tavo.snippets"), so the page never waits for the disk, and served and
// announced with "TavoVoiceSnippetsDidChange" once the file holds it. The store waits for its
// writes when it goes.
class VoiceSnippetStore {
public:
    // Why a change could not be saved; nothing when it was.
    using Done = std::function<void(const std::optional<QString>& failure)>;

    static QString defaultFileURL();
    static VoiceSnippetStore& shared();

    // Absent location: the default file.
    explicit VoiceSnippetStore(const std::optional<QString>& fileURL = std::nullopt);
    VoiceSnippetStore(const VoiceSnippetStore&) = delete;
    VoiceSnippetStore& operator=(const VoiceSnippetStore&) = delete;

    const std::vector<VoiceSnippet>& snippets() const { return edits_.contents(); }
    const QString& storageURL() const { return file_->path(); }

    // Each change's `done` hears, on the main thread, why it could not be saved (the snippets
    // then being as they were), or nothing once the snippets changed.
    // Replaces any snippet with the same trigger (ignoring case); blank texts change nothing.
    void addLater(const QString& trigger, const QString& templateText, Done done);
    // Keeps the snippet's id; nothing happens for blank texts or an unknown id.
    void updateLater(const QUuid& id, const QString& trigger, const QString& templateText, Done done);
    void removeLater(const QUuid& id, Done done);
    // The same, waiting for the write (tools and tests; the page uses the above).
    std::optional<QString> add(const QString& trigger, const QString& templateText);
    std::optional<QString> update(const QUuid& id, const QString& trigger, const QString& templateText);
    std::optional<QString> remove(const QUuid& id);
    // Blocks until every change made so far is written and answered.
    void waitForPendingWrites() { edits_.waitForPendingWrites(); }

    // The rendered template of the first snippet whose trigger is the whole utterance
    // (or the utterance after "tavo "), compared in normal form; nothing otherwise.
    std::optional<QString> expansion(const QString& utterance) const;

    // Where {{clipboard}} comes from: the desktop's clipboard text, installed by the
    // application (this library knows no clipboard). Without one it is empty.
    void setClipboardReader(std::function<QString()> reader) { clipboardReader_ = std::move(reader); }
    // The moment of expansion; the current local time unless replaced.
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

    // Lower-cased, trimmed of white space and punctuation at the ends, inner white space collapsed.
    static QString normalizedTrigger(const QString& text);
    // The template with {{date}} (medium style), {{time}} (short style) and then {{clipboard}} filled in.
    static QString render(const QString& templateText, const QDateTime& now, const QString& clipboard,
                          const QLocale& locale = QLocale());

private:
    using Snippets = std::vector<VoiceSnippet>;
    void change(QueuedStoreEdits<Snippets>::Edit edit, Done done);
    std::optional<QString> waitFor(const std::function<void(Done)>& change);

    std::shared_ptr<JsonStoreFile> file_;
    QueuedStoreEdits<Snippets> edits_;
    std::function<QString()> clipboardReader_;
    std::function<QDateTime()> clock_;
};

} // namespace tavo
