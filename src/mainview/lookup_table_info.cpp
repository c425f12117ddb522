/*
 * Reads and writes one lookup's TableInfo keys in the system settings and turns the scrambled
 * access level into a number. For a given name, storedLevel and levelFromStored undo each other:
 * the text lower(name) + "=" + level is scrambled on write. On read, that text is accepted only
 * when it unscrambles to that prefix followed by a level from 0 to 2. read falls back to the
 * default and traces when a stored level fails these checks; write stores all four keys in one
 * batch.
 */
#include "mainview/lookup_table_info.h"

#include "core/ini_memo.h"
#include "core/kest_error.h"
#include "core/trace.h"
#include "database/password_scrambler.h"

namespace LookupTableInfo {

namespace {

QString key(const QString &name, const char *suffix)
{
    // For example, "Priority" and ".Label" give "Priority.Label".
    return name + QLatin1String(suffix);
}

} // namespace

QString levelName(int level)
{
    switch (level) {
    case LevelUser:
        return QStringLiteral("User");
    case LevelSystem:
        return QStringLiteral("System");
    // Every other number, including one outside 0..2, is named Admin.
    default:
        return QStringLiteral("Admin");
    }
}

int levelFromStored(const QString &name, const QString &stored, bool *readable)
{
    // readable stays false until every check below has passed.
    if (readable)
        *readable = false;
    QString text;
    try {
        text = unscrambleText(stored.trimmed());
    } catch (const KestError &) {
        return DefaultLevel;
    }
    // The name is lower-cased on both read and write, so "Priority" and "PRIORITY" share a level;
    // level 0 for "Priority" is the text "priority=0" before scrambling.
    const QString prefix = name.toLower() + u'=';
    if (!text.startsWith(prefix))
        return DefaultLevel;
    bool ok = false;
    const int level = text.mid(prefix.size()).toInt(&ok);
    // "priority=7" parses as 7, which is out of range, so the default is returned.
    if (!ok || level < LevelUser || level > LevelSystem)
        return DefaultLevel;
    if (readable)
        *readable = true;
    return level;
}

QString storedLevel(const QString &name, int level)
{
    return scrambleText(name.toLower() + u'=' + QString::number(level));
}

TTableInfo read(TIniMemo &settings, const QString &name, int defaultDisplayType)
{
    TTableInfo info;
    const QString stored = settings.ReadString(Section, name, QString());
    // An absent key leaves the default level with levelReadable true, so only a key that is
    // present but unreadable is traced.
    info.levelStored = !stored.isEmpty();
    if (info.levelStored) {
        info.level = levelFromStored(name, stored, &info.levelReadable);
        if (!info.levelReadable)
            trace(Section,
                  name + QStringLiteral(": the access level cannot be read; ") + levelName(DefaultLevel)
                      + QStringLiteral(" is required to edit it"));
    }
    info.displayType = settings.ReadInteger(Section, key(name, ".DisplayType"), defaultDisplayType);
    // Labels are trimmed, so a label of spaces only reads as empty, which means the default.
    info.label = settings.ReadString(Section, key(name, ".Label"), QString()).trimmed();
    info.fieldLabel = settings.ReadString(Section, key(name, ".FieldLabel"), QString()).trimmed();
    return info;
}

void write(TIniMemo &settings, const QString &name, const TTableInfo &info)
{
    const QString level = storedLevel(name, info.level);
    settings.writeBatch([&](TIniMemo &batch) {
        batch.WriteString(Section, name, level);
        batch.WriteInteger(Section, key(name, ".DisplayType"), info.displayType);
        batch.WriteString(Section, key(name, ".Label"), info.label);
        batch.WriteString(Section, key(name, ".FieldLabel"), info.fieldLabel);
    });
}

QStringList namesInSection(TIniMemo &settings)
{
    QStringList keys;
    settings.ReadSectionKeys(Section, keys);
    QStringList names;
    for (const QString &k : keys) {
        // "Priority.Label" gives "Priority"; names are compared ignoring case, so the first
        // spelling seen is kept.
        const QString name = k.section(u'.', 0, 0).trimmed();
        if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive))
            names << name;
    }
    return names;
}

} // namespace LookupTableInfo
