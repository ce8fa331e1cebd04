// File transcript exports, the Voice Studio page and the joining of generated voice sections.
#include "diagnostics/FeatureDiagnostics.h"
#include "diagnostics/VoiceCheckSubjects.h"

#include "ui/TavoPalette.h"
#include "voice/VoiceSectionJoiner.h"
#include "voice/studio/VoiceStudioWidgets.h"

#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>

namespace tavo::FeatureDiagnostics {
namespace {

// The whole text of a text view, or nothing when the view is not one.
std::optional<QString> textOfTextView(QWidget* view) {
    if (const auto* plain = qobject_cast<QPlainTextEdit*>(view)) return plain->toPlainText();
    if (const auto* rich = qobject_cast<QTextEdit*>(view)) return rich->toPlainText();
    return std::nullopt;
}

// The shortest text that reads back as the same 32-bit float, with a fraction digit as floats
// print everywhere else in these messages ("1.0", "0.04", "1e-06").
QString floatText(float value) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = error == std::errc() ? QString::fromLatin1(buffer, end - buffer) : QString::number(value);
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// Root-mean-square of the samples, in 32-bit floats; 0 for none.
float rootMeanSquare(std::span<const float> samples) {
    if (samples.empty()) return 0;
    float sum = 0;
    for (float sample : samples)
        sum += sample * sample;
    return std::sqrt(sum / float(samples.size()));
}

} // namespace

void checkFileTranscriptExports(const FileTranscriptExports& exports) {
    using Format = FileTranscriptExportFormat;
    const QString hello = QStringLiteral("Hello");
    const QString source = QStringLiteral("Interview");
    // A long transcript must come out whole, over as many pages as it needs.
    const QString longText = QStringLiteral("A complete local transcript. ").repeated(500);
    const QByteArray rich = exports.data(Format::richText, hello, source);
    const QByteArray pdf = exports.data(Format::pdf, longText, source);

    QStringList extensions;
    for (Format format : exports.formats)
        extensions.append(exports.fileExtension(format));
    const bool holds =
        exports.formats == std::vector<Format>{Format::plainText, Format::markdown, Format::richText, Format::pdf} &&
        extensions ==
            QStringList{QStringLiteral("txt"), QStringLiteral("md"), QStringLiteral("rtf"), QStringLiteral("pdf")} &&
        QString::fromUtf8(exports.data(Format::markdown, hello, source)) == QStringLiteral("# Interview\n\nHello\n") &&
        rich.size() >= 101 && pdf.startsWith("%PDF") && pdf.size() >= 1001;
    if (!holds) fail(QStringLiteral("file transcript export formats"));
}

void checkFileTranscriptExports() { checkFileTranscriptExports(FileTranscriptExports{}); }

void checkVoiceStudio(const VoiceStudioSubject& subject) {
    // The button's make-up is read first and judged last, after the page's own promises.
    const bool nativeTracking = subject.buttonDrawsPressedState && !subject.buttonHandlesMouseItself;

    {
        const std::unique_ptr<VoiceStudioWindowController> page = subject.makePage();
        page->prefillEditor(QStringLiteral("Read this selection"));
        QWidget* content = page->window();
        const std::optional<QString> editorText =
            textOfTextView(findView(content, QStringLiteral("tavo.voice.generation-editor")));
        const auto* consent = dynamic_cast<VoiceStudioWidgets::WrappingCheckBox*>(
            findView(content, QStringLiteral("tavo.voice.consent")));
        if (editorText != QStringLiteral("Read this selection") || !consent ||
            consent->contentTint() != TavoPalette::accentText())
            fail(QStringLiteral("Read Selection Voice Studio prefill"));
    }

    // 21 s at 16 kHz: a steady take and one too quiet to be heard.
    const std::vector<float> steady(336000, 0.08F);
    const std::vector<float> quiet(336000, 0.001F);
    if (!subject.recordingQuality(steady, 8, 18).isAcceptable() ||
        !(subject.recordingQuality(quiet, 8, 18).rms < 0.015F))
        fail(QStringLiteral("voice studio recording quality"));

    const std::int64_t manifestBytes =
        std::accumulate(subject.manifest.begin(), subject.manifest.end(), std::int64_t(0),
                        [](std::int64_t sum, const VoiceModelFile& file) { return sum + file.size; });
    // The seven published files of the voice model, 198,291,829 bytes in all.
    if (subject.quickScript.size() > 199 || subject.quickScript.contains(QStringLiteral("I consent")) ||
        !subject.quickScript.contains(QStringLiteral("private Tavo voice model")) ||
        !(8 * subject.quickScript.size() < subject.fullScript.size()) || manifestBytes != 198291829)
        fail(QStringLiteral("voice studio enrollment and model manifest"));

    if (!nativeTracking) fail(QStringLiteral("action buttons must keep native tracking with restrained shared motion"));
}

void checkVoiceStudio() { checkVoiceStudio(VoiceStudioSubject{}); }

void checkVoiceSectionJoining(const SectionJoin& join) {
    const std::vector<float> joined = join({std::vector<float>(1000, 0.08F), std::vector<float>(1000, 0.24F)}, 1000);
    const std::span<const float> all(joined);
    const std::size_t edge = std::min<std::size_t>(700, all.size());
    const float head = rootMeanSquare(all.first(edge));
    const float tail = rootMeanSquare(all.last(edge));
    const float ratio = std::max(head, tail) / std::max(std::min(head, tail), 0.000001F);
    float step = 0;
    for (std::size_t i = 1; i < all.size(); ++i)
        step = std::max(step, std::abs(all[i] - all[i - 1]));
    // Shorter than the two sections laid end to end, as they overlap where they meet; longer
    // than either alone, or a section went missing (silence is level and smooth too).
    if (!(ratio <= 1.25F && step <= 0.04F && joined.size() < 2000 && joined.size() > 1000))
        fail(QStringLiteral("Voice sections must join without loudness jumps ratio=") + floatText(ratio) +
             QStringLiteral(" step=") + floatText(step) + QStringLiteral(" samples=") + QString::number(joined.size()));
}

void checkVoiceSectionJoining() { checkVoiceSectionJoining(&VoiceSectionJoiner::joinForDiagnostics); }

} // namespace tavo::FeatureDiagnostics
