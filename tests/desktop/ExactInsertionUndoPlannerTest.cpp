/*
 * Checks when an insertion can be undone by range. The planner gets the inserted text, the field's
 * present value and the selection, and gives a range only if that text ends exactly at a bare
 * caret. In every other case tested it gives nothing, so that no text of the user's is removed.
 */
#include "desktop/ExactInsertionUndoPlanner.h"

#include <gtest/gtest.h>

using tavo::TextRange;
namespace Planner = tavo::ExactInsertionUndoPlanner;

namespace {

struct PlanCase {
    const char* name;
    QString inserted;
    QString value;
    TextRange selection;
    std::optional<TextRange> expected;
};

class PlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanTest, PlansTheRangeOfTheInsertion) {
    const PlanCase& c = GetParam();
    EXPECT_EQ(Planner::range(c.inserted, c.value, c.selection), c.expected);
}

// 18 units of opening text and 19 of insertion, so the caret at 37 gives {18, 19}.
const QString opening = QStringLiteral("Opening sentence. Tavo inserted this.");
const QString emoji = QString::fromUtf8("tea \xF0\x9F\x98\x80"); // an emoji counts two UTF-16 units

// Typing " User edit" moves the caret to 47, where the text before it no longer matches. A caret
// at 9 in a value of 4 units is refused too. With the emoji, the insertion is 6 units and the
// caret 8, so it starts at 2. The last case spells the same character in two ways, which must
// still match.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlanTest,
    ::testing::Values(
        PlanCase{"atTheCaret", QStringLiteral("Tavo inserted this."), opening, {37, 0}, TextRange{18, 19}},
        PlanCase{"differentText", QStringLiteral("Different text"), opening, {37, 0}, std::nullopt},
        PlanCase{"userTypedAfter",
                 QStringLiteral("Tavo inserted this."),
                 opening + QStringLiteral(" User edit"),
                 {47, 0},
                 std::nullopt},
        PlanCase{"selection", QStringLiteral("Tavo inserted this."), opening, {18, 19}, std::nullopt},
        PlanCase{"caretBeforeInsertion", QStringLiteral("Tavo inserted this."), opening, {10, 0}, std::nullopt},
        PlanCase{"emptyInsertion", QString(), opening, {37, 0}, std::nullopt},
        PlanCase{"wholeField", QStringLiteral("Only this"), QStringLiteral("Only this"), {9, 0}, TextRange{0, 9}},
        PlanCase{"caretBeyondValue", QStringLiteral("this"), QStringLiteral("this"), {9, 0}, std::nullopt},
        PlanCase{"emojiInUtf16Units", emoji, QStringLiteral("x ") + emoji, {8, 0}, TextRange{2, 6}},
        PlanCase{"canonicallyEquivalent",
                 QString::fromUtf8("\xE1\xB8\x8A\xCC\xA3"),
                 QString::fromUtf8("\xE1\xB8\x8C\xCC\x87"),
                 {2, 0},
                 TextRange{0, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
