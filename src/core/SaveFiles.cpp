/*
 * Finishes files written through QSaveFile, which stages the bytes in a temporary file and renames
 * it over the target. writeWhole() ends through the same commit() that piecewise writers call, so
 * both check for write errors before the rename.
 */
#include "core/SaveFiles.h"

#include "core/WriteFailure.h"

namespace tavo {

bool SaveFiles::commit(QSaveFile& file, QString* reason) {
    // error() brings in a failure left by an earlier write.
    if (file.error() != QFileDevice::NoError || !file.flush()) {
        // Worded before the partial file goes, which frees the disk again.
        if (reason) *reason = writeFailureReason(file);
        file.cancelWriting();
        return false;
    }
    if (file.commit()) return true;
    if (reason) *reason = writeFailureReason(file);
    return false;
}

std::optional<QString> SaveFiles::writeWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString reason = writeFailureReason(file);
        file.cancelWriting();
        return reason;
    }
    QString reason;
    if (!commit(file, &reason)) return reason;
    return std::nullopt;
}

} // namespace tavo
