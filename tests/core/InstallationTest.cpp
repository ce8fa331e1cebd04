/*
 * Checks that the program's folder alone decides whether a package manager or the user's own build
 * is taken as its source.
 */
#include "core/Installation.h"

#include <gtest/gtest.h>

using namespace tavo;

namespace {

// Only what a package manager put into the system's folders is updated by it.
TEST(InstallationTest, WhereTheProgramLivesSaysWhoUpdatesIt) {
    struct Case {
        const char* directory;
        Installation installation;
    };
    // /usr/local lies below /usr but does not count as the package manager's, and /usrlocal shares
    // just its first letters. A trailing slash changes nothing.
    const Case cases[] = {
        {"/usr/bin", Installation::packageManager},
        {"/usr/lib/tavo", Installation::packageManager},
        {"/usr/bin/", Installation::packageManager},
        {"/usr/local/bin", Installation::builtFromSource},
        {"/home/ada/src/tavo/build/src/app", Installation::builtFromSource},
        {"/opt/tavo/bin", Installation::builtFromSource},
        {"/usrlocal/bin", Installation::builtFromSource},
        {"", Installation::builtFromSource},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Installations::ofProgramIn(QString::fromUtf8(c.directory)), c.installation) << c.directory;
}

} // namespace
