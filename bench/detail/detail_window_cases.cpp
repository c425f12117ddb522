/*
 * Times the work-request detail window against raw C-library code on one demo database, case by
 * case: moving between records, saving edits, saving new requests, adding notes and relating
 * requests. run opens the database through an engine session, checks its size and builds the raw
 * side and the window side. It hands both, with one seeded random generator and one set of used
 * identifiers, to each case in turn. Each case warms both sides outside the clock and times them
 * in turns. It then checks through SQL that both sides read or wrote what they should and prints a
 * BENCH ratio; any mismatch throws.
 */
#include "detail_window_cases.h"

#include "detail_window_kest_side.h"
#include "detail_window_rules.h"
#include "raw_postgres_detail_window.h"
#include "raw_sqlite_detail_window.h"

#include "common/bench_report.h"
#include "common/scratch_database.h"

#include "core/day_number.h"
#include "database/catalog.h"
#include "database/demo_data.h"
#include "platform/engine/database.h"
#include "platform/engine/field.h"
#include "platform/engine/query.h"
#include "platform/engine/session.h"
#include "recordsets/filter_catalog_hooks.h"
#include "recordsets/filter_table.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <functional>
#include <stdexcept>

using Engine::Backend;

namespace {

// For example, 250 operations run as turns of 100, 100 and 50.
constexpr int Turn = 100; // operations per side before the other side's turn
const QStringList Priorities{QStringLiteral("1-Urgent"), QStringLiteral("2-High"), QStringLiteral("3-Medium"),
                             QStringLiteral("4-Low")};

// Every failed check throws a std::runtime_error carrying its text.
[[noreturn]] void fail(const QString &text)
{
    throw std::runtime_error(text.toStdString());
}

// A copy of the kept SQLite demo database, removed when the run ends.
class SqliteCopy
{
public:
    // Needs the demo database that kest-setup leaves in the work folder; the message names the
    // command and the row count needed to make it.
    SqliteCopy(const BenchBasics &basics)
    {
        const QString demo = DetailWindowOptions::sqliteDemoFile(basics);
        if (!QFile::exists(demo))
            fail(QStringLiteral("no demo database at %1: make it with kest-setup %2/sqlite --demo %3")
                     .arg(demo, basics.workFolder)
                     .arg(basics.rows));
        m_file = QDir(basics.workFolder).filePath(QStringLiteral("detail-window.db"));
        // QFile::copy does not overwrite, so a copy left in the folder is removed first.
        QFile::remove(m_file);
        if (!QFile::copy(demo, m_file))
            fail(QStringLiteral("cannot copy %1 to %2").arg(demo, m_file));
    }
    // The benchmark writes only to this copy, so the demo file stays as it was made.
    ~SqliteCopy() { QFile::remove(m_file); }
    const QString &file() const { return m_file; }

private:
    QString m_file;
};

std::unique_ptr<RawDetailWindow> rawSide(const Engine::ConnectionParams &params, const TCatalog &catalog)
{
    // The raw side matches the backend: the SQLite one gets the file path, the PostgreSQL one the
    // connection parameters.
    if (params.backend == Backend::SQLite)
        return std::make_unique<RawSqliteDetailWindow>(params.databaseFile, catalog);
    return std::make_unique<RawPostgresDetailWindow>(params, catalog);
}

// Returns the first column of the first row as an integer, or 0 when there is none. :id is bound
// only when the text names it, so the same helper also serves plain counts.
qint64 single(Engine::Database &database, const QString &sql, qint64 id = 0)
{
    Engine::Query query(&database, sql);
    if (sql.contains(QStringLiteral(":id")))
        query.setParam(QStringLiteral("id"), id, Engine::FieldType::Integer);
    query.open();
    return query.eof() ? 0 : query.field(0)->asInteger();
}

// The text of the last change row of a request.
QString lastChangeText(Engine::Database &database, const TCatalog &catalog, qint64 id)
{
    const TFieldNames &f = catalog.fields();
    Engine::Query query(&database, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :id ORDER BY %4 DESC")
                                       .arg(f.changeInfo, catalog.tableName(CatalogTable::LogChg), f.id, f.changeId));
    query.setParam(QStringLiteral("id"), id, Engine::FieldType::Integer);
    query.open();
    // Rows come in descending change identifier, so the first row is the latest; a request without
    // any change row stops the run.
    if (query.eof())
        fail(QStringLiteral("work request %1 has no change row").arg(id));
    return query.field(0)->asString();
}

// The texts of the last `count` change rows of a request, the oldest first.
QStringList lastChangeTexts(Engine::Database &database, const TCatalog &catalog, qint64 id, qint64 count)
{
    const TFieldNames &f = catalog.fields();
    Engine::Query query(&database, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :id ORDER BY %4 DESC")
                                       .arg(f.changeInfo, catalog.tableName(CatalogTable::LogChg), f.id, f.changeId));
    query.setParam(QStringLiteral("id"), id, Engine::FieldType::Integer);
    QStringList texts;
    // Reading the descending rows front to back and prepending gives oldest first: changes 9, 8, 7
    // with count 2 yield the texts of 8 and then 9.
    for (query.open(); !query.eof() && texts.size() < count; query.next())
        texts.prepend(query.field(0)->asString());
    // Fewer rows than asked for stops the run.
    if (texts.size() != count)
        fail(QStringLiteral("work request %1 has %2 change rows, not %3").arg(id).arg(texts.size()).arg(count));
    return texts;
}

qint64 rowCount(Engine::Database &database, const TCatalog &catalog, CatalogTable table)
{
    return single(database, QStringLiteral("SELECT COUNT(*) FROM %1").arg(catalog.tableName(table)));
}

// `count` different identifiers of 1..rows, none of `taken`, each one `usable` takes.
QList<qint64> randomIds(QRandomGenerator &random, int rows, int count, QSet<qint64> &taken,
                        const std::function<bool(qint64)> &usable = {})
{
    QList<qint64> ids;
    while (ids.size() < count) {
        // bounded(rows) gives 0 to rows - 1, so identifiers run from 1 to rows.
        const qint64 id = 1 + qint64(random.bounded(quint32(rows)));
        // A repeat is drawn again while any identifier is still free; once all rows are taken,
        // repeats get through.
        if (taken.contains(id) && qsizetype(taken.size()) < rows)
            continue;
        // An identifier the filter refuses is still marked taken, so it is not tested again.
        if (usable && !usable(id)) {
            taken.insert(id);
            continue;
        }
        taken.insert(id);
        ids.append(id);
    }
    return ids;
}

double nowDay()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Milliseconds are dropped, so stamps hold whole seconds, as RawDayText::format expects of a
    // day number.
    return DayNumber::fromDateTime(now.addMSecs(-now.time().msec()));
}

// Holds what every case shares: both sides, the database for checks, and one random generator and
// taken set. Later cases therefore draw identifiers that earlier ones have not used, while any
// remain. Its members are references, so it must not outlive the locals of run.
struct Context
{
    const BenchBasics &basics;
    const DetailWindowOptions &options;
    Backend backend;
    Engine::Database &database;
    const TCatalog &catalog;
    RawDetailWindow &raw;
    DetailWindowKestSide &kest;
    QString user;
    QRandomGenerator random;
    QSet<qint64> taken;
};

void retargetCase(Context &c)
{
    const QList<qint64> ids = randomIds(c.random, c.basics.rows, c.options.retargets, c.taken);
    ReadTotals rawStored, kestStored, warm;
    RawDetailWindow::Counts rawCounts;
    DetailWindowKestSide::Shown shown, warmShown;
    // Both sides once on a record of their own, before the clock runs.
    c.raw.readRequest(c.basics.rows, warm);
    c.raw.counts(c.basics.rows);
    c.kest.retarget(c.basics.rows, warm, warmShown);

    qint64 rawNs = 0, kestNs = 0;
    // The window's controls are switched off only for the timed turns; the warm-up above ran with
    // them on.
    c.kest.setControlsFollow(false);
    for (qsizetype first = 0; first < ids.size(); first += Turn) {
        const QList<qint64> turn = ids.mid(first, Turn);
        // Both sides read the same records: they take turns at reading them
        // first, so neither always finds the pages the other brought in.
        const auto rawTurn = [&] {
            for (qint64 id : turn) {
                if (!c.raw.readRequest(id, rawStored))
                    fail(QStringLiteral("retarget: the raw side found no work request %1").arg(id));
                const RawDetailWindow::Counts counts = c.raw.counts(id);
                rawCounts.notes += counts.notes;
                rawCounts.relations += counts.relations;
                rawCounts.attachments += counts.attachments;
            }
        };
        const auto kestTurn = [&] {
            for (qint64 id : turn)
                if (!c.kest.retarget(id, kestStored, shown))
                    fail(QStringLiteral("retarget: the window found no work request %1").arg(id));
        };
        // With 250 identifiers, turns 0 and 2 time the raw side first and turn 1 times the window
        // first.
        if ((first / Turn) % 2 == 0) {
            rawNs += timedNs(rawTurn);
            kestNs += timedNs(kestTurn);
        } else {
            kestNs += timedNs(kestTurn);
            rawNs += timedNs(rawTurn);
        }
    }
    c.kest.setControlsFollow(true);
    // The totals show that both sides read the same stored values; the counts must match too, and
    // non-empty captions show the window displayed them.
    checkSameTotals("retarget", rawStored, kestStored, "the detail window");
    if (rawCounts.notes != shown.notes || rawCounts.relations != shown.relations
        || rawCounts.attachments != shown.attachments)
        fail(QStringLiteral("retarget: the counts differ (raw %1/%2/%3, window %4/%5/%6)")
                 .arg(rawCounts.notes)
                 .arg(rawCounts.relations)
                 .arg(rawCounts.attachments)
                 .arg(shown.notes)
                 .arg(shown.relations)
                 .arg(shown.attachments));
    if (shown.captionCharacters == 0)
        fail(QStringLiteral("retarget: the window showed no captions"));
    BenchReport::progress(QStringLiteral("  %1 notes, %2 relations, %3 attachments counted")
                              .arg(shown.notes)
                              .arg(shown.relations)
                              .arg(shown.attachments));
    BenchReport::printRatio(QStringLiteral("retarget"), c.backend, QStringLiteral("raw_ms"), double(rawNs) / 1e6,
                            QStringLiteral("kest_ms"), double(kestNs) / 1e6);
}

void saveEditCase(Context &c)
{
    // Requests whose co-owner is not their owner: the save would ask to clear
    // such a co-owner (some demo requests have one), the raw side would not.
    const TFieldNames &f = c.catalog.fields();
    // Counts 1 only for a request of that identifier whose co-owner is empty or differs from its
    // owner, ignoring case.
    const QString plainAssignment =
        QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :id AND (%3 IS NULL OR UPPER(%3) <> UPPER(%4))")
            .arg(c.catalog.tableName(CatalogTable::Log), f.id, f.coOwner, f.owner);
    const auto usable = [&](qint64 id) { return single(c.database, plainAssignment, id) == 1; };
    const QList<qint64> rawIds = randomIds(c.random, c.basics.rows, c.options.saves, c.taken, usable);
    // One more identifier than the raw side gets: the last one is used for the warm-up save and is
    // never timed.
    const QList<qint64> kestIds = randomIds(c.random, c.basics.rows, c.options.saves + 1, c.taken, usable);
    ReadTotals stored;
    DetailWindowKestSide::Shown shown;
    const qint64 changesBefore =
        single(c.database, QStringLiteral("SELECT COUNT(*) FROM %1").arg(c.catalog.tableName(CatalogTable::LogChg)));

    // One saved edit before the clock runs gives the raw side its change text.
    const qint64 warmId = kestIds.last();
    if (!c.kest.retarget(warmId, stored, shown) || !c.kest.saveEdit(Priorities.at(0), 2.5))
        fail(QStringLiteral("save_edit: work request %1 could not be saved").arg(warmId));
    RawDetailWindow::Edit edit;
    edit.user = c.user;
    edit.changeText = lastChangeText(c.database, c.catalog, warmId);

    qint64 rawNs = 0, kestNs = 0;
    // Each turn times a batch of raw saves and then the window's saves on other requests; here the
    // raw side always goes first.
    for (int first = 0; first < c.options.saves; first += Turn) {
        const int count = std::min(Turn, c.options.saves - first);
        for (int i = first; i < first + count; ++i) {
            edit.id = rawIds.at(i);
            edit.priority = Priorities.at(i % Priorities.size());
            // Effort cycles from 0.5 to 20 in steps of 0.5, so i = 41 gives 1.0; the window gets
            // the same values.
            edit.estEffort = 0.5 * (i % 40 + 1);
            edit.updated = nowDay();
            rawNs += timedNs([&] { c.raw.saveEdit(edit); });
        }
        for (int i = first; i < first + count; ++i) {
            // The window is on the record when the user starts typing.
            if (!c.kest.retarget(kestIds.at(i), stored, shown))
                fail(QStringLiteral("save_edit: no work request %1").arg(kestIds.at(i)));
            bool saved = false;
            // Only the save is timed; moving the window onto the record happens before the clock
            // starts.
            kestNs += timedNs([&] { saved = c.kest.saveEdit(Priorities.at(i % Priorities.size()), 0.5 * (i % 40 + 1)); });
            if (!saved)
                fail(QStringLiteral("save_edit: the save of work request %1 stopped").arg(kestIds.at(i)));
        }
    }
    const qint64 written =
        single(c.database, QStringLiteral("SELECT COUNT(*) FROM %1").arg(c.catalog.tableName(CatalogTable::LogChg)))
        - changesBefore;
    // Each save writes one change row: with 100 saves per side, the raw 100, the window's 100 and
    // the warm-up make 201.
    if (written != 2 * qint64(c.options.saves) + 1)
        fail(QStringLiteral("save_edit wrote %1 change rows, not %2").arg(written).arg(2 * qint64(c.options.saves) + 1));
    BenchReport::printRatio(QStringLiteral("save_edit"), c.backend, QStringLiteral("raw_ms"), double(rawNs) / 1e6,
                            QStringLiteral("kest_ms"), double(kestNs) / 1e6);
}

void saveNewCase(Context &c)
{
    const TFieldNames &f = c.catalog.fields();
    const QString log = c.catalog.tableName(CatalogTable::Log);
    const QString description = QStringLiteral("The tray jams after a few pages.\r\nThe display shows E27.");
    const QString owner = DemoData::demoUserIds().at(1);
    const qint64 requestsBefore = single(c.database, QStringLiteral("SELECT COUNT(*) FROM %1").arg(log));

    // The warm-up save also writes the change text that the raw inserts copy.
    const qint64 warmId = c.kest.saveNew(QStringLiteral("Printer jams on the third floor"), Priorities.at(1), owner,
                                         description);
    if (warmId <= 0)
        fail(QStringLiteral("save_new: a new request could not be saved"));
    RawDetailWindow::NewRequest request;
    request.status = QStringLiteral("New");
    request.owner = owner;
    request.description = description;
    request.user = c.user;
    request.changeText = lastChangeText(c.database, c.catalog, warmId);

    // lastRaw and lastKest keep the identifier that each side's last save returned.
    qint64 rawNs = 0, kestNs = 0, lastRaw = 0, lastKest = 0;
    for (int first = 0; first < c.options.saves; first += Turn) {
        const int count = std::min(Turn, c.options.saves - first);
        for (int i = first; i < first + count; ++i) {
            request.title = QStringLiteral("Printer jams on floor %1").arg(i);
            request.priority = Priorities.at(i % Priorities.size());
            request.stamp = nowDay();
            rawNs += timedNs([&] { lastRaw = c.raw.saveNew(request); });
        }
        for (int i = first; i < first + count; ++i) {
            const QString title = QStringLiteral("Printer jams on floor %1").arg(i);
            kestNs += timedNs([&] {
                lastKest = c.kest.saveNew(title, Priorities.at(i % Priorities.size()), owner, description);
            });
            if (lastKest <= 0)
                fail(QStringLiteral("save_new: the save of a new request stopped"));
        }
    }
    const qint64 added = single(c.database, QStringLiteral("SELECT COUNT(*) FROM %1").arg(log)) - requestsBefore;
    const qint64 highest = single(c.database, QStringLiteral("SELECT MAX(%1) FROM %2").arg(f.id, log));
    // Both sides insert into the same table, so besides the count of 2 × saves + 1, the highest
    // returned identifier must be the highest in the table.
    if (added != 2 * qint64(c.options.saves) + 1 || std::max(lastRaw, lastKest) != highest)
        fail(QStringLiteral("save_new added %1 requests up to %2, not %3 up to %4")
                 .arg(added)
                 .arg(std::max(lastRaw, lastKest))
                 .arg(2 * qint64(c.options.saves) + 1)
                 .arg(highest));
    // The window's last request must have exactly one change row.
    if (single(c.database, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :id")
                               .arg(c.catalog.tableName(CatalogTable::LogChg), f.id),
               lastKest)
        != 1)
        fail(QStringLiteral("save_new: request %1 has no change row of its own").arg(lastKest));
    BenchReport::printRatio(QStringLiteral("save_new"), c.backend, QStringLiteral("raw_ms"), double(rawNs) / 1e6,
                            QStringLiteral("kest_ms"), double(kestNs) / 1e6);
}

void addNoteCase(Context &c)
{
    // Requests without a discussion note (Discuss would edit that one) and
    // whose co-owner is not their owner (the save would ask to clear it).
    const TFieldNames &f = c.catalog.fields();
    // Counts 1 only when the request exists, its co-owner is empty or not the owner, and its
    // discussion note is empty or 0.
    const QString plain =
        QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :id AND (%3 IS NULL OR UPPER(%3) <> UPPER(%4)) "
                       "AND (%5 IS NULL OR %5 = 0)")
            .arg(c.catalog.tableName(CatalogTable::Log), f.id, f.coOwner, f.owner, f.discussCmt);
    const auto usable = [&](qint64 id) { return single(c.database, plain, id) == 1; };
    const QList<qint64> rawIds = randomIds(c.random, c.basics.rows, c.options.saves, c.taken, usable);
    const QList<qint64> kestIds = randomIds(c.random, c.basics.rows, c.options.saves + 1, c.taken, usable);
    // The raw side gets this header at the top of each note text; the window is given only the
    // note's own text.
    const QString header = QStringLiteral("--- [Discussed by %1] ---\n").arg(c.user);
    // The warm-up note uses -1, so its text differs from the text of every timed note.
    const auto noteText = [](int i) { return QStringLiteral("Is the tray of printer %1 the same model?").arg(i); };
    ReadTotals stored;
    DetailWindowKestSide::Shown shown;
    const qint64 notesBefore = rowCount(c.database, c.catalog, CatalogTable::LogCmt);
    const qint64 changesBefore = rowCount(c.database, c.catalog, CatalogTable::LogChg);

    // One note before the clock runs gives the raw side the change rows the window writes.
    const qint64 warmId = kestIds.last();
    if (!c.kest.retarget(warmId, stored, shown) || !c.kest.addNote(noteText(-1)))
        fail(QStringLiteral("add_note: work request %1 could not be saved with its note").arg(warmId));
    // The raw side is given as many change texts as one note wrote on the window side, and the
    // totals are checked against that multiple.
    const qint64 changesPerNote = rowCount(c.database, c.catalog, CatalogTable::LogChg) - changesBefore;
    RawDetailWindow::Note note;
    note.user = c.user;
    note.changeTexts = lastChangeTexts(c.database, c.catalog, warmId, changesPerNote);

    qint64 rawNs = 0, kestNs = 0, lastRawNote = 0;
    for (int first = 0; first < c.options.saves; first += Turn) {
        const int count = std::min(Turn, c.options.saves - first);
        for (int i = first; i < first + count; ++i) {
            note.id = rawIds.at(i);
            note.text = header + noteText(i);
            note.stamp = nowDay();
            rawNs += timedNs([&] { lastRawNote = c.raw.addNote(note); });
        }
        for (int i = first; i < first + count; ++i) {
            // The window is on the record when the user presses Discuss.
            if (!c.kest.retarget(kestIds.at(i), stored, shown))
                fail(QStringLiteral("add_note: no work request %1").arg(kestIds.at(i)));
            bool saved = false;
            kestNs += timedNs([&] { saved = c.kest.addNote(noteText(i)); });
            if (!saved)
                fail(QStringLiteral("add_note: the save of work request %1 stopped").arg(kestIds.at(i)));
        }
    }
    // With 100 saves and 2 change rows per note, this expects 201 notes and 402 change rows.
    const qint64 notes = 2 * qint64(c.options.saves) + 1;
    const qint64 notesAdded = rowCount(c.database, c.catalog, CatalogTable::LogCmt) - notesBefore;
    const qint64 changesAdded = rowCount(c.database, c.catalog, CatalogTable::LogChg) - changesBefore;
    if (notesAdded != notes || changesAdded != notes * changesPerNote)
        fail(QStringLiteral("add_note wrote %1 notes and %2 change rows, not %3 and %4")
                 .arg(notesAdded)
                 .arg(changesAdded)
                 .arg(notes)
                 .arg(notes * changesPerNote));
    // Both sides' last requests name their newest note as the discussion note.
    const QString markerSql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :id")
                                  .arg(f.discussCmt, c.catalog.tableName(CatalogTable::Log), f.id);
    const QString newestSql = QStringLiteral("SELECT MIN(%1) FROM %2 WHERE %3 = :id")
                                  .arg(f.commentId, c.catalog.tableName(CatalogTable::LogCmt), f.id);
    // Checks the raw side's last request and the window's last timed one, not its warm-up request.
    for (const qint64 id : {rawIds.last(), kestIds.at(c.options.saves - 1)}) {
        const qint64 marker = single(c.database, markerSql, id);
        // Passes only for a negative marker equal to the request's smallest note identifier, so
        // the newest note must hold the lowest identifier.
        if (marker >= 0 || marker != single(c.database, newestSql, id))
            fail(QStringLiteral("add_note: work request %1 is marked for note %2, not its newest").arg(id).arg(marker));
    }
    // The raw side's addNote must return that same identifier.
    if (lastRawNote != single(c.database, markerSql, rawIds.last()))
        fail(QStringLiteral("add_note: the raw side's last note is not the discussion note"));
    BenchReport::progress(QStringLiteral("  %1 change rows per note").arg(changesPerNote));
    BenchReport::printRatio(QStringLiteral("add_note"), c.backend, QStringLiteral("raw_ms"), double(rawNs) / 1e6,
                            QStringLiteral("kest_ms"), double(kestNs) / 1e6);
}

void relateCase(Context &c)
{
    // Children without a parent, each given a parent with a smaller number:
    // the demo data's parents are smaller too, so no relation closes a loop
    // and both sides walk chains of the same kind.
    const TFieldNames &f = c.catalog.fields();
    // Counts the request's rows of relation kind 1; a usable child has none.
    const QString noParent = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :id AND %3 = 1")
                                 .arg(c.catalog.tableName(CatalogTable::LogRel), f.id, f.relation);
    // Identifier 1 is excluded because no smaller number exists to be its parent.
    const auto usable = [&](qint64 id) { return id > 1 && single(c.database, noParent, id) == 0; };
    const QList<qint64> rawChildren = randomIds(c.random, c.basics.rows, c.options.saves, c.taken, usable);
    const QList<qint64> kestChildren = randomIds(c.random, c.basics.rows, c.options.saves + 1, c.taken, usable);
    // bounded(child - 1) gives 0 to child - 2, so a parent lies between 1 and child - 1: child 5
    // gets 1 to 4. Each call draws anew, so the two sides get different parents.
    const auto parentOf = [&](qint64 child) { return 1 + qint64(c.random.bounded(quint32(child - 1))); };
    const qint64 relationsBefore = rowCount(c.database, c.catalog, CatalogTable::LogRel);
    const qint64 changesBefore = rowCount(c.database, c.catalog, CatalogTable::LogChg);

    // One relation before the clock runs gives the raw side its change texts.
    const qint64 warmChild = kestChildren.last(), warmParent = parentOf(warmChild);
    // relate returns an empty text when the relation is accepted and the refusal otherwise.
    if (const QString refusal = c.kest.relate(warmChild, warmParent); !refusal.isEmpty())
        fail(QStringLiteral("relate: %1 as a child of %2 was refused: %3").arg(warmChild).arg(warmParent).arg(refusal));
    RawDetailWindow::Relation relation;
    relation.user = c.user;
    // Change texts are taken for both ends, since the warm-up relate left a change row on the
    // child and on the parent.
    relation.childChangeText = lastChangeText(c.database, c.catalog, warmChild);
    relation.parentChangeText = lastChangeText(c.database, c.catalog, warmParent);

    qint64 rawNs = 0, kestNs = 0;
    for (int first = 0; first < c.options.saves; first += Turn) {
        const int count = std::min(Turn, c.options.saves - first);
        for (int i = first; i < first + count; ++i) {
            relation.child = rawChildren.at(i);
            relation.parent = parentOf(relation.child);
            relation.stamp = nowDay();
            rawNs += timedNs([&] { c.raw.relate(relation); });
        }
        for (int i = first; i < first + count; ++i) {
            const qint64 child = kestChildren.at(i), parent = parentOf(child);
            QString refusal;
            kestNs += timedNs([&] { refusal = c.kest.relate(child, parent); });
            if (!refusal.isEmpty())
                fail(QStringLiteral("relate: %1 as a child of %2 was refused: %3").arg(child).arg(parent).arg(refusal));
        }
    }
    // Each relate writes two relation rows and two change rows: with 100 saves, 201 relates make
    // 402 of each.
    const qint64 rows = 2 * (2 * qint64(c.options.saves) + 1);
    const qint64 relationsAdded = rowCount(c.database, c.catalog, CatalogTable::LogRel) - relationsBefore;
    const qint64 changesAdded = rowCount(c.database, c.catalog, CatalogTable::LogChg) - changesBefore;
    if (relationsAdded != rows || changesAdded != rows)
        fail(QStringLiteral("relate wrote %1 relation rows and %2 change rows, not %3 of each")
                 .arg(relationsAdded)
                 .arg(changesAdded)
                 .arg(rows));
    BenchReport::printRatio(QStringLiteral("relate"), c.backend, QStringLiteral("raw_ms"), double(rawNs) / 1e6,
                            QStringLiteral("kest_ms"), double(kestNs) / 1e6);
}

} // namespace

namespace DetailWindowCases {

void run(const BenchBasics &basics, const DetailWindowOptions &options, Backend backend)
{
    const QString label = BenchReport::backendLabel(backend);
    // As at start-up: the catalog of the database kind and the filter hooks from it.
    setUpCatalog(backend != Backend::SQLite, DriverType::PostgreSql);
    TCatalog &catalog = ::catalog();
    const FilterHooks::Scope filterHooks(FilterHooks::catalogHooks(catalog));

    // Declared before the session, so the copy is removed only after the session and both sides,
    // destroyed in reverse order, are gone.
    std::unique_ptr<SqliteCopy> copy;
    Engine::ConnectionParams params;
    if (backend == Backend::SQLite) {
        BenchReport::progress(QStringLiteral("%1: copying the demo database").arg(label));
        copy = std::make_unique<SqliteCopy>(basics);
        params.backend = Backend::SQLite;
        params.databaseFile = copy->file();
    } else {
        // No copy is made for PostgreSQL; the cases write into the database these parameters name.
        params = options.postgresDatabase(basics);
    }

    // The administrator of the demo data works in the window.
    const QString user = DemoData::demoUserIds().constFirst();
    Engine::Session session;
    session.setUserName(user);
    session.addAlias(QStringLiteral("Demo"), params);
    Engine::Database &database = *session.database(QStringLiteral("Demo"));
    const qint64 stored =
        single(database, QStringLiteral("SELECT COUNT(*) FROM %1").arg(catalog.tableName(CatalogTable::Log)));
    // The demo database must have been made with the same --n, since identifiers are drawn from 1
    // to rows.
    if (stored != basics.rows)
        fail(QStringLiteral("the %1 demo database holds %2 work requests, not %3: make it anew")
                 .arg(label)
                 .arg(stored)
                 .arg(basics.rows));
    DetailWindowRules::store(database, catalog);

    const std::unique_ptr<RawDetailWindow> raw = rawSide(params, catalog);
    std::unique_ptr<DetailWindowKestSide> kest;
    // Opening the window is timed once and only reported, not compared.
    const qint64 openNs = timedNs([&] { kest = std::make_unique<DetailWindowKestSide>(database, catalog, user); });
    const TFilterTable &table = kest->tabLog();
    BenchReport::progress(QStringLiteral("%1: the window opened in %2 ms: %3, %4 identifiers in a key list, %5 scans")
                              .arg(label)
                              .arg(double(openNs) / 1e6, 0, 'f', 1)
                              .arg(table.isKeyListMode() ? QStringLiteral("key-list mode") : QStringLiteral("plain"))
                              .arg(table.keyList().size())
                              .arg(kest->scans()));

    // A fixed seed makes every run on the same database draw the same identifiers.
    Context context{basics, options, backend, database, catalog, *raw, *kest, user, QRandomGenerator(20261213), {}};
    BenchReport::progress(QStringLiteral("%1: the window moved to %2 random work requests (target: within 2x)")
                              .arg(label)
                              .arg(options.retargets));
    // The order matters: all cases share taken, and later cases find records changed by the saves
    // before them.
    retargetCase(context);
    BenchReport::progress(QStringLiteral("%1: %2 saved edits per side (target: within 2x)").arg(label).arg(options.saves));
    saveEditCase(context);
    BenchReport::progress(QStringLiteral("%1: %2 saved new requests per side (target: within 2x)").arg(label).arg(options.saves));
    saveNewCase(context);
    BenchReport::progress(QStringLiteral("%1: %2 discussion notes added per side (target: within 2x)").arg(label).arg(options.saves));
    addNoteCase(context);
    BenchReport::progress(QStringLiteral("%1: %2 parent and child relations per side (target: within 2x)").arg(label).arg(options.saves));
    relateCase(context);

    // The window must have stayed in plain mode through all the cases, with an empty key list and
    // no scans.
    if (table.isKeyListMode() || !table.keyList().isEmpty() || kest->scans() != 0)
        fail(QStringLiteral("the detail window's record set scanned the work requests (%1 scans, %2 identifiers listed)")
                 .arg(kest->scans())
                 .arg(table.keyList().size()));
    BenchReport::progress(QStringLiteral("%1: the window's record set never scanned: plain, no key list").arg(label));
}

} // namespace DetailWindowCases
