// The calculated fields of a work request's own rows: the kinds and the
// other request's title on relation rows, the kind and the listed name of
// attachments, and note ordinals, on real tables of both backends.

#include "database/linked_row_fields.h"
#include "numbering_fixture.h"
#include "platform/engine/engine_error.h"

#include <QtTest>

using namespace Engine;

// The pure functions are checked on their own, and the install functions on real tables of each
// backend.
class TestLinkedRowFields : public QObject
{
    Q_OBJECT

private slots:
    void attachmentDisplayName_data();
    void attachmentDisplayName();
    void kindNames();
    BACKEND_ROWS(relationRowsShowKindAndOtherTitle)
    void relationRowsShowKindAndOtherTitle();
    BACKEND_ROWS(noteRowsCountFromTheFirstNote)
    void noteRowsCountFromTheFirstNote();
    BACKEND_ROWS(attachmentRowsShowKindAndName)
    void attachmentRowsShowKindAndName();
};

// The rows show the rules the name follows. A long name that is not blank wins after trimming.
// Otherwise the name after the last backslash or slash is used, and the stored name is kept whole
// when nothing follows that separator. Only kind 2 also cuts a leading Req_, number, underscore,
// number, underscore prefix. The prefix is cut only when two groups of digits are followed by
// something more.
void TestLinkedRowFields::attachmentDisplayName_data()
{
    QTest::addColumn<QString>("longName");
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shown");

    QTest::newRow("long name wins, trimmed") << "  plan.doc "
                                             << "Req_00007_02_other.doc" << 2 << "plan.doc";
    QTest::newRow("long name wins for linked files") << "Budget"
                                                     << "C:\\Docs\\b.xls" << 0 << "Budget";
    QTest::newRow("blank long name: copy prefix cut") << ""
                                                      << "Req_00007_02_plan.doc" << 2 << "plan.doc";
    QTest::newRow("whitespace long name: copy prefix cut") << " \t "
                                                           << "Req_00123_02_plan.doc" << 2 << "plan.doc";
    // Neither number has a fixed width, and underscores after the prefix stay:
    // Req_1234567_123_a_b.txt is cut after the second number's underscore, which leaves a_b.txt.
    QTest::newRow("long request numbers") << ""
                                          << "Req_1234567_123_a_b.txt" << 2 << "a_b.txt";
    QTest::newRow("copy in a Windows folder") << ""
                                              << "S:\\Kest\\Attach\\Req_00007_02_plan.doc" << 2 << "plan.doc";
    QTest::newRow("copy in a Unix folder") << ""
                                           << "/srv/kest/Attach/Req_00007_02_plan.doc" << 2 << "plan.doc";
    QTest::newRow("one number only") << ""
                                     << "Req_12_x.txt" << 2 << "Req_12_x.txt";
    QTest::newRow("numbers that are not numbers") << ""
                                                  << "Req_a_b_c" << 2 << "Req_a_b_c";
    QTest::newRow("prefix with nothing after it") << ""
                                                  << "Req_00007_02_" << 2 << "Req_00007_02_";
    QTest::newRow("prefix not at the start") << ""
                                             << "OldReq_00007_02_plan.doc" << 2 << "OldReq_00007_02_plan.doc";
    QTest::newRow("unique temporary copy name") << ""
                                                << "A1B2C3.doc" << 2 << "A1B2C3.doc";
    // Kind 0 takes only the part after the folder: the prefix stays because only kind 2 cuts it.
    QTest::newRow("linked file, Windows path") << ""
                                               << "C:\\Docs\\Req_00007_02_plan.doc" << 0 << "Req_00007_02_plan.doc";
    QTest::newRow("copied file, Unix path") << ""
                                            << "/home/ann/notes.txt" << 1 << "notes.txt";
    QTest::newRow("mixed separators") << ""
                                      << "\\\\server\\share/dir\\report.pdf" << 1 << "report.pdf";
    QTest::newRow("no folder") << ""
                               << "report.pdf" << 0 << "report.pdf";
    QTest::newRow("folder only keeps the name") << ""
                                                << "C:\\Docs\\" << 0 << "C:\\Docs\\";
    QTest::newRow("nothing at all") << ""
                                    << "" << 2 << "";
}

void TestLinkedRowFields::attachmentDisplayName()
{
    QFETCH(QString, longName);
    QFETCH(QString, storedName);
    QFETCH(int, kind);
    QFETCH(QString, shown);
    QCOMPARE(LinkedRowFields::attachmentDisplayName(longName, storedName, kind), shown);
}

// Relation kinds 0 to 3 have names, and any other value, including a negative one, is shown as its
// number. Attachment kinds 0 to 2 have texts that end in a colon and a blank, so that the name can
// follow directly. Any other kind gives an empty text.
void TestLinkedRowFields::kindNames()
{
    using namespace LinkedRowFields;
    QCOMPARE(relationKindName(0), QStringLiteral("Peer"));
    QCOMPARE(relationKindName(1), QStringLiteral("Parent"));
    QCOMPARE(relationKindName(2), QStringLiteral("Child"));
    QCOMPARE(relationKindName(3), QStringLiteral("Dependant"));
    QCOMPARE(relationKindName(4), QStringLiteral("4"));
    QCOMPARE(relationKindName(-1), QStringLiteral("-1"));
    QCOMPARE(attachmentKindText(0), QStringLiteral("Linked to: "));
    QCOMPARE(attachmentKindText(1), QStringLiteral("Copied from: "));
    QCOMPARE(attachmentKindText(2), QStringLiteral("Copied and linked to: "));
    QCOMPARE(attachmentKindText(3), QString());
    QCOMPARE(attachmentKindText(-1), QString());
}

void TestLinkedRowFields::relationRowsShowKindAndOtherTitle()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    NumberingClient client(*db);
    const TFieldNames &f = client.f();
    // Only the request table and its relation table are needed, because the relation title is
    // looked up in the request table.
    client.createTables({CatalogTable::Log, CatalogTable::LogRel});
    // The title holds quotes, a semicolon and a comment marker. The expected rows require it back
    // exactly as stored.
    const QString quoted = QStringLiteral("Ann's \"quick\" fix; DROP TABLE Log --");
    // The title is 80 characters and relTitle holds 60, so the row shows the first 60 characters,
    // which are all x's, and the digits are cut off.
    const QString longTitle = QString(70, u'x') + QStringLiteral("0123456789");
    // Request 3 holds the long title, request 2 the quoted one, and request 4 a plain one. Request
    // 1 relates to each of them with kinds 0, 2, 3 and an unknown 7.
    client.addRows(CatalogTable::Log, {f.id, f.title},
                   {{1, QStringLiteral("Release 2")}, {2, quoted}, {3, longTitle}, {4, QStringLiteral("Elsewhere")}});
    // Request 99 never existed; request 4's relation rows are not in range.
    client.addRows(CatalogTable::LogRel, {f.id, f.relation, f.otherId},
                   {{1, 0, 3}, {1, 2, 2}, {1, 3, 99}, {1, 7, 4}, {4, 1, 1}});

    Table relations(client.database, client.table(CatalogTable::LogRel));
    // Installing twice must leave the field count unchanged, so a second call adds no second set
    // of calculated fields.
    LinkedRowFields::installRelationRows(relations, client.database, client.catalog);
    const int fieldCount = relations.fieldCount();
    LinkedRowFields::installRelationRows(relations, client.database, client.catalog);
    QCOMPARE(relations.fieldCount(), fieldCount);
    // A null database is refused with an EngineError, even on a table that already has the fields
    // installed.
    QVERIFY_THROWS_EXCEPTION(EngineError, LinkedRowFields::installRelationRows(relations, nullptr, client.catalog));
    // The calculated fields have fixed sizes. A title longer than 60 characters is cut to fit, as
    // the long title shows.
    QCOMPARE(relations.fieldByName(f.typeDesc)->size(), 20);
    QCOMPARE(relations.fieldByName(f.relTitle)->size(), 60);
    // Each call opens the table, narrows it to request 1 with setRange, reads the rows and closes
    // again. The second call therefore reads the table afresh after the delete, so its rows are
    // not left over from the first call.
    const auto rows = [&] {
        QStringList shown;
        relations.open();
        relations.setRange({1}, {1});
        for (relations.first(); !relations.eof(); relations.next())
            shown << relations.fieldByName(f.typeDesc)->asString() + u'|' + relations.fieldByName(f.relTitle)->asString();
        relations.close();
        return shown;
    };
    QCOMPARE(rows(),
             QStringList({QStringLiteral("Peer|") + longTitle.left(60), QStringLiteral("Child|") + quoted,
                          QStringLiteral("Dependant|"), QStringLiteral("7|Elsewhere")}));

    // Reopened rows read titles afresh: a deleted request shows no title.
    Query remove(client.database,
                 QStringLiteral("DELETE FROM %1 WHERE %2 = 2").arg(client.table(CatalogTable::Log), f.id));
    remove.execSql();
    // The row for request 2 is still there, because only the request itself was deleted, but its
    // title now reads empty.
    QCOMPARE(rows().at(1), QStringLiteral("Child|"));
}

void TestLinkedRowFields::noteRowsCountFromTheFirstNote()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    NumberingClient client(*db);
    const TFieldNames &f = client.f();
    client.createTables({CatalogTable::LogCmt});
    // Request 5's notes are numbered -1, -2 and -3, and the note of request 6 also uses -1. The
    // range checks that it does not disturb request 5's ordinals.
    client.addRows(CatalogTable::LogCmt, {f.id, f.commentId, f.comments},
                   {{5, -1, QStringLiteral("first")},
                    {5, -2, QStringLiteral("second")},
                    {5, -3, QStringLiteral("third")},
                    {6, -1, QStringLiteral("other request")}});

    Table notes(client.database, client.table(CatalogTable::LogCmt));
    int earlierHandlerRuns = 0;
    // The handler is set before installation, so the install function has to chain to it rather
    // than replace it.
    notes.onCalcFields = [&](Dataset &) { ++earlierHandlerRuns; };
    LinkedRowFields::installNoteRows(notes, client.catalog);
    LinkedRowFields::installNoteRows(notes, client.catalog);
    notes.open();
    notes.setRange({5}, {5});
    // The counter is reset after open and setRange because they may already have calculated a row.
    // After that, only the three rows read below are counted.
    earlierHandlerRuns = 0;
    QStringList shown;
    for (notes.first(); !notes.eof(); notes.next())
        shown << notes.fieldByName(f.comments)->asString() + u'=' + notes.fieldByName(f.noteId)->asString();
    // The rows come in ascending commentId order, -3 first. Each ordinal matches the magnitude of
    // its commentId, so the oldest note, -1, is 1.
    QCOMPARE(shown, QStringList({"third=3", "second=2", "first=1"}));
    QCOMPARE(earlierHandlerRuns, 3); // chained once, however often installed
    // Scrolling back computes the same ordinals.
    notes.last();
    notes.prior();
    QCOMPARE(notes.fieldByName(f.noteId)->asInteger(), 2);

    // A note being written has no ordinal until it is stored.
    notes.insert();
    QVERIFY(notes.fieldByName(f.noteId)->isNull());
    notes.fieldByName(f.id)->setValue(5);
    notes.fieldByName(f.commentId)->setValue(-4);
    notes.fieldByName(f.comments)->setValue(QStringLiteral("fourth"));
    QVERIFY(notes.fieldByName(f.noteId)->isNull()); // numbered, and still unstored
    // After post, the new row with commentId -4 shows 4. The last row is still the first note,
    // whose ordinal is 1.
    notes.post();
    QCOMPARE(notes.fieldByName(f.comments)->asString(), QStringLiteral("fourth"));
    QCOMPARE(notes.fieldByName(f.noteId)->asInteger(), 4);
    notes.last();
    QCOMPARE(notes.fieldByName(f.noteId)->asInteger(), 1);
}

// The four rows cover a linked path, a copy with a long name, a copy whose long name is only
// blanks, and an unknown kind 9.
void TestLinkedRowFields::attachmentRowsShowKindAndName()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    NumberingClient client(*db);
    const TFieldNames &f = client.f();
    client.createTables({CatalogTable::LogAtt});
    client.addRows(CatalogTable::LogAtt, {f.id, f.attachId, f.attachType, f.attachName, f.longName},
                   {{7, 1, 0, QStringLiteral("C:\\Docs\\plan.doc"), QString()},
                    {7, 2, 2, QStringLiteral("Req_00007_02_plan.doc"), QStringLiteral("plan (final).doc")},
                    {7, 3, 2, QStringLiteral("Req_00007_03_notes.txt"), QStringLiteral("  ")},
                    {7, 4, 9, QStringLiteral("odd.bin"), QString()}});

    Table attachments(client.database, client.table(CatalogTable::LogAtt));
    int earlierHandlerRuns = 0;
    // Here the earlier handler is counted over a plain scan with no range. The expected 4 means
    // one run for each of the four rows, despite the two installs.
    attachments.onCalcFields = [&](Dataset &) { ++earlierHandlerRuns; };
    LinkedRowFields::installAttachmentRows(attachments, client.catalog);
    const int fieldCount = attachments.fieldCount();
    LinkedRowFields::installAttachmentRows(attachments, client.catalog);
    QCOMPARE(attachments.fieldCount(), fieldCount);
    // The kind text gets 40 characters and the shown name 255.
    QCOMPARE(attachments.fieldByName(f.typeDesc)->size(), 40);
    QCOMPARE(attachments.fieldByName(f.shortName)->size(), 255);

    attachments.open();
    QStringList shown;
    // The loop starts without first(). It relies on open placing the table on its first row.
    for (; !attachments.eof(); attachments.next())
        shown << attachments.fieldByName(f.typeDesc)->asString() + attachments.fieldByName(f.shortName)->asString();
    // The unknown kind 9 adds no text, so its row shows only the stored name. The blank long name
    // falls back to the stored name with its prefix cut.
    QCOMPARE(shown,
             QStringList({"Linked to: plan.doc", "Copied and linked to: plan (final).doc",
                          "Copied and linked to: notes.txt", "odd.bin"}));
    QCOMPARE(earlierHandlerRuns, 4); // chained once, however often installed
}

QTEST_GUILESS_MAIN(TestLinkedRowFields)
#include "test_linked_row_fields.moc"
