/*
 * Tests ChangeText, which turns field values into change-history text and reads that text back.
 * valueText gives each field type's stored form, and sectionName gives the section prefix from a
 * table name. memoExcerpt and memoHeader build the short excerpt of a memo change and its Inf
 * header line. Writer builds Edits sections with .1 old and .2 new keys, plus memo sections, and
 * parse returns a Document whose sections find() looks up. The round-trip cases check parse
 * against the same memoExcerpt, so writer and reader must agree on the header and the line count.
 */
#include "detail/change_text.h"

#include <QtTest>

using Engine::FieldType;

// The change-history text: the value form, the excerpt of a memo change, and
// reading back what was written, including texts that would trip a reader
// that looks for the next "[" or skips empty lines.
class TestChangeText : public QObject
{
    Q_OBJECT

private slots:
    void valueText_data();
    void valueText();
    void sectionName_data();
    void sectionName();
    void excerpt_data();
    void excerpt();
    void editsSectionRoundTrip();
    void memoSectionsReadByCount_data();
    void memoSectionsReadByCount();
    void badHeaders_data();
    void badHeaders();
    void olderRowsWithoutCount();
};

void TestChangeText::valueText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    // FieldType goes into the table as an int and is cast back in valueText().
    const auto t = [](FieldType type) { return int(type); };
    QTest::newRow("null string") << t(FieldType::String) << QVariant() << "";
    // Strings lose trailing blanks only, and each line break of either kind becomes one blank.
    QTest::newRow("string trimmed right") << t(FieldType::String) << QVariant(" High  ") << " High";
    QTest::newRow("string line break becomes blank") << t(FieldType::String) << QVariant("a\r\nb\nc") << "a b c";
    // Zero integers read as empty, while a float zero stays '0'.
    QTest::newRow("integer zero counts empty") << t(FieldType::Integer) << QVariant(0) << "";
    QTest::newRow("integer") << t(FieldType::Integer) << QVariant(5) << "5";
    QTest::newRow("small int zero counts empty") << t(FieldType::SmallInt) << QVariant(0) << "";
    QTest::newRow("integer null") << t(FieldType::Integer) << QVariant() << "";
    QTest::newRow("float zero stays") << t(FieldType::Float) << QVariant(0.0) << "0";
    QTest::newRow("float dot separator") << t(FieldType::Float) << QVariant(2.5) << "2.5";
    QTest::newRow("float whole, negative") << t(FieldType::Float) << QVariant(-120.0) << "-120";
    QTest::newRow("float whole, 15 digits") << t(FieldType::Float) << QVariant(123456789012345.0) << "123456789012345";
    // Sixteen digits are more than 15 significant digits, so the exponent form is expected.
    QTest::newRow("float whole, 16 digits as 'g' writes it") << t(FieldType::Float) << QVariant(1234567890123456.0)
                                                             << "1.23456789012346e+15";
    // Fractions: the text is what 'g' with 15 digits writes, whichever way it is made.
    for (const double value : {0.1, 0.1 + 0.2, -2.5, 46100.4375, 0.0001, 0.00012345, 0.00001, 123456.789,
                               99999999999999.9, 1234567890.12345678, 1.0 / 3.0, 2.0 / 3.0 * 1e10, 999999999999999.9}) {
        QTest::addRow("float %.17g", value) << t(FieldType::Float) << QVariant(value)
                                            << QString::number(value, 'g', 15);
    }
    QTest::newRow("boolean true") << t(FieldType::Boolean) << QVariant(true) << "1";
    // A null boolean reads '0', not empty as for a null integer.
    QTest::newRow("boolean null") << t(FieldType::Boolean) << QVariant() << "0";
    // Dates are stored as day numbers with the time of day as the fraction, and a zero date is
    // empty.
    QTest::newRow("date as day number") << t(FieldType::Date) << QVariant(46000.0) << "46000";
    QTest::newRow("date-time as day number") << t(FieldType::DateTime) << QVariant(46000.25) << "46000.25";
    QTest::newRow("date zero is empty") << t(FieldType::Date) << QVariant(0.0) << "";
    QTest::newRow("memo keeps its lines") << t(FieldType::Memo) << QVariant("a\r\n\r\n b") << "a\r\n\r\n b";
}

void TestChangeText::valueText()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(ChangeText::valueText(FieldType(type), value), text);
}

void TestChangeText::sectionName_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("section");
    QTest::newRow("plain") << "Log" << "Log";
    QTest::newRow("no extension kept") << "LogCmt" << "LogCmt";
    // The extension is cut and the name capitalised, first letter upper and the rest lower. A name
    // without an extension keeps its case.
    QTest::newRow("extension") << "LOGCMT.DB" << "Logcmt";
}

void TestChangeText::sectionName()
{
    QFETCH(QString, table);
    QFETCH(QString, section);
    QCOMPARE(ChangeText::sectionName(table), section);
}

void TestChangeText::excerpt_data()
{
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("excerpt");

    // Header 1,1,13,0,5: the 13 characters of 'one two three' come before the change, none are
    // removed and the 5 of ' four' are inserted, on 1 line.
    QTest::newRow("word appended to a short text")
        << "one two three" << "one two three four"
        << "Inf=1,1,13,0,5,1,," << "one two three four";
    // An empty old text gives -1,-1 and no positions, with the new text's line count of 2.
    QTest::newRow("new text") << "" << "first line\nsecond" << "Inf=-1,-1,,,,2,," << "first line\nsecond";
    // Clearing keeps the whole old text as the excerpt: 0 before, 8 removed, 0 inserted.
    QTest::newRow("text cleared shows all of it removed") << "gone now" << "" << "Inf=1,1,0,8,0,1,," << "gone now";
    // A long text is cut around the change: 'e f ' is 4 before, 'g' 1 removed and 'X' 1 inserted.
    // The first two fields are 0 because the excerpt neither starts at the text's start nor
    // reaches its end.
    QTest::newRow("change in the middle of a long text")
        << "a b c d e f g h i j k l m n o" << "a b c d e f X h i j k l m n o"
        << "Inf=0,0,4,1,1,1,," << "e f gX h i";
    // Near the start, the excerpt begins with the text, so the first field is 1, and more words
    // are taken after the change.
    QTest::newRow("change near the start takes more after")
        << "a b c d e f g h i j" << "Z b c d e f g h i j"
        << "Inf=1,0,0,1,1,1,," << "aZ b c d e f";
    // Near the end it is the other way round: the second field is 1, and more words are taken
    // before the change.
    QTest::newRow("change near the end takes more before")
        << "a b c d e f g h i j" << "a b c d e f g h i Z"
        << "Inf=0,1,10,1,1,1,," << "e f g h i jZ";
    // CRLF counts as one character and becomes \n. 'line one\nline ' is 14 before, 'two' is 3
    // removed and '2' is 1 inserted, over 2 lines.
    QTest::newRow("windows line breaks count as one")
        << "line one\r\nline two" << "line one\r\nline 2"
        << "Inf=1,1,14,3,1,2,," << "line one\nline two2";
    // 'aaa' to 'aaaa' gives 3 before and 1 inserted, so the common start and end do not overlap.
    QTest::newRow("repeated letters do not overlap")
        << "aaa" << "aaaa" << "Inf=1,1,3,0,1,1,," << "aaaa";
}

void TestChangeText::excerpt()
{
    QFETCH(QString, oldText);
    QFETCH(QString, newText);
    QFETCH(QString, header);
    QFETCH(QString, excerpt);
    const ChangeText::MemoExcerpt x = ChangeText::memoExcerpt(oldText, newText);
    // The header's line count comes from excerptLines of the excerpt text.
    QCOMPARE(ChangeText::memoHeader(x, int(ChangeText::excerptLines(x.text).size())), header);
    QCOMPARE(x.text, excerpt);
}

void TestChangeText::editsSectionRoundTrip()
{
    ChangeText::Writer w(QStringLiteral("Log"));
    // An empty writer gives a null text.
    QVERIFY(w.isEmpty());
    QCOMPARE(w.text(), QString());
    w.addEdit(QStringLiteral("_PRIORITY"), QStringLiteral("High"), QStringLiteral("Low"));
    w.addEdit(QStringLiteral("_STATUS"), QStringLiteral("Open"), QString());
    // An empty old value writes only .2 and an empty new value only .1. A value containing '=' is
    // read whole after the first '='.
    w.addEdit(QStringLiteral("_Cost"), QString(), QStringLiteral("a=b"));
    QCOMPARE(w.text(), QStringLiteral("[Log.Edits]\r\n_PRIORITY.1=High\r\n_PRIORITY.2=Low\r\n_STATUS.1=Open\r\n"
                                      "_Cost.2=a=b\r\n"));
    const ChangeText::Document doc = ChangeText::parse(w.text());
    QCOMPARE(doc.sections.size(), 1);
    // find matches the section name regardless of case.
    const ChangeText::Section *s = doc.find(QStringLiteral("log.edits"));
    QVERIFY(s);
    QVERIFY(!s->isMemo);
    QCOMPARE(s->edits.size(), 4);
    QCOMPARE(s->edits.at(3).key, QStringLiteral("_Cost.2"));
    QCOMPARE(s->edits.at(3).value, QStringLiteral("a=b"));
}

void TestChangeText::memoSectionsReadByCount_data()
{
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("newText");
    // Each case has memo lines that a reader looking for '[' or skipping empty lines would
    // misread.
    QTest::newRow("line starting with a bracket") << "" << "first\n[not a section]\nlast";
    QTest::newRow("empty lines and leading blanks") << "x" << "x\n\n  indented\n\n";
    QTest::newRow("header-like line") << "a" << "a\nInf=1,2\n[Log.Edits]\n_X.2=1";
    QTest::newRow("accented letters count as characters") << "caf\u00e9 cr\u00e8me" << "caf\u00e9 br\u00fbl\u00e9e";
}

void TestChangeText::memoSectionsReadByCount()
{
    QFETCH(QString, oldText);
    QFETCH(QString, newText);
    ChangeText::Writer w(QStringLiteral("Log"));
    w.addEdit(QStringLiteral("_Title"), QStringLiteral("a"), QStringLiteral("b"));
    w.addMemo(QStringLiteral("_DESCRIPTION"), oldText, newText);
    // A third section with note number 3 checks that counted reading stops exactly and leaves the
    // next section intact.
    w.addMemo(QStringLiteral("_Resolution"), QString(), QStringLiteral("done"), QStringLiteral("3"));
    const ChangeText::Document doc = ChangeText::parse(w.text());
    QCOMPARE(doc.sections.size(), 3);
    const ChangeText::Section *d = doc.find(QStringLiteral("Log._DESCRIPTION"));
    QVERIFY(d && d->isMemo);
    const ChangeText::MemoExcerpt x = ChangeText::memoExcerpt(oldText, newText);
    QCOMPARE(d->excerpt, x.text);
    QVERIFY(d->header.valid);
    QCOMPARE(d->header.oldWasEmpty, oldText.isEmpty());
    // An empty old text has no positions to compare.
    if (!oldText.isEmpty()) {
        QCOMPARE(d->header.before, x.before);
        QCOMPARE(d->header.removed, x.removed);
        QCOMPARE(d->header.inserted, x.inserted);
        // The positions fit the parsed excerpt, and its inserted slice equals the one memoExcerpt
        // marked.
        QVERIFY(d->header.markupFits(int(d->excerpt.size())));
        QCOMPARE(d->excerpt.mid(d->header.before + d->header.removed, d->header.inserted),
                 x.text.mid(x.before + x.removed, x.inserted));
    }
    const ChangeText::Section *r = doc.find(QStringLiteral("Log._Resolution"));
    QVERIFY(r && r->isMemo);
    QCOMPARE(r->excerpt, QStringLiteral("done"));
    QCOMPARE(r->header.noteNumber, QStringLiteral("3"));
}

void TestChangeText::badHeaders_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<QString>("excerpt");
    // An invalid header, or one whose markup does not fit, still keeps the excerpt text.
    QTest::newRow("letters") << "[Log._DESCRIPTION]\r\nInf=a,b,c,d,e,1,,\r\nabc\r\n" << false << false << "abc";
    QTest::newRow("negative length") << "[Log._DESCRIPTION]\r\nInf=1,1,-2,1,1,1,,\r\nabc\r\n" << false << false
                                     << "abc";
    QTest::newRow("too long") << "[Log._DESCRIPTION]\r\nInf=1,1,2,1,5,1,,\r\nabc\r\n" << true << false << "abc";
    // A number too large for an int makes the header invalid.
    QTest::newRow("overflowing number") << "[Log._DESCRIPTION]\r\nInf=1,1,99999999999,0,0,1,,\r\nabc\r\n" << false
                                        << false << "abc";
    QTest::newRow("more lines claimed than present")
        << "[Log._DESCRIPTION]\r\nInf=1,1,0,0,3,9,,\r\nabc\r\n" << true << true << "abc";
    // A -1 header is valid yet never fits, so a new text gets no markup.
    QTest::newRow("new text has no markup") << "[Log._DESCRIPTION]\r\nInf=-1,-1,,,,1,,\r\nabc\r\n" << true << false
                                            << "abc";
}

void TestChangeText::badHeaders()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(bool, fits);
    QFETCH(QString, excerpt);
    const ChangeText::Document doc = ChangeText::parse(text);
    QCOMPARE(doc.sections.size(), 1);
    const ChangeText::Section &s = doc.sections.first();
    QVERIFY(s.isMemo);
    QCOMPARE(s.header.valid, valid);
    QCOMPARE(s.header.markupFits(int(s.excerpt.size())), fits);
    QCOMPARE(s.excerpt, excerpt);
}

void TestChangeText::olderRowsWithoutCount()
{
    // An older row's header may carry no line count: its lines run to the next section.
    const QString text = QStringLiteral("[Log._Description]\r\nInf=1,1,0,0,3\r\nabc\r\ndef\r\n[Comment.Edits]\r\n"
                                        "_Comments.2=x\r\nno equals sign\r\n");
    const ChangeText::Document doc = ChangeText::parse(text);
    QCOMPARE(doc.sections.size(), 2);
    // A missing count reads as -1, and the lines run up to the next section. In the following
    // Edits section the line without '=' is dropped.
    QCOMPARE(doc.sections.at(0).header.lineCount, -1);
    QCOMPARE(doc.sections.at(0).excerpt, QStringLiteral("abc\ndef"));
    QCOMPARE(doc.sections.at(1).edits.size(), 1);
}

QTEST_GUILESS_MAIN(TestChangeText)
#include "test_change_text.moc"
