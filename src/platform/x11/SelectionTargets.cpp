#include "platform/x11/SelectionTargets.h"

#include <QSet>

namespace tavo::SelectionTargets {
namespace {

const QString plainText = QStringLiteral("text/plain");

// Text targets in the order worth reading; each is kept as UTF-8 "text/plain".
const QStringList& textTargets() {
    static const QStringList targets{QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("UTF8_STRING"),
                                     plainText, QStringLiteral("STRING")};
    return targets;
}

bool isTextEncoding(const QString& target) {
    static const QSet<QString> others{QStringLiteral("TEXT"), QStringLiteral("COMPOUND_TEXT"),
                                      QStringLiteral("text/plain;charset=UTF-8")};
    return textTargets().contains(target) || others.contains(target) || target.startsWith(QLatin1String("text/plain;"));
}

// Formats a toolkit makes from the image it holds, under names of its own.
bool isDerivedImage(const QString& target) {
    return target == QLatin1String("application/x-qt-image") || target == QLatin1String("PIXMAP") ||
           target == QLatin1String("BITMAP");
}

} // namespace

std::vector<Choice> toKeep(const QStringList& offered) {
    std::vector<Choice> kept;
    for (const QString& target : textTargets()) {
        if (offered.contains(target)) {
            kept.push_back({target, plainText});
            break;
        }
    }
    QString image;
    for (const QString& target : offered) {
        if (!target.startsWith(QLatin1String("image/"))) continue;
        if (target == QLatin1String("image/png")) {
            image = target;
            break;
        }
        if (image.isEmpty()) image = target;
    }
    if (!image.isEmpty()) kept.push_back({image, image});
    QSet<QString> seen;
    for (const QString& target : offered) {
        // Names without a slash are X protocol targets (TARGETS, MULTIPLE, TIMESTAMP,
        // SAVE_TARGETS, DELETE...) or text encodings handled above.
        if (!target.contains(QLatin1Char('/')) || isTextEncoding(target) || isDerivedImage(target) ||
            target.startsWith(QLatin1String("image/")) || seen.contains(target))
            continue;
        seen.insert(target);
        kept.push_back({target, target});
    }
    return kept;
}

} // namespace tavo::SelectionTargets
