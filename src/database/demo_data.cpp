/*
 * Fills an empty catalog database with demo content. The people and lookup tables are written
 * first, in one transaction, then the requested number of work requests, each with notes,
 * relations and change rows. Every insert goes through a BatchWriter, which prepares one statement
 * per table and binds each row by position, typing date fields explicitly. Work-request values
 * come from fixed word lists and a generator seeded from the options, and dates are day numbers
 * counted relative to a fixed today. Unless the caller already holds a transaction, work requests
 * are committed in groups of a thousand.
 */
#include "database/demo_data.h"

#include "platform/crypto/password_hash.h"
#include "database/catalog.h"
#include "database/catalog_table_defs.h"
#include "platform/engine/database.h"
#include "platform/engine/query.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <cmath>

namespace DemoData {

namespace {

// With its own transactions, generate commits and starts a new one before ids 1001, 2001 and so
// on.
constexpr int BatchRows = 1000;
// Kinds of notes and relations as the detail window stores them.
constexpr int PlainNote = 0, DiscussionNote = 1, FlagNote = 100;
// For a parent link, the child's row holds ParentRelation pointing at the parent, and the parent's
// row holds ChildRelation pointing back.
constexpr int PeerRelation = 0, ParentRelation = 1, ChildRelation = 2;
// Work requests are opened over the three years before this day.
const QDate Today(2026, 12, 1);

// One demo user. The group goes into the permission field, and the id is both the login and the
// start of the mail address.
struct TPerson
{
    const char *id, *first, *last, *group;
};

// The first and last entries are left out of the working users who own, write and update work
// requests (see generate).
const TPerson People[] = {
    {"ADMIN", "Alex", "Morgan", "System"},   {"JSMITH", "Jane", "Smith", "Admin"},
    {"RPATEL", "Ravi", "Patel", "User"},     {"MGARCIA", "Maria", "Garcia", "User"},
    {"TNGUYEN", "Tuan", "Nguyen", "User"},   {"KMULLER", "Katrin", "Muller", "User"},
    {"OADEYEMI", "Ola", "Adeyemi", "User"},  {"LROSSI", "Luca", "Rossi", "User"},
    {"SKIM", "Soo", "Kim", "User"},          {"EJOHNSON", "Emma", "Johnson", "Admin"},
    {"PDUBOIS", "Pierre", "Dubois", "User"}, {"ANOVAK", "Ana", "Novak", "User"},
    {"GUEST", "Visiting", "Reviewer", "Guest"},
};

// Every demo user's password. Their hashes are of low cost (the password is
// no secret); the first login renews each at the full cost.
const QString DemoPassword = QStringLiteral("demo");
constexpr int DemoPasswordIterations = 10000;

// A lookup's sort order is its position counted from 1, so the order of these lists is the order
// users see.
const char *Priorities[] = {"1-Urgent", "2-High", "3-Medium", "4-Low", "5-Someday"};
const char *Statuses[] = {"New", "Open", "In Progress", "On Hold", "Testing", "Resolved", "Closed", "Rejected"};
const int ClosedStatusFrom = 5; // Resolved, Closed and Rejected close a work request
const char *ExternalStatuses[] = {"Reported", "Acknowledged", "Scheduled", "Released"};
const char *Products[] = {"Desktop Client", "Web Portal", "Mobile App", "Reporting", "Integration API", "Installer"};
const char *Projects[] = {"Apollo", "Borealis", "Cascade", "Delta", "Everest", "Fjord"};
const char *Targets[] = {"Release 4.0", "Release 4.1", "Release 4.2", "Release 5.0", "Backlog"};
// Delivery dates of the targets in days from Today: two releases already
// delivered, two to come, and a backlog without a date.
const std::optional<int> TargetDeliveryDays[] = {-60, -10, 20, 120, std::nullopt};
// Keeps the delivery days aligned index by index with Targets.
static_assert(std::size(TargetDeliveryDays) == std::size(Targets));
const char *RequestTypes[] = {"Defect", "Task", "Change Request", "Enhancement", "Question"};
const char *Companies[] = {"Northwind Traders", "Contoso Ltd", "Fabrikam", "Tailspin Toys", "Wide World Importers",
                           "Adventure Works", "Litware Inc", "Proseware"};
const char *Verbs[] = {"Fix", "Improve", "Investigate", "Add", "Remove", "Update", "Review", "Document", "Speed up", "Redesign"};
const char *Things[] = {"login screen", "export to spreadsheet", "nightly backup", "search results", "print preview",
                        "mail notifications", "user permissions", "report totals", "date picker", "attachment upload",
                        "status history", "crosstab layout", "chart colours", "installer prompts", "lookup lists"};
const char *Details[] = {"on slow networks", "for new users", "after the upgrade", "with large record sets",
                         "when sorting by owner", "in the detail window", "for closed requests", "on a shared folder",
                         "under heavy load", "for the German locale"};
const char *Sentences[] = {
    "The customer reports that the problem appears every morning after the first login.",
    "Steps to reproduce: open the main window, switch to the second tab and sort by priority.",
    "The expected result is a list ordered by priority and then by owner.",
    "This blocks the team from finishing the monthly report on time.",
    "A workaround exists but it costs about ten minutes per user each day.",
    "Please check whether the same happens on the server database.",
    "The log shows a timeout after thirty seconds.",
    "Screenshots are attached to this work request.",
    "Discussed in the weekly meeting; agreed to address it in the next release.",
    "The fix needs a change to the settings file and a short note in the user guide.",
};
const char *NoteTexts[] = {
    "Reproduced on my machine.", "Assigned to the release team.", "Waiting for feedback from the customer.",
    "Fixed in the development build; please test.", "Tested: works as expected.", "Reopened: still happens on Fridays.",
    "Estimated two days of work.", "Related to the upgrade of last month.",
};

// The array size N comes from the type, so the index always stays in range. Each call takes one
// draw from the generator, so adding or reordering calls shifts every later value.
template<typename T, size_t N>
const char *pick(QRandomGenerator &random, T (&items)[N])
{
    return items[random.bounded(quint32(N))];
}

// Whole days since a fixed base day plus the fraction of the day: 12 * 3600 seconds adds 0.5, and
// 10 * 3600 + 60 adds about 0.4174.
double dayNumber(const QDate &date, int secondsOfDay = 0)
{
    return double(QDate(1899, 12, 30).daysTo(date)) + secondsOfDay / 86400.0;
}

// One prepared insert through the engine, run once per row.
class BatchWriter
{
public:
    // Builds INSERT INTO t (a,b) VALUES (:p0,:p1). The placeholder names only number the fields;
    // write binds them by index.
    BatchWriter(Engine::Database &database, const QString &table, const QStringList &fields)
    {
        QStringList names;
        for (int i = 0; i < fields.size(); ++i)
            names.append(QStringLiteral(":p%1").arg(i));
        m_query = std::make_unique<Engine::Query>(
            &database, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, fields.join(u','), names.join(u',')));
    }

    // Each value binds to the parameter at its index. A value past the end of the types list gets
    // Unknown, which leaves the engine to type it from the value.
    void write(const QVariantList &values, const QList<Engine::FieldType> &types = {})
    {
        for (int i = 0; i < values.size(); ++i)
            m_query->setParam(i, values.at(i), types.value(i, Engine::FieldType::Unknown));
        m_query->execSql();
    }

private:
    // Owned by the writer and kept for its lifetime, so the insert is prepared once and then run
    // per row.
    std::unique_ptr<Engine::Query> m_query;
};

// Runs the work in a transaction of its own, or inside the caller's.
void inTransaction(Engine::Database &database, const std::function<void()> &work)
{
    if (database.inTransaction()) {
        work();
        return;
    }
    database.startTransaction();
    try {
        work();
    } catch (...) {
        database.rollback();
        throw;
    }
    database.commit();
}

// Lookup rows use the same text for the key and the description, with a sort order from 1 upwards
// and all rows active.
void writeLookups(Engine::Database &database, const TCatalog &catalog)
{
    const TFieldNames &f = catalog.fields();
    // Sort orders are written as doubles: the first item gets 1.0.
    const auto fill = [&](CatalogTable table, const QString &keyField, const QStringList &values) {
        BatchWriter writer(database, catalog.tableName(table), {keyField, f.lookupDescription, f.sortOrder, f.inactive});
        for (int i = 0; i < values.size(); ++i)
            writer.write({values.at(i), values.at(i), double(i + 1), 0});
        };
    const auto list = [](auto &items) {
        QStringList result;
        for (const char *item : items)
            result.append(QString::fromUtf8(item));
        return result;
    };
    fill(CatalogTable::Priority, f.priority, list(Priorities));
    fill(CatalogTable::ExtStat, f.status, list(ExternalStatuses));
    fill(CatalogTable::Product, f.product, list(Products));
    fill(CatalogTable::Project, f.project, list(Projects));
    fill(CatalogTable::ReqType, f.requestType, list(RequestTypes));
    fill(CatalogTable::Company, f.company, list(Companies));

    // The delivery date is typed Date, and the backlog target gets a null there. The inactive flag
    // has no type entry and falls back to Unknown.
    BatchWriter targets(database, catalog.tableName(CatalogTable::Target),
                        {f.target, f.lookupDescription, f.sortOrder, f.deliveryDate, f.inactive});
    for (int i = 0; i < int(std::size(Targets)); ++i) {
        const std::optional<int> days = TargetDeliveryDays[i];
        targets.write({QString::fromUtf8(Targets[i]), QString::fromUtf8(Targets[i]), double(i + 1),
                       days ? QVariant(dayNumber(Today.addDays(*days))) : QVariant(), 0},
                      {Engine::FieldType::Unknown, Engine::FieldType::Unknown, Engine::FieldType::Unknown,
                       Engine::FieldType::Date});
    }

    BatchWriter statuses(database, catalog.tableName(CatalogTable::Status),
                         {f.status, f.lookupDescription, f.sortOrder, f.action, f.inactive});
    // The action value is 1 for the closing statuses (index 5 onward) and 0 for the others.
    for (int i = 0; i < int(std::size(Statuses)); ++i)
        statuses.write({QString::fromUtf8(Statuses[i]), QString::fromUtf8(Statuses[i]), double(i + 1),
                        i >= ClosedStatusFrom ? 1 : 0, 0});

    BatchWriter contacts(database, catalog.tableName(CatalogTable::Contact),
                         {f.contact, f.company, f.firstName, f.lastName, f.email, f.businessPhone, f.inactive});
    const char *firstNames[] = {"Chris", "Dana", "Sam", "Robin", "Kim", "Jo"};
    // There are three contacts per company, 24 rows in all. First names rotate by (c + i) % 6,
    // last names run Contact1 to Contact24, and the phone ends in a two-digit number from 00 to 23
    // (c * 3 + i).
    for (int c = 0; c < int(std::size(Companies)); ++c) {
        for (int i = 0; i < 3; ++i) {
            const QString first = QString::fromUtf8(firstNames[(c + i) % std::size(firstNames)]);
            const QString last = QStringLiteral("Contact%1").arg(c * 3 + i + 1);
            contacts.write({first + u' ' + last, QString::fromUtf8(Companies[c]), first, last,
                            first.toLower() + u'.' + last.toLower() + QStringLiteral("@example.com"),
                            QStringLiteral("+1 555 01%1").arg(c * 3 + i, 2, 10, QLatin1Char('0')), 0});
        }
    }

    // Four custom lookup rows (regions), all under the lookup table named table1.
    BatchWriter custom(database, catalog.tableName(CatalogTable::Lookups),
                       {f.lookupTable, f.lookupField, f.lookupDescription, f.sortOrder, f.inactive});
    const char *regions[] = {"North", "South", "East", "West"};
    for (int i = 0; i < int(std::size(regions)); ++i)
        custom.write({QStringLiteral("table1"), QString::fromUtf8(regions[i]), QString::fromUtf8(regions[i]), double(i + 1), 0});
}

// Default projects cycle through Projects by position, so the seventh person gets the first
// project again. Each row computes its own hash at the reduced iteration count.
void writePeople(Engine::Database &database, const TCatalog &catalog)
{
    const TFieldNames &f = catalog.fields();
    BatchWriter writer(database, catalog.tableName(CatalogTable::People),
                       {f.person, f.firstName, f.lastName, f.fullName, f.email, f.perm, f.password,
                        f.defaultProject, f.profileType, f.inactive});
    int i = 0;
    for (const TPerson &p : People) {
        const QString first = QString::fromUtf8(p.first), last = QString::fromUtf8(p.last);
        writer.write({QString::fromUtf8(p.id), first, last, first + u' ' + last,
                      QString::fromUtf8(p.id).toLower() + QStringLiteral("@example.com"), QString::fromUtf8(p.group),
                      PasswordHash::hash(DemoPassword, DemoPasswordIterations),
                      QString::fromUtf8(Projects[i++ % std::size(Projects)]), 1, 0});
    }
}

} // namespace

// The fixed day keeps every generated date in the same place relative to it, run after run.
QDate today()
{
    return Today;
}

// The ids in the order of People; generate depends on that order to drop the first and last
// entries.
QStringList demoUserIds()
{
    QStringList ids;
    for (const TPerson &p : People)
        ids.append(QString::fromUtf8(p.id));
    return ids;
}

// The people and lookups are complete before any work request refers to them.
void generate(Engine::Database &database, const TCatalog &catalog, const TDemoOptions &options)
{
    using Engine::FieldType;
    const TFieldNames &f = catalog.fields();
    inTransaction(database, [&] {
        writePeople(database, catalog);
        writeLookups(database, catalog);
    });

    // All draws below happen in a fixed order, so one seed and count always give the same
    // work-request values.
    QRandomGenerator random(options.seed);
    // mid(1, size - 2) drops the first and last entries: 13 ids leave 11 users, taken from indices
    // 1 to 11.
    const QStringList users = demoUserIds().mid(1, demoUserIds().size() - 2); // working people only

    QStringList logFields{f.id,         f.title,     f.priority,  f.status,     f.extStatus, f.owner,
                          f.coOwner,    f.author,    f.closedBy,  f.company,    f.email,     f.product,
                          f.project,    f.target,    f.reqType,   f.intRefId,   f.description, f.descAuthor,
                          f.descDate,   f.resolution, f.estEffort, f.actEffort, f.targetDate, f.openDate,
                          f.createDate, f.closeDate, f.closed,    f.updated,    f.updatedBy, f.approved,
                          f.discussCmt, f.flagCmt,   f.checkCmt};
    // Every field starts as Unknown, and only the date fields are marked, each found by its name.
    QList<FieldType> logTypes(logFields.size(), FieldType::Unknown);
    const auto markDate = [&](const QString &field, FieldType type) { logTypes[logFields.indexOf(field)] = type; };
    markDate(f.descDate, FieldType::DateTime);
    markDate(f.targetDate, FieldType::Date);
    markDate(f.openDate, FieldType::DateTime);
    markDate(f.createDate, FieldType::DateTime);
    markDate(f.closeDate, FieldType::DateTime);
    markDate(f.updated, FieldType::DateTime);
    // Five groups of custom columns (text, number, marker). The types are appended in the same
    // order, so field and type indexes stay aligned.
    for (int i = 1; i <= 5; ++i) {
        logFields << QStringLiteral("Text%1_").arg(i) << QStringLiteral("Number%1_").arg(i) << QStringLiteral("Marker%1_").arg(i);
        logTypes << FieldType::String << FieldType::Float << FieldType::SmallInt;
    }
    // Date1_ holds a date-time, while the next action holds a plain date.
    logFields << QStringLiteral("Date1_") << f.nxtAction;
    logTypes << FieldType::DateTime << FieldType::Date;

    BatchWriter log(database, catalog.tableName(CatalogTable::Log), logFields);
    BatchWriter notes(database, catalog.tableName(CatalogTable::LogCmt),
                      {f.id, f.commentId, f.commentType, f.commentDate, f.comments, f.rowUpdatedBy, f.recipients});
    BatchWriter relations(database, catalog.tableName(CatalogTable::LogRel), {f.id, f.relation, f.otherId});
    BatchWriter changes(database, catalog.tableName(CatalogTable::LogChg),
                        {f.id, f.changeId, f.changeInfo, f.updated, f.updatedBy});
    const QList<FieldType> noteTypes{FieldType::Integer, FieldType::Integer, FieldType::SmallInt, FieldType::DateTime,
                                     FieldType::Unknown, FieldType::String, FieldType::String};
    const QList<FieldType> changeTypes{FieldType::Integer, FieldType::Integer, FieldType::Memo, FieldType::DateTime};
    const QString logSection = QStringLiteral("[Log.Edits]\r\n");
    // Counted from 0 in this run, each change row takes the next number.
    qint64 changeId = 0;

    // This is checked after the lookups are committed. When the caller holds a transaction, every
    // row goes into it and nothing here commits.
    const bool ownTransaction = !database.inTransaction();
    for (int id = 1; id <= options.workRequests; ++id) {
        // A thousand work requests with their notes, relations and changes per transaction.
        if (ownTransaction && (id - 1) % BatchRows == 0) {
            if (database.inTransaction())
                database.commit();
            database.startTransaction();
        }
        // Opened between 0 and 1094 days before Today.
        const QDate opened = Today.addDays(-qint64(random.bounded(3 * 365)));
        // Between 08:00 and just before 17:00.
        const int openedAt = 8 * 3600 + int(random.bounded(9 * 3600));
        const int statusIndex = int(random.bounded(quint32(std::size(Statuses))));
        const bool closed = statusIndex >= ClosedStatusFrom;
        const QString owner = users.at(int(random.bounded(quint32(users.size()))));
        const QString author = users.at(int(random.bounded(quint32(users.size()))));
        // Closed 1 to 120 days after opening, which can fall after Today.
        const QDate closedOn = closed ? opened.addDays(random.bounded(120) + 1) : QDate();
        // An open request was last updated between its opening day and the day before Today. The
        // max keeps the bound at 1 when it was opened Today, which gives the opening day itself.
        const QDate updatedOn = closed ? closedOn : opened.addDays(random.bounded(quint32(std::max<qint64>(1, opened.daysTo(Today)))));
        // Estimates run in half hours, from 0.5 up to 20.
        const double estimate = double(random.bounded(40) + 1) / 2.0;
        const QString title = QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(pick(random, Verbs)),
                                                             QString::fromUtf8(pick(random, Things)),
                                                             QString::fromUtf8(pick(random, Details)));
        QString description;
        // Two to four sentences, joined by CRLF with none after the last one.
        for (int s = 0, count = int(random.bounded(3) + 2); s < count; ++s)
            description += QString::fromUtf8(pick(random, Sentences)) + (s + 1 < count ? QStringLiteral("\r\n") : QString());
        const QString company = QString::fromUtf8(pick(random, Companies));

        // The values must follow logFields one for one. For example, the actual effort of a closed
        // request with estimate 4 and factor 0.8 is 3.2, which rounds to 13 quarters, or 3.25.
        QVariantList row{id,
                         title.left(80),
                         QString::fromUtf8(pick(random, Priorities)),
                         QString::fromUtf8(Statuses[statusIndex]),
                         QString::fromUtf8(pick(random, ExternalStatuses)),
                         owner,
                         random.bounded(4) == 0 ? QVariant(users.at(int(random.bounded(quint32(users.size()))))) : QVariant(),
                         author,
                         closed ? QVariant(owner) : QVariant(),
                         company,
                         QStringLiteral("support@%1.example.com").arg(company.section(u' ', 0, 0).toLower()),
                         QString::fromUtf8(pick(random, Products)),
                         QString::fromUtf8(pick(random, Projects)),
                         QString::fromUtf8(pick(random, Targets)),
                         QString::fromUtf8(pick(random, RequestTypes)),
                         QStringLiteral("INT-%1").arg(10000 + id),
                         description,
                         author,
                         dayNumber(opened, openedAt),
                         closed ? QVariant(QStringLiteral("Resolved in the build of %1.").arg(closedOn.toString(Qt::ISODate)))
                                : QVariant(),
                         estimate,
                         // Efforts are booked in quarter hours.
                         closed ? QVariant(std::round(estimate * (0.5 + random.generateDouble()) * 4.0) / 4.0)
                                : QVariant(double(random.bounded(5))),
                         dayNumber(opened.addDays(random.bounded(90) + 7)),
                         dayNumber(opened, openedAt),
                         dayNumber(opened, openedAt),
                         closed ? QVariant(dayNumber(closedOn, 16 * 3600)) : QVariant(),
                         closed ? 1 : 0,
                         dayNumber(updatedOn, 12 * 3600),
                         owner,
                         int(random.bounded(2)),
                         0, // discussion marker, set below with the notes
                         0, // flag marker, likewise
                         0};
        // One request in ten is flagged.
        const bool flagged = random.bounded(10) == 0;
        // Text is filled one time in three, the number half the time (0.0 to 99.9), and the marker
        // is 0 or 1.
        for (int i = 1; i <= 5; ++i) {
            row << (random.bounded(3) == 0 ? QVariant(QStringLiteral("Value %1").arg(random.bounded(20))) : QVariant())
                << (random.bounded(2) == 0 ? QVariant(double(random.bounded(1000)) / 10.0) : QVariant())
                << int(random.bounded(2));
        }
        // Date1_ is set one time in four, 30 days after opening.
        row << (random.bounded(4) == 0 ? QVariant(dayNumber(opened.addDays(30))) : QVariant());
        // About one open request in nine has its next action up to a week either side of
        // Today, never before it was opened. The date comes from the number and the open
        // date, not from the generator, so that every other value stays as it was.
        const QDate nextAction =
            !closed && id % 9 == 0 ? std::max(opened, Today.addDays((id / 9 + opened.dayOfYear()) % 15 - 7)) : QDate();
        // For example, id 18 opened on day 100 of its year gives (2 + 100) % 15 - 7 = 5, so the
        // next action is Today + 5, unless the request was opened after that day.
        row << (nextAction.isValid() ? QVariant(dayNumber(nextAction)) : QVariant());

        // Notes are numbered downwards from -1, as the detail window numbers them. Now and then
        // the last plain note is the discussion note; a flagged request gets a flag note to the
        // owner, and the markers on the request name exactly those notes.
        const int noteCount = int(random.bounded(4));
        // Zero to three notes per request; a request with notes is discussed one time in six.
        const bool discussed = noteCount > 0 && random.bounded(6) == 0;
        for (int n = 1; n <= noteCount; ++n) {
            // With three notes and a discussion, the notes are -1 and -2 (plain) and -3
            // (discussion).
            const int type = discussed && n == noteCount ? DiscussionNote : PlainNote;
            notes.write({id, -n, type, dayNumber(opened.addDays(n), 10 * 3600 + n * 60),
                         QString::fromUtf8(pick(random, NoteTexts)), users.at(int(random.bounded(quint32(users.size())))),
                         QVariant()},
                        noteTypes);
        }
        // The marker equals the last note's number, which is -3 in the example above.
        if (discussed)
            row[logFields.indexOf(f.discussCmt)] = -noteCount;
        if (flagged) {
            // The flag note takes the next number down: after two notes it is -3.
            const int flagNote = -(noteCount + 1);
            notes.write({id, flagNote, FlagNote, dayNumber(opened.addDays(noteCount + 1), 11 * 3600),
                         QStringLiteral("Please have a look."), author, owner},
                        noteTypes);
            row[logFields.indexOf(f.flagCmt)] = flagNote;
        }
        log.write(row, logTypes);

        // Relations are stored from both sides. A parent always has a smaller number than its
        // child and each request gets at most one relation of its own here, so every request has
        // one parent at most and following parents upwards ends at a root.
        if (id > 1 && random.bounded(8) == 0) {
            // The other request is one already written, from 1 to id - 1.
            const int other = int(random.bounded(quint32(id - 1))) + 1;
            const bool peer = random.bounded(3) == 0;
            // A peer link is stored as peer on both sides. Otherwise this request records the
            // other as its parent, and the other records this one as its child.
            relations.write({id, peer ? PeerRelation : ParentRelation, other});
            relations.write({other, peer ? PeerRelation : ChildRelation, id});
        }

        // The first change records only the new value (.2) of the status: the first status, set at
        // opening.
        changes.write({id, ++changeId,
                       logSection + QStringLiteral("%1.2=%2\r\n").arg(f.status, QString::fromUtf8(Statuses[0])),
                       dayNumber(opened, openedAt), author},
                      changeTypes);
        // A request past the first status gets a second change with the old (.1) and new (.2)
        // values, dated on its update day and made by the owner.
        if (statusIndex > 0) {
            changes.write({id, ++changeId,
                           logSection + QStringLiteral("%1.1=%2\r\n%1.2=%3\r\n").arg(f.status, QString::fromUtf8(Statuses[0]),
                                                                                    QString::fromUtf8(Statuses[statusIndex])),
                           dayNumber(updatedOn, 12 * 3600), owner},
                          changeTypes);
        }
        // Progress is reported every 10,000 requests.
        if (options.progress && id % 10000 == 0)
            options.progress(id);
    }
    // Commits the last, possibly partial, group.
    if (ownTransaction && database.inTransaction())
        database.commit();
    // Reports the final count when the last report missed it. With zero requests nothing is
    // reported, since 0 % 10000 is 0.
    if (options.progress && options.workRequests % 10000 != 0)
        options.progress(options.workRequests);
}

} // namespace DemoData
