/*
 * Checks how a snapshot of the application in use decides what may be kept about it, and how that
 * snapshot passes through JSON. The fixture points the shared settings store at a scratch file
 * before each test, because privacyPolicy() reads the list of private applications from that store
 * and not from the snapshot. The first two tests change the list and the snapshot's flags and
 * compare the resulting policy. The last two send snapshots through toJson() and fromJson(), in
 * both date forms and with keys left out or of the wrong type.
 */
#include "core/AppContextSnapshot.h"
#include "core/Settings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace tavo;

namespace {

class AppContextSnapshotTest : public ::testing::Test {
protected:
    // The store is shared by the whole process, so a list set by one test would still be in force
    // in the next one without a file of its own here.
    void SetUp() override {
        UserDefaults::useFile(test::makeScratchDir(QStringLiteral("context")) + QStringLiteral("/Tavo.conf"));
    }
    static void setPrivateList(const QStringList& list) {
        UserDefaults::standard().set(SettingsKey::privateBundleIdentifiers, list);
    }
    // Passing nullopt as the bundle gives a snapshot with no identifier at all, which is not the
    // same as an empty one. The other fields are fixed, so two snapshots differ just by the
    // arguments.
    static AppContextSnapshot snapshot(std::optional<QString> bundle, bool secure = false, bool session = false) {
        AppContextSnapshot s;
        s.processIdentifier = 4242;
        s.bundleIdentifier = std::move(bundle);
        s.applicationName = QStringLiteral("Notes");
        // The 123 milliseconds at the end matter: they survive the form in seconds with a fraction
        // and are cut off by the ISO 8601 form.
        s.capturedAt = QDateTime::fromMSecsSinceEpoch(1'780'000'000'123, Qt::UTC);
        s.isSecureField = secure;
        s.privateSessionActive = session;
        return s;
    }
};

TEST_F(AppContextSnapshotTest, PolicyIsAllOrNothing) {
    // The empty entry is there for the snapshot without a bundle identifier: if a missing
    // identifier were compared as an empty string, it would match this entry and be blocked.
    setPrivateList({QStringLiteral("com.example.notes"), QString()});
    struct Case {
        const char* name;
        AppContextSnapshot snapshot;
        bool allowed;
    };
    // Each refused row has a single cause: the secure field, a listed identifier that differs in
    // case, or the private session. One cause alone must be enough to refuse.
    const Case cases[] = {
        {"ordinary target", snapshot(QStringLiteral("org.gnome.texteditor")), true},
        {"password field", snapshot(QStringLiteral("org.gnome.texteditor"), true), false},
        {"listed application in other case", snapshot(QStringLiteral("COM.Example.Notes")), false},
        {"no bundle identifier, even with an empty entry listed", snapshot(std::nullopt), true},
        {"private session at capture", snapshot(QStringLiteral("firefox"), false, true), false},
        {"no application at all", AppContextSnapshot{}, true},
    };
    for (const Case& c : cases) {
        // The whole policy is compared, so one that refused history but still allowed learning
        // would equal neither of the two.
        const PrivateSessionPolicy expected =
            c.allowed ? PrivateSessionPolicy::everything() : PrivateSessionPolicy::nothing();
        EXPECT_EQ(c.snapshot.privacyPolicy(), expected) << c.name;
    }
}

TEST_F(AppContextSnapshotTest, PrivateListIsReadWhenThePolicyIsRead) {
    // The snapshot is taken while the list is empty and is not rebuilt afterwards; the changes in
    // its policy below come from the settings alone.
    const AppContextSnapshot taken = snapshot(QStringLiteral("com.example.notes"));
    EXPECT_TRUE(taken.privacyPolicy().allowsHistory);
    setPrivateList({QStringLiteral("Com.Example.Notes")});
    EXPECT_FALSE(taken.privacyPolicy().allowsHistory);
    EXPECT_FALSE(taken.privacyPolicy().allowsFootprints);
    setPrivateList({});
    EXPECT_TRUE(taken.privacyPolicy().allowsLearning);
    // A one-entry list reads back from the settings file as well as a longer one.
    setPrivateList({QStringLiteral("com.example.notes")});
    // In an INI file a list of one entry is written like a plain string, so reading it must still
    // give a list that the identifier can match.
    UserDefaults::standard().sync();
    EXPECT_FALSE(taken.privacyPolicy().allowsConfidenceReview);
}

TEST_F(AppContextSnapshotTest, JsonRoundTripsInBothDateForms) {
    AppContextSnapshot full = snapshot(QStringLiteral("org.gnome.texteditor"), true, true);
    // This value needs 60 significant bits and a double holds 53. Sent as an ordinary JSON double
    // it would come back as 2^64, so an exact round trip rules that out.
    full.windowID = 0xFFFF'FFFF'FFFF'FFF0ull;
    full.caretRect = QRect(10, 20, 2, 18);
    for (JsonDateForm form : {JsonDateForm::referenceSeconds, JsonDateForm::iso8601}) {
        for (const AppContextSnapshot& original : {full, snapshot(std::nullopt)}) {
            const QJsonObject json = original.toJson(form);
            // Going through the bytes of a document, not just the QJsonObject, makes the values
            // pass through real JSON text.
            const auto decoded =
                AppContextSnapshot::fromJson(QJsonDocument::fromJson(QJsonDocument(json).toJson()).object(), form);
            ASSERT_TRUE(decoded.has_value());
            // For the ISO form the expected time becomes 1'780'000'000 seconds, without the .123;
            // the rest of the snapshot must come back unchanged.
            AppContextSnapshot expected = original;
            if (form == JsonDateForm::iso8601) // ISO 8601 text keeps whole seconds
                expected.capturedAt = QDateTime::fromSecsSinceEpoch(original.capturedAt.toSecsSinceEpoch(), Qt::UTC);
            EXPECT_EQ(*decoded, expected);
        }
    }
    // Fields without a value are left out of the object altogether, not written as null.
    const QJsonObject plain = snapshot(std::nullopt).toJson(JsonDateForm::referenceSeconds);
    EXPECT_FALSE(plain.contains(QStringLiteral("bundleIdentifier")));
    EXPECT_FALSE(plain.contains(QStringLiteral("windowID")));
    EXPECT_FALSE(plain.contains(QStringLiteral("caretRect")));
}

TEST_F(AppContextSnapshotTest, DecodingNeedsTheFourRequiredKeys) {
    struct Case {
        const char* json;
        bool decodes;
    };
    // An optional key may be absent or null, but one of the wrong type, such as the number 3 for
    // applicationName, rejects the whole object. A process identifier of 7.5 is refused, not
    // rounded.
    const Case cases[] = {
        {R"({"processIdentifier":7,"capturedAt":800000000.5,"isSecureField":false,"privateSessionActive":true})", true},
        {R"({"processIdentifier":7,"bundleIdentifier":null,"capturedAt":0,"isSecureField":false,"privateSessionActive":false})",
         true},
        {R"({"processIdentifier":7,"capturedAt":0,"isSecureField":false})", false},
        {R"({"capturedAt":0,"isSecureField":false,"privateSessionActive":false})", false},
        {R"({"processIdentifier":7,"isSecureField":false,"privateSessionActive":false})", false},
        {R"({"processIdentifier":7.5,"capturedAt":0,"isSecureField":false,"privateSessionActive":false})", false},
        {R"({"processIdentifier":7,"capturedAt":"x","isSecureField":false,"privateSessionActive":false})", false},
        {R"({"processIdentifier":7,"applicationName":3,"capturedAt":0,"isSecureField":false,"privateSessionActive":false})",
         false},
    };
    for (const Case& c : cases) {
        const auto decoded =
            AppContextSnapshot::fromJson(QJsonDocument::fromJson(c.json).object(), JsonDateForm::referenceSeconds);
        EXPECT_EQ(decoded.has_value(), c.decodes) << c.json;
    }
    // Reference seconds count from the start of 2001 in UTC, so 1.25 is one second and 250
    // milliseconds past that midnight.
    const auto seconds = AppContextSnapshot::fromJson(
        QJsonDocument::fromJson(
            R"({"processIdentifier":7,"capturedAt":1.25,"isSecureField":false,"privateSessionActive":false})")
            .object(),
        JsonDateForm::referenceSeconds);
    ASSERT_TRUE(seconds.has_value());
    EXPECT_EQ(seconds->capturedAt, QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1, 250), Qt::UTC));
    EXPECT_FALSE(seconds->bundleIdentifier.has_value());
    EXPECT_FALSE(seconds->applicationName.has_value());
}

} // namespace
