#pragma once

#include <QByteArray>
#include <QString>

namespace tavo::test {

// A Parakeet TDT model file in the engine's real format with tiny random weights (about
// 50 KB). Its joint network is biased so that every transcription pass emits exactly one
// word and then skips past the end of the audio: a run's text is known in advance, which
// lets tests check the plumbing around the engine rather than recognition quality.
struct TinyParakeetModel {
    // The word every pass produces; an empty word makes the model hear nothing.
    QString word = QStringLiteral("tavo");
    int decoderLayers = 2;
    unsigned seed = 7;

    QByteArray bytes() const;
    // Writes the model to `path`; false when the file cannot be written.
    bool writeTo(const QString& path) const;
};

} // namespace tavo::test
