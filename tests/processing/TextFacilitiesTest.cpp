/*
 * Pins down the text helpers: Unicode trimming, counting and folding, regular expressions with
 * ICU-style templates, phrase replacement and locale-aware dates. Most tests walk a table and
 * print the input or template of a failing row. The phrase replacer is checked twice, once against
 * written results and once against an equivalent expression built with IcuRegex, so a change to
 * either can fail the second check. The tests share no state but the default locale, which the
 * folding test changes and puts back.
 */
#include "processing/IcuRegex.h"
#include "processing/LocalizedDates.h"
#include "processing/UnicodeText.h"
#include "processing/WholePhraseReplacer.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tavo;

namespace {

TEST(UnicodeTextTest, TrimsCollapsesAndCountsCharacters) {
    // The no-break space counts as white space too, even between the last word and the line
    // ending.
    EXPECT_EQ(UnicodeText::trimmed(QStringLiteral(" \t\n hello world\u00A0\r\n")), QStringLiteral("hello world"));
    // Only the ends are trimmed: the three spaces inside the phrase stay.
    EXPECT_EQ(UnicodeText::trimmedWithPunctuation(QStringLiteral("  Insert   Status!! ")),
              QStringLiteral("Insert   Status"));
    EXPECT_EQ(UnicodeText::trimmedWithPunctuation(QStringLiteral("\u00BFQu\u00E9?\u2026")), QStringLiteral("Qu\u00E9"));
    EXPECT_EQ(UnicodeText::collapsedWhitespace(QStringLiteral("a \t b\n\nc")), QStringLiteral("a b c"));

    struct Case {
        QString text;
        // Characters as a reader sees them, not UTF-16 units: "Cafe" with a combining accent is 5
        // units but 4 characters, and the emoji with its modifier is 4 units but 1.
        qsizetype characters;
    };
    const Case cases[] = {
        {QStringLiteral("Kettleby"), 8},
        {QStringLiteral("Cafe\u0301"), 4},           // decomposed accent: one character
        {QStringLiteral("\U0001F44D\U0001F3FD"), 1}, // emoji with a skin-tone modifier
        {QStringLiteral("a\r\nb"), 3},               // CR LF is one character
        {QString(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnicodeText::graphemeCount(c.text), c.characters) << c.text.toStdString();
    // The combining accent stays with its base letter, so two units come back.
    EXPECT_EQ(UnicodeText::firstGrapheme(QStringLiteral("e\u0301lan")), QStringLiteral("e\u0301"));
}

TEST(UnicodeTextTest, FoldingIgnoresCaseAndAccentsWhateverTheLocale) {
    // Copies the default locale, so it has to be made before the next line replaces that default.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    struct Case {
        QString text;
        QString folded;
    };
    const Case cases[] = {
        {QStringLiteral("\u00C9lan"), QStringLiteral("elan")},
        {QStringLiteral("Bj\u00F6rklund"), QStringLiteral("bjorklund")},
        {QStringLiteral("Bjo\u0308rklund"), QStringLiteral("bjorklund")},
        {QStringLiteral("THIS"), QStringLiteral("this")},              // not the dotless ı of Turkish
        {QStringLiteral("\u0130stanbul"), QStringLiteral("istanbul")}, // capital dotted İ
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnicodeText::folded(c.text), c.folded) << c.text.toStdString();
    // Reached even after a mismatch, because EXPECT_EQ does not leave the test. An ASSERT in the
    // loop could return early and leave Turkish set for later tests.
    QLocale::setDefault(saved);
}

TEST(UnicodeTextTest, LocalizedOrderIgnoresCase) {
    QStringList words{QStringLiteral("b.app"), QStringLiteral("A.app"), QStringLiteral("c.app"),
                      QStringLiteral("a.App")};
    // "A.app" and "a.App" are equal when case is ignored, so the stable sort has to keep them in
    // their input order.
    std::stable_sort(words.begin(), words.end(), UnicodeText::LocalizedCaseInsensitiveOrder());
    EXPECT_EQ(words, (QStringList{QStringLiteral("A.app"), QStringLiteral("a.App"), QStringLiteral("b.app"),
                                  QStringLiteral("c.app")}));
}

TEST(IcuRegexTest, TemplatesExpandGroupsAndEscapes) {
    const QRegularExpression twoGroups = IcuRegex::compile(QStringLiteral("(\\w+)-(\\w+)"));
    struct Case {
        const char16_t* text;
        const char16_t* icuTemplate;
        const char16_t* result;
    };
    // Templates are doubly escaped here: the third row's template is two backslashes and $1, which
    // gives one backslash and "left". In "$12" there is no group 12, so group 1 is read and the 2
    // stays as text. A dollar sign without a digit after it is plain text, and $0 is the whole
    // match.
    const Case cases[] = {
        {u"left-right", u"$2 $1", u"right left"},
        {u"left-right", u"\\$1", u"$1"},
        {u"left-right", u"\\\\$1", u"\\left"},
        {u"left-right", u"\\\\1", u"\\1"},
        {u"left-right", u"$12", u"left2"}, // only existing groups are read
        {u"left-right", u"$9", u""},       // a missing group inserts nothing
        {u"left-right", u"$ and $x", u"$ and $x"},
        {u"a-b c-d", u"[$0]", u"[a-b] [c-d]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IcuRegex::replaceAll(QString::fromUtf16(c.text), twoGroups, QString::fromUtf16(c.icuTemplate)),
                  QString::fromUtf16(c.result))
            << QString::fromUtf16(c.icuTemplate).toStdString();
    }
    // An escaped template inserts exactly what was typed.
    for (const QString& literal : {QStringLiteral("$1 off"), QStringLiteral("C:\\new\\1"), QStringLiteral("\\$\\")}) {
        // The expression matches the whole of "left-right", so the result is the inserted text
        // alone. Unescaped, "$1 off" would come out as "left off".
        EXPECT_EQ(IcuRegex::replaceAll(QStringLiteral("left-right"), twoGroups, IcuRegex::escapedTemplate(literal)),
                  literal);
    }
}

TEST(IcuRegexTest, UnicodeAwareClassesAndBoundaries) {
    // \b and \w know letters of every script, as in ICU.
    const QRegularExpression word = IcuRegex::compile(QStringLiteral("(?i)\\bcafé\\b"));
    // If é were not a word character, the boundary would fall between é and s: "cafés" would match
    // and "café" before a space would not.
    EXPECT_EQ(IcuRegex::replaceAll(QStringLiteral("CAFÉ cafés café"), word, QStringLiteral("X")),
              QStringLiteral("X cafés X"));
    EXPECT_FALSE(IcuRegex::compile(QStringLiteral("(unclosed")).isValid());
    // An invalid expression leaves the text as it was.
    EXPECT_EQ(IcuRegex::replaceAll(QStringLiteral("same"), IcuRegex::compile(QStringLiteral("(")), QStringLiteral("x")),
              QStringLiteral("same"));
}

TEST(WholePhraseReplacerTest, ReplacesOnlyWholePhrases) {
    struct Case {
        const char16_t* phrase;
        const char16_t* replacement;
        const char16_t* text;
        const char16_t* result;
    };
    // Letters and digits next to a phrase block a match, but an underscore does not: "_ana_"
    // changes while "banana" and "Ana2" stay. The phrase is literal, so the dots of "a.m." do not
    // match "arms" and one space does not match two. The replacement is literal too, dollar signs
    // and backslashes included.
    const Case cases[] = {
        {u"art", u"ART", u"art and artists", u"ART and artists"},
        {u"art", u"ART", u"Art\u2019s value", u"ART\u2019s value"},
        {u"ana", u"Anna", u"Ana, banana, Ana2, _ana_, ANA.", u"Anna, banana, Ana2, _Anna_, Anna."},
        {u"2nd", u"second", u"22nd and 2nd", u"22nd and second"},
        {u"a.m.", u"AM", u"two arms up at 9 a.m.", u"two arms up at 9 AM"},
        {u"new york", u"New York City", u"NEW YORK or new  york", u"New York City or new  york"},
        {u"price", u"$1 off", u"the price", u"the $1 off"},
        {u"path", u"C:\\1\\", u"path", u"C:\\1\\"},
        {u"naive", u"naïve", u"naivete naive", u"naivete naïve"},
        {u"grüße", u"Gruss", u"Grüße!", u"Gruss!"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WholePhraseReplacer::replace(QString::fromUtf16(c.phrase), QString::fromUtf16(c.replacement),
                                               QString::fromUtf16(c.text)),
                  QString::fromUtf16(c.result))
            << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(WholePhraseReplacerTest, AgreesWithTheRegularExpressionItStandsFor) {
    struct Case {
        const char16_t* phrase;
        const char16_t* text;
    };
    // No results are written down, as both sides must simply agree. In the last row the expression
    // gives a "#" only for the x before the emoji: the mathematical A is a letter and the
    // superscript two a number, so each blocks the x after it.
    const Case cases[] = {
        {u"aa", u"aaaa aa aa-aa"},
        {u"kelvin", u"\u212Aelvin KELVIN"},
        {u"\u03C3\u03BF\u03C6\u03CC\u03C2", u"\u03A3\u039F\u03A6\u038C\u03A3 \u03C3\u03BF\u03C6\u03CC\u03C3"},
        {u"\U00010428x", u"\U00010400X \U00010400\U00010428x"},
        {u"cafe", u"cafe\u0301 cafe\u00E9 xcafe cafe_"},
        {u"stra\u00DFe", u"STRA\u1E9EE strasse"},
        {u"\u0131stanbul", u"Istanbul \u0130stanbul istanbul"},
        {u"a b", u"a  b a b a\u00A0b"},
        {u"x", u"\U0001D400x x\U0001F600 \u00B2x"},
    };
    for (const Case& c : cases) {
        const QString phrase = QString::fromUtf16(c.phrase);
        const QString text = QString::fromUtf16(c.text);
        // The lookarounds test the neighbours without consuming them, so "aa-aa" gives "#-#" while
        // "aaaa" has no match.
        const QRegularExpression expression =
            IcuRegex::compile(QStringLiteral("(?i)(?<![\\p{L}\\p{N}])") + IcuRegex::escapedPattern(phrase) +
                              QStringLiteral("(?![\\p{L}\\p{N}])"));
        // Stops the test here, since agreement with an invalid expression would prove nothing.
        ASSERT_TRUE(expression.isValid());
        EXPECT_EQ(WholePhraseReplacer::replace(phrase, QStringLiteral("#"), text),
                  IcuRegex::replaceAllLiteral(text, expression, QStringLiteral("#")))
            << phrase.toStdString() << " in " << text.toStdString();
    }
}

TEST(LocalizedDatesTest, MediumDateAndShortTime) {
    const QDate date(2026, 12, 17);
    struct Case {
        QLocale locale;
        QString date;
    };
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("Dec 17, 2026")},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), QStringLiteral("17 Dec 2026")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalizedDates::mediumDate(date, c.locale), c.date) << c.locale.name().toStdString();
    // Other locales keep day, month and year without the weekday.
    const QString german = LocalizedDates::mediumDate(date, QLocale(QLocale::German, QLocale::Germany));
    EXPECT_TRUE(german.contains(QStringLiteral("17")) && german.contains(QStringLiteral("2026")))
        << german.toStdString();
    // This date is a Thursday, so a long format would show this word.
    EXPECT_FALSE(german.contains(QStringLiteral("Donnerstag"))) << german.toStdString();
    EXPECT_EQ(LocalizedDates::shortTime(QTime(15, 4), QLocale(QLocale::English, QLocale::UnitedStates)),
              QStringLiteral("3:04 PM"));
    // The seconds are dropped, not rounded, and the C locale uses the 24-hour clock.
    EXPECT_EQ(LocalizedDates::shortTime(QTime(15, 4, 30), QLocale::c()), QStringLiteral("15:04"));
}

} // namespace
