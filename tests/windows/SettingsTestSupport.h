#pragma once

#include "core/Settings.h"
#include "core/TavoError.h"
#include "support/TestSupport.h"
#include "windows/SettingsServices.h"

#include <QDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace tavo::test {

// Stand-ins for the desktop: a login entry that can be made to fail, a fixed list of
// microphones, a record of the preview sounds asked for and the Parakeet files that exist.
struct SettingsDesktop {
    bool loginEnabled = false;
    bool loginFails = false;
    int loginCalls = 0;
    std::vector<AudioInputDeviceDescriptor> microphones{{QStringLiteral("Desk Microphone"), QStringLiteral("desk")},
                                                        {QStringLiteral("Headset"), QStringLiteral("headset")}};
    int previewSounds = 0;
    std::set<TranscriptionModelID> parakeetPresent;

    SettingsServices services() {
        SettingsServices s;
        s.launchAtLoginEnabled = [this] { return loginEnabled; };
        s.setLaunchAtLogin = [this](bool on, SettingsServices::LoginChanged done) {
            ++loginCalls;
            std::optional<QString> failure;
            if (loginFails)
                failure = QStringLiteral("The autostart folder is read-only.");
            else
                loginEnabled = on;
            // Answered later, as the desktop's queue answers.
            QTimer::singleShot(0, [done = std::move(done), failure] { done(failure); });
        };
        // A copy: the listing runs on the controller's background queue.
        s.listMicrophones = [devices = microphones] { return devices; };
        s.playStartSound = [this] { ++previewSounds; };
        s.parakeetModelPresent = [this](TranscriptionModelID model) { return parakeetPresent.count(model) > 0; };
        return s;
    }
};

// Each test on a settings file of its own, empty at the start.
class FreshSettings : public testing::Test {
protected:
    void SetUp() override {
        const QString dir = makeScratchDir(QStringLiteral("settings"));
        UserDefaults::useFile(QDir(dir).filePath(QStringLiteral("Tavo.conf")));
    }
};

} // namespace tavo::test
