#pragma once

#include <QJsonValue>
#include <QKeySequence>
#include <QRectF>
#include <QSet>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QAbstractButton;
class QAction;
class QMenu;
class QWidget;

namespace tavo::FeatureDiagnostics {

// The built-in checks run inside the real program, against the real classes. A check that
// returns has passed; one that fails throws a TavoError whose message begins
// "Feature diagnostic failed: " and names the broken promise. Errors of the system raised inside
// a check (writing, decoding, packing) are passed on unchanged.

// Throws the TavoError "Feature diagnostic failed: " + `promise`.
[[noreturn]] void fail(const QString& promise);

// `name` inside a fresh folder "TavoDiagnostics-<UUID>" of the temporary folder (the file itself
// is not made). A folder that cannot be made is not reported: the caller's first write fails.
QString temporaryFile(const QString& name);

// Depth first, pre-order: the widget itself when its identifier (object name) is `identifier`,
// else the first match among its children in order.
QWidget* findView(QWidget* view, const QString& identifier);
// Every widget below `view`, depth first and pre-order, without `view` itself.
std::vector<QWidget*> descendants(QWidget* view);
// Like findView, matching a button by its exact title.
QAbstractButton* findButton(QWidget* view, const QString& title);
// The lower-cased keys of a JSON object and of every value inside it, at any depth; for an array
// the union over its elements; empty for anything else.
QSet<QString> jsonKeys(const QJsonValue& value);
// Depth first over the menu's items in order, each item's submenu before the next item: the
// first whose title is `title` and whose shortcut is `keyEquivalent`.
QAction* menuItem(const QMenu* menu, const QString& title, const QKeySequence& keyEquivalent);
// The row (a widget laid out by a box layout) holds `count` (at least 1) widgets, the first 40 px
// high within 1 px, and all of them the first one's size within 1 px.
bool symmetricActionRow(QWidget* row, int count);

// The standard textual forms of measured values in failure texts. A number is its shortest
// exact decimal with at least one fraction digit (850.0, 0.5, 1215.5); very large or very small
// magnitudes take an exponent (1e+16). A rectangle is "(x, y, width, height)", a size
// "(width, height)", an optional rectangle "Optional(<rectangle>)" or "nil", a list of numbers
// "[a, b]" and a list of names "["a", "b"]".
QString describe(double value);
QString describe(const QRectF& rect);
QString describe(const QSizeF& size);
QString describe(const std::optional<QRectF>& rect);
QString describe(const std::vector<double>& values);
QString describe(const QStringList& names);

// Checks whose windows are clamped to the screen need room for a 1240 x 840 window; on a
// smaller (or missing) screen they would report a correct program as broken. Fails with a line
// that names the screen's size instead. The argument-free form reads the primary screen's
// available area.
inline constexpr QSize minimumWindowCheckScreen{1240, 840};
void requireWindowCheckScreen(const std::optional<QSize>& availableArea);
void requireWindowCheckScreen();

// Dictation flow and appearance.
void checkDarkOnlyAppearance();
void checkDictationMenuCopy();
void checkTavoCheckup();
void checkUndoAndRetry();
void checkDictationTransientRecovery();
void checkShortcutReleaseRecovery();
void checkMeetingCapturePrivacy();
void checkPhraseBoundaries();
// A real recording (any format the decoders read) keeps the voice halo clear of its ceiling.
void checkWaveformAudio(const QString& referencePath);

// Personal stores and the support bundle.
void checkCorrectionMemory();
void checkVoiceSnippets();
void checkContextVocabulary();
void checkSupportBundle();
void checkFootprints();

// The workbench window contract: routes, shell, home and dictation pages, hosted-page resizing
// and the embedded Settings, Personalization and About pages.
void checkGuidedWorkbench();

// Exports and model files.
void checkMeetingExports();
void checkModelFileIntegrity();

// File transcript exports, the Voice Studio page and the joining of generated voice sections.
void checkFileTranscriptExports();
void checkVoiceStudio();
void checkVoiceSectionJoining();

// Checks against a reference file the caller supplies: the What's New splash artwork and the
// Voice Studio hero artwork (any image format Qt reads) and the full enrollment passage (UTF-8
// text), each with the layout of the page that shows it.
void checkSplashArtwork(const QString& referencePath);
void checkVoiceStudioHero(const QString& referencePath);
void checkVoiceEnrollment(const QString& fullScriptReferencePath);

// The mean wall time, in seconds, of one context-vocabulary pass over a dictated sentence
// against 2,002 terms, with the vocabulary step switched on for the run.
double benchmarkPostProcessing(int iterations);

} // namespace tavo::FeatureDiagnostics
