#pragma once

#include <QList>
#include <QObject>
#include <QString>

// The rights a permission group gives, as bits.
enum QuilRight {
    RightEditRecords = 1,
    RightEditTables = 2,
    RightEditRules = 4,
};

struct TQuilPermissionGroup
{
    QString name;
    int rights = 0;
    int level = 0;
};

// The permission groups and the current user's group, which every window asks
// before it enables editing commands. The four fixed groups are Guest (no
// rights, level -1), User (Edit Records, 0), Admin (Edit Records and Edit
// Tables, 1) and System (all rights, 2); Guest, the first, is also the
// fallback for any name that is not a group.
class TQuilPermission : public QObject
{
    Q_OBJECT

public:
    explicit TQuilPermission(QObject *parent = nullptr);

    static const QString Guest;
    static const QString User;
    static const QString Admin;
    static const QString System;

    const QList<TQuilPermissionGroup> &groups() const { return m_groups; }
    // KestError "Groupname aleady Exists: " + name when the name (ignoring case) is taken.
    void addGroup(const QString &name, int rights, int level);
    bool isGroup(const QString &name) const;

    // Makes the group of that name (ignoring case) current, or Guest for a
    // name that is not a group; always tells the listeners.
    void setGroup(const QString &name);
    QString groupName() const { return current().name; }
    int rights() const { return current().rights; }
    int level() const { return current().level; }
    bool hasRight(QuilRight right) const { return (rights() & right) != 0; }

    // The level of the named group; Guest's for a name that is not a group.
    int levelOf(const QString &name) const;

    // "Edit Records, Edit Tables, Edit Rules" for the rights held, in that order; empty for none.
    QString rightsText() const { return rightsText(rights()); }
    static QString rightsText(int rights);

signals:
    void changed();

private:
    const TQuilPermissionGroup &current() const { return m_groups.at(m_current); }
    int indexOf(const QString &name) const; // -1 when missing

    QList<TQuilPermissionGroup> m_groups;
    int m_current = 0;
};

// The program's permission object.
TQuilPermission &quilPermission();
