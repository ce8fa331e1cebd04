/*
 * Checks how a list of private bundle identifiers is added to, removed from, searched and stored
 * in the settings, and when a change to it is announced. Each test works on a settings file in a
 * scratch folder and builds its stores over the fixture's defaults, so a second store or a second
 * reader shows what was really kept. The fixture counts the change notifications, which tells an
 * add that changed the list from one that left it alone. Tests that need an earlier list write it
 * to the defaults before they build the store.
 */
#include "core/PrivateZoneStore.h"
#include "core/NotificationCenter.h"
#include "core/Settings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tavo;

namespace {

class PrivateZoneStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = test::makeScratchDir(QStringLiteral("zones")) + QStringLiteral("/defaults.conf");
        defaults = std::make_unique<UserDefaults>(path);
        NotificationCenter::shared().observe(Notification::privateZonesDidChange, &context,
                                             [this](QObject*) { ++announcements; });
    }

    // What the file holds once the changes made so far are written.
    QStringList stored() {
        // The second UserDefaults reads the file itself, not the memory of `defaults`; without the
        // sync, changes still waiting to be written could be missed.
        defaults->sync();
        return UserDefaults(path).stringArray(SettingsKey::privateBundleIdentifiers);
    }

    QString path;
    std::unique_ptr<UserDefaults> defaults;
    QObject context;
    int announcements = 0;
};

// One add: the list before it, the raw text added, the list expected after it, and whether the
// change must be announced. `announced` also decides whether the file is compared.
struct AddCase {
    const char* name;
    QStringList before;
    QString added;
    QStringList after;
    bool announced;
};

class PrivateZoneAddTest : public PrivateZoneStoreTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(PrivateZoneAddTest, AddsTrimmedUniqueSorted) {
    const AddCase& c = GetParam();
    // An empty `before` leaves the key unset, so those cases start from settings that never held a
    // list.
    if (!c.before.isEmpty()) defaults->set(SettingsKey::privateBundleIdentifiers, c.before);
    PrivateZoneStore store(defaults.get());
    store.add(c.added);
    EXPECT_EQ(store.bundleIdentifiers(), c.after);
    EXPECT_EQ(announcements, c.announced ? 1 : 0);
    if (c.announced) {
        EXPECT_EQ(stored(), c.after);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrivateZoneAddTest,
    ::testing::Values(
        AddCase{"trimmed", {}, QStringLiteral(" com.example.notes \n"), {QStringLiteral("com.example.notes")}, true},
        AddCase{"blank", {}, QStringLiteral(" \n\t"), {}, false},
        AddCase{"listedInOtherCase",
                {QStringLiteral("com.example.notes")},
                QStringLiteral("COM.EXAMPLE.NOTES"),
                {QStringLiteral("com.example.notes")},
                false},
        AddCase{"sortedIgnoringCase",
                {QStringLiteral("b.app")},
                QStringLiteral("A.app"),
                {QStringLiteral("A.app"), QStringLiteral("b.app")},
                true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrivateZoneStoreTest, KeepsOrderAcrossAdds) {
    PrivateZoneStore store(defaults.get());
    // Added out of order on purpose: b, A, c must read back as A, b, c, from this store and from a
    // new one on the same defaults.
    for (const char* id : {"b.app", "A.app", "c.app"})
        store.add(QString::fromLatin1(id));
    EXPECT_EQ(store.bundleIdentifiers(), (QStringList{"A.app", "b.app", "c.app"}));
    EXPECT_EQ(PrivateZoneStore(defaults.get()).bundleIdentifiers(), store.bundleIdentifiers());
}

TEST_F(PrivateZoneStoreTest, RemovesIgnoringCaseAndAlwaysAnnounces) {
    PrivateZoneStore store(defaults.get());
    store.add(QStringLiteral("com.example.notes"));
    store.remove(QStringLiteral("Com.Example.Notes"));
    EXPECT_TRUE(store.bundleIdentifiers().isEmpty());
    store.remove(QStringLiteral("not.listed"));
    // One for the add, one for the removal that found its entry despite the other case, and one
    // for the removal of a name that was not listed.
    EXPECT_EQ(announcements, 3);
    // An emptied list reads back empty, not as one empty name.
    EXPECT_TRUE(PrivateZoneStore(defaults.get()).bundleIdentifiers().isEmpty());
}

TEST_F(PrivateZoneStoreTest, ContainsComparesIgnoringCaseAndNeverMatchesAbsent) {
    // Written straight to the settings, since add() drops blank names. The null entry is there to
    // tempt the lookup of an absent identifier, which must still find nothing.
    defaults->set(SettingsKey::privateBundleIdentifiers, QStringList{QString(), QStringLiteral("com.example.notes")});
    const PrivateZoneStore store(defaults.get());
    EXPECT_TRUE(store.contains(QStringLiteral("COM.Example.Notes")));
    EXPECT_FALSE(store.contains(std::nullopt));
    // A listed name's beginning is no match: the whole identifier has to agree.
    EXPECT_FALSE(store.contains(QStringLiteral("com.example")));
}

} // namespace
