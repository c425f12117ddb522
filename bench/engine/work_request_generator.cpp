/*
 * Builds synthetic work request rows for the benchmarks. The constructor looks up once where each
 * catalog field and the custom text, number, date and marker fields sit in the log table; row()
 * then fills a list of the table's width from a Random seeded by the generator seed mixed with the
 * row number. No state passes between calls, so row n is the same whatever order or batch asks for
 * it, and fields left unset stay null QVariants. Within a row the order of random draws matters:
 * inserting or moving one draw changes every later value of that row.
 */
#include "work_request_generator.h"

#include "database/catalog.h"

#include <array>
#include <cmath>

namespace {

// splitmix64: small, fast and the same everywhere, unlike the standard engines' distributions.
class Random
{
public:
    // The whole state is one 64-bit counter, so equal seeds give equal sequences.
    explicit Random(quint64 state) : m_state(state) {}

    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // bound must be positive; the modulo maps next() into 0 to bound - 1.
    int below(int bound) { return int(next() % quint64(bound)); }
    // below(100) gives 0 to 99, so chance(35) is true for 35 of the 100 outcomes.
    bool chance(int percent) { return below(100) < percent; }
    template<size_t N>
    QString pick(const std::array<const char *, N> &list)
    {
        // Each entry of the list is equally likely, up to the modulo in below.
        return QString::fromLatin1(list[size_t(below(int(N)))]);
    }

private:
    quint64 m_state;
};

const std::array<const char *, 40> Users = {
    "AHANSEN", "BKOWALSKI", "CMORENO", "DNAKAMURA", "EOKAFOR", "FLINDQVIST", "GROSSI", "HPATEL",
    "IBERGER", "JSMITH", "KDUBOIS", "LCHEN", "MNOVAK", "NSILVA", "OHUGHES", "PFISCHER",
    "QWARD", "RGARCIA", "SMULLER", "TKIM", "UOBRIEN", "VPETROV", "WJOHNSON", "XLOPEZ",
    "YTANAKA", "ZWEBER", "ABAKER", "BCLARK", "CDAVIS", "DEVANS", "EFOSTER", "FGREEN",
    "GHALL", "HIRVING", "IJAMES", "JKING", "KLEWIS", "LMARTIN", "MNELSON", "NOWEN"};

const std::array<const char *, 24> Companies = {
    "Aldergrove Foods", "Brightwater Logistics", "Castellan Insurance", "Dunmore Textiles",
    "Eastfield Medical", "Fairhaven Council", "Glenrock Mining", "Harbourside Hotels",
    "Ironbridge Engineering", "Juniper Pharmacy", "Kingsway Motors", "Lakeshore Bank",
    "Millbrook Printing", "Northgate Retail", "Oakhurst School", "Pinecrest Energy",
    "Quayside Shipping", "Riverside Clinic", "Stonegate Legal", "Thornbury Farms",
    "Upland Water", "Valemont Software", "Westbrook Estates", "Yardley Brewing"};

const std::array<const char *, 24> FirstNames = {
    "Anna", "Ben", "Clara", "David", "Elena", "Frank", "Grace", "Hugo", "Ines", "Jonas", "Karin", "Leo",
    "Maria", "Nils", "Olga", "Paul", "Rosa", "Sven", "Tara", "Uwe", "Vera", "Walter", "Yvonne", "Zoe"};

const std::array<const char *, 24> LastNames = {
    "Adams", "Brandt", "Costa", "Dahl", "Ellis", "Ford", "Gruber", "Hale", "Ivers", "Jensen", "Keller", "Lund",
    "Meyer", "Nash", "Olsen", "Price", "Quinn", "Reed", "Stone", "Turner", "Vogel", "Walsh", "Young", "Ziegler"};

const std::array<const char *, 96> Words = {
    "report", "export", "invoice", "customer", "order", "printer", "login", "password", "screen", "window",
    "button", "filter", "search", "grid", "column", "total", "tax", "discount", "shipping", "address",
    "email", "notification", "attachment", "upload", "download", "backup", "restore", "database", "server",
    "network", "timeout", "error", "message", "crash", "freeze", "slow", "missing", "wrong", "duplicate",
    "blank", "field", "value", "date", "format", "currency", "rounding", "summary", "detail", "history",
    "user", "permission", "role", "setting", "profile", "template", "layout", "label", "chart", "calendar",
    "reminder", "schedule", "import", "file", "folder", "link", "page", "preview", "print", "sort", "order",
    "status", "priority", "owner", "project", "release", "version", "upgrade", "install", "license", "update",
    "after", "when", "shows", "fails", "opens", "closes", "saves", "loads", "keeps", "loses", "needs", "should",
    "cannot", "sometimes"};

const std::array<const char *, 4> Priorities = {"1-Urgent", "2-High", "3-Normal", "4-Low"};
const std::array<const char *, 5> OpenStatuses = {"Open", "In Progress", "Waiting", "Testing", "Reopened"};
const std::array<const char *, 4> ExtStatuses = {"Acknowledged", "Scheduled", "Awaiting reply", "Escalated"};
const std::array<const char *, 8> Products = {"Ledger", "Payroll", "Stockroom", "Storefront",
                                              "Timesheets", "Planner", "Helpdesk", "Mobile"};
const std::array<const char *, 12> Projects = {"Migration 2024", "Spring release", "Summer release", "Autumn release",
                                               "Winter release", "Hotfixes", "Performance", "Accessibility",
                                               "Security review", "Reporting", "Integrations", "Onboarding"};
const std::array<const char *, 6> Targets = {"4.1", "4.2", "4.3", "5.0", "5.1", "Backlog"};
const std::array<const char *, 5> RequestTypes = {"Bug", "Feature", "Support", "Task", "Question"};
const std::array<const char *, 6> Regions = {"North", "South", "East", "West", "Central", "Overseas"};
const std::array<const char *, 5> Platforms = {"Windows", "Linux", "macOS", "Android", "iOS"};
const std::array<const char *, 5> Tiers = {"Gold", "Silver", "Bronze", "Trial", "Internal"};
const std::array<const char *, 6> Modules = {"Accounts", "Sales", "Purchasing", "Warehouse", "HR", "Admin"};

// 2024-06-01: the generated history ends here.
constexpr double LastDay = 45444;

QString words(Random &random, int minLength, int maxLength)
{
    QString text;
    // The target lies between minLength and maxLength inclusive; words are added until it is
    // reached.
    const int target = minLength + random.below(maxLength - minLength + 1);
    while (text.size() < target) {
        const QString word = random.pick(Words);
        // Words never push the text past maxLength, so it can end short of the target: at 78
        // characters with maxLength 80, a word of two or more letters stops the loop.
        if (text.size() + 1 + word.size() > maxLength)
            break;
        if (!text.isEmpty())
            text += u' ';
        text += word;
    }
    // Only the first letter is raised: "report export" becomes "Report export".
    text[0] = text[0].toUpper();
    return text;
}

QString sentences(Random &random, int minLength, int maxLength)
{
    QString text;
    const int target = minLength + random.below(maxLength - minLength + 1);
    // Whole sentences of 20 to 90 characters plus a full stop are added until the target is
    // passed; the cut to maxLength may then end mid-word.
    while (text.size() < target) {
        if (!text.isEmpty())
            text += u' ';
        text += words(random, 20, 90) + u'.';
    }
    return text.left(maxLength);
}

// A moment in working hours, to the second.
double workingMoment(Random &random, double day)
{
    // 8 * 3600 plus below(36000) gives 28800 to 64799 seconds, i.e. 08:00:00 to 17:59:59; 36000
    // seconds adds 0.41667 to the day, which is 10:00.
    const int seconds = 8 * 3600 + random.below(10 * 3600);
    return std::floor(day) + seconds / 86400.0;
}

int position(const Engine::TableDef &log, const QString &name)
{
    // Q_ASSERT_X reports the missing field's name, and only in debug builds.
    const int index = log.fieldIndex(name);
    Q_ASSERT_X(index >= 0, "WorkRequestGenerator", qPrintable(name));
    return index;
}

} // namespace

WorkRequestGenerator::WorkRequestGenerator(const TCatalog &catalog, const Engine::TableDef &log, quint64 seed)
    : m_fieldCount(int(log.fields.size())), m_seed(seed)
{
    const TFieldNames &f = catalog.fields();
    const auto at = [&](const QString &name) { return position(log, name); };
    // The values follow the declaration order of Positions' members; the four trailing {} are the
    // custom lists filled below.
    m_at = {at(f.id),        at(f.title),      at(f.priority),   at(f.status),     at(f.extStatus),
            at(f.owner),     at(f.coOwner),    at(f.author),     at(f.closedBy),   at(f.company),
            at(f.contact),   at(f.email),      at(f.product),    at(f.project),    at(f.target),
            at(f.reqType),   at(f.intRefId),   at(f.extRefId),   at(f.description), at(f.descAuthor),
            at(f.descDate),  at(f.resolution), at(f.resAuthor),  at(f.resUpdate),  at(f.estEffort),
            at(f.actEffort), at(f.targetDate), at(f.nxtAction),  at(f.openDate),   at(f.createDate),
            at(f.closeDate), at(f.closed),     at(f.updated),    at(f.updatedBy),  at(f.approved),
            at(f.approveBy), at(f.discussCmt), at(f.flagCmt),    at(f.checkCmt),   {}, {}, {}, {}};
    for (const QString &name : CustomFields::texts())
        m_at.customTexts.append(at(name));
    for (const QString &name : CustomFields::numbers())
        m_at.customNumbers.append(at(name));
    for (const QString &name : CustomFields::dates())
        m_at.customDates.append(at(name));
    for (const QString &name : CustomFields::markers())
        m_at.customMarkers.append(at(name));
}

QVariantList WorkRequestGenerator::row(int number) const
{
    // Each row number gives its own starting state, so one row never depends on another.
    Random random(m_seed ^ (quint64(number) * 0xD1B54A32D192ED03ull));
    QVariantList v(m_fieldCount);
    const Positions &at = m_at;

    const QString author = random.pick(Users);
    const QString owner = random.pick(Users);
    // Opening day is up to 1824 days before LastDay, at a working hour.
    const double opened = workingMoment(random, LastDay - random.below(5 * 365));
    const bool closed = random.chance(35);
    // Updated falls in the opening day or up to 59 days later, capped at LastDay + 0.75, which is
    // 18:00 of the last day: opened 10 days before LastDay plus 50 days is capped.
    const double updated = std::min(workingMoment(random, opened + random.below(60)), LastDay + 0.75);

    v[at.id] = qlonglong(number);
    v[at.title] = words(random, 24, 80);
    v[at.priority] = random.pick(Priorities);
    v[at.status] = closed ? QStringLiteral("Closed") : random.pick(OpenStatuses);
    if (random.chance(30))
        v[at.extStatus] = random.pick(ExtStatuses);
    v[at.owner] = owner;
    if (random.chance(25))
        v[at.coOwner] = random.pick(Users);
    v[at.author] = author;

    const QString first = random.pick(FirstNames);
    const QString last = random.pick(LastNames);
    const QString company = random.pick(Companies);
    v[at.company] = company;
    v[at.contact] = first + u' ' + last;
    v[at.email] = (first + u'.' + last + u'@' + QString(company).remove(u' ') + QStringLiteral(".example")).toLower();
    v[at.product] = random.pick(Products);
    v[at.project] = random.pick(Projects);
    v[at.target] = random.pick(Targets);
    v[at.reqType] = random.pick(RequestTypes);
    if (random.chance(60))
        v[at.intRefId] = QStringLiteral("REQ-%1").arg(100000 + random.below(900000));
    if (random.chance(20))
        v[at.extRefId] = QStringLiteral("CASE%1").arg(random.below(99999));

    v[at.description] = sentences(random, 200, 600);
    v[at.descAuthor] = author;
    v[at.descDate] = opened;
    // Estimates run from 0.5 to 40 in half steps.
    v[at.estEffort] = 0.5 * (1 + random.below(80));
    // Target and next-action dates are whole days, 7 to 96 days after the opening day and 1 to 14
    // days after the update day.
    v[at.targetDate] = std::floor(opened) + 7 + random.below(90);
    if (random.chance(40))
        v[at.nxtAction] = std::floor(updated) + 1 + random.below(14);
    v[at.openDate] = opened;
    v[at.createDate] = opened;
    // Flags are stored as qlonglong 0 or 1.
    v[at.closed] = qlonglong(closed ? 1 : 0);
    v[at.updated] = updated;
    v[at.updatedBy] = random.chance(50) ? owner : random.pick(Users);
    const bool approved = random.chance(30);
    v[at.approved] = qlonglong(approved ? 1 : 0);
    if (approved)
        v[at.approveBy] = random.pick(Users);
    v[at.discussCmt] = qlonglong(random.chance(10) ? 1 : 0);
    v[at.flagCmt] = qlonglong(random.chance(5) ? 1 : 0);
    v[at.checkCmt] = qlonglong(0);
    // These draws happen only for closed rows, so the custom fields below use different points of
    // the sequence in open and closed rows.
    if (closed) {
        const QString closer = random.chance(70) ? owner : random.pick(Users);
        v[at.closedBy] = closer;
        // Close date and resolution update both equal the last update.
        v[at.closeDate] = updated;
        v[at.resolution] = sentences(random, 40, 200);
        v[at.resAuthor] = closer;
        v[at.resUpdate] = updated;
        // Actual effort runs from 0.25 to 50 in quarter steps.
        v[at.actEffort] = 0.25 * (1 + random.below(200));
    }

    // Custom fields: an installation uses a few of them, filled now and then.
    if (random.chance(80))
        v[at.customTexts[0]] = random.pick(Regions);
    // Custom fields need at least five texts, two numbers, two dates and four markers; the indexes
    // below assume those counts.
    if (random.chance(60))
        v[at.customTexts[1]] = random.pick(Platforms);
    if (random.chance(50))
        v[at.customTexts[2]] = random.pick(Tiers);
    if (random.chance(40))
        v[at.customTexts[3]] = random.pick(Modules);
    if (random.chance(15))
        v[at.customTexts[4]] = words(random, 8, 40);
    if (random.chance(70))
        v[at.customNumbers[0]] = double(random.below(10000)) / 100.0;
    if (random.chance(40))
        v[at.customNumbers[1]] = double(1 + random.below(500));
    if (random.chance(30))
        v[at.customDates[0]] = std::floor(opened) + random.below(120);
    if (random.chance(10))
        v[at.customDates[1]] = workingMoment(random, opened + random.below(30));
    // Every marker gets 0 or 1, never null.
    for (int i = 0; i < 4; ++i)
        v[at.customMarkers[i]] = qlonglong(random.chance(20) ? 1 : 0);
    return v;
}
