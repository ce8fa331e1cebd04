// The Personalization Studio's contacts import on the real X server, over an address book laid
// out as GNOME keeps it, with the clicks coming from XTest as a user's mouse would send them. The
// window is saved as a PNG under TAVO_SCREENSHOT_DIR to be looked at.
#include "core/PrivateZoneStore.h"
#include "core/Settings.h"
#include "core/StoreFile.h"
#include "processing/ConfidenceReviewStore.h"
#include "processing/ContextVocabularyStore.h"
#include "processing/CorrectionMemoryStore.h"
#include "processing/VoiceSnippetStore.h"
#include "support/AddressBookFixtures.h"
#include "support/TestSupport.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoLabel.h"
#include "windows/PersonalizationWindowController.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace tavo {
namespace {

using Studio = PersonalizationWindowController;

// The X connection Qt itself has open. nativeInterface() returns null on other platforms, so SetUp
// checks the platform name before the first call.
Display* display() { return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display(); }

// Moves the pointer first, because an XTest button event carries no position and lands wherever
// the pointer is. The click then comes back through Qt's event loop, so a caller must wait for its
// effect before checking anything.
void clickWithPointer(QWidget* widget) {
    const QPoint centre = widget->mapToGlobal(widget->rect().center());
    // Screen -1 means the one the pointer is already on. The Qt position is used as X pixels
    // unchanged, which holds at a device pixel ratio of 1.
    XTestFakeMotionEvent(display(), -1, centre.x(), centre.y(), CurrentTime);
    XTestFakeButtonEvent(display(), 1, True, CurrentTime);
    XTestFakeButtonEvent(display(), 1, False, CurrentTime);
    // Xlib queues requests; without the flush the click could stay in the client while the test
    // waits for it.
    XFlush(display());
}

// Matches the exact title and passes over hidden buttons, which a pointer could not reach. The
// answer is null when there is no match.
TavoActionButton* buttonTitled(QWidget* window, const QString& title) {
    for (TavoActionButton* button : window->findChildren<TavoActionButton*>())
        if (button->text() == title && button->isVisible()) return button;
    return nullptr;
}

// Reads column 0 through the model, so rows scrolled out of view are included.
QStringList shownTerms(QTableView* table) {
    QStringList terms;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        terms.append(table->model()->index(row, 0).data().toString());
    return terms;
}

QString screenshotDir() {
    // The scratch folder is an argument, so it is made even when the variable is set and wins.
    const QString dir = qEnvironmentVariable("TAVO_SCREENSHOT_DIR", test::makeScratchDir(QStringLiteral("shots")));
    QDir().mkpath(dir);
    return dir;
}

class PersonalizationImportOnX11 : public ::testing::Test {
protected:
    // The platform is checked before XTest is asked about, because that question already needs
    // display().
    void SetUp() override {
        if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs the X server";
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(display(), &event, &error, &major, &minor)) GTEST_SKIP() << "needs XTest";
        // The importer searches the generic data folder, so the whole of it is emptied before each
        // test. The run must point it at a throwaway place.
        QDir(data_).removeRecursively();
        ConfidenceReviewStore::shared().clear();
    }
    void TearDown() override {
        // TearDown also runs after a skip or an early failure, when open() was never called and
        // there is no studio.
        if (studio) studio->window()->close();
        studio.reset();
        QDir(data_ + QStringLiteral("/evolution")).removeRecursively();
        ConfidenceReviewStore::shared().clear();
    }
    // Call this after the files the test needs are in place. It shows the vocabulary page with the
    // real desktop importers, which store into this fixture's vocabulary.
    void open() {
        studio = std::make_unique<Studio>(
            Studio::Stores{corrections, vocabulary, snippets, privateApps, ConfidenceReviewStore::shared()},
            Studio::desktopImporters(vocabulary));
        studio->show(std::nullopt, Studio::vocabulary);
        QWidget* window = studio->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // The test screen is less tall than the window: its bottom, where the import buttons and
        // the status line are, is brought onto the screen for the pointer to reach.
        const QRect screen = window->screen()->geometry();
        // bottom() is the last row inside the screen, hence the + 1. With a screen 768 high at the
        // origin and a window 900 high, y is 767 + 1 - 900 = -132, so the window ends on row 767.
        const QPoint place(screen.left(), screen.bottom() + 1 - window->height());
        window->move(place);
        // A move on X11 is a request that takes effect later. A click worked out before it has
        // would miss the button.
        ASSERT_TRUE(test::waitUntil([&] { return window->pos() == place; }));
    }
    QString status() const { return studio->statusLabel(Studio::vocabulary)->text(); }

    QString data_ = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QString folder = test::makeScratchDir(QStringLiteral("studio"));
    UserDefaults defaults{folder + QStringLiteral("/Tavo.conf")};
    CorrectionMemoryStore corrections{folder + QStringLiteral("/learning.json")};
    ContextVocabularyStore vocabulary{folder + QStringLiteral("/context-vocabulary.json")};
    VoiceSnippetStore snippets{folder + QStringLiteral("/snippets.json")};
    PrivateZoneStore privateApps{&defaults};
    // Declared after the stores it refers to, so it is destroyed before them.
    std::unique_ptr<Studio> studio;
};

TEST_F(PersonalizationImportOnX11, ImportContactsReadsAGnomeAddressBook) {
    // The third card stops before its END:VCARD line and has another card behind it. The import
    // must leave out its name and still go on to read the last card.
    test::writeEvolutionAddressBook(
        data_ + QStringLiteral("/evolution/addressbook/system/contacts.db"),
        {test::evolutionCard(QStringLiteral("a1"), QStringLiteral("Ana"), QStringLiteral("Lindqvist")),
         test::evolutionCard(QStringLiteral("a2"), QStringLiteral("Chidi"), QStringLiteral("Okafor"),
                             QStringLiteral("Okafor Studio")),
         QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Brokenrow;Halfcard;;;"),
         test::evolutionCard(QStringLiteral("a3"), QStringLiteral("Siobhán"),
                             QStringLiteral("O'Shaughnessy-Whitfield"))});
    open();
    TavoActionButton* importButton = buttonTitled(studio->window(), QStringLiteral("Import Contacts"));
    ASSERT_NE(importButton, nullptr);
    clickWithPointer(importButton);
    // The click only starts the import, so the test waits for the status line; on a timeout the
    // failure shows what the line said instead.
    ASSERT_TRUE(test::waitUntil([&] { return status().startsWith(QStringLiteral("Imported")); }))
        << status().toStdString();
    EXPECT_EQ(status(), QStringLiteral("Imported 9 new contact terms."));

    QTableView* table = studio->table(QStringLiteral("tavo.personalization.vocabulary"));
    ASSERT_NE(table, nullptr);
    // Waits for the rows as well, so the test does not depend on the table being refreshed before
    // the status line.
    ASSERT_TRUE(test::waitUntil([&] { return table->model()->rowCount() == 9; }));
    const QStringList shown = shownTerms(table);
    for (const char* name : {"Ana Lindqvist", "Chidi Okafor", "Okafor Studio", "Siobhán O'Shaughnessy-Whitfield"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(name))) << name << " not in " << shown.join(", ").toStdString();
    EXPECT_FALSE(shown.join(' ').contains(QStringLiteral("Brokenrow")));
    EXPECT_TRUE(studio->chooseFileButton()->isHidden());

    // Lets pending layout and paint events run, so the picture shows the finished page.
    QCoreApplication::processEvents();
    const QImage shot = studio->window()->grab().toImage();
    EXPECT_TRUE(shot.save(screenshotDir() + QStringLiteral("/vocabulary-gnome-contacts.png")));
}

// With no address book, "Choose a File…" opens the file chooser in the user's documents, where a
// card exported from a phone is picked as a user would.
TEST_F(PersonalizationImportOnX11, WithNoAddressBookAFileFromDocumentsIsImported) {
    const QString documents = folder + QStringLiteral("/Documents");
    ASSERT_TRUE(QDir().mkpath(documents));
    ASSERT_TRUE(QFile::copy(test::sourcePath(QStringLiteral("tests/processing/fixtures/phone-export-v21.vcf")),
                            documents + QStringLiteral("/Phone Contacts.vcf")));
    // Qt takes the documents folder from this file, so it is written before the chooser is opened.
    // encodeName gives the path in the bytes the file system uses.
    const QString userDirs = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs");
    ASSERT_TRUE(StoreFile::writeAtomically(userDirs, "XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(documents) + "\"\n"));
    open();
    clickWithPointer(buttonTitled(studio->window(), QStringLiteral("Import Contacts")));
    TavoActionButton* chooseFile = studio->chooseFileButton();
    ASSERT_TRUE(test::waitUntil([&] { return chooseFile->isVisible(); }));
    EXPECT_EQ(status(), QStringLiteral("No address book was found on this computer."));
    QCoreApplication::processEvents();
    EXPECT_TRUE(
        studio->window()->grab().toImage().save(screenshotDir() + QStringLiteral("/vocabulary-no-address-book.png")));

    // The chooser is modal: it is answered from the event loop it runs.
    QString startedIn;
    bool answered = false;
    int ticksSinceAnswer = 0;
    // The chooser runs its own event loop, so the test's wait cannot go on until it closes. This
    // timer keeps firing inside that loop and does the user's part.
    QTimer answer;
    answer.setInterval(50);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        // Null until the chooser is up, so early ticks do nothing.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        if (answered) {
            // An answer the chooser did not take fails the test instead of leaving it open.
            if (++ticksSinceAnswer > 100) dialog->reject();
            return;
        }
        // Set before the click, so a later tick cannot answer a second time.
        answered = true;
        startedIn = dialog->directory().absolutePath();
        // As a user does: type the name, then press Open.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // These children exist in Qt's own file dialog and not in a native one, hence the check
        // before they are used.
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QPushButton* openButton = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
        if (!name || !openButton) {
            ADD_FAILURE() << "not the file chooser expected";
            dialog->reject();
            return;
        }
        name->setText(QStringLiteral("Phone Contacts.vcf"));
        openButton->click();
    });
    // Started before the click, since nothing else would close the chooser.
    answer.start();
    clickWithPointer(chooseFile);
    ASSERT_TRUE(test::waitUntil([&] { return status().startsWith(QStringLiteral("Imported")); }))
        << status().toStdString();
    answer.stop();
    EXPECT_EQ(startedIn, documents);
    EXPECT_TRUE(chooseFile->isHidden());
    const QStringList shown = shownTerms(studio->table(QStringLiteral("tavo.personalization.vocabulary")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Björn Åström"))) << shown.join(", ").toStdString();
    // The vocabulary began empty, so the number reported must equal the rows shown.
    EXPECT_EQ(status(), QStringLiteral("Imported %1 new contact terms.").arg(shown.size()));
    // The config folder is not part of this test's scratch folder, so the file would still name
    // this documents folder for later tests.
    QFile::remove(userDirs);
}

} // namespace
} // namespace tavo
