#include "core/SaveFiles.h"

namespace tavo {

bool SaveFiles::commit(QSaveFile& file) {
    if (file.error() != QFileDevice::NoError || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

std::optional<QString> SaveFiles::writeWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !commit(file)) {
        const QString reason = file.errorString();
        return reason.isEmpty() ? QStringLiteral("the file could not be written") : reason;
    }
    return std::nullopt;
}

} // namespace tavo
