// Every test binary gets its own scratch configuration, data and runtime folders, so no
// test reads or writes the user's settings or files.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#ifdef TAVO_TEST_GUI
// Widgets tests run on the program's own application object, which tracks the current input event.
#include "ui/TavoApplication.h"
using TestApplication = tavo::TavoApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
    tavo::test::isolateUserFolders();
    TestApplication app(argc, argv);
    TestApplication::setOrganizationName(QStringLiteral("Tavo"));
    TestApplication::setApplicationName(QStringLiteral("Tavo"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
