// Every file dialog of Tavo as the desktop shows it: where it opens (never the folder Tavo was
// started from), what it remembers for the next one, and the audio types it lists first.
#include "app/SupportBundleCommand.h"
#include "app/linux/ThisDesktop.h"
#include "core/Settings.h"
#include "meetings/pages/FileTranscriptionWindowController.h"
#include "meetings/pages/PageDialogs.h"
#include "processing/ContextVocabularyStore.h"
#include "support/TestSupport.h"
#include "ui/TavoHooks.h"
#include "windows/PersonalizationWindowController.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace tavo {
namespace {

// What the user does in the next file dialog: looks at where it opened, then chooses `choice`
// (a path) or cancels (empty).
class DialogAnswer {
public:
    explicit DialogAnswer(QString choice) : choice_(std::move(choice)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            timer_.stop();
            openedIn = dialog->directory().absolutePath();
            openedAt = dialog->frameGeometry();
            if (choice_.isEmpty()) return dialog->reject();
            // A folder is chosen by going into it; a file by naming it.
            if (QFileInfo(choice_).isDir())
                dialog->setDirectory(choice_);
            else {
                // Typed into the name field, which a shown dialog's selectFile() leaves alone.
                dialog->setDirectory(QFileInfo(choice_).absolutePath());
                if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    name->setText(QFileInfo(choice_).fileName());
            }
            QMetaObject::invokeMethod(dialog, "accept");
        });
        timer_.start();
    }
    QString openedIn;
    QRect openedAt;

private:
    QString choice_;
    QTimer timer_;
};

class FileDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserDefaults::useFile(test::makeScratchDir(QStringLiteral("defaults")) + QStringLiteral("/Tavo.conf"));
        home = test::makeScratchDir(QStringLiteral("home"));
        previousHome = qgetenv("HOME");
        previousConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home));
        // No user-dirs file: the desktop's music folder is ~/Music.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
        previousWorkingFolder = QDir::currentPath();
        const QString startedFrom = test::makeScratchDir(QStringLiteral("started-from"));
        QDir::setCurrent(startedFrom);
    }
    void TearDown() override {
        QDir::setCurrent(previousWorkingFolder);
        qputenv("HOME", previousHome);
        if (previousConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", previousConfig);
    }
    QString folder(const QString& name) {
        const QString path = home + QLatin1Char('/') + name;
        QDir().mkpath(path);
        return QDir(path).absolutePath();
    }

    QString home;
    QByteArray previousHome;
    QByteArray previousConfig;
    QString previousWorkingFolder;
};

struct Dialog {
    const char* name;
    bool choosesFolder;
    // Runs the dialog; what it returned.
    std::function<std::optional<QString>()> run;
};

std::vector<Dialog> saveDialogs() {
    return {
        {"the page's save dialog", false,
         [] { return PageDialogs::desktop().save(nullptr, QStringLiteral("Talk.txt"), QStringLiteral("text/plain")); }},
        {"the save dialog of a recording", false,
         [] {
             return TavoHooks::chooseSaveLocation(QStringLiteral("Save"), QStringLiteral("Voice.wav"),
                                                  QStringLiteral("WAV audio (*.wav)"));
         }},
        {"the support bundle's dialog", false,
         [] { return SupportBundleCommand::Dialogs::ofThisDesktop(ThisDesktop::fileManager()).chooseDestination(); }},
    };
}

// A dialog opens in the home folder the first time, and in the folder last chosen in a dialog of
// its kind afterwards; a remembered folder that is gone sends it home again.
TEST_F(FileDialogsTest, SaveAndFolderDialogsOpenHomeThenWhereTheUserWentLast) {
    ContextVocabularyStore store(home + QStringLiteral("/vocabulary.json"));
    std::vector<Dialog> dialogs = saveDialogs();
    dialogs.push_back({"the project folder dialog", true,
                       [&store] { return PersonalizationWindowController::desktopImporters(store).chooseFolder(); }});
    for (const Dialog& dialog : dialogs) {
        SCOPED_TRACE(dialog.name);
        UserDefaults::standard().remove(QStringLiteral("lastFolder/fileToSave"));
        UserDefaults::standard().remove(QStringLiteral("lastFolder/folderToRead"));
        {
            DialogAnswer answer({});
            EXPECT_EQ(dialog.run(), std::nullopt);
            EXPECT_EQ(answer.openedIn, QDir(home).absolutePath());
        }
        const QString chosenFolder = folder(QStringLiteral("Documents/Exports"));
        const QString choice = dialog.choosesFolder ? chosenFolder : chosenFolder + QStringLiteral("/Chosen.zip");
        {
            DialogAnswer answer(choice);
            const std::optional<QString> chosen = dialog.run();
            ASSERT_TRUE(chosen.has_value());
            EXPECT_TRUE(chosen->startsWith(chosenFolder)) << chosen->toStdString();
        }
        {
            DialogAnswer answer({});
            dialog.run();
            EXPECT_EQ(answer.openedIn, chosenFolder);
        }
        ASSERT_TRUE(QDir(chosenFolder).removeRecursively());
        {
            DialogAnswer answer({});
            dialog.run();
            EXPECT_EQ(answer.openedIn, QDir(home).absolutePath());
        }
    }
}

// The save dialogs share what they remember: a transcript saved in a folder brings the next
// recording's or bundle's dialog there too.
TEST_F(FileDialogsTest, SaveDialogsShareTheLastFolder) {
    const std::vector<Dialog> dialogs = saveDialogs();
    const QString shared = folder(QStringLiteral("Shared"));
    {
        DialogAnswer answer(shared + QStringLiteral("/Talk.txt"));
        ASSERT_TRUE(dialogs.front().run().has_value());
    }
    for (const Dialog& dialog : dialogs) {
        SCOPED_TRACE(dialog.name);
        DialogAnswer answer({});
        dialog.run();
        EXPECT_EQ(answer.openedIn, shared);
    }
}

// The audio dialog opens in the music folder when there is one, else at home, and then where
// the last audio file came from; saving elsewhere does not move it.
TEST_F(FileDialogsTest, TheAudioDialogOpensInTheMusicFolderThenWhereTheLastFileCameFrom) {
    const auto open = [] {
        return PageDialogs::desktop().open(nullptr, QStringLiteral("Choose an audio file."),
                                           {QStringLiteral("audio/*"), QStringLiteral("video/*")});
    };
    {
        DialogAnswer answer({});
        open();
        EXPECT_EQ(answer.openedIn, QDir(home).absolutePath()) << "no music folder yet";
    }
    const QString music = folder(QStringLiteral("Music"));
    {
        DialogAnswer answer({});
        open();
        EXPECT_EQ(answer.openedIn, music);
    }
    const QString recordings = folder(QStringLiteral("Recordings"));
    const QString talk = recordings + QStringLiteral("/talk.wav");
    {
        QFile file(talk);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
    }
    {
        DialogAnswer answer(talk);
        EXPECT_EQ(open(), talk);
    }
    {
        DialogAnswer answer(folder(QStringLiteral("Exports")) + QStringLiteral("/Talk.txt"));
        ASSERT_TRUE(saveDialogs().front().run().has_value());
    }
    {
        DialogAnswer answer({});
        open();
        EXPECT_EQ(answer.openedIn, recordings);
    }
}

// The filter line starts with the types people have, then lists every other installed one.
TEST(AudioFileFilterTest, CommonAudioAndVideoTypesComeFirst) {
    const QStringList patterns = PageDialogs::namePatterns({QStringLiteral("audio/*"), QStringLiteral("video/*")});
    const QStringList first = {QStringLiteral("*.wav"),  QStringLiteral("*.mp3"), QStringLiteral("*.m4a"),
                               QStringLiteral("*.flac"), QStringLiteral("*.ogg"), QStringLiteral("*.opus"),
                               QStringLiteral("*.aac"),  QStringLiteral("*.mp4"), QStringLiteral("*.mov"),
                               QStringLiteral("*.mkv"),  QStringLiteral("*.webm")};
    ASSERT_GE(patterns.size(), first.size());
    EXPECT_EQ(patterns.mid(0, first.size()), first) << patterns.join(QLatin1Char(' ')).toStdString();
    // The rest is still there, once each.
    EXPECT_TRUE(patterns.contains(QStringLiteral("*.s3m")));
    QStringList once = patterns;
    EXPECT_EQ(once.removeDuplicates(), 0);
    // Only the families asked for.
    const QStringList audio = PageDialogs::namePatterns({QStringLiteral("audio/*")});
    EXPECT_FALSE(audio.contains(QStringLiteral("*.mkv")));
    EXPECT_EQ(audio.first(), QStringLiteral("*.wav"));
}

// The Audio File page lent to another window (the workbench) opens its dialogs over that
// window, centred on it, not in a corner of the screen.
TEST_F(FileDialogsTest, TheAudioFilePagesDialogsOpenCentredOnTheWindowShowingIt) {
    FileTranscriptionWindowController page;
    page.showPreview(QStringLiteral("Hello there."), home + QStringLiteral("/talk.wav"));
    page.window()->hide();
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->addWidget(page.takeContentForEmbedding());
    const QRect screen = host.screen()->availableGeometry();
    host.setGeometry(QRect(screen.topLeft() + QPoint(screen.width() / 3, screen.height() / 4),
                           QSize(screen.width() / 2, screen.height() * 2 / 3)));
    host.show();
    const struct {
        const char* name;
        std::function<void()> open;
    } dialogs[] = {
        {"open", [&] { page.chooseFile(); }},
        {"save", [&] { page.exportText(); }},
    };
    for (const auto& dialog : dialogs) {
        SCOPED_TRACE(dialog.name);
        DialogAnswer answer({});
        dialog.open();
        ASSERT_TRUE(answer.openedAt.isValid());
        const QPoint apart = answer.openedAt.center() - host.frameGeometry().center();
        EXPECT_LE(apart.manhattanLength(), 4)
            << "opened at " << answer.openedAt.x() << "," << answer.openedAt.y() << " " << answer.openedAt.width()
            << "x" << answer.openedAt.height() << ", the window's centre is " << host.frameGeometry().center().x()
            << "," << host.frameGeometry().center().y();
    }
}

} // namespace
} // namespace tavo
