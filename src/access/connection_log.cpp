/*
 * Keeps a record of who is connected in the shared Login table and, outside SQL mode, in the
 * SysInfo table, and reads that record back as a connected-users list. recordLogin upper-cases the
 * person, logs out any pair this object recorded earlier, then writes both tables through
 * optionalWork, so engine failures are traced and dropped. recordLogout clears SysInfo's connected
 * flag and deletes the Login row; it forgets the remembered pair only when that pair is the one
 * logged out. connectedUsers checks the Login rows against the session users from engineUsers,
 * filtering only when the engine can say who is there.
 */
#include "access/connection_log.h"

#include "access/permission.h"
#include "core/day_number.h"
#include "core/kest_error.h"
#include "core/trace.h"
#include "database/catalog.h"
#include "database/catalog_datasets.h"
#include "platform/engine/database.h"
#include "platform/engine/session.h"
#include "platform/engine/table.h"

#include <QLocale>
#include <QSet>

namespace {

// Recording must never stop the program: anything thrown is traced and dropped.
template<typename Work>
void optionalWork(const QString &what, Work &&work)
{
    // Two handlers: the second also catches exceptions not derived from std::exception, so nothing
    // thrown by the work leaves this function.
    try {
        work();
    } catch (const std::exception &error) {
        trace(what, QStringLiteral("Ignored: ") + QString::fromLocal8Bit(error.what()));
    } catch (...) {
        trace(what, QStringLiteral("Ignored"));
    }
}

// A day number of 0 gives empty text, so the entry ends with a bare "="; any other value is shown
// in the default locale's short date-time format.
QString timeText(double dayNumber)
{
    if (dayNumber == 0)
        return QString();
    return QLocale().toString(DayNumber::toDateTime(dayNumber), QLocale::ShortFormat);
}

} // namespace

const QString TConnectionLog::WebUser = QStringLiteral("KestWeb User");

TConnectionLog::TConnectionLog(Engine::Database *database, const TCatalog &catalog, bool sqlMode, Clock clock)
    : m_database(database)
    , m_catalog(catalog)
    , m_sqlMode(sqlMode)
    , m_clock(std::move(clock))
{
}

double TConnectionLog::now() const
{
    // An injected clock, when set, replaces the system time, so a caller can fix the times written
    // to connTime.
    return DayNumber::fromDateTime(m_clock ? m_clock() : QDateTime::currentDateTime());
}

void TConnectionLog::recordLogin(const QString &networkUser, const QString &person)
{
    // Trimmed and upper-cased the same way as in recordLogout, so the remembered pair matches when
    // it is later logged out.
    const QString p = person.trimmed().toUpper();
    // If this object already recorded someone, that pair's rows are removed first. For example, if
    // A logs in and then B, A's Login row goes before B's is written.
    if (!m_recordedPerson.isEmpty())
        recordLogout(m_recordedNetworkUser, m_recordedPerson);
    // A single time value for both tables, so the SysInfo and Login rows of one login carry the
    // same time.
    const double time = now();
    if (!m_sqlMode)
        optionalWork(QStringLiteral("Record Login SysInfo"), [&] { recordSysInfoLogin(networkUser, p, time); });
    // Each write runs in its own optionalWork, so a failed SysInfo write does not stop the Login
    // row from being written.
    optionalWork(QStringLiteral("Record Login"), [&] { recordLoginRow(networkUser, p, time); });
    // The pair is remembered even when both writes failed, so a later logout still tries to remove
    // its rows.
    m_recordedPerson = p;
    m_recordedNetworkUser = networkUser;
}

void TConnectionLog::recordSysInfoLogin(const QString &networkUser, const QString &person, double time)
{
    const TFieldNames &f = m_catalog.fields();
    const auto table = CatalogDatasets::openAuxiliaryTable(m_database, m_catalog.tableName(CatalogTable::SysInfo));
    if (!table)
        return;
    // SysInfo is keyed on the person alone: one row per person, updated in place on each later
    // login.
    if (table->findKey({person})) {
        table->edit();
    } else {
        table->insert();
        table->fieldByName(f.person)->setValue(person);
    }
    // The workstation of the latest login, also for a user seen before elsewhere.
    table->fieldByName(f.netUser)->setValue(networkUser);
    table->fieldByName(f.connected)->setValue(1);
    Engine::Field *connTime = table->fieldByName(f.connTime);
    // The previous connTime moves to connLast before it is overwritten. A null connTime gives a
    // null connLast, not a zero time.
    table->fieldByName(f.connLast)->setValue(connTime->isNull() ? QVariant() : connTime->value());
    connTime->setAsDateTime(time);
    Engine::Field *connects = table->fieldByName(f.connects);
    // A negative stored count is clamped to 0 before one is added, so -3 becomes 1 and 4 becomes
    // 5.
    connects->setValue(qMax<qint64>(0, connects->asInteger()) + 1);
    table->post();
}

void TConnectionLog::recordLoginRow(const QString &networkUser, const QString &person, double time)
{
    const TFieldNames &f = m_catalog.fields();
    // A missing Login table silently skips the row. The key is network user plus person, so one
    // workstation can hold rows for several people.
    const auto table = CatalogDatasets::openAuxiliaryTable(m_database, m_catalog.tableName(CatalogTable::Login));
    if (!table)
        return;
    // A row left by a crashed session of the same workstation and user is taken over.
    if (table->findKey({networkUser, person})) {
        table->edit();
    } else {
        table->insert();
        table->fieldByName(f.netUser)->setValue(networkUser);
        table->fieldByName(f.person)->setValue(person);
    }
    // On a row that is taken over, only the connection time changes.
    table->fieldByName(f.connTime)->setAsDateTime(time);
    table->post();
}

void TConnectionLog::recordLogout(const QString &networkUser, const QString &person)
{
    // A person that is empty after trimming is never looked up, so blank names delete nothing.
    const QString p = person.trimmed().toUpper();
    if (p.isEmpty())
        return;
    const TFieldNames &f = m_catalog.fields();
    if (!m_sqlMode) {
        optionalWork(QStringLiteral("Record Logout SysInfo"), [&] {
            const auto table =
                CatalogDatasets::openAuxiliaryTable(m_database, m_catalog.tableName(CatalogTable::SysInfo));
            // With no table or no row for the person there is nothing to mark disconnected, and no
            // error is raised.
            if (table && table->findKey({p})) {
                table->edit();
                table->fieldByName(f.connected)->setValue(0);
                table->post();
            }
        });
    }
    optionalWork(QStringLiteral("Record Logout"), [&] {
        // Deleting the Login row is what takes the pair out of connectedUsers, except where every
        // row is listed.
        const auto table = CatalogDatasets::openAuxiliaryTable(m_database, m_catalog.tableName(CatalogTable::Login));
        if (table && table->findKey({networkUser, p}))
            table->remove();
    });
    // The remembered pair is forgotten only when it is the pair just logged out; a logout of some
    // other pair leaves it in place.
    if (p == m_recordedPerson && networkUser == m_recordedNetworkUser) {
        m_recordedPerson.clear();
        m_recordedNetworkUser.clear();
    }
}

void TConnectionLog::clearConnections(const TQuilPermission &permission)
{
    // The right is checked before the table is opened, so a refused caller changes nothing.
    if (!permission.hasRight(RightEditRules))
        throw KestError(QStringLiteral("Clearing the connected users needs the Edit Rules right."));
    const auto table = CatalogDatasets::openAuxiliaryTable(m_database, m_catalog.tableName(CatalogTable::Login));
    // A missing Login table leaves nothing to empty and is not an error.
    if (table)
        table->emptyTable();
}

// known is set to false up front, so a throwing sessions call still reports it as false.
QStringList TConnectionLog::engineUsers(bool *known) const
{
    *known = false;
    QList<Engine::SessionUser> sessions;
    try {
        sessions = m_database->sessions(QString(), known);
    } catch (const std::exception &error) {
        // Without the list every row is shown, as where nobody can tell.
        *known = false;
        trace(QStringLiteral("Connected Users"), QString::fromLocal8Bit(error.what()));
        return {};
    }
    QSet<QString> names;
    // The set removes duplicate sessions of one user. Names are trimmed and upper-cased like the
    // Login network users they are compared with. The set's order is unspecified, and callers only
    // test membership.
    for (const Engine::SessionUser &user : std::as_const(sessions))
        names.insert(user.userName.trimmed().toUpper());
    return QStringList(names.cbegin(), names.cend());
}

QStringList TConnectionLog::connectedUsers()
{
    const TFieldNames &f = m_catalog.fields();
    bool known = false;
    const QStringList engine = engineUsers(&known);
    // Without a list of sessions nobody can tell who is really there, and
    // every row is listed: where no registry is kept, and on an SQL server
    // that does not say who is connected (the registry of an SQL session is
    // the user's private folder, which sees no one else).
    const bool listAll = !known || (m_sqlMode && !m_database->serverTracksSessions());

    QStringList entries;
    QSet<QString> withRow;
    if (const auto table =
            CatalogDatasets::openAuxiliaryTable(m_database, m_catalog.tableName(CatalogTable::Login))) {
        for (table->first(); !table->eof(); table->next()) {
            const QString person = table->fieldByName(f.person)->asString();
            const QString networkUser = table->fieldByName(f.netUser)->asString();
            const QString upper = networkUser.trimmed().toUpper();
            withRow.insert(upper);
            // For example, a row for network user "pc1" is listed when the engine reports "PC1".
            // The web user's rows pass whatever the engine says.
            if (listAll || engine.contains(upper) || upper == WebUser.toUpper())
                entries.append(person + u'=' + networkUser + u'=' + timeText(table->fieldByName(f.connTime)->asDateTime()));
        }
    }
    // When every row is listed, sessions without a row are not added; when known is false the
    // engine list is empty anyway.
    if (!listAll) {
        for (const QString &user : engine) {
            if (!withRow.contains(user))
                entries.append(QStringLiteral("\?\?\?=") + user + u'=');
        }
    }
    entries.sort();
    return entries;
}
