/*
 * Shows four totals from the store as cards, above a checkbox that turns collection on or off and
 * a button that resets the totals. What changes on the page goes through refresh, which reads the
 * store and the setting anew. It runs at construction, after a click on the checkbox and whenever
 * footprintsDidChange is posted. The reset does not call it, so the figures on the page stay as
 * they are until refresh next runs.
 */
#include "windows/FootprintsWindowController.h"

#include "core/NotificationCenter.h"
#include "core/Settings.h"
#include "processing/FootprintsStore.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoCardView.h"
#include "ui/TavoCheckBox.h"
#include "ui/TavoFont.h"
#include "ui/TavoHooks.h"
#include "ui/TavoLabel.h"
#include "ui/TavoPalette.h"
#include "ui/TavoSurfaces.h"
#include "windows/PageLabel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace tavo {
namespace {

namespace P = TavoPalette;

TavoLabel* valueLabel(const QString& text) { return makePageLabel(text, 30, QFont::Bold, P::primaryText()); }

} // namespace

// Takes the time the words would need at 40 a minute, less the time spent speaking, in whole
// minutes. For 1000 words and 600 seconds that is 1500 - 600 = 900 seconds, or 15 minutes. If
// speaking took as long or longer, the result is 0.
qint64 FootprintsWindowController::minutesSaved(qint64 words, double speakingSeconds) {
    const double minutes = (static_cast<double>(words) / 40.0 * 60.0 - speakingSeconds) / 60.0;
    // A total that is not a finite number of minutes saves nothing worth showing.
    if (!std::isfinite(minutes) || minutes <= 0) return 0;
    const double rounded = std::round(minutes); // halves away from zero
    // Converting a double beyond the range of qint64 is undefined, so the result is capped. The
    // full maximum would round up to 2^63 as a double, which no longer fits; half of it becomes
    // 2^62, which does.
    constexpr auto largest = static_cast<double>(std::numeric_limits<qint64>::max() / 2);
    return rounded >= largest ? static_cast<qint64>(largest) : static_cast<qint64>(rounded);
}

FootprintsWindowController::FootprintsWindowController(FootprintsStore& store, UserDefaults& defaults, QObject* parent)
    : QObject(parent), store_(store), defaults_(defaults),
      enableCheckbox_(new TavoCheckBox(QStringLiteral("Collect private, aggregate-only Footprints on this computer"))),
      dictationsValue_(valueLabel(QStringLiteral("0"))), wordsValue_(valueLabel(QStringLiteral("0"))),
      timeValue_(valueLabel(QStringLiteral("0 min"))), daysValue_(valueLabel(QStringLiteral("0"))),
      statusLabel_(makePageLabel(QStringLiteral("Footprints are off"), 12.5, QFont::DemiBold, P::secondaryText())),
      page_(QStringLiteral("Tavo Footprints"), QSize(760, 520)) {
    buildContent();
    // The object sent with the notification is ignored, as refresh reads everything again.
    NotificationCenter::shared().observe(Notification::footprintsDidChange, this, [this](QObject*) { refresh(); });
    // Replaces the zeros and the "off" text the labels were created with.
    refresh();
}

FootprintsWindowController::~FootprintsWindowController() = default;

void FootprintsWindowController::buildContent() {
    auto* backdrop = new TavoBackdropView;
    auto* fill = new QVBoxLayout(page_.content());
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(backdrop);

    auto* eyebrow =
        makePageLabel(QStringLiteral("LOCAL ACTIVITY \u00B7 NO TRANSCRIPTS"), 11, QFont::Bold, P::accentText());
    eyebrow->setObjectName(QStringLiteral("tavo.footprints.eyebrow"));
    auto* header = new QVBoxLayout;
    header->setSpacing(6);
    header->addWidget(eyebrow);
    header->addWidget(makePageLabel(QStringLiteral("Footprints"), 31, QFont::Bold, P::primaryText()));
    header->addWidget(makePageLabel(
        QStringLiteral("A small, private view of how Tavo helps\u2014built from totals only. Dictated text, "
                       "recordings, app names, and Private Sessions are never included."),
        14, QFont::Normal, P::secondaryText()));
    statusLabel_->setObjectName(QStringLiteral("tavo.footprints.status"));
    header->addWidget(statusLabel_);

    auto* metrics = new QWidget;
    metrics->setObjectName(QStringLiteral("tavo.footprints.summary"));
    metrics->setFixedHeight(120);
    auto* metricsRow = new QHBoxLayout(metrics);
    metricsRow->setContentsMargins(0, 0, 0, 0);
    metricsRow->setSpacing(12);
    // Equal stretch factors give the four cards the same width.
    metricsRow->addWidget(metricCard(dictationsValue_, QStringLiteral("DICTATIONS")), 1);
    metricsRow->addWidget(metricCard(wordsValue_, QStringLiteral("WORDS")), 1);
    metricsRow->addWidget(metricCard(timeValue_, QStringLiteral("TIME SAVED")), 1);
    metricsRow->addWidget(metricCard(daysValue_, QStringLiteral("ACTIVE DAYS")), 1);

    enableCheckbox_->setObjectName(QStringLiteral("tavo.footprints.enable"));
    enableCheckbox_->setFont(TavoFont::system(13));
    // Connected to clicked rather than toggled: clicked is not emitted by setChecked, so refresh
    // can set the box without writing the setting back and calling itself again.
    connect(enableCheckbox_, &QCheckBox::clicked, this, &FootprintsWindowController::toggleEnabled);
    auto* reset = new TavoActionButton(QStringLiteral("Reset Footprints"), TavoActionButton::Kind::danger);
    reset->setObjectName(QStringLiteral("tavo.footprints.reset"));
    connect(reset, &TavoActionButton::clicked, this, &FootprintsWindowController::resetFootprints);

    auto* controls = new TavoCardView;
    auto* controlsStack = new QVBoxLayout(controls);
    controlsStack->setContentsMargins(16, 15, 16, 15);
    controlsStack->setSpacing(10);
    controlsStack->addWidget(enableCheckbox_);
    controlsStack->addWidget(makePageLabel(
        QStringLiteral("Stored locally as daily counts and durations. Turning this off stops collection; Reset "
                       "permanently removes every Footprint."),
        12, QFont::Normal, P::secondaryText()));
    controlsStack->addWidget(reset, 0, Qt::AlignLeft);

    auto* stack = new QVBoxLayout(backdrop);
    stack->setContentsMargins(26, 46, 26, 24);
    stack->setSpacing(16);
    stack->addLayout(header);
    stack->addWidget(metrics);
    stack->addWidget(controls);
    // Takes up spare height, so the cards stay together at the top when the window grows.
    stack->addStretch(1);
}

QWidget* FootprintsWindowController::metricCard(TavoLabel* value, const QString& caption) {
    // Overrides the primary text colour given by valueLabel.
    value->setTextColor(P::accentText());
    auto* card = new TavoCardView;
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(15, 0, 12, 0);
    column->setSpacing(4);
    // This stretch and the one at the end keep the value and its caption centred vertically in the
    // card.
    column->addStretch(1);
    column->addWidget(value);
    column->addWidget(makePageLabel(caption, 10.5, QFont::Bold, P::secondaryText()));
    column->addStretch(1);
    return card;
}

void FootprintsWindowController::refresh() {
    // A single summary feeds all four figures, so they belong to the same reading of the store.
    const FootprintsSummary summary = store_.summary();
    // The default locale groups digits in the counts, so 12345 shows as "12,345" in US English.
    // The minutes are written without grouping.
    const QLocale locale;
    dictationsValue_->setText(locale.toString(summary.dictations));
    wordsValue_->setText(locale.toString(summary.words));
    daysValue_->setText(locale.toString(summary.activeDays));
    timeValue_->setText(QString::number(minutesSaved(summary.words, summary.speakingSeconds)) + QStringLiteral(" min"));
    // The box and the status line both follow the stored setting, so a change made elsewhere shows
    // up at the next refresh.
    const bool enabled = defaults_.boolValue(SettingsKey::footprintsEnabled);
    enableCheckbox_->setChecked(enabled);
    if (enabled) {
        statusLabel_->setText(QStringLiteral("Footprints are on \u00B7 Private Sessions never count"));
        statusLabel_->setTextColor(P::accentText());
    } else {
        statusLabel_->setText(QStringLiteral("Footprints are off"));
        statusLabel_->setTextColor(P::secondaryText());
    }
}

void FootprintsWindowController::toggleEnabled() {
    // The box already holds its new state when clicked arrives. The setting must be written before
    // refresh, which sets the box from it and would otherwise undo the click.
    defaults_.set(SettingsKey::footprintsEnabled, enableCheckbox_->isChecked());
    refresh();
}

void FootprintsWindowController::resetFootprints() {
    // Declining leaves the store untouched.
    if (!TavoHooks::confirm(QStringLiteral("Reset Footprints?"),
                            QStringLiteral("This permanently removes every locally stored aggregate. Dictation "
                                           "itself is not affected."),
                            QStringLiteral("Reset Footprints")))
        return;
    // Only a failed reset is announced; a successful one shows no message.
    if (!store_.reset())
        TavoHooks::alert(QStringLiteral("Footprints could not be reset"),
                         QStringLiteral("Tavo left the existing totals unchanged. Try again after checking access "
                                        "to Tavo\u2019s data folder."));
}

} // namespace tavo
