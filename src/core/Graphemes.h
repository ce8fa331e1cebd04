#pragma once

#include <QStringView>

#include <vector>

namespace tavo::Graphemes {

// User-perceived characters (extended grapheme clusters): what a reader counts, so a cut
// or a length never splits an accent or an emoji.
qsizetype count(QStringView text);
std::vector<QStringView> split(QStringView text);

} // namespace tavo::Graphemes
