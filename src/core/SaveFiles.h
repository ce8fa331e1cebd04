#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <optional>

namespace tavo {

// Documents the user chose a place for (exports, bundles): replaced whole or not at all.
namespace SaveFiles {

// Ends a QSaveFile written piece by piece. Its buffer is flushed and checked first: commit() alone
// can rename a file cut short by a full disk over the old one and call that a success. The reason
// of a failure goes to `reason`.
bool commit(QSaveFile& file, QString* reason = nullptr);
// Writes `bytes` to `path` in place of what is there; the reason of a failure, the old file then
// being left as it was.
std::optional<QString> writeWhole(const QString& path, const QByteArray& bytes);

} // namespace SaveFiles

} // namespace tavo
