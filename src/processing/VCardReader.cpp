/*
 * Walks the content lines once and collects the names of each outermost card. A depth counter
 * decides what a line belongs to: BEGIN at depth 0 starts a fresh card, and the END that returns
 * to 0 stores it. In between, the first N, FN and ORG count and later ones are ignored.
 */
#include "processing/VCardReader.h"

#include "processing/ContentLine.h"

#include <QList>

namespace tavo::VCardReader {
namespace {

// The components of a structured value ("Family;Given;Additional;Prefix;Suffix"), trimmed.
QStringList components(const ContentLine& line) {
    QStringList parts;
    // Splitting comes before unescaping so that an escaped semicolon stays in its part:
    // "Smith\;Jones;Ann" gives "Smith;Jones" and "Ann".
    for (const QString& part : ContentLine::splitUnescaped(line.value, u';'))
        parts.append(ContentLine::unescaped(part).trimmed());
    return parts;
}

// Trailing parts may be left out: "Smith" alone has no part 1, which reads as an empty given name.
QString component(const QStringList& parts, qsizetype index) { return index < parts.size() ? parts[index] : QString(); }

} // namespace

std::vector<VCardContact> read(const QByteArray& bytes) {
    std::vector<VCardContact> contacts;
    int depth = 0;
    VCardContact card;
    bool hasName = false;
    bool hasOrganization = false;
    bool hasFormattedName = false;
    for (const ContentLine& line : ContentLine::parseAll(bytes)) {
        const QString value = line.name == u"BEGIN" || line.name == u"END" ? line.value.trimmed().toUpper() : QString();
        if (line.name == u"BEGIN" && value == u"VCARD") {
            if (depth++ == 0) {
                card = {};
                hasName = hasOrganization = hasFormattedName = false;
            }
            continue;
        }
        if (line.name == u"END" && value == u"VCARD") {
            // An END without a BEGIN is ignored, so the depth never goes below zero.
            if (depth > 0 && --depth == 0) contacts.push_back(card);
            continue;
        }
        if (depth != 1) continue;
        if (line.name == u"N" && !hasName) {
            const QStringList parts = components(line);
            card.familyName = component(parts, 0);
            card.givenName = component(parts, 1);
            hasName = true;
        } else if (line.name == u"FN" && !hasFormattedName) {
            card.formattedName = ContentLine::unescaped(line.value).trimmed();
            hasFormattedName = true;
        } else if (line.name == u"ORG" && !hasOrganization) {
            card.organization = component(components(line), 0);
            hasOrganization = true;
        }
    }
    return contacts;
}

} // namespace tavo::VCardReader
