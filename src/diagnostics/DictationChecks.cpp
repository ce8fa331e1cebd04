// The dictation flow and the look: shortcut copy, model preparation wording, exact undo, the
// overlay's level models and placement, and a real voice against the halo's headroom.
#include "diagnostics/FeatureDiagnostics.h"
#include "diagnostics/FeatureSubjects.h"

#include "core/DictationShortcut.h"
#include "core/ModelPreparationStatus.h"
#include "core/PrivateSessionController.h"
#include "core/Settings.h"
#include "desktop/HotkeyManager.h"
#include "diagnostics/DiagnosticDictationController.h"
#include "dictation/OverlayPlacement.h"
#include "dictation/SignalMeterModel.h"
#include "dictation/VoiceHaloModel.h"
#include "dictation/VoiceLevelMeter.h"
#include "platform/AudioFileLoader.h"
#include "platform/AudioInputDevice.h"
#include "processing/WholePhraseReplacer.h"
#include "ui/DarkAppearance.h"

#include <QApplication>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace tavo::FeatureDiagnostics {
namespace {

double level(std::span<const float> samples) { return VoiceLevelMeter::normalizedLevel(samples); }

// A sine advancing 0.31 radians a sample, so about 20 samples make one period. The 760-sample
// tones below span some 37 periods, enough for their level to depend on the amplitude rather than
// on where the wave is cut.
std::vector<float> tone(std::size_t count, double amplitude) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(amplitude * std::sin(0.31 * static_cast<double>(i)));
    return samples;
}

double largest(const std::array<double, SignalMeterModel::barCount>& levels) {
    return *std::max_element(levels.begin(), levels.end());
}

double smallest(const std::array<double, SignalMeterModel::barCount>& levels) {
    return *std::min_element(levels.begin(), levels.end());
}

// Returns false at the first expectation that fails, without saying which one.
// checkPhraseBoundaries calls it and reports any of them under a single message.
bool levelModelsHold() {
    const auto block = [](float value) { return std::vector<float>(128, value); };
    // Silence must give exactly zero, not merely a small level: checkWaveformLevels tells voice
    // from silence by testing for a level above 0.
    if (level(block(0)) != 0) return false;
    const double faint = level(block(0.006F)), soft = level(block(0.03F)), loud = level(block(0.12F));
    if (!(0 < faint && faint < soft && soft < loud)) return false;

    const std::vector<float> quietTone = tone(760, 0.08), loudTone = tone(760, 0.55);
    const double quietLevel = level(quietTone), loudLevel = level(loudTone);
    // Bounds both ends of the scale: an amplitude of 0.08 must stay under 0.4, and 0.55 must land
    // between 0.65 and 0.85, so that a loud voice reads as loud without reaching the top.
    if (!(quietLevel < 0.4 && 0.65 < loudLevel && loudLevel < 0.85)) return false;

    VoiceHaloModel halo;
    // One step from a fresh halo must already move both rings, with the inner one ahead of the
    // outer.
    halo.targetLevel = quietLevel;
    halo.advance();
    if (!(halo.innerLevel > 0 && halo.outerLevel > 0 && halo.innerLevel > halo.outerLevel)) return false;
    // The model is copied by value, so the levels after the quiet step remain available for
    // comparison once the same halo has advanced towards the loud one.
    const VoiceHaloModel before = halo;
    halo.targetLevel = loudLevel;
    halo.advance();
    if (!(halo.innerLevel > before.innerLevel && halo.outerLevel > before.outerLevel)) return false;

    SignalMeterModel meter;
    meter.ingest(quietTone);
    meter.advanceFrame();
    const double quietPeak = largest(meter.levels);
    if (!(quietPeak > 0)) return false;
    // The same meter goes on from the quiet frame, so a single frame has to lift the highest bar
    // by more than 0.3. A meter that smoothed too heavily would fail here.
    meter.ingest(loudTone);
    meter.advanceFrame();
    const double loudPeak = largest(meter.levels);
    if (!(loudPeak > quietPeak && loudPeak - quietPeak > 0.3)) return false;

    // Feeds seven short blocks, loud at k = 0, 2, 4, 6 and quiet at k = 1, 3, 5, with one frame
    // after each. The bars must then differ by more than 0.25, which fails if they all follow one
    // common level.
    SignalMeterModel alternating;
    for (int k = 0; k < 7; ++k) {
        alternating.ingest(tone(100, k % 2 == 0 ? 0.48 : 0.035));
        alternating.advanceFrame();
    }
    if (!(largest(alternating.levels) - smallest(alternating.levels) > 0.25)) return false;

    // The comparison covers order as well as content, so adding, removing or moving a display mode
    // means changing this list too. The same goes for the positions below.
    const std::array modes{ListeningDisplayMode::fullTranscript, ListeningDisplayMode::waveform,
                           ListeningDisplayMode::signalMeter, ListeningDisplayMode::hidden};
    if (allListeningDisplayModes != modes) return false;
    const std::array positions{ListeningDisplayPosition::bottom,          ListeningDisplayPosition::top,
                               ListeningDisplayPosition::topLeft,         ListeningDisplayPosition::topRight,
                               ListeningDisplayPosition::bottomLeft,      ListeningDisplayPosition::bottomRight,
                               ListeningDisplayPosition::nearTargetWindow};
    if (allListeningDisplayPositions != positions) return false;

    // The area spans x 100 to 1300 and y 200 to 1000, with y growing upwards. For a 400 by 60
    // overlay, the left edge is 100 + 24 = 124 and the right placement starts at 1300 - 400 - 24 =
    // 876. The bottom one sits at 200 + 32 = 232 and the top one at 1000 - 60 - 32 = 908.
    const QRectF visible(100, 200, 1200, 800);
    const auto placed = [&](ListeningDisplayPosition position) {
        PlacementRequest request;
        request.position = position;
        request.size = QSizeF(400, 60);
        request.screens = {PlacementScreen{visible, visible}};
        return overlayFrame(request);
    };
    return placed(ListeningDisplayPosition::topLeft).x() == 124 &&
           placed(ListeningDisplayPosition::topRight).x() == 876 &&
           placed(ListeningDisplayPosition::bottom).y() == 232 && placed(ListeningDisplayPosition::top).y() == 908;
}

// The element at ⌊(n − 1) × 0.9⌋ of an ascending list.
double p90(const std::vector<double>& sorted) {
    // Five elements give 4 × 0.9 = 3.6, hence index 3; a single element gives index 0. The list
    // must not be empty, because size() - 1 would wrap around.
    return sorted[static_cast<std::size_t>(std::floor(static_cast<double>(sorted.size() - 1) * 0.9))];
}

// Restores the private session as the user had it, whatever a check did to it.
class PrivateSessionRestorer {
public:
    // The state is read at construction, so the object has to exist before the first change to the
    // session. The destructor also runs when a failed check leaves by an exception.
    PrivateSessionRestorer() : wasActive_(PrivateSessionController::shared().isActive()) {}
    ~PrivateSessionRestorer() { PrivateSessionController::shared().setActive(wasActive_); }
    // A copy would write the saved state back a second time, at the end of its own lifetime.
    PrivateSessionRestorer(const PrivateSessionRestorer&) = delete;
    PrivateSessionRestorer& operator=(const PrivateSessionRestorer&) = delete;

private:
    bool wasActive_;
};

} // namespace

// The caller supplies the function that applies the look, and the overload without arguments
// passes the application's own. The other checks here that take a callable are split the same way.
void checkDarkOnlyAppearance(const std::function<void(QApplication&)>& applyAppearance) {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    // The pointer is dereferenced on the next line, so this relies on fail() not returning.
    if (!application) fail(QStringLiteral("dark-only application appearance"));
    applyAppearance(*application);
    // "dark" is the one appearance there is: no other name reads as one.
    const bool onlyDark = fromRawValue<AppAppearanceMode>(QStringLiteral("dark")) == AppAppearanceMode::dark &&
                          !fromRawValue<AppAppearanceMode>(QStringLiteral("light")) &&
                          !fromRawValue<AppAppearanceMode>(QStringLiteral("system")) &&
                          UserDefaults::standard().string(SettingsKey::appearanceMode) == QStringLiteral("dark");
    // The window background is dark and the text on it light: the dark look, not the light one.
    const QPalette palette = QApplication::palette();
    // Lightness runs from 0 to 255, so the window must lie in the darker half. A window at 30 with
    // text at 220 passes; with text at 20 it fails, although both are dark.
    const bool darkLook = QApplication::style() && palette.color(QPalette::Window).lightness() < 128 &&
                          palette.color(QPalette::WindowText).lightness() > palette.color(QPalette::Window).lightness();
    if (!onlyDark || !darkLook) fail(QStringLiteral("dark-only application appearance"));
}

void checkDarkOnlyAppearance() { checkDarkOnlyAppearance(&Appearance::applyDark); }

void checkDictationMenuCopy(const InstructionText& configured, const InstructionText& shortcutTest) {
    const DictationShortcut rightAlt = DictationShortcut::defaultShortcut();
    const QString key = DictationShortcut::keyName(61);
    // The mode and shortcut come from the user's settings, so the lines built from them vary
    // between machines and only their fixed parts are looked for. The full wording is compared
    // further down with the default shortcut, where it is known.
    const ActivationMode mode = Settings::activationMode();
    const QString action =
        mode == ActivationMode::toggle
            ? QStringLiteral("Press ") + Settings::dictationShortcut().displayString() + QStringLiteral(" again")
            : QStringLiteral("Release ") + Settings::dictationShortcut().displayString();
    const QString recordingLine = QStringLiteral("Recording locally… ") + action +
                                  QStringLiteral(" to stop and insert, or use the hands-free action below.");
    const QString pageLine = QStringLiteral("Configured shortcut: ") + configured(mode, Settings::dictationShortcut());
    const bool holds =
        key == QStringLiteral("Right Alt") &&
        configured(ActivationMode::hold, rightAlt) ==
            QStringLiteral("Hold Right Alt to dictate; release to stop and insert.") &&
        configured(ActivationMode::toggle, rightAlt) ==
            QStringLiteral("Press Right Alt to start; press it again to stop and insert.") &&
        shortcutTest(ActivationMode::hold, rightAlt) == QStringLiteral("Hold Right Alt briefly, then release.") &&
        shortcutTest(ActivationMode::toggle, rightAlt) == QStringLiteral("Press Right Alt once.") &&
        pageLine.contains(QStringLiteral("Configured shortcut:")) &&
        recordingLine.contains(QStringLiteral("hands-free action below"));
    if (!holds) fail(QStringLiteral("self-explanatory dictation menu copy"));
}

void checkDictationMenuCopy() {
    checkDictationMenuCopy([](ActivationMode m, const DictationShortcut& s) { return configuredInstruction(m, s); },
                           [](ActivationMode m, const DictationShortcut& s) { return shortcutTestInstruction(m, s); });
}

// Covers the wording of preparation progress, where the fraction 0.42 must read as 42%, and the
// choice of microphone, where a saved device may no longer be connected.
void checkTavoCheckup(const DeviceChoice& selected) {
    const auto downloading = ModelPreparationStatus::downloading(TranscriptionModelID::whisperBaseEnglish, 0.42);
    const auto loading = ModelPreparationStatus::loading(TranscriptionModelID::whisperBaseEnglish);
    const std::vector<AudioInputDeviceDescriptor> microphones{{QStringLiteral("Desk Mic"), QStringLiteral("desk")},
                                                              {QStringLiteral("Studio Mic"), QStringLiteral("studio")}};
    // A known identifier must pick its own device even though it is second in the list. The
    // unknown one must fall back to the first entry, "desk", rather than to no device.
    const auto preferred = selected(microphones, QStringLiteral("studio"));
    const auto fallback = selected(microphones, QStringLiteral("missing"));
    const bool holds = downloading.compactTitle() == QStringLiteral("Downloading Whisper Base — English · 42%") &&
                       downloading.checkupDetail() == QStringLiteral("Downloading · 42%") &&
                       loading.compactTitle() == QStringLiteral("Loading Whisper Base — English…") && preferred &&
                       preferred->uniqueID == QStringLiteral("studio") && fallback &&
                       fallback->uniqueID == QStringLiteral("desk");
    if (!holds) fail(QStringLiteral("Tavo Checkup readiness contract"));
}

void checkTavoCheckup() { checkTavoCheckup(&AudioInputDevice::selected); }

// An undo range may be given only when the inserted text ends right at the caret; finding it
// elsewhere in the field is not enough.
void checkUndoAndRetry(const UndoRange& range) {
    const QString field = QStringLiteral("Opening sentence. Tavo inserted this.");
    const QString inserted = QStringLiteral("Tavo inserted this.");
    const QString edited = QStringLiteral("Opening sentence. Tavo inserted this. User edit");
    // The field is 37 characters long and the inserted text 19, so with the caret at the end the
    // range starts at 37 - 19 = 18 and is 19 long. In the edited field the caret is at 47, and the
    // 19 characters before it are no longer the inserted ones, so no range may come back.
    const auto exact = range(inserted, field, TextRange{field.size(), 0});
    const bool holds = exact == TextRange{18, 19} &&
                       !range(QStringLiteral("Different text"), field, TextRange{field.size(), 0}) &&
                       !range(inserted, edited, TextRange{edited.size(), 0});
    if (!holds) fail(QStringLiteral("exact last insertion undo contract"));
}

void checkUndoAndRetry() { checkUndoAndRetry(&ExactInsertionUndoPlanner::range); }

// The supplied controller must still be loading its model, and must stay so for the whole check.
// The default one does, because its engine loader never completes.
void checkDictationTransientRecovery(const std::function<std::unique_ptr<DictationController>()>& makeController) {
    const std::unique_ptr<DictationController> controller = makeController();
    if (controller->state() != DictationState::loadingModel)
        fail(QStringLiteral("dictation model preparation initial state"));
    // Asking to record while the model loads must not leave the loading state behind. The
    // presentation is then resolved by a direct call, with no event loop running in between, and
    // both the state and the preparation status must read as before.
    controller->startRecording(std::nullopt);
    controller->resolveTransientPresentationAfterDelay();
    if (controller->state() != DictationState::loadingModel ||
        !(controller->modelPreparationStatus() == ModelPreparationStatus::loading(Settings::transcriptionModel())))
        fail(QStringLiteral("temporary dictation message must preserve model preparation state"));
}

void checkDictationTransientRecovery() {
    checkDictationTransientRecovery([] { return makeDiagnosticDictationController(); });
}

// In hold mode a release that goes unrecognised would leave the trigger down. This plays a press
// with Control and a release without it, and expects the trigger to be up afterwards.
void checkShortcutReleaseRecovery(const std::function<void(HotkeyManager&, const KeyEvent&)>& handle) {
    constexpr std::uint16_t keyD = 2;
    constexpr std::uint64_t control = static_cast<std::uint64_t>(ModifierFlag::control);
    HotkeyManager manager;
    manager.setDictationShortcut(DictationShortcut{keyD, control});
    manager.setActivationMode(ActivationMode::hold);
    handle(manager, KeyEvent{KeyEvent::Type::keyDown, keyD, control});
    // The press has to register first; otherwise the release check below would pass without having
    // tested anything.
    if (!manager.triggerDown()) fail(QStringLiteral("modified shortcut press"));
    // Control was let go first, so the key's release carries no modifier.
    handle(manager, KeyEvent{KeyEvent::Type::keyUp, keyD, 0});
    if (manager.triggerDown())
        fail(QStringLiteral("modified shortcut must recover when its modifier is released first"));
}

void checkShortcutReleaseRecovery() {
    checkShortcutReleaseRecovery(
        [](HotkeyManager& manager, const KeyEvent& event) { manager.handleTriggerEvent(event); });
}

// A meeting counts as private if the session was private when its capture began or became so while
// it ran, and that mark must not carry over to the next meeting.
void checkMeetingCapturePrivacy(const std::function<void(DictationController&)>& markPrivate) {
    // Declared before the controller so that it is destroyed after it: the user's session state
    // comes back once the controller is gone.
    const PrivateSessionRestorer restorer;
    PrivateSessionController& session = PrivateSessionController::shared();
    // A local list plays the part of the history, so the check neither reads nor changes stored
    // meetings.
    QStringList history{QStringLiteral("existing meeting")};
    const std::unique_ptr<DictationController> controller = makeDiagnosticDictationController();
    // One meeting from the start of its capture to the moment it would be kept.
    const auto meeting = [&](const QString& entry, bool privateAtStart, bool madePrivateWhileRecording) {
        // Set before the capture starts, because the first case depends on the session already
        // being private at that moment.
        session.setActive(privateAtStart);
        controller->setCaptureActive(CaptureSource::meeting, true);
        if (madePrivateWhileRecording) {
            session.setActive(true);
            markPrivate(*controller);
        }
        // The privacy of the capture is read while it is still active, before the next line ends
        // it.
        if (!controller->meetingCapturePrivacy().wasPrivate) history.append(entry);
        controller->setCaptureActive(CaptureSource::meeting, false);
        // Clears the session for the next meeting, so that a later private result could come only
        // from the controller's own mark.
        session.setActive(false);
    };

    meeting(QStringLiteral("private meeting"), true, false);
    if (history != QStringList{QStringLiteral("existing meeting")})
        fail(QStringLiteral("meeting started in Private Session must not enter history"));
    meeting(QStringLiteral("meeting made private"), false, true);
    if (history != QStringList{QStringLiteral("existing meeting")})
        fail(QStringLiteral("meeting made private while recording must not enter history"));
    // Run last on purpose: after two private meetings it shows that the controller forgets the
    // earlier mark, since otherwise this entry would be missing.
    meeting(QStringLiteral("normal meeting"), false, false);
    if (history != QStringList{QStringLiteral("existing meeting"), QStringLiteral("normal meeting")})
        fail(QStringLiteral("normal meeting history persistence"));
}

void checkMeetingCapturePrivacy() {
    checkMeetingCapturePrivacy([](DictationController& controller) { controller.markCurrentRecordingPrivate(); });
}

// The first "Ann" stands alone and is replaced, while the one that begins "Annika" is followed by
// more letters and must stay. The level, display list and placement expectations run here as well,
// once the phrase check has passed.
void checkPhraseBoundaries(const PhraseReplacement& replace) {
    if (replace(QStringLiteral("Ann"), QStringLiteral("Anne"), QStringLiteral("Ann met Annika")) !=
        QStringLiteral("Anne met Annika"))
        fail(QStringLiteral("phrase boundaries"));
    if (!levelModelsHold()) fail(QStringLiteral("listening display modes"));
}

void checkPhraseBoundaries() { checkPhraseBoundaries(&WholePhraseReplacer::replace); }

// Plays a recording through one halo, window by window, and checks that real speech leaves room
// below the top of the scale. Only whole windows count: 1000 samples give two, at 0 and 341, and
// the remaining 318 are ignored.
void checkWaveformLevels(const std::vector<float>& samples) {
    constexpr std::size_t window = 341;
    std::vector<double> positive, inner;
    VoiceHaloModel halo;
    for (std::size_t offset = 0; offset + window <= samples.size(); offset += window) {
        const double l = level(std::span(samples).subspan(offset, window));
        // The halo carries its levels from one window to the next, so the windows must be fed in
        // recording order; sorting waits until all have been read.
        halo.targetLevel = l;
        halo.advance();
        // Silent windows are left out, so that pauses do not pull the percentile of the voice
        // down. The halo's levels are kept for every window, as it goes on moving through a pause.
        if (l > 0) positive.push_back(l);
        inner.push_back(halo.innerLevel);
    }
    // Must come before the percentiles and back(), which need at least one element. A silent
    // recording, or one shorter than a window, ends here. A positive level also means that the
    // inner list has an entry.
    if (positive.empty()) fail(QStringLiteral("waveform audio fixture"));
    std::sort(positive.begin(), positive.end());
    std::sort(inner.begin(), inner.end());
    // Each series has two limits: the 90th percentile bounds ordinary speech, and the higher limit
    // on the maximum leaves room for brief peaks. The halo's limits are tighter than those for the
    // raw level.
    const bool headroom = p90(positive) < 0.6 && positive.back() < 0.8 && p90(inner) < 0.55 && inner.back() < 0.7;
    if (!headroom) fail(QStringLiteral("waveform real-voice headroom"));
}

void checkWaveformAudio(const QString& referencePath) {
    checkWaveformLevels(AudioFileLoader::load16kMono(referencePath));
}

} // namespace tavo::FeatureDiagnostics
