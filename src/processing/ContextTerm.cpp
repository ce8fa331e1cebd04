/*
 * Converts vocabulary terms to and from the JSON objects they are stored as. Writing and reading
 * share one set of source names, and a term read back is either complete or rejected as a whole.
 */
#include "processing/ContextTerm.h"

#include "processing/StoreJson.h"

namespace tavo {

QString rawValue(ContextTermSource source) {
    switch (source) {
    case ContextTermSource::contacts: return QStringLiteral("contacts");
    case ContextTermSource::calendar: return QStringLiteral("calendar");
    case ContextTermSource::project: return QStringLiteral("project");
    case ContextTermSource::manual: return QStringLiteral("manual");
    }
    // Reached only by a value outside the four cases; the empty result matches no source when read
    // back.
    return {};
}

std::optional<ContextTermSource> contextTermSourceFromRaw(const QString& raw) {
    // Comparison is exact: "calendar" matches on the second pass, "Calendar" never. A new source
    // must also join allContextTermSources, or its stored terms are rejected on reading.
    for (ContextTermSource source : allContextTermSources) {
        if (rawValue(source) == raw) return source;
    }
    return std::nullopt;
}

QJsonObject ContextTerm::toJson() const {
    QJsonObject object{{QStringLiteral("id"), StoreJson::uuidText(id)},
                       {QStringLiteral("value"), value},
                       {QStringLiteral("source"), rawValue(source)},
                       {QStringLiteral("createdAt"), JsonDate::encode(createdAt)}};
    StoreJson::insertOptional(object, QStringLiteral("bundleIdentifier"), bundleIdentifier);
    return object;
}

std::optional<ContextTerm> ContextTerm::fromJson(const QJsonObject& object) {
    ContextTerm term;
    const auto id = StoreJson::uuid(object, QStringLiteral("id"));
    const auto value = StoreJson::string(object, QStringLiteral("value"));
    const auto source = StoreJson::string(object, QStringLiteral("source"));
    const auto createdAt = StoreJson::date(object, QStringLiteral("createdAt"));
    if (!id || !value || !source || !createdAt) return std::nullopt;
    const auto knownSource = contextTermSourceFromRaw(*source);
    if (!knownSource) return std::nullopt;
    // An absent bundleIdentifier means every application, so a failure here drops the term rather
    // than letting it lose its limit and apply everywhere.
    if (!StoreJson::optionalString(object, QStringLiteral("bundleIdentifier"), term.bundleIdentifier))
        return std::nullopt;
    term.id = *id;
    term.value = *value;
    term.source = *knownSource;
    term.createdAt = *createdAt;
    return term;
}

} // namespace tavo
