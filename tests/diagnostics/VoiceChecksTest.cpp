// The file export, Voice Studio, section joining and reference-file checks: they pass on the real
// pages with the repository's reference files, and a broken page or a different file fails each
// with its exact line.
#include "CheckFailure.h"
#include "core/TavoError.h"
#include "diagnostics/FeatureDiagnostics.h"
#include "diagnostics/VoiceCheckSubjects.h"
#include "support/TestSupport.h"
#include "ui/BundleResources.h"
#include "ui/TavoDecorativeImageView.h"
#include "voice/LocalVoiceSynthesisEngine.h"
#include "voice/VoiceSectionJoiner.h"
#include "voice/studio/VoiceStudioWidgets.h"
#include "workbench/WhatsNewWindowController.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLayout>
#include <QPixmap>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

namespace tavo {
namespace {

namespace F = FeatureDiagnostics;
using test::failed;
using test::failureOf;

QString reference(const char* name) {
    return test::sourcePath(QStringLiteral("resources/reference/") + QString::fromLatin1(name));
}

// The altered reference files get a scratch folder, so the delivered ones are never written to.
QString writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = test::makeScratchDir(QStringLiteral("reference")) + QLatin1Char('/') + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    return path;
}

// A file that cannot be opened gives an empty array. The passage test compares the result with the
// program's own script before using it, so an unreadable file stops that test at once.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A page built as the application builds it, then broken by `breakIt`.
std::function<std::unique_ptr<VoiceStudioWindowController>()> brokenPage(const std::function<void(QWidget*)>& breakIt) {
    // The breaking function is captured by value, because the returned maker is called later, when
    // the argument may be gone. Each call builds a new page, so one case cannot damage another's.
    return [breakIt] {
        auto page = std::make_unique<VoiceStudioWindowController>(VoiceStudioServices{});
        // The damage is done before the page is handed over: the check receives a finished page
        // and has no other point at which to be disturbed.
        breakIt(page->window());
        return page;
    };
}

// What the Voice Studio check reads of the button class; that a press and release still click
// it is the kit's own test.
static_assert(!TavoActionButton::handlesMouseItself());
// These are settled at compile time, so a button class that answers otherwise stops the build
// before any test can run.
static_assert(TavoActionButton::drawsPressedState());

// Each case starts from a subject that is sound by default and changes one part of it, so the
// message can be traced to that part. The subjects are plain values with replaceable functions,
// which is why no global state needs restoring.
TEST(VoiceChecksTest, EachCheckFailsWhenItsSubjectIsBroken) {
    using Format = FileTranscriptExportFormat;
    // Takes a function that alters the default export subject and returns the check to run on it.
    // Nothing is checked yet: that happens in the loop after the table.
    const auto exportsWith = [](auto change) {
        F::FileTranscriptExports exports;
        change(exports);
        // The subject is captured by copy, since the local one no longer exists when the loop
        // calls this.
        return [exports] { F::checkFileTranscriptExports(exports); };
    };
    const auto studioWith = [](auto change) {
        F::VoiceStudioSubject subject;
        // The page maker is set before the change is applied, so a case about the page can replace
        // it while the others get an intact page.
        subject.makePage = [] { return std::make_unique<VoiceStudioWindowController>(VoiceStudioServices{}); };
        change(subject);
        return [subject] { F::checkVoiceStudio(subject); };
    };
    const QString tracking =
        failed(QStringLiteral("action buttons must keep native tracking with restrained shared motion"));
    // The quick passage, the full passage and the manifest share this one line, so the message
    // cannot tell them apart. The case label has to.
    const QString enrollment = failed(QStringLiteral("voice studio enrollment and model manifest"));
    // The label is printed when a comparison fails, and the message is the complete text expected
    // from the check, not a part of it.
    const struct {
        const char* what;
        std::function<void()> check;
        QString message;
    } cases[] = {
        {"a Markdown export without its final line feed", exportsWith([](F::FileTranscriptExports& e) {
             e.data = [](Format format, const QString& text, const QString& source) {
                 QByteArray bytes = FileTranscriptDocument::data(format, text, source);
                 // Only Markdown loses its last byte. The other formats pass through untouched, so
                 // the verdict must come from this one.
                 if (format == Format::markdown) bytes.chop(1);
                 return bytes;
             };
         }),
         failed(QStringLiteral("file transcript export formats"))},
        {"a PDF export cut after its first page", exportsWith([](F::FileTranscriptExports& e) {
             e.data = [](Format format, const QString& text, const QString& source) {
                 // The first 1000 bytes keep the signature that opens a PDF but lose what follows,
                 // including the cross-reference data at its end. A check that looked only at the
                 // start of the file would accept this.
                 return format == Format::pdf ? FileTranscriptDocument::data(format, text, source).left(1000)
                                              : FileTranscriptDocument::data(format, text, source);
             };
         }),
         failed(QStringLiteral("file transcript export formats"))},
        {"formats offered in another order",
         exportsWith([](F::FileTranscriptExports& e) { std::swap(e.formats[2], e.formats[3]); }),
         failed(QStringLiteral("file transcript export formats"))},
        {"Markdown saved as .markdown", exportsWith([](F::FileTranscriptExports& e) {
             // The exported bytes stay correct here and only the name ending is wrong.
             e.fileExtension = [](Format format) {
                 return format == Format::markdown ? QStringLiteral("markdown")
                                                   : FileTranscriptExport::fileExtension(format);
             };
         }),
         failed(QStringLiteral("file transcript export formats"))},
        {"an editor the prefill cannot find", studioWith([](F::VoiceStudioSubject& s) {
             s.makePage = brokenPage([](QWidget* window) {
                 // Views are found by object name, so clearing the name hides the editor from the
                 // prefill although the widget is still on the page.
                 F::findView(window, QStringLiteral("tavo.voice.generation-editor"))->setObjectName({});
             });
         }),
         failed(QStringLiteral("Read Selection Voice Studio prefill"))},
        {"a consent box in the wrong colour", studioWith([](F::VoiceStudioSubject& s) {
             s.makePage = brokenPage([](QWidget* window) {
                 // The result of the cast is used directly, so the view with this name has to be a
                 // WrappingCheckBox. If its class changes, this case must change with it.
                 dynamic_cast<VoiceStudioWidgets::WrappingCheckBox*>(
                     F::findView(window, QStringLiteral("tavo.voice.consent")))
                     ->setContentTint(Qt::white);
             });
         }),
         failed(QStringLiteral("Read Selection Voice Studio prefill"))},
        {"a quality rule that takes a whisper for a voice", studioWith([](F::VoiceStudioSubject& s) {
             s.recordingQuality = [](std::span<const float> samples, double minimum, double maximum) {
                 VoiceRecordingQuality quality = VoiceRecordingQuality::measure(samples, minimum, maximum);
                 // The real measurement is taken first and only its level is raised, by a factor
                 // of 100 or 40 dB: an RMS of 0.001 would read as 0.1.
                 quality.rms *= 100;
                 return quality;
             };
         }),
         failed(QStringLiteral("voice studio recording quality"))},
        {"a quick passage that asks for consent", studioWith([](F::VoiceStudioSubject& s) {
             // The sentence replaces the whole quick passage. What must be refused is its request
             // for consent, which the passage is not allowed to make.
             s.quickScript = QStringLiteral("I consent to my private Tavo voice model.");
         }),
         enrollment},
        {"a full passage barely longer than the quick one",
         studioWith([](F::VoiceStudioSubject& s) { s.fullScript = s.quickScript.repeated(8); }), enrollment},
        {"a manifest that lost a file", studioWith([](F::VoiceStudioSubject& s) { s.manifest.pop_back(); }),
         enrollment},
        {"a button that tracks the mouse itself",
         studioWith([](F::VoiceStudioSubject& s) { s.buttonHandlesMouseItself = true; }), tracking},
        {"a button that draws no pressed state",
         studioWith([](F::VoiceStudioSubject& s) { s.buttonDrawsPressedState = false; }), tracking},
        // The button is judged last, whatever else is wrong.
        {"a broken manifest and a button that tracks the mouse", studioWith([](F::VoiceStudioSubject& s) {
             s.manifest.clear();
             // Both faults are present at once, and the expected line is the one for the manifest.
             // That fixes the order of the two verdicts, which the single-fault cases cannot show.
             s.buttonHandlesMouseItself = true;
         }),
         enrollment},
        {"a click between two samples",
         [] { F::checkVoiceSectionJoining([](const auto&, int) {
                  // The rise from 0.0 to 0.5 is the step of 0.5 in the expected line, and the two
                  // values are its samples=2. The input sections are ignored, so these figures do
                  // not depend on them.
                  return std::vector<float>{0.0F, 0.5F};
              }); },
         failed(QStringLiteral("Voice sections must join without loudness jumps ratio=1.0 step=0.5 samples=2"))},
        {"level but as long as both sections",
         [] { F::checkVoiceSectionJoining([](const auto&, int) { return std::vector<float>(2000, 0.25F); }); },
         failed(QStringLiteral("Voice sections must join without loudness jumps ratio=1.0 step=0.0 samples=2000"))},
        // Silence is level and smooth, but the voice is gone.
        {"a joiner that loses everything",
         [] { F::checkVoiceSectionJoining([](const auto&, int) { return std::vector<float>{}; }); },
         failed(QStringLiteral("Voice sections must join without loudness jumps ratio=0.0 step=0.0 samples=0"))},
    };
    // The checks run here, one by one. failureOf turns a thrown failure into its text and gives an
    // empty string when nothing was thrown, so a broken subject that passes also fails the
    // comparison.
    for (const auto& c : cases)
        EXPECT_EQ(failureOf(c.check), c.message) << c.what;

    // Measured levels carry the rounding of 32-bit sums; the line gives them in full.
    const auto concatenated = [](const std::vector<std::vector<float>>& sections, int) {
        // The sections are copied one after the other with no levelling and no overlap. Their own
        // difference in loudness remains, measured as a ratio of about 3, and all 2000 samples are
        // kept.
        std::vector<float> joined;
        for (const auto& section : sections)
            joined.insert(joined.end(), section.begin(), section.end());
        return joined;
    };
    const auto firstOnly = [](const std::vector<std::vector<float>>& sections, int rate) {
        // The real joiner is used, but on the first section alone. The result is level and smooth,
        // with a ratio near 1 and a step near 0.016, so the 1000 samples are what gives the loss
        // away.
        return VoiceSectionJoiner::joinForDiagnostics({sections.front()}, rate);
    };
    const struct {
        const char* what;
        F::SectionJoin join;
        // A pattern in place of fixed text, because the last digits depend on rounding: a ratio of
        // 2.9999 and one of 3.0001 are both accepted, while 2.9 or 3.1 is not.
        const char* pattern;
    } joins[] = {
        {"sections laid end to end", concatenated, R"(ratio=(2\.99\d*|3\.0\d*) step=0\.16 samples=2000)"},
        {"a joiner that drops the second section", firstOnly, R"(ratio=1\.0\d* step=0\.016\d* samples=1000)"},
    };
    for (const auto& c : joins) {
        // The fixed part is escaped so that its characters are taken literally, and the whole is
        // anchored so that extra text before or after the figures is a mismatch.
        const QRegularExpression line(QRegularExpression::anchoredPattern(
            QRegularExpression::escape(failed(QStringLiteral("Voice sections must join without loudness jumps "))) +
            QString::fromLatin1(c.pattern)));
        const QString message = failureOf([&] { F::checkVoiceSectionJoining(c.join); });
        EXPECT_TRUE(line.match(message).hasMatch()) << c.what << ": " << message.toStdString();
    }
}

// Reference checks on the real windows, with the repository's files and with others.
TEST(ReferenceChecksTest, RealPagesPassWithTheDeliveredFiles) {
    // No window is passed in these three calls, unlike in the tests below, so the checks work on
    // pages they obtain themselves. An empty string means that nothing was thrown.
    EXPECT_EQ(failureOf([] { F::checkSplashArtwork(reference("SplashArtwork.png")); }), QString());
    EXPECT_EQ(failureOf([] { F::checkVoiceStudioHero(reference("VoiceStudioHero.png")); }), QString());
    EXPECT_EQ(failureOf([] { F::checkVoiceEnrollment(reference("full-enrollment-script.txt")); }), QString());
    // The bundle carries its own copy of the delivered pictures: a picture replaced in one place
    // and not the other shows up here; what the program shows is saved in the temp folder.
    for (const char* name : {"SplashArtwork", "VoiceStudioHero"}) {
        const QString file = QString::fromLatin1(name) + QStringLiteral(".png");
        // The temporary Latin-1 bytes live until the end of this statement, which is long enough
        // for reference to read the pointer.
        const QImage delivered(reference(file.toLatin1().constData()));
        const QImage shown = BundleResources::builtIn(QString::fromLatin1(name));
        // Two QImages in different pixel formats do not compare as equal even if they look the
        // same, so both are brought to one format first.
        if (delivered.convertToFormat(QImage::Format_ARGB32) != shown.convertToFormat(QImage::Format_ARGB32)) {
            // Outside the test's scratch folder, which goes with the test.
            const QString rendered = QDir::temp().filePath(QStringLiteral("tavo-rendered-") + file);
            shown.save(rendered);
            // This failure does not end the test, so the second picture is still compared and
            // saved when the first one differs.
            ADD_FAILURE() << name << " differs from resources/reference/" << file.toStdString()
                          << "; the program's rendering is " << rendered.toStdString();
        }
    }
}

TEST(ReferenceChecksTest, SplashArtworkFailsForAnotherImageOrABrokenPage) {
    const QString splash = reference("SplashArtwork.png");
    const QString notAnImage = writeFile(QStringLiteral("splash.png"), "not an image");
    // Returns a check that builds its own window when it runs, damages it and then judges it. The
    // path and the damage are held by value, so the table can outlive the temporaries it was
    // filled from.
    const auto onPage = [](const QString& path, const std::function<void(QWidget*)>& breakIt) {
        return [path, breakIt] {
            // The controller stays alive until the check has returned, as the window it hands out
            // is used throughout.
            WhatsNewWindowController whatsNew;
            breakIt(whatsNew.window());
            F::checkSplashArtwork(path, whatsNew.window());
        };
    };
    // With the page left alone, a failure can only come from the file.
    const auto unchanged = [](QWidget*) {};
    // The expected lines also fix the order of judgement: first whether the reference can be read,
    // then the artwork and its page, and last the layout.
    const struct {
        const char* what;
        std::function<void()> check;
        QString message;
    } cases[] = {
        {"another image", onPage(reference("VoiceStudioHero.png"), unchanged),
         failed(QStringLiteral("splash artwork"))},
        {"the artwork one pixel off",
         onPage(writeFile(QStringLiteral("off.png"),
                          [&] {
                              QImage image(splash);
                              // One changed pixel must be enough, so the comparison has no
                              // tolerance. The position has to lie inside the picture, which
                              // therefore must be larger than 360 in both directions.
                              image.setPixelColor(360, 360, Qt::red);
                              QByteArray bytes;
                              QBuffer buffer(&bytes);
                              // QImage saves only to a device that is open for writing. PNG is
                              // lossless, so every other pixel survives the round trip and the red
                              // one stays the sole difference.
                              buffer.open(QIODevice::WriteOnly);
                              image.save(&buffer, "PNG");
                              return bytes;
                          }()),
                unchanged),
         failed(QStringLiteral("splash artwork"))},
        {"a file that is no image", onPage(notAnImage, unchanged), failed(QStringLiteral("splash artwork reference"))},
        {"a file that is not there", onPage(notAnImage + QStringLiteral(".missing"), unchanged),
         failed(QStringLiteral("splash artwork reference"))},
        {"a page without its copy column",
         onPage(splash,
                [](QWidget* window) { F::findView(window, QStringLiteral("tavo.whats-new.copy"))->setObjectName({}); }),
         failed(QStringLiteral("splash artwork"))},
        {"artwork shrunk below 300 points",
         onPage(splash,
                [](QWidget* window) {
                    // A fixed size sets the minimum and the maximum together, so the layout cannot
                    // stretch the artwork back. 280 is below the limit of 300 that the case is
                    // about.
                    F::findView(window, QStringLiteral("tavo.whats-new.splash-artwork"))->setFixedSize(280, 280);
                }),
         failed(QStringLiteral("splash artwork layout"))},
        {"artwork running into the copy",
         onPage(splash,
                [](QWidget* window) {
                    QWidget* copy = F::findView(window, QStringLiteral("tavo.whats-new.copy"));
                    // As a child of the artwork, the copy is placed inside its area. It keeps its
                    // object name, so it is still found and the verdict falls on the layout and
                    // not on a missing view.
                    copy->setParent(F::findView(window, QStringLiteral("tavo.whats-new.splash-artwork")));
                }),
         failed(QStringLiteral("splash artwork layout"))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOf(c.check), c.message) << c.what;
}

TEST(ReferenceChecksTest, VoiceStudioHeroFailsForAnotherImageOrABrokenPage) {
    const QString hero = reference("VoiceStudioHero.png");
    // The same arrangement as for the splash page: a new page for each run, damaged before it is
    // judged and alive until the check returns.
    const auto onPage = [](const QString& path, const std::function<void(QWidget*)>& breakIt) {
        return [path, breakIt] {
            VoiceStudioWindowController page(VoiceStudioServices{});
            breakIt(page.window());
            F::checkVoiceStudioHero(path, page.window());
        };
    };
    const auto unchanged = [](QWidget*) {};
    // A 2:1 drawing: shown by the page and delivered as the reference, but too tall for the hero.
    const QString square = writeFile(QStringLiteral("narrow.png"), [] {
        QImage image(600, 300, QImage::Format_ARGB32);
        // A QImage made from a size alone holds undefined pixels, so it has to be filled before it
        // is saved.
        image.fill(Qt::darkGreen);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }());
    // As with the splash artwork, a file that cannot be read as an image, a wrong picture and a
    // wrong layout each have their own line.
    const struct {
        const char* what;
        std::function<void()> check;
        QString message;
    } cases[] = {
        {"another image", onPage(reference("SplashArtwork.png"), unchanged),
         failed(QStringLiteral("voice studio hero artwork"))},
        {"a text file", onPage(reference("full-enrollment-script.txt"), unchanged),
         failed(QStringLiteral("voice studio hero reference"))},
        {"artwork that is no decorative image",
         onPage(hero,
                [](QWidget* window) {
                    QWidget* artwork = F::findView(window, QStringLiteral("tavo.voice.studio-hero-artwork"));
                    // The name moves from the real artwork to an empty widget under the same
                    // parent. The lookup then succeeds, but what it finds is not a
                    // TavoDecorativeImageView. The parent owns the new widget and deletes it with
                    // the page.
                    artwork->setObjectName({});
                    (new QWidget(artwork->parentWidget()))
                        ->setObjectName(QStringLiteral("tavo.voice.studio-hero-artwork"));
                }),
         failed(QStringLiteral("voice studio hero artwork"))},
        {"a hero 150 points high",
         onPage(hero,
                [](QWidget* window) {
                    // The artwork stays correct and only the height of the area around it changes,
                    // so the verdict must be the one on layout.
                    F::findView(window, QStringLiteral("tavo.voice.studio-hero"))->setFixedHeight(150);
                }),
         failed(QStringLiteral("voice studio hero layout"))},
        {"copy reaching past the middle",
         onPage(hero,
                [](QWidget* window) {
                    // A minimum width of 700 carries the right edge of the copy past the middle as
                    // long as the hero is narrower than 1400.
                    F::findView(window, QStringLiteral("tavo.voice.studio-hero-copy"))->setMinimumWidth(700);
                }),
         failed(QStringLiteral("voice studio hero layout"))},
        {"a 2:1 artwork",
         onPage(square,
                [&](QWidget* window) {
                    // The page is given the very file that serves as the reference, so the
                    // comparison of pictures passes and the check goes on to the layout. The path
                    // is captured by reference, which holds because the loop runs within this
                    // function.
                    qobject_cast<TavoDecorativeImageView*>(
                        F::findView(window, QStringLiteral("tavo.voice.studio-hero-artwork")))
                        ->setImage(QPixmap(square));
                }),
         failed(QStringLiteral("voice studio hero layout"))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOf(c.check), c.message) << c.what;
}

TEST(ReferenceChecksTest, VoiceEnrollmentFailsForAnotherPassageOrABrokenPage) {
    // The delivered file may end in a line break that the built-in script lacks, so surrounding
    // white space is removed before the two are compared.
    const QString passage = QString::fromUtf8(bytesOf(reference("full-enrollment-script.txt"))).trimmed();
    // The altered passages below are built from this text. If it already differed from the
    // program's script, they would fail for the wrong reason, so the test ends here.
    ASSERT_EQ(passage, VoiceProfileStore::fullEnrollmentScript());
    // Sectioning defaults to the engine's own function. Two cases replace it: one cuts at 800
    // characters whatever length is asked for, the other returns the passage in one piece.
    const auto check = [](const QString& path, const std::function<void(QWidget*)>& breakIt,
                          F::Sectioning sections = &LocalVoiceSynthesisEngine::chunk) {
        return [path, breakIt, sections] {
            VoiceStudioWindowController page(VoiceStudioServices{});
            breakIt(page.window());
            // The script is always the program's own. A case can vary the file, the sectioning or
            // the page, and the other two stay as delivered.
            F::checkVoiceEnrollment(path, VoiceProfileStore::fullEnrollmentScript(), sections, page.window());
        };
    };
    const auto unchanged = [](QWidget*) {};
    const QString delivered = reference("full-enrollment-script.txt");
    // Several unrelated faults of the page share this line: a mode picker that must not exist, the
    // wording of the consent box, the Delete Voice button and the step identifiers.
    const QString interface = failed(QStringLiteral("voice enrollment mode interface"));
    const QString alignment =
        failed(QStringLiteral("Voice Studio workflow badges and copy must share a centered alignment"));
    // An empty expected message marks a case that must pass. Line breaks around the passage are
    // accepted, while a single space before the last one is not, so the check does not ignore
    // white space in general.
    const struct {
        const char* what;
        std::function<void()> check;
        QString message;
    } cases[] = {
        {"newlines around the passage",
         check(writeFile(QStringLiteral("lines.txt"), "\n\r\n" + passage.toUtf8() + "\n\n"), unchanged), QString()},
        {"a trailing space", check(writeFile(QStringLiteral("space.txt"), passage.toUtf8() + " \n"), unchanged),
         failed(QStringLiteral("full voice enrollment script"))},
        {"the quick passage",
         check(writeFile(QStringLiteral("quick.txt"), VoiceProfileStore::quickEnrollmentScript().toUtf8()), unchanged),
         failed(QStringLiteral("full voice enrollment script"))},
        {"sections cut at 800 characters",
         check(delivered, unchanged,
               [](const QString& text, int) { return LocalVoiceSynthesisEngine::chunk(text, 800); }),
         failed(QStringLiteral("voice generation section continuity"))},
        {"a passage never split",
         check(delivered, unchanged, [](const QString& text, int) { return std::vector<QString>{text}; }),
         failed(QStringLiteral("voice generation section continuity"))},
        {"a page with a mode picker",
         check(delivered,
               [](QWidget* window) {
                   (new QWidget(F::findView(window, QStringLiteral("tavo.voice.voice-card"))))
                       ->setObjectName(QStringLiteral("tavo.voice.enrollment-mode"));
               }),
         interface},
        {"a consent box that says consent",
         check(delivered,
               [](QWidget* window) {
                   // Only the label changes. The box keeps its object name and is still found, so
                   // its wording alone is what fails.
                   qobject_cast<QAbstractButton*>(F::findView(window, QStringLiteral("tavo.voice.consent")))
                       ->setText(QStringLiteral("I consent to using my own voice, kept private on this computer."));
               }),
         interface},
        {"a page without Delete Voice",
         check(delivered,
               [](QWidget* window) {
                   // The button is looked up by its label and not by an object name, so renaming
                   // it is enough to make it missing.
                   F::findButton(window, QStringLiteral("Delete Voice"))->setText(QStringLiteral("Remove Voice"));
               }),
         interface},
        {"a workflow step without its identifier",
         check(delivered,
               [](QWidget* window) {
                   // The step stays visible on the page and loses only the name by which it is
                   // found.
                   F::findView(window, QStringLiteral("tavo.voice.workflow.engine"))->setObjectName({});
               }),
         interface},
        {"a badge glyph without its identifier",
         check(delivered,
               [](QWidget* window) {
                   // A missing glyph is reported as a fault in the structure of a step, not in the
                   // interface as a missing step is.
                   F::findView(window, QStringLiteral("tavo.voice.workflow.badge.glyph"))->setObjectName({});
               }),
         failed(QStringLiteral("Voice Studio workflow step structure"))},
        {"a badge of 24 points",
         check(delivered,
               [](QWidget* window) {
                   // The badge is still square and still has its name. Its changed size must be
                   // caught by the line on alignment, which thus covers the size of badges too.
                   F::findView(window, QStringLiteral("tavo.voice.workflow.create.badge"))->setFixedSize(24, 24);
               }),
         alignment},
        {"copy pinned to the top of its step",
         check(delivered,
               [](QWidget* window) {
                   QWidget* copy = F::findView(window, QStringLiteral("tavo.voice.workflow.output.copy"));
                   // The alignment can be set only by the layout that holds the copy directly,
                   // which is why it is reached through the parent. The call has no effect on a
                   // widget that sits in a nested layout.
                   copy->parentWidget()->layout()->setAlignment(copy, Qt::AlignTop);
               }),
         alignment},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOf(c.check), c.message) << c.what;

    // A passage that cannot be read is the system's error, not a verdict on the passage.
    const QString unreadable = failureOf(check(delivered + QStringLiteral(".missing"), unchanged));
    // Both conditions are needed: an empty string would mean that the check had passed, and it
    // would also satisfy the next line.
    EXPECT_FALSE(unreadable.isEmpty());
    EXPECT_FALSE(unreadable.startsWith(QStringLiteral("Feature diagnostic failed"))) << unreadable.toStdString();
}

} // namespace
} // namespace tavo
