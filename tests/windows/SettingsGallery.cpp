// Renders the Settings window on every page, in its main states, to PNG files to be looked at.
#include "SettingsTestSupport.h"

#include "support/LayoutCheck.h"

#include "ui/DarkAppearance.h"
#include "windows/SettingsWindowController.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QVBoxLayout>
#include <QWidget>

#include <optional>

using namespace tavo;
using namespace tavo::test;

namespace {

class SettingsGallery : public FreshSettings {
protected:
    void SetUp() override {
        FreshSettings::SetUp();
        // The application's one look, as every start gives it.
        Appearance::applyDark(*qApp);
    }

    SettingsDesktop desktop;

    static QString folder() {
        const QString dir = qEnvironmentVariable("TAVO_GALLERY_DIR", QDir::temp().filePath(QStringLiteral("settings")));
        QDir().mkpath(dir);
        return dir;
    }
    // Checks the layout at the minimum, a large and the default size (or `sizes`), and writes each
    // to a PNG file (the default one without a suffix).
    static void save(QWidget& widget, const QString& name, std::optional<CheckedSizes> sizes = std::nullopt) {
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::processEvents();
        LayoutCheckSteps steps;
        steps.afterCheck = [&](const QString& size) {
            const QString file = size == QLatin1String("default") ? name : name + QLatin1Char('-') + size;
            const QImage image = widget.grab().toImage();
            ASSERT_FALSE(image.isNull());
            ASSERT_TRUE(image.save(QDir(folder()).filePath(file + QStringLiteral(".png"))));
        };
        expectSoundLayoutAtSizes(widget, name, sizes ? *sizes : checkedSizesOf(widget), steps);
    }
    void render(SettingsWindowController& settings, int page, const QString& name) {
        settings.prepareForDiagnostics(page);
        settings.window()->setAttribute(Qt::WA_DontShowOnScreen);
        settings.window()->show();
        waitUntil([&] { return settings.microphonePopup()->count() > 0; });
        save(*settings.window(), name);
    }
};

TEST_F(SettingsGallery, EveryPage) {
    SettingsWindowController settings(desktop.services());
    const QStringList names = {QStringLiteral("0-general"), QStringLiteral("1-dictation"), QStringLiteral("2-models"),
                               QStringLiteral("3-intelligence"), QStringLiteral("4-privacy")};
    for (int page = 0; page < SettingsWindowController::pageCount; ++page)
        render(settings, page, names[page]);
}

TEST_F(SettingsGallery, StatesOfTheDictationAndModelsPages) {
    Settings::setTranscriptionModel(TranscriptionModelID::whisperBaseEnglish);
    desktop.parakeetPresent.insert(TranscriptionModelID::parakeetEnglish);
    SettingsWindowController settings(desktop.services());
    render(settings, SettingsWindowController::dictation, QStringLiteral("1-dictation-recording"));
    settings.beginCapture();
    save(*settings.window(), QStringLiteral("1-dictation-recording"));

    settings.updateModelPreparationStatus(
        ModelPreparationStatus::downloading(TranscriptionModelID::whisperBaseEnglish, 0.42));
    render(settings, SettingsWindowController::models, QStringLiteral("2-models-downloading"));
    settings.updateModelPreparationStatus(ModelPreparationStatus::failed(
        TranscriptionModelID::whisperBaseEnglish, QStringLiteral("The downloaded file does not match its checksum.")));
    render(settings, SettingsWindowController::models, QStringLiteral("2-models-failed"));

    // The general page with a failed login change and the sounds off, and no microphone.
    desktop.loginFails = true;
    desktop.microphones.clear();
    SettingsWindowController other(desktop.services());
    render(other, SettingsWindowController::general, QStringLiteral("0-general-failure"));
    other.launchAtLoginCheckbox()->click();
    other.soundPopup()->setCurrentIndex(0);
    other.soundChanged();
    save(*other.window(), QStringLiteral("0-general-failure"));
}

TEST_F(SettingsGallery, PagesEmbeddedWide) {
    SettingsWindowController settings(desktop.services());
    for (int page : {SettingsWindowController::dictation, SettingsWindowController::models}) {
        std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
        host->setAttribute(Qt::WA_DontShowOnScreen);
        host->resize(960, 720);
        QWidget* view = settings.workbenchPage(page);
        // The page fills its host as it fills the workbench's content area.
        auto* fill = new QVBoxLayout(host.get());
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(view);
        QPalette p = host->palette();
        p.setColor(QPalette::Window, QColor(0x16, 0x17, 0x19));
        host->setPalette(p);
        host->setAutoFillBackground(true);
        host->show();
        view->show();
        // The workbench's content area at the window's minimum size (900 × 650 less the sidebar,
        // the context bar and the tab rail), at its default size and a large one.
        save(*host, QStringLiteral("embedded-%1").arg(page), CheckedSizes{{642, 532}, {960, 720}, {1340, 880}});
        settings.prepareForDiagnostics(page); // takes the page back before the host goes
    }
}

} // namespace
