#pragma once

#include <QFileDevice>
#include <QString>

namespace tavo {

// Why a write to `file` (a QFile or a QSaveFile) just failed, in the system's words. Qt says
// "Unknown error" when the system took only part of the bytes, as a disk that fills up during
// the write does, and a QSaveFile that gave up says "Writing canceled by application": the
// reason then comes from the file's disk ("No space left on device", "Read-only file system").
// Asked before anything written is removed, since that frees the space again.
QString writeFailureReason(const QFileDevice& file);

} // namespace tavo
