#include "processing/ApproximateTermReplacer.h"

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
    for (const Case& c : cases)
        EXPECT_EQ(ApproximateTermReplacer::apply(c.terms, c.text), c.result) << c.text.toStdString();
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
