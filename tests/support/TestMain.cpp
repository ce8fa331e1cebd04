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
    const int result = RUN_ALL_TESTS();
    // googletest exits 0 when tests were skipped; ctest learns of them through this code.
    constexpr int kSomeTestsSkipped = 77;
    if (result == 0 && ::testing::UnitTest::GetInstance()->skipped_test_count() > 0) return kSomeTestsSkipped;
    return result;
}
