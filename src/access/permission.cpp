/*
 * Holds the permission groups in a list, in the order they are added, with the current group as an
 * index into it. Guest is added first, at index 0, so qMax(0, indexOf(...)) in setGroup and
 * levelOf falls back to Guest for any unknown name. quilPermission is a function-local static,
 * created on its first call.
 */
#include "access/permission.h"

#include "core/kest_error.h"

const QString TQuilPermission::Guest = QStringLiteral("Guest");
const QString TQuilPermission::User = QStringLiteral("User");
const QString TQuilPermission::Admin = QStringLiteral("Admin");
const QString TQuilPermission::System = QStringLiteral("System");

TQuilPermission::TQuilPermission(QObject *parent)
    : QObject(parent)
{
    // Guest has to stay first: index 0 is the fallback for names that are not groups.
    addGroup(Guest, 0, -1);
    addGroup(User, RightEditRecords, 0);
    addGroup(Admin, RightEditRecords | RightEditTables, 1);
    addGroup(System, RightEditRecords | RightEditTables | RightEditRules, 2);
}

void TQuilPermission::addGroup(const QString &name, int rights, int level)
{
    // Names are compared ignoring case and surrounding spaces, so "user" or " User " both collide
    // with User.
    if (indexOf(name) >= 0)
        throw KestError(QStringLiteral("Groupname aleady Exists: ") + name);
    m_groups.append({name, rights, level});
}

bool TQuilPermission::isGroup(const QString &name) const
{
    return indexOf(name) >= 0;
}

void TQuilPermission::setGroup(const QString &name)
{
    // Example: " admin " finds index 2 (Admin); "Nobody" gives -1, and qMax turns that into 0
    // (Guest).
    m_current = qMax(0, indexOf(name));
    emit changed();
}

int TQuilPermission::levelOf(const QString &name) const
{
    return m_groups.at(qMax(0, indexOf(name))).level;
}

QString TQuilPermission::rightsText(int rights)
{
    QStringList names;
    if (rights & RightEditRecords)
        names.append(QStringLiteral("Edit Records"));
    if (rights & RightEditTables)
        names.append(QStringLiteral("Edit Tables"));
    if (rights & RightEditRules)
        names.append(QStringLiteral("Edit Rules"));
    return names.join(QLatin1String(", "));
}

int TQuilPermission::indexOf(const QString &name) const
{
    // Only the wanted name is trimmed; stored names are compared as they were added.
    const QString wanted = name.trimmed();
    for (int i = 0; i < m_groups.size(); ++i) {
        if (m_groups.at(i).name.compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

TQuilPermission &quilPermission()
{
    static TQuilPermission permission;
    return permission;
}
