// Attached files on both backends: the three kinds with their rows, copies
// and change rows, the copy name and its fallback, display names, stored
// names that try to leave their folder, a failed row that takes its copy
// along, the order of a delete, opening and saving.

#include "attachments_fixture.h"

#include "core/private_temp_dir.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

using namespace Engine;

namespace {

// Adds the backend column and the backend rows named for caseName, for tests whose only parameter
// is the backend.
void backendRows(const char *caseName)
{
    addBackendColumn();
    addBackendRows(caseName);
}

// A file that cannot be opened reads as "<missing>", so a comparison fails visibly instead of
// matching empty contents.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestAttachments : public QObject
{
    Q_OBJECT

private slots:
    void attachKinds_data();
    void attachKinds();
    void displayNames_data();
    void displayNames();
    void listAndCount_data() { backendRows("list"); }
    void listAndCount();
    void hostileNames_data();
    void hostileNames();
    void failedRowRemovesCopy_data() { backendRows("failed row"); }
    void failedRowRemovesCopy();
    void refusals_data() { backendRows("refusals"); }
    void refusals();
    void deleteOrder_data() { backendRows("delete"); }
    void deleteOrder();
    void openAndSave_data() { backendRows("open and save"); }
    void openAndSave();
};

// Each backend gets four rows: the three kinds, and CopyAndLink again with its copy name already
// taken. name is a regular expression; a pattern without a leading '^' is anchored in the test.
void TestAttachments::attachKinds_data()
{
    addBackendColumn();
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("copyNameTaken");
    QTest::addColumn<QString>("name"); // a pattern for _Name; "<source>" stands for the source's path
    QTest::addColumn<QString>("longName");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("hint");
    for (Backend b : testBackends()) {
        const QString prefix = backendName(b).toLower() + QStringLiteral(": ");
        // Request 123 with attach id 2 and source plan.doc gives the copy name
        // Req_00123_02_plan.doc.
        QTest::newRow(qPrintable(prefix + "copy and link")) << b << int(TAttachments::CopyAndLink) << false
                                                           << "^Req_00123_02_plan\\.doc$" << "plan.doc" << "plan.doc"
                                                           << "";
        // When that name exists, the copy falls back to 'A' followed by six letters or digits,
        // keeping the .doc extension.
        QTest::newRow(qPrintable(prefix + "copy and link, name taken")) << b << int(TAttachments::CopyAndLink) << true
                                                                       << "^A[A-Za-z0-9]{6}\\.doc$" << "plan.doc"
                                                                       << "plan.doc" << "";
        QTest::newRow(qPrintable(prefix + "copy")) << b << int(TAttachments::Copy) << false << "<source>" << ""
                                                  << "plan.doc" << "Copied from: <source>";
        QTest::newRow(qPrintable(prefix + "link")) << b << int(TAttachments::Link) << false << "<source>" << ""
                                                  << "plan.doc" << "Linked to: <source>";
    }
}

void TestAttachments::attachKinds()
{
    QFETCH(Backend, backend);
    QFETCH(int, kind);
    QFETCH(bool, copyNameTaken);
    QFETCH(QString, name);
    QFETCH(QString, longName);
    QFETCH(QString, shown);
    QFETCH(QString, hint);
    KEST_TEST_DATABASE(db, backend);
    AttachmentsFixture fx(*db);
    // Every path counts as shared, so linking is never refused here.
    AttachmentFiles::setSharedPathCheck([](const QString &) { return true; });
    const QString source = fx.sourceFile(QStringLiteral("plan.doc"), "the plan");
    QVERIFY(!source.isEmpty());
    // The planted id 1 makes the new attachment 2 on request 123, while id 5 on request 7 shows
    // that ids are counted per request, not over the whole table.
    fx.plantRow(123, 1, TAttachments::Link, QStringLiteral("/shared/first.txt"));
    fx.plantRow(7, 5, TAttachments::Link, QStringLiteral("/shared/other.txt"));
    // The name the copy takes when it is free.
    const QString taken = QDir(fx.attachDir()).filePath(QStringLiteral("Req_00123_02_plan.doc"));
    if (copyNameTaken)
        QVERIFY(!AttachmentsFixture::writeFile(taken, "another file").isEmpty());

    const TAttachments::TAttachment made = fx.attachments.attach(123, kind, source);

    // The source path is escaped for the pattern but put in plainly for the hint.
    name.replace(QStringLiteral("<source>"), QRegularExpression::escape(source));
    hint.replace(QStringLiteral("<source>"), source);
    if (!name.startsWith(u'^'))
        name = u'^' + name + u'$';
    QCOMPARE(made.attachId, qint64(2));
    QVERIFY2(QRegularExpression(name).match(made.name).hasMatch(), qPrintable(made.name));
    QCOMPARE(made.longName, longName);
    QCOMPARE(made.displayName(), shown);
    QCOMPARE(made.hint(), hint);
    const QStringList rows = fx.rows(123);
    QCOMPARE(rows.size(), 2);
    // The new row is second by attach id, e.g. a link: "2|0|<path of plan.doc>||ANN".
    QCOMPARE(rows.at(1), QStringLiteral("2|%1|%2|%3|ANN").arg(kind).arg(made.name, longName));
    // The new row is read back by its key through its date column; one row must come back.
    QCOMPARE(fx.strings(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 123 AND %4 = 2")
                            .arg(fx.f().attachDate, fx.table(CatalogTable::LogAtt), fx.f().id, fx.f().attachId))
                 .size(),
             1);

    // The copy: only kind 2 leaves a file in the attachment folder, with the
    // source's contents; a taken name is left as it was.
    QStringList expectedFiles;
    // The expected folder holds at most the new copy and the file that took its name.
    if (kind == TAttachments::CopyAndLink)
        expectedFiles << made.name;
    if (copyNameTaken)
        expectedFiles << QStringLiteral("Req_00123_02_plan.doc");
    expectedFiles.sort();
    QCOMPARE(fx.attachDirEntries(), expectedFiles);
    if (kind == TAttachments::CopyAndLink)
        QCOMPARE(contentsOf(QDir(fx.attachDir()).filePath(made.name)), QByteArray("the plan"));
    if (copyNameTaken)
        QCOMPARE(contentsOf(taken), QByteArray("another file"));
    // Kind 1 keeps the contents in the row.
    Query object(fx.database, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 123 AND %4 = 2")
                                  .arg(fx.f().object, fx.table(CatalogTable::LogAtt), fx.f().id, fx.f().attachId));
    object.open();
    // Only the Copy kind keeps the source's bytes in the object column; the other kinds read back
    // as empty.
    QCOMPARE(object.field(0)->asBytes(), kind == TAttachments::Copy ? QByteArray("the plan") : QByteArray());

    // One change row in the attachments' section.
    const QStringList changes = fx.changes(123);
    // The attach writes exactly one change row, which names the LogAtt table and the stored name.
    QCOMPARE(changes.size(), 1);
    QVERIFY2(changes.first().contains(QStringLiteral("LogAtt")), qPrintable(changes.first()));
    QVERIFY2(changes.first().contains(made.name), qPrintable(changes.first()));
}

// A non-blank long name wins once trimmed; a CopyAndLink name loses its Req_nnnnn_nn_ prefix,
// keeping any later underscores; a name without that prefix shows whole; Link and Copy names show
// their last path part, with '\' also treated as a separator; a blank long name is ignored.
void TestAttachments::displayNames_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("longName");
    QTest::addColumn<QString>("shown");
    QTest::newRow("long name wins, trimmed") << 2 << "Req_00123_02_plan.doc" << "  report.pdf " << "report.pdf";
    QTest::newRow("copy name cut") << 2 << "Req_00123_02_plan.doc" << "" << "plan.doc";
    QTest::newRow("copy name with underscores") << 2 << "Req_00001_10_my_plan.doc" << "" << "my_plan.doc";
    QTest::newRow("fallback copy shown whole") << 2 << "AbC123.doc" << "" << "AbC123.doc";
    QTest::newRow("link: file part") << 0 << "/srv/share/docs/a.txt" << "" << "a.txt";
    QTest::newRow("copy: file part of a Windows path") << 1 << "C:\\docs\\b.doc" << "" << "b.doc";
    QTest::newRow("blank long name") << 0 << "/x/y.txt" << "   " << "y.txt";
}

// displayName needs no database; it works on the struct alone.
void TestAttachments::displayNames()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QString, longName);
    QFETCH(QString, shown);
    TAttachments::TAttachment attachment;
    attachment.kind = kind;
    attachment.name = name;
    attachment.longName = longName;
    QCOMPARE(attachment.displayName(), shown);
}

void TestAttachments::listAndCount()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    AttachmentsFixture fx(*db);
    // Rows are planted out of id order, and one belongs to request 6, so the list must sort by
    // attach id and stay within request 5.
    fx.plantRow(5, 3, TAttachments::CopyAndLink, QStringLiteral("Req_00005_03_c.txt"), QStringLiteral("c.txt"));
    fx.plantRow(5, 1, TAttachments::Link, QStringLiteral("/srv/a.txt"));
    fx.plantRow(5, 2, TAttachments::Copy, QStringLiteral("/home/ann/b.txt"));
    fx.plantRow(6, 1, TAttachments::Link, QStringLiteral("/srv/other.txt"));

    // A request with no rows counts 0.
    QCOMPARE(fx.attachments.count(5), 3);
    QCOMPARE(fx.attachments.count(4), 0);
    QStringList listed;
    for (const TAttachments::TAttachment &a : fx.attachments.list(5))
        listed << QStringLiteral("%1 %2 %3").arg(a.attachId).arg(a.displayName(), a.hint());
    // CopyAndLink has an empty hint, which leaves the trailing space in "3 c.txt ".
    QCOMPARE(listed, (QStringList{QStringLiteral("1 a.txt Linked to: /srv/a.txt"),
                                  QStringLiteral("2 b.txt Copied from: /home/ann/b.txt"), QStringLiteral("3 c.txt ")}));
    // find looks up (request, attach id); an unknown id gives an empty optional.
    QVERIFY(fx.attachments.find(5, 2).has_value());
    QVERIFY(!fx.attachments.find(5, 9).has_value());
}

// An empty insideName means opening must be refused; otherwise the name is cut to its last part:
// "../../x" gives "x", "a\..\..\b" gives "b", "/etc/passwd" gives "passwd". ".", "..", empty and
// "planted", a symlink in the folder that points outside, are refused.
void TestAttachments::hostileNames_data()
{
    addBackendColumn();
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("insideName"); // the file used inside its folder; "" refused
    const QList<std::tuple<const char *, int, QString, QString>> cases = {
        {"copy: parent steps", 2, QStringLiteral("../../x"), QStringLiteral("x")},
        {"copy: absolute path", 2, QStringLiteral("/etc/passwd"), QStringLiteral("passwd")},
        {"copy: backslash steps", 2, QStringLiteral("a\\..\\..\\b"), QStringLiteral("b")},
        {"copy: dot", 2, QStringLiteral("."), QString()},
        {"copy: dot dot", 2, QStringLiteral(".."), QString()},
        {"copy: empty", 2, QString(), QString()},
        {"copy: link leading out", 2, QStringLiteral("planted"), QString()},
        {"database copy: parent steps", 1, QStringLiteral("../../x"), QStringLiteral("x")},
        {"database copy: dot", 1, QStringLiteral("."), QString()},
    };
    for (Backend b : testBackends())
        for (const auto &[caseName, kind, name, inside] : cases)
            QTest::addRow("%s: %s", qPrintable(backendName(b).toLower()), caseName) << b << kind << name << inside;
}

void TestAttachments::hostileNames()
{
    QFETCH(Backend, backend);
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QString, insideName);
    KEST_TEST_DATABASE(db, backend);
    AttachmentsFixture fx(*db);
    // What a name leaving the folder would reach: a file beside the server
    // directory, and a link in the folder that leads to it.
    const QString secret = AttachmentsFixture::writeFile(fx.outside(QStringLiteral("secret")), "secret");
    QVERIFY(!secret.isEmpty());
    QVERIFY(AttachmentsFixture::writeFile(fx.folder.filePath(QStringLiteral("x")), "beside the server").size());
    QVERIFY(AttachmentsFixture::writeFile(fx.folder.filePath(QStringLiteral("server/x")), "in the server").size());
    // A symlink inside the attachment folder pointing at the outside file.
    QVERIFY(QFile::link(secret, QDir(fx.attachDir()).filePath(QStringLiteral("planted"))));
    // Only CopyAndLink reads from the attachment folder, so only it needs a file under the
    // cut-down name.
    if (!insideName.isEmpty() && kind == TAttachments::CopyAndLink)
        QVERIFY(AttachmentsFixture::writeFile(QDir(fx.attachDir()).filePath(insideName), "inside").size());
    // The object column carries bytes, so a Copy row has contents to write out.
    fx.plantRow(3, 1, kind, name, QString(), "kept in the row");
    const TAttachments::TAttachment row = *fx.attachments.find(3, 1);

    QString opened;
    QString refusal;
    // Only KestError is caught; any other exception fails the test.
    try {
        opened = fx.attachments.fileToOpen(row);
    } catch (const KestError &error) {
        refusal = error.message();
    }
    const QString saved = fx.folder.filePath(QStringLiteral("saved"));
    QString saveRefusal;
    try {
        fx.attachments.saveTo(row, saved);
    } catch (const KestError &error) {
        saveRefusal = error.message();
    }
    // A refused name must not open, and for CopyAndLink nothing may be saved from it.
    if (insideName.isEmpty()) {
        QVERIFY2(!refusal.isEmpty(), qPrintable(opened));
        if (kind == TAttachments::CopyAndLink)
            QVERIFY2(!saveRefusal.isEmpty(), "nothing is saved from a refused name");
    } else if (kind == TAttachments::CopyAndLink) {
        QCOMPARE(opened, QDir(fx.attachDir()).filePath(insideName));
        QCOMPARE(contentsOf(saved), QByteArray("inside"));
    } else {
        // The copy kept in the row lands in a private folder of its own.
        QCOMPARE(QFileInfo(opened).fileName(), insideName);
        QCOMPARE(QFileInfo(QFileInfo(opened).absolutePath()).absolutePath(), privateTempDirectory());
        QCOMPARE(contentsOf(opened), QByteArray("kept in the row"));
    }

    // Deleting the row touches nothing outside the folder.
    QVERIFY(fx.attachments.remove(row));
    QCOMPARE(contentsOf(secret), QByteArray("secret"));
    QCOMPARE(contentsOf(fx.folder.filePath(QStringLiteral("x"))), QByteArray("beside the server"));
    QCOMPARE(contentsOf(fx.folder.filePath(QStringLiteral("server/x"))), QByteArray("in the server"));
    QVERIFY(QFileInfo(QDir(fx.attachDir()).filePath(QStringLiteral("planted"))).isSymLink());
    QVERIFY(fx.rows(3).isEmpty());
}

void TestAttachments::failedRowRemovesCopy()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    AttachmentsFixture fx(*db);
    const QString source = fx.sourceFile(QStringLiteral("plan.doc"));
    // The change row cannot be written, so the attachment row is rolled back.
    fx.exec(QStringLiteral("DROP TABLE %1").arg(fx.table(CatalogTable::LogChg)));
    // Both kinds run on the same fixture, so the second must also leave no row and no file behind.
    for (const int kind : {int(TAttachments::CopyAndLink), int(TAttachments::Copy)}) {
        bool thrown = false;
        try {
            fx.attachments.attach(7, kind, source);
        } catch (const std::exception &) {
            thrown = true;
        }
        QVERIFY(thrown);
        QVERIFY(fx.rows(7).isEmpty());
        QVERIFY2(fx.attachDirEntries().isEmpty(), qPrintable(fx.attachDirEntries().join(u',')));
    }
    // A failed attach leaves the source file where it was.
    QVERIFY(QFileInfo::exists(source));
}

void TestAttachments::refusals()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    AttachmentsFixture fx(*db);
    const QString source = fx.sourceFile(QStringLiteral("plan.doc"));
    const auto refusal = [&](qint64 id, int kind, const QString &path) {
        try {
            fx.attachments.attach(id, kind, path);
        } catch (const KestError &error) {
            return error.message();
        }
        return QString();
    };
    // A private file cannot be linked; the check is the replaceable one.
    QStringList checked;
    // Records each checked path and refuses every one.
    AttachmentFiles::setSharedPathCheck([&checked](const QString &path) {
        checked << path;
        return false;
    });
    // A refused link gives privateFileText, and the check sees exactly the source path, once.
    QCOMPARE(refusal(7, TAttachments::Link, source), TAttachments::privateFileText());
    QCOMPARE(checked, QStringList{source});
    // The file-system check: a temporary folder is no network share.
    QVERIFY(!AttachmentFiles::isOnNetworkFileSystem(source));
    // A missing source gives missingFileText carrying that path.
    QCOMPARE(refusal(7, TAttachments::CopyAndLink, fx.folder.filePath(QStringLiteral("gone.doc"))),
             TAttachments::missingFileText(fx.folder.filePath(QStringLiteral("gone.doc"))));
    QCOMPARE(refusal(99, TAttachments::Copy, source), QStringLiteral("The work request is not found: 99"));
    // 5 is none of the three kinds and must be refused.
    QVERIFY(!refusal(7, 5, source).isEmpty());
    QVERIFY(!refusal(7, TAttachments::Copy, QString()).isEmpty());
    // Without an attachment folder nothing is copied (not into the working folder either).
    TAttachments noFolder(*fx.database, fx.catalog, &fx.history, QString());
    // A snapshot of the working directory, to show an empty folder path does not turn into copying
    // there.
    const QStringList workingFolder = QDir().entryList(QDir::Files);
    try {
        noFolder.attach(7, TAttachments::CopyAndLink, source);
        QFAIL("copied without an attachment folder");
    } catch (const KestError &error) {
        QCOMPARE(error.message(), QStringLiteral("No attachment folder is set."));
    }
    QCOMPARE(QDir().entryList(QDir::Files), workingFolder);
    // None of the refused attaches left a row or a file behind.
    QVERIFY(fx.rows(7).isEmpty());
    QVERIFY(fx.rows(99).isEmpty());
    QVERIFY(fx.attachDirEntries().isEmpty());
}

void TestAttachments::deleteOrder()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    AttachmentsFixture fx(*db);
    AttachmentFiles::setSharedPathCheck([](const QString &) { return true; });
    const QString source = fx.sourceFile(QStringLiteral("plan.doc"));
    const TAttachments::TAttachment copy = fx.attachments.attach(7, TAttachments::CopyAndLink, source);
    const TAttachments::TAttachment link = fx.attachments.attach(7, TAttachments::Link, source);
    const QString copied = QDir(fx.attachDir()).filePath(copy.name);
    QVERIFY(QFileInfo::exists(copied));

    // A delete whose change row fails leaves the row, and so its file.
    fx.exec(QStringLiteral("ALTER TABLE %1 RENAME TO LogChgAway").arg(fx.table(CatalogTable::LogChg)));
    bool thrown = false;
    try {
        fx.attachments.remove(copy);
    } catch (const std::exception &) {
        thrown = true;
    }
    QVERIFY(thrown);
    QCOMPARE(fx.rows(7).size(), 2);
    QVERIFY(QFileInfo::exists(copied));
    // Renamed back so the deletes below can write their change rows.
    fx.exec(QStringLiteral("ALTER TABLE LogChgAway RENAME TO %1").arg(fx.table(CatalogTable::LogChg)));

    // Row first, then its copy; a linked file stays.
    QVERIFY(fx.attachments.remove(copy));
    QVERIFY(!QFileInfo::exists(copied));
    QVERIFY(fx.attachments.remove(link));
    QVERIFY(QFileInfo::exists(source));
    QVERIFY(fx.rows(7).isEmpty());
    // A second remove of the same row returns false.
    QVERIFY(!fx.attachments.remove(link)); // gone already
    // Two rows written, two deleted: each with its change row, the deletes
    // recording the old name.
    const QStringList changes = fx.changes(7);
    QCOMPARE(changes.size(), 4);
    QVERIFY2(changes.at(2).contains(copy.name), qPrintable(changes.at(2)));
}

void TestAttachments::openAndSave()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    AttachmentsFixture fx(*db);
    AttachmentFiles::setSharedPathCheck([](const QString &) { return true; });
    const QString source = fx.sourceFile(QStringLiteral("plan.doc"), "version 1");
    const TAttachments::TAttachment copy = fx.attachments.attach(7, TAttachments::CopyAndLink, source);
    const TAttachments::TAttachment stored = fx.attachments.attach(7, TAttachments::Copy, source);
    const TAttachments::TAttachment link = fx.attachments.attach(7, TAttachments::Link, source);
    // The source changes after attaching, so "version 1" marks a copy and "version 2" the live
    // link.
    QVERIFY(!AttachmentsFixture::writeFile(source, "version 2").isEmpty());

    // The first attachment on request 7 has id 1, giving Req_00007_01_plan.doc.
    QCOMPARE(fx.attachments.fileToOpen(copy), QDir(fx.attachDir()).filePath(QStringLiteral("Req_00007_01_plan.doc")));
    QCOMPARE(fx.attachments.fileToOpen(link), source);
    // A copy kept in the row opens from a fresh private folder each time.
    const QString first = fx.attachments.fileToOpen(stored);
    const QString second = fx.attachments.fileToOpen(stored);
    QVERIFY(first != second);
    QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("plan.doc"));
    QCOMPARE(contentsOf(first), QByteArray("version 1"));
    // That folder is not readable by group or others.
    QCOMPARE(QFileInfo(QFileInfo(first).absolutePath()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
             QFile::Permissions());

    QCOMPARE(TAttachments::proposedSaveName(copy), QStringLiteral("plan.doc"));
    QCOMPARE(TAttachments::proposedSaveName(stored), QStringLiteral("plan.doc"));
    const QString target = fx.folder.filePath(QStringLiteral("saved.doc"));
    // Each save overwrites the target: Copy gives the stored bytes, Link the current source,
    // CopyAndLink the folder copy.
    fx.attachments.saveTo(stored, target);
    QCOMPARE(contentsOf(target), QByteArray("version 1"));
    fx.attachments.saveTo(link, target);
    QCOMPARE(contentsOf(target), QByteArray("version 2"));
    fx.attachments.saveTo(copy, target);
    QCOMPARE(contentsOf(target), QByteArray("version 1"));

    // A vanished file gives the missing-file text.
    QVERIFY(QFile::remove(QDir(fx.attachDir()).filePath(copy.name)));
    try {
        fx.attachments.fileToOpen(copy);
        QFAIL("a vanished file was opened");
    } catch (const KestError &error) {
        QCOMPARE(error.message(), TAttachments::missingFileText(QDir(fx.attachDir()).filePath(copy.name)));
    }
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestAttachments)
#include "test_attachments.moc"
