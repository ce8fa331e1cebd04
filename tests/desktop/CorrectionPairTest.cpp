/*
 * Checks two steps that turn an edit in a text field into a learned correction.
 * TextChange::between reduces the old and new values to the one stretch that differs, and
 * CorrectionPair::extract widens that stretch to whole words and decides whether they form a pair
 * worth keeping. The second group of tests feeds the real result of the first step into the
 * second, so a fault in between can fail both. Word lookup is also tested by itself.
 */
#include "desktop/CorrectionPair.h"

#include <gtest/gtest.h>

using tavo::CorrectionPair;
using tavo::TextChange;
using tavo::TextRange;

namespace {

// The expected change lists the range in the old value, the range in the new value, the text
// removed and the text added. Ranges are a start and a length.
struct ChangeCase {
    const char* name;
    QString oldValue;
    QString newValue;
    TextChange expected;
};

class TextChangeTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(TextChangeTest, FindsTheChangedStretch) {
    const ChangeCase& c = GetParam();
    EXPECT_EQ(TextChange::between(c.oldValue, c.newValue), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextChangeTest,
                         ::testing::Values(ChangeCase{"replacedLetters",
                                                      QStringLiteral("I love wrold peace"),
                                                      QStringLiteral("I love world peace"),
                                                      {{8, 2}, {8, 2}, QStringLiteral("ro"), QStringLiteral("or")}},
                                           ChangeCase{"appended",
                                                      QStringLiteral("hello"),
                                                      QStringLiteral("hellos"),
                                                      {{5, 0}, {5, 1}, QString(), QStringLiteral("s")}},
                                           ChangeCase{"repeatedLetterCountsOnce",
                                                      QStringLiteral("aa"),
                                                      QStringLiteral("aaa"),
                                                      {{2, 0}, {2, 1}, QString(), QStringLiteral("a")}},
                                           // An emoji is one character but two UTF-16 units.
                                           ChangeCase{"emoji",
                                                      QString::fromUtf8("a\xF0\x9F\x98\x80"
                                                                        "b"),
                                                      QString::fromUtf8("a\xF0\x9F\x98\x81"
                                                                        "b"),
                                                      {{1, 2},
                                                       {1, 2},
                                                       QString::fromUtf8("\xF0\x9F\x98\x80"),
                                                       QString::fromUtf8("\xF0\x9F\x98\x81")}},
                                           ChangeCase{"canonicallyEqual",
                                                      QString::fromUtf8("caf\xC3\xA9!"),
                                                      QString::fromUtf8("cafe\xCC\x81?"),
                                                      {{4, 1}, {4, 1}, QStringLiteral("!"), QStringLiteral("?")}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The text that was inserted is kept apart from the field's values, since a correction counts only
// for words that came from the insertion.
struct PairCase {
    const char* name;
    QString inserted;
    QString oldValue;
    QString newValue;
    std::optional<CorrectionPair> expected;
};

class CorrectionPairTest : public ::testing::TestWithParam<PairCase> {};

TEST_P(CorrectionPairTest, ExtractsTheCorrectedWord) {
    const PairCase& c = GetParam();
    const TextChange change = TextChange::between(c.oldValue, c.newValue);
    EXPECT_EQ(CorrectionPair::extract(c.inserted, c.oldValue, c.newValue, change), c.expected);
}

// At 81 letters the word is already too long to be learned.
const QString longWord = QString(81, QLatin1Char('a'));

// An addition at the end of "see the cat" has an empty old range at 11, so the word touching that
// place, "cat", is taken. Quotes around a word are left out while an apostrophe or hyphen inside
// it belongs to it: "'dont'" gives "dont", and "well-know" stays whole. A change of case alone is
// still a correction. No pair results from bare numbers, or when the old word is absent from the
// insertion, as "wrold" is from "peace".
INSTANTIATE_TEST_SUITE_P(
    Cases, CorrectionPairTest,
    ::testing::Values(PairCase{"misspelling", QStringLiteral("wrold peace"), QStringLiteral("I love wrold peace"),
                               QStringLiteral("I love world peace"), CorrectionPair{"wrold", "world"}},
                      PairCase{"typedAfterLastWord", QStringLiteral("see the cat"), QStringLiteral("see the cat"),
                               QStringLiteral("see the cats"), CorrectionPair{"cat", "cats"}},
                      PairCase{"contraction", QStringLiteral("'dont' do it"), QStringLiteral("'dont' do it"),
                               QStringLiteral("'don't' do it"), CorrectionPair{"dont", "don't"}},
                      PairCase{"partOfContraction", QStringLiteral("we'll go"), QStringLiteral("we'll go"),
                               QStringLiteral("we'd go"), CorrectionPair{"we'll", "we'd"}},
                      PairCase{"hyphenated", QStringLiteral("a well-know fact"), QStringLiteral("a well-know fact"),
                               QStringLiteral("a well-known fact"), CorrectionPair{"well-know", "well-known"}},
                      PairCase{"digitsOnly", QStringLiteral("call 42"), QStringLiteral("call 42"),
                               QStringLiteral("call 43"), std::nullopt},
                      PairCase{"tooLong", longWord, longWord, longWord + QStringLiteral("b"), std::nullopt},
                      PairCase{"heardNotPasted", QStringLiteral("peace"), QStringLiteral("I love wrold peace"),
                               QStringLiteral("I love world peace"), std::nullopt},
                      PairCase{"caseOnly", QStringLiteral("paris"), QStringLiteral("in paris"),
                               QStringLiteral("in Paris"), CorrectionPair{"paris", "Paris"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The word fills positions 5 to 15. Place 16 still touches its last letter, while 17 lies between
// the closing quote and the blank and touches no word.
TEST(CorrectionPairWordTest, FindsTheWordAroundAPlace) {
    const QString text = QStringLiteral("say \"rock-n-roll\" now");
    EXPECT_EQ(CorrectionPair::word(5, text), QStringLiteral("rock-n-roll"));
    EXPECT_EQ(CorrectionPair::word(16, text), QStringLiteral("rock-n-roll")); // at its end
    EXPECT_EQ(CorrectionPair::word(17, text), std::nullopt);
}

} // namespace
