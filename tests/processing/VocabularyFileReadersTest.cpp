// The vCard and iCalendar readers on files shaped like real exports (see fixtures/).
#include "StoreTestSupport.h"

#include "processing/ContentLine.h"
#include "processing/ICalendarReader.h"
#include "processing/VCardReader.h"

using namespace tavo;

namespace {

QByteArray fixture(const char* name) {
    return test::fileContents(test::sourcePath(QStringLiteral("tests/processing/fixtures/") + QLatin1String(name)));
}

// Takes the given name first, whereas an N property lists the family name first; names in the raw
// cards below therefore appear in the opposite order. An empty argument stands for a field the
// reader leaves empty.
VCardContact contact(const char* given, const char* family, const char* formatted, const char* organization) {
    return {QString::fromUtf8(given), QString::fromUtf8(family), QString::fromUtf8(formatted),
            QString::fromUtf8(organization)};
}

// Writes the mark FF FE and then each UTF-16 unit low byte first, so "B" becomes 42 00. Splitting
// the units by hand gives the same bytes on a machine of either byte order.
QByteArray utf16LittleEndianWithMark(const QString& text) {
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text)
        bytes.append(static_cast<char>(c.unicode() & 0xFF)).append(static_cast<char>(c.unicode() >> 8));
    return bytes;
}

TEST(VCardReaderTest, ReadsTheNamesOfExportsOfEveryVersion) {
    struct Case {
        const char* file;
        std::vector<VCardContact> contacts;
    };
    // The lists are compared whole, so the order and number of cards count too. A formatted name
    // is not made up from the parts: Jürgen Müller and Chidi Okafor are expected with an empty
    // one.
    const Case cases[] = {
        {"phone-export-v21.vcf",
         {contact("Björn", "Åström", "Björn Åström", ""), contact("Jürgen", "Müller", "", "Grünwald Logistik GmbH")}},
        {"address-book-v3.vcf",
         {contact("Ana", "Lindqvist", "Ana Lindqvist", ""),
          contact("", "", "Halvorsen & Kettleby, Solicitors", "Halvorsen & Kettleby, Solicitors"),
          contact("Siobhán", "O'Shaughnessy-Whitfield", "Dr. Siobhán O'Shaughnessy-Whitfield",
                  "Northwind Traders; Research"),
          contact("Chidi", "Okafor", "", "Okafor Studio")}},
        {"vdir-item-v4.vcf", {contact("", "", "Priya Raman", "")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VCardReader::read(fixture(c.file)), c.contacts) << c.file;
}

TEST(VCardReaderTest, CopesWithOddlyEncodedAndBrokenInput) {
    struct Case {
        const char* name;
        QByteArray bytes;
        std::vector<VCardContact> contacts;
    };
    // Byte 92 is a curly apostrophe in the Windows code page but a control character in Latin-1,
    // so the first case tells the two apart. A card counts only once its END is read, which is why
    // "Lost" is missing. In the last case the value holds two backslashes, which become one, and
    // then a single backslash at the end of the line, which has nothing to escape and stays.
    const Case cases[] = {
        {"no character set, not UTF-8: the Windows code page",
         "BEGIN:VCARD\nN:Fran\xE7ois;Ren\xE9\x92s\nEND:VCARD\n",
         {contact("René’s", "François", "", "")}},
        {"UTF-16 with a byte-order mark",
         utf16LittleEndianWithMark(QStringLiteral("BEGIN:VCARD\r\nFN:Zoë Ng\r\nEND:VCARD\r\n")),
         {contact("", "", "Zoë Ng", "")}},
        {"old Mac line endings and lower-case names",
         "begin:vcard\rn:Ng;Zoe\rend:vcard\r",
         {contact("Zoe", "Ng", "", "")}},
        {"a base64 value", "BEGIN:VCARD\nFN;ENCODING=b:SmFuZSBEb2U=\nEND:VCARD\n", {contact("", "", "Jane Doe", "")}},
        {"a stray end, a line without a colon, an unfinished card", "END:VCARD\ngarbage\nBEGIN:VCARD\nFN:Lost\n", {}},
        {"not a card at all", "%PDF-1.7\n\x00\x01\x02", {}},
        {"a malformed escape at the end",
         "BEGIN:VCARD\nN:Back\\\\slash;Trail\\\nEND:VCARD\n",
         {contact("Trail\\", "Back\\slash", "", "")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VCardReader::read(c.bytes), c.contacts) << c.name;
}

TEST(VCardReaderTest, DecodesEveryCharacterSetTheSystemKnows) {
    struct Case {
        const char* name;
        QByteArray bytes;
        std::vector<VCardContact> contacts;
    };
    // Encodings are undone in order: quoted-printable first gives bytes, and the character set
    // then turns them into text, so =B3 becomes ł under ISO-8859-2. Quotes around the set's name
    // do not belong to it. With an unknown set the N value is dropped instead of being read in the
    // Windows code page, since a wrong guess would yield a garbled name; FN still fills the card.
    const Case cases[] = {
        {"KOI8-R",
         "BEGIN:VCARD\nN;CHARSET=KOI8-R:\xE9\xD7\xC1\xCE\xCF\xD7;\xF0\xC5\xD4\xD2\nEND:VCARD\n",
         {contact("Петр", "Иванов", "", "")}},
        {"Shift_JIS, quoted",
         "BEGIN:VCARD\nFN;CHARSET=\"Shift_JIS\":\x8E\x52\x93\x63\x91\xBE\x98\x59\nEND:VCARD\n",
         {contact("", "", "山田太郎", "")}},
        {"ISO-8859-2, quoted-printable",
         "BEGIN:VCARD\nN;CHARSET=ISO-8859-2;ENCODING=QUOTED-PRINTABLE:W=B3odarczyk;=A3ukasz\nEND:VCARD\n",
         {contact("Łukasz", "Włodarczyk", "", "")}},
        {"an unknown set: the value is skipped, the card kept",
         "BEGIN:VCARD\nN;CHARSET=X-NOWHERE-7:\xE9\xD7;\xF0\nFN:Ivan Petrov\nEND:VCARD\n",
         {contact("", "", "Ivan Petrov", "")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VCardReader::read(c.bytes), c.contacts) << c.name;
}

TEST(VCardReaderTest, ASoftLineBreakNeverSwallowsTheNextProperty) {
    // A "=" at the end of a line asks for the next line to be joined on. The first two cards end a
    // value that way just before a real property: END:VCARD, which must still close its card, and
    // item1.ORG, which must still be read as ORG despite its group prefix.
    const QByteArray bytes = "BEGIN:VCARD\r\n"
                             "NOTE;ENCODING=QUOTED-PRINTABLE:Call about the=\r\n"
                             " roof and=\r\n"
                             "the gutter=\r\n"
                             "END:VCARD\r\n"
                             "BEGIN:VCARD\r\n"
                             "N;ENCODING=QUOTED-PRINTABLE:Ber=C3=A9nice=\r\n"
                             "item1.ORG:Acme\r\n"
                             "END:VCARD\r\n"
                             "BEGIN:VCARD\r\n"
                             "FN:Ana Lima\r\n"
                             "END:VCARD\r\n";
    // The first card holds nothing but a note and still yields a contact, with all fields empty.
    // "Berénice" is the only part of its N value and so lands in the family name.
    EXPECT_EQ(VCardReader::read(bytes),
              (std::vector<VCardContact>{contact("", "", "", ""), contact("", "Berénice", "", "Acme"),
                                         contact("", "", "Ana Lima", "")}));
    // The continuation lines themselves are still joined.
    const std::vector<ContentLine> lines = ContentLine::parseAll(bytes);
    ASSERT_GE(lines.size(), 2u);
    // The space before "roof" comes from the continuation line itself. None is added at a join,
    // hence "andthe", and the last "=" is dropped although nothing was joined to it.
    EXPECT_EQ(lines[1].value, QStringLiteral("Call about the roof andthe gutter"));
}

// A large photo folded over many lines, whose head is damaged so that no colon is ever found
// outside quotes: read in one pass, and the card after it survives.
TEST(VCardReaderTest, LongFoldedValuesAreReadInOnePass) {
    // The quote before JPEG is never closed, so the colon after it counts as quoted and the
    // property has no value to find.
    QByteArray bytes = "BEGIN:VCARD\r\nFN:Big Photo\r\nPHOTO;ENCODING=b;TYPE=\"JPEG:";
    const QByteArray fold = "\r\n " + QByteArray(74, 'A');
    // Adds about 3 MB in 40,000 folds. Searching the growing line again at each fold would make
    // the work quadratic, which at this size shows in the running time.
    for (int i = 0; i < 40000; ++i)
        bytes += fold;
    bytes += "\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:After\r\nEND:VCARD\r\n";
    EXPECT_EQ(VCardReader::read(bytes),
              (std::vector<VCardContact>{contact("", "", "Big Photo", ""), contact("", "", "After", "")}));
}

TEST(VCardReaderTest, StructuredValuesSplitOnlyOnUnescapedSeparators) {
    // In the text a\;b;c\\;d the first semicolon is escaped, while the one after c follows an
    // escaped backslash and does separate. The parts keep their escapes, so splitting has to come
    // before unescaping; the other way round, escaped and real separators would look alike.
    EXPECT_EQ(ContentLine::splitUnescaped(QStringLiteral(R"(a\;b;c\\;d)"), u';'),
              (QStringList{R"(a\;b)", R"(c\\)", "d"}));
    // An unknown escape such as \q keeps its backslash.
    EXPECT_EQ(ContentLine::unescaped(QStringLiteral(R"(one\, two\nthree\:\q)")), QStringLiteral("one, two\nthree:\\q"));
}

TEST(ICalendarReaderTest, TakesTheEventsOfTheWindowWithTheirNamedAttendees) {
    const QDateTime now(QDate(2024, 8, 1), QTime(0, 0), Qt::UTC);
    const auto values = ICalendarReader::eventValues(fixture("calendar.ics"), now, now.addDays(30));
    // The result must be checked before it is dereferenced, as input that is no calendar gives an
    // empty optional.
    ASSERT_TRUE(values.has_value());
    EXPECT_EQ(*values, (QStringList{"Quarterly review with Halvorsen, Kettleby & Co", "Okafor, Chidi", "Priya Raman",
                                    "Zephyrine standup", "Team offsite in Tromsø"}));

    // A week later the review is over, the standup repeats and the later event is still later.
    const auto nextWeek = ICalendarReader::eventValues(fixture("calendar.ics"), now.addDays(7), now.addDays(37));
    ASSERT_TRUE(nextWeek.has_value());
    // The names of the two people go away together with the review.
    EXPECT_EQ(*nextWeek, (QStringList{"Zephyrine standup", "Team offsite in Tromsø"}));
}

TEST(ICalendarReaderTest, HandlesEdgesOfTheWindowAndBadInput) {
    const QDateTime now(QDate(2024, 8, 1), QTime(12, 0), Qt::UTC);
    // Wraps the events in a calendar, so each case holds only its own VEVENT. The window runs from
    // noon on 1 August to noon on 31 August 2024, UTC.
    const auto read = [&](const QByteArray& events) {
        return ICalendarReader::eventValues("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + events + "END:VCALENDAR\r\n", now,
                                            now.addDays(30));
    };
    struct Case {
        const char* name;
        QByteArray events;
        QStringList values;
    };
    // Overlapping the window is enough: the conference began a day before it. The ticker has more
    // than a billion repeats before the window opens, far too many to step through one by one. A
    // missing title still gives an entry, an empty string, whereas an event without a start gives
    // none. EXDATE takes away the single occurrence that COUNT=1 allows, so nothing is left of
    // that event.
    const Case cases[] = {
        {"still going at the start",
         "BEGIN:VEVENT\r\nDTSTART:20240731T120000Z\r\nDTEND:20240802T120000Z\r\nSUMMARY:Conference\r\nEND:VEVENT\r\n",
         {"Conference"}},
        {"a rule that repeats every second",
         "BEGIN:VEVENT\r\nDTSTART:19900101T000000Z\r\nRRULE:FREQ=SECONDLY\r\nSUMMARY:Ticker\r\nEND:VEVENT\r\n",
         {"Ticker"}},
        {"an event without a start", "BEGIN:VEVENT\r\nSUMMARY:Nowhere\r\nEND:VEVENT\r\n", {}},
        {"an event without a title", "BEGIN:VEVENT\r\nDTSTART:20240805T120000Z\r\nEND:VEVENT\r\n", {""}},
        {"an excluded only occurrence",
         "BEGIN:VEVENT\r\nDTSTART:20240805T120000Z\r\nRRULE:FREQ=DAILY;COUNT=1\r\nEXDATE:20240805T120000Z\r\n"
         "SUMMARY:Cancelled\r\nEND:VEVENT\r\n",
         {}},
        {"garbage lines among the events",
         "BEGIN:VEVENT\r\nDTSTART:20240805T120000Z\r\nthis is no property\r\nSUMMARY:Survivor\r\nEND:VEVENT\r\n",
         {"Survivor"}},
    };
    for (const Case& c : cases) {
        const auto values = read(c.events);
        ASSERT_TRUE(values.has_value()) << c.name;
        EXPECT_EQ(*values, c.values) << c.name;
    }
    // No value means the input is no calendar; a calendar without matching events gives an empty
    // list instead, as in the cases above.
    EXPECT_FALSE(ICalendarReader::eventValues("BEGIN:VCARD\nFN:Ana\nEND:VCARD\n", now, now.addDays(30)).has_value());
    EXPECT_FALSE(ICalendarReader::eventValues(QByteArray(), now, now.addDays(30)).has_value());
}

// Rules that would keep an import busy for minutes are walked only as far as the window and
// a budget per event allow; the events around them are read as usual.
TEST(ICalendarReaderTest, HostileRulesCostABoundedWalk) {
    const QDateTime now(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    const auto event = [](const char* start, const char* rule, const char* title) {
        return QByteArray("BEGIN:VEVENT\r\nDTSTART:") + start + "\r\nRRULE:" + rule + "\r\nSUMMARY:" + title +
               "\r\nEND:VEVENT\r\n";
    };
    // 30 February never comes, so those two rules offer no occurrence at which a search could
    // stop. The daily rule with COUNT=30000 runs into 2052, and its occurrence at the very start
    // of the window is number 20,515; a walk counting day by day must be allowed that many steps.
    // With COUNT=20000 the last occurrence falls on 3 October 2024, before the window. The weekly
    // review starts a day early but repeats on 8 March.
    const QByteArray calendar = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" +
                                event("19700101T000000Z", "FREQ=SECONDLY;COUNT=2000000000", "Ticker") +
                                event("20000101T090000Z", "FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30", "Never") +
                                event("20000101T090000Z", "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30", "Never yearly") +
                                event("19700101T090000Z", "FREQ=DAILY;COUNT=30000", "Daily since 1970") +
                                event("19700101T090000Z", "FREQ=DAILY;COUNT=20000", "Ended in 2024") +
                                event("20260301T100000Z", "FREQ=WEEKLY;COUNT=3", "Weekly review") + "END:VCALENDAR\r\n";
    const auto values = ICalendarReader::eventValues(calendar, now, now.addDays(30));
    ASSERT_TRUE(values.has_value());
    // The ticker's two billion seconds reach into 2033, so its rule does cover the window; it is
    // missing because its budget runs out first. That must not cost the later events their place.
    EXPECT_EQ(*values, (QStringList{"Daily since 1970", "Weekly review"}));
}

} // namespace
