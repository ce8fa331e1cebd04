#pragma once

#include "platform/pulse/PulseConnection.h"

#include <QString>

#include <pulse/sample.h>

#include <optional>
#include <vector>

// Synchronous questions to a connected server. Each takes the connection's lock itself, so it
// is called from an ordinary thread, never from a libpulse callback.
namespace tavo::pulse {

struct SourceDetails {
    QString name;        // the stable key ("alsa_input.usb-…")
    QString description; // what the user sees
    bool isMonitor = false;
    pa_sample_spec sampleSpec{};
};

struct SinkDetails {
    QString name;
    bool muted = false;
};

// Every source in the server's order; nothing when the server could not be asked.
std::optional<std::vector<SourceDetails>> listSources(PulseConnection& connection);
// One source by name ("@DEFAULT_SOURCE@" for the default input). Nothing when there is no such
// source or the server could not be asked; `error` then holds the server's error code.
std::optional<SourceDetails> sourceNamed(PulseConnection& connection, const QString& name, int* error = nullptr);
// The name of the default output; nothing when there is none.
std::optional<QString> defaultSinkName(PulseConnection& connection);
std::optional<SinkDetails> sinkNamed(PulseConnection& connection, const QString& name, int* error = nullptr);
// True when the server confirmed the change.
bool setSinkMuted(PulseConnection& connection, const QString& name, bool muted);

} // namespace tavo::pulse
