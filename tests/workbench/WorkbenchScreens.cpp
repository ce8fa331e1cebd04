// Screens of the workbench window as the X server shows it: 1238 × 810 on a 1920 × 1080 screen,
// with stand-in pages, one PNG per state, to be looked at.
#include "WorkbenchFixture.h"

#include "support/TestSupport.h"
#include "ui/TavoApplication.h"
#include "ui/TavoPalette.h"
#include "workbench/WorkbenchNavigationButton.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QScreen>
#include <QStyleFactory>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavo;
using S = GuidedWorkbenchSection;

namespace {

QString galleryDir() {
    QString dir = qEnvironmentVariable("TAVO_GALLERY_DIR");
    if (dir.isEmpty()) dir = QDir::temp().filePath(QStringLiteral("tavo-workbench-screens"));
    QDir().mkpath(dir);
    return dir;
}

void shoot(test::WorkbenchFixture& f, const QString& name) {
    QWidget* window = f.controller.window();
    QCoreApplication::processEvents();
    QTest::qWait(120);
    const QPixmap screen = window->screen()->grabWindow(window->winId());
    ASSERT_FALSE(screen.isNull());
    EXPECT_EQ(screen.size(), QSize(1238, 810));
    ASSERT_TRUE(screen.save(QDir(galleryDir()).filePath(name + QStringLiteral(".png"))));
}

TEST(WorkbenchScreens, RoutesAsTheUserSeesThem) {
    test::WorkbenchFixture f;
    f.controller.window()->resize(1238, 810);
    f.showActive(S::home);
    f.controller.window()->resize(1238, 810);
    shoot(f, QStringLiteral("workbench-home"));
    f.controller.show(S::dictation, 1);
    f.controller.setDictationState(DictationState::recording);
    shoot(f, QStringLiteral("workbench-dictation-settings"));
    f.controller.setDictationState(DictationState::idle);
    f.controller.show(S::settings, 4);
    shoot(f, QStringLiteral("workbench-settings-checkup"));
    // Keyboard: Tab from the sidebar item into the page shows the rings.
    f.controller.navButton(S::settings)->setFocus(Qt::TabFocusReason);
    shoot(f, QStringLiteral("workbench-sidebar-focus"));
    QTest::keyClick(f.controller.navButton(S::settings), Qt::Key_Tab);
    shoot(f, QStringLiteral("workbench-page-focus"));
}

// An X server of the program's own, with room for the window.
class PrivateXServer {
public:
    bool start() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            // The server goes with this program, however it ends, and keeps no pipe of the runner open.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buffer[16] = {};
        const ssize_t n = pid_ > 0 ? read(fds[0], buffer, sizeof buffer - 1) : -1;
        close(fds[0]);
        if (n <= 0) return false;
        qputenv("DISPLAY", QByteArray(":") + QByteArray(buffer, int(n)).trimmed());
        return true;
    }
    ~PrivateXServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
};

} // namespace

int main(int argc, char** argv) {
    tavo::test::isolateUserFolders();
    PrivateXServer server;
    if (!server.start()) {
        std::fputs("Xvfb could not be started\n", stderr);
        return 1;
    }
    TavoApplication app(argc, argv);
    TavoApplication::setOrganizationName(QStringLiteral("Tavo"));
    TavoApplication::setApplicationName(QStringLiteral("Tavo"));
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
    QApplication::setPalette(TavoPalette::applicationPalette());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
