#pragma once

#include "processing/JsonListFile.h"

#include <QDateTime>
#include <QJsonObject>
#include <QLocale>
#include <QString>
#include <QUuid>

#include <functional>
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

// The user's voice snippets ("snippets.json"). Lives on the main thread; every change is
// saved at once and announced with "TavoVoiceSnippetsDidChange".
class VoiceSnippetStore {
public:
    static QString defaultFileURL();
    static VoiceSnippetStore& shared();

    // Absent location: the default file.
    explicit VoiceSnippetStore(const std::optional<QString>& fileURL = std::nullopt);
    VoiceSnippetStore(const VoiceSnippetStore&) = delete;
    VoiceSnippetStore& operator=(const VoiceSnippetStore&) = delete;

    const std::vector<VoiceSnippet>& snippets() const { return snippets_; }
    const QString& storageURL() const { return file_.path(); }

    // Each change answers why it could not be saved, the snippets then being as they were.
    // Replaces any snippet with the same trigger (ignoring case); blank texts change nothing.
    std::optional<QString> add(const QString& trigger, const QString& templateText);
    // Keeps the snippet's id; nothing happens for blank texts or an unknown id.
    std::optional<QString> update(const QUuid& id, const QString& trigger, const QString& templateText);
    std::optional<QString> remove(const QUuid& id);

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
    std::optional<QString> sortAndSave(std::vector<VoiceSnippet> before);
    std::optional<QString> save(std::vector<VoiceSnippet> before);

    JsonListFile<VoiceSnippet> file_;
    std::vector<VoiceSnippet> snippets_;
    std::function<QString()> clipboardReader_;
    std::function<QDateTime()> clock_;
};

} // namespace tavo
