// The Personalization Studio preview: its own window on a page, over scratch stores holding a
// few sample entries of each kind.
#include "diagnostics/DiagnosticCommands.h"

#include "core/PrivateZoneStore.h"
#include "processing/ConfidenceReviewStore.h"
#include "processing/ContextVocabularyStore.h"
#include "processing/CorrectionMemoryStore.h"
#include "processing/VoiceSnippetStore.h"
#include "ui/DarkAppearance.h"
#include "windows/PersonalizationWindowController.h"

#include <QApplication>
#include <QRegularExpression>

namespace tavo {
namespace {

// Writes into whatever stores it is given. The preview passes sharedStores(), so this mode depends
// on those being scratch stores; over a user's own stores the samples would mix with real entries.
void fillSamples(const PersonalizationWindowController::Stores& stores) {
    // One correction is tied to an application and the next is not, so the page has an entry of
    // each sort to show.
    stores.corrections.suggest(QStringLiteral("cube ernetes"), QStringLiteral("Kubernetes"),
                               QStringLiteral("org.gnome.TextEditor"));
    stores.corrections.suggest(QStringLiteral("post gres"), QStringLiteral("PostgreSQL"), std::nullopt);
    stores.vocabulary.add({QStringLiteral("Okonkwo"), QStringLiteral("Corvantle"), QStringLiteral("Launch Planning")},
                          ContextTermSource::manual, std::nullopt);
    stores.snippets.add(QStringLiteral("insert my scheduling link"),
                        QStringLiteral("Book a time with me: https://example.com/meet"));
    // The `{{date}}` placeholder is stored as written, giving the page a snippet with a variable
    // part beside one with plain text.
    stores.snippets.add(QStringLiteral("sign off"), QStringLiteral("Thanks, and talk soon. Sent on {{date}}"));
    stores.privateApps.add(QStringLiteral("org.keepassxc.KeePassXC"));
    // Only these three fields are set; the rest of the review keeps its defaults.
    ConfidenceReview review;
    review.primaryText = QStringLiteral("Ship the build to staging on Friday.");
    review.alternateText = QStringLiteral("Ship the bill to stage in on Friday.");
    review.similarity = 0.734;
    stores.reviews.insert(review);
}

} // namespace

// Reads the page number from the third argument. It gives nothing when the argument is missing, is
// not a plain whole number or does not fit an int: "2" and "+2" give 2, "2a" and an empty string
// give nothing, and "99999999999" matches the pattern but fails the conversion.
std::optional<int> previewPageArgument(const QStringList& arguments) {
    if (arguments.size() < 3) return std::nullopt;
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = arguments.at(2);
    if (!integer.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const int page = text.toInt(&ok);
    return ok ? std::optional<int>(page) : std::nullopt;
}

int runPreviewPersonalization(const QStringList& arguments) {
    Appearance::applyDark(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    const PersonalizationWindowController::Stores stores = PersonalizationWindowController::sharedStores();
    // The samples go in before the window is constructed, so its pages find them from the start.
    fillSamples(stores);
    PersonalizationWindowController studio(stores,
                                           PersonalizationWindowController::desktopImporters(stores.vocabulary));
    // A missing or unreadable page number falls back to page 0. Any other int, negative ones
    // included, is passed on unchanged.
    studio.show(std::nullopt, previewPageArgument(arguments).value_or(0));
    return QApplication::exec();
}

} // namespace tavo
