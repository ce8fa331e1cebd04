// How a text is cut into sections for synthesis.
#include "voice/LocalVoiceSynthesisEngine.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavo {
namespace {

// Pins down how LocalVoiceSynthesisEngine::chunk splits a text at a limit of 1,200 characters.
// Helpers build texts whose sentence ends and spaces lie at known positions, and the tests compare
// section lengths or contents. Whole sentences are packed together while they fit; a longer one is
// cut at a space close before the limit, or else at the limit itself.
QString repeated(const QString& piece, int times) {
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Sizes are in UTF-16 units, which equal visible characters for the plain texts in the table.
std::vector<qsizetype> lengths(const std::vector<QString>& sections) {
    std::vector<qsizetype> result;
    for (const QString& s : sections)
        result.push_back(s.size());
    return result;
}

// A sentence of `length` letters ending in a full stop, with its only spaces at `spaces`.
QString sentenceWithSpacesAt(int length, std::initializer_list<int> spaces) {
    // One letter short, because the full stop appended below makes up the requested length.
    QString text(length - 1, QLatin1Char('a'));
    for (const int at : spaces)
        text[at] = QLatin1Char(' ');
    return text + QLatin1Char('.');
}

TEST(VoiceChunkingTest, SectionsFollowSentencesAndTheLimit) {
    struct Case {
        const char* name;
        QString text;
        std::vector<qsizetype> expected;
    };
    // White space at a cut is dropped. Twenty sentences of 59 characters make 1,180, less the last
    // space 1,179; a 21st would reach 1,238. In the same way a space at 1,150 leaves 1,150 and 349
    // of 1,500.
    const std::vector<Case> cases = {
        {"912 characters stay one take",
         repeated(QStringLiteral("A natural sentence should remain in one continuous take. "), 16),
         {911}},
        {"2,950 characters: 20, 20 and 10 sentences",
         repeated(QStringLiteral("A much longer script still needs safe processing sections. "), 50),
         {1179, 1179, 589}},
        {"a 3,000-character word is cut hard", QString(3000, QLatin1Char('x')), {1200, 1200, 600}},
        {"a space 50 characters before the limit ends the piece", sentenceWithSpacesAt(1500, {1150}), {1150, 349}},
        {"a space 100 characters before the limit is too far", sentenceWithSpacesAt(1500, {1100}), {1200, 300}},
        {"a space 79 characters before the limit still counts", sentenceWithSpacesAt(1500, {1121}), {1121, 378}},
        {"a space 80 characters before the limit does not", sentenceWithSpacesAt(1500, {1120}), {1200, 300}},
        {"only white space is one untrimmed section", QStringLiteral("  \n "), {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lengths(LocalVoiceSynthesisEngine::chunk(c.text, 1200)), c.expected);
    }
}

TEST(VoiceChunkingTest, ShortSentencesAroundALongOneKeepTheirOrder) {
    QString longOne = sentenceWithSpacesAt(1300, {600});
    longOne[0] = QLatin1Char('B'); // a capital, so the sentence before it ends
    const auto sections =
        LocalVoiceSynthesisEngine::chunk(QStringLiteral("First one. ") + longOne + QStringLiteral(" Last one."), 1200);
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0], QStringLiteral("First one."));
    EXPECT_EQ(sections[1].size(), 1200);
    // The space at 600 is too far from the limit, so the cut falls at 1,200. The 100 characters
    // left over share a section with the next sentence.
    EXPECT_EQ(sections[2], longOne.mid(1200) + QStringLiteral(" Last one."));
}

TEST(VoiceChunkingTest, LengthsCountWhatAReaderSees) {
    // 1,300 accented letters written as letter + combining accent: 2,600 UTF-16 units.
    const QString accented = repeated(QStringLiteral("e\u0301"), 1300);
    // The limit counts 1,200 letters of two units each, hence 2,400, and the other 100 letters
    // give 200.
    const auto sections = LocalVoiceSynthesisEngine::chunk(accented, 1200);
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].size(), 2400); // never between a letter and its accent
    EXPECT_EQ(sections[1].size(), 200);
}

} // namespace
} // namespace tavo
