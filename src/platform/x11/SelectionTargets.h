#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace tavo {

// Which of the targets a selection owner offers are worth reading to give the selection back.
namespace SelectionTargets {

struct Choice {
    QString target; // the name the owner offers
    QString format; // the MIME type it is kept and given back under
};

// Protocol targets (TARGETS, MULTIPLE, TIMESTAMP, SAVE_TARGETS...) carry no content; the owner
// makes its other text encodings and image formats from one it holds, and restoring that one
// brings them back. So: one text (UTF-8 preferred), one image (PNG preferred), and every other
// MIME type as offered.
std::vector<Choice> toKeep(const QStringList& offered);

} // namespace SelectionTargets

} // namespace tavo
