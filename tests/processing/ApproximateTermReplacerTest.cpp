#include "processing/ApproximateTermReplacer.h"
#include "processing/UnicodeText.h"

#include <gtest/gtest.h>

using namespace tavo;

namespace {

struct Case {
    QStringList terms;
    QString text;
    QString result;
};

TEST(ApproximateTermReplacerTest, ReplacesNearMissesOnlyWhenTheChoiceIsClear) {
    const Case cases[] = {
        {{"Halvorsen", "Kettleby"}, "Halvorsem met Kettlebi today", "Halvorsen met Kettleby today"},
        {{"Halvorsen", "Kettleby"}, "This is ordinary prose", "This is ordinary prose"},
        // Everyday words never become candidates.
        {{"Their"}, "Thier", "Thier"},
        {{"About Kettleby"}, "Abuot Kettlebi", "Abuot Kettleby"},
        // Short vocabulary words only replace capitalised words.
        {{"Jensen"}, "Jansen and jansen", "Jensen and jansen"},
        {{"Kettleby"}, "kettlebi", "Kettleby"},
        // Distance limits: 1 up to 8 characters, 2 from 9.
        {{"Kettleby"}, "Kettelby", "Kettelby"},
        {{"Halvorsen"}, "Halvosren", "Halvorsen"},
        {{"Halvorsen"}, "Halvors", "Halvorsen"},
        {{"Kettleby"}, "Kettlebyyyy", "Kettlebyyyy"},
        // Two different words equally close: no replacement.
        {{"Marten", "Martin"}, "Martan", "Martan"},
        {{"Martin"}, "Martan", "Martin"},
        // The first letter must match.
        {{"Kristen"}, "Christen", "Christen"},
        // Folding ignores accents; the output restores them.
        {{"Bj\u00F6rklund"}, "Bjorklumd", "Bj\u00F6rklund"},
        {{"Bjorklund"}, "Bj\u00F6rklumd", "Bjorklund"},
        // Tokens never hold digits.
        {{"Halvorsen"}, "Halvorsem2", "Halvorsen2"},
        {{"Halvorsen"}, "(Halvorsem), Halvorsem's", "(Halvorsen), Halvorsem's"},
        {{}, "Halvorsem", "Halvorsem"},
        {{"Halvorsen"}, "12345 !?", "12345 !?"},
        // A word that already is a vocabulary word stays, even with another one letter away.
        {{"Jensen", "Jansen"}, "Jansen and Jensen", "Jansen and Jensen"},
        {{"Halvorsen"}, "halvorsen", "halvorsen"},
    };
    for (const Case& c : cases) {
        // Once, and through a vocabulary prepared for many dictations: the same answer.
        EXPECT_EQ(ApproximateTermReplacer::apply(c.terms, c.text), c.result) << c.text.toStdString();
        EXPECT_EQ(ApproximateTermReplacer::apply(ApproximateTermReplacer::Vocabulary(c.terms), c.text), c.result)
            << c.text.toStdString();
    }
}

TEST(ApproximateTermReplacerTest, EveryAccentedLatinLetterCountsAsItFolds) {
    // Words of accented Latin letters take a quicker road than other words: each letter must
    // still count exactly as its full folding says (marks dropped, "ß" two letters, "ø" its own),
    // against every plain letter in its place.
    for (char16_t c = 0xC0; c < 0x180; ++c) {
        if (!QChar(c).isLetter()) continue;
        const QString accented = QStringLiteral("Kettl") + QChar(c) + QStringLiteral("by");
        const QString folded = UnicodeText::folded(accented);
        const qsizetype count = UnicodeText::graphemeCount(folded);
        for (char16_t letter = u'a'; letter <= u'z'; ++letter) {
            const QString plain = QStringLiteral("Kettl") + QChar(letter) + QStringLiteral("by");
            const int distance = ApproximateTermReplacer::levenshtein(folded, UnicodeText::folded(plain));
            const bool reaches = distance > 0 && distance <= (count <= 8 ? 1 : 2) && std::abs(count - 8) <= 2;
            const QString expected = reaches ? accented : plain;
            EXPECT_EQ(ApproximateTermReplacer::apply({accented}, plain), expected) << accented.toStdString();
            EXPECT_EQ(ApproximateTermReplacer::apply(ApproximateTermReplacer::Vocabulary({accented}), plain), expected)
                << accented.toStdString();
            // And the other way round: the accented word in the text, the plain one in the terms.
            const QString back = distance > 0 && distance <= 1 && std::abs(count - 8) <= 2 ? plain : accented;
            EXPECT_EQ(ApproximateTermReplacer::apply({plain}, accented), back) << accented.toStdString();
        }
    }
}

TEST(ApproximateTermReplacerTest, LevenshteinCountsCharacters) {
    struct Distance {
        QString a;
        QString b;
        int distance;
    };
    const Distance cases[] = {
        {"kitten", "sitting", 3}, {"", "abc", 3},
        {"same", "same", 0},      {"Caf\u00E9", "Cafe\u0301", 0},            // canonically equivalent
        {"cafe", "caf\u00E9", 1}, {"\U0001F44D\U0001F3FD", "\U0001F44D", 1}, // one character each
    };
    for (const Distance& c : cases) {
        EXPECT_EQ(ApproximateTermReplacer::levenshtein(c.a, c.b), c.distance) << c.a.toStdString();
        EXPECT_EQ(ApproximateTermReplacer::levenshtein(c.b, c.a), c.distance) << c.b.toStdString();
    }
}

} // namespace
