#pragma once

#include <QString>
#include <QStringList>

class TIniMemo;

// The properties of a lookup table kept in the system settings text, section
// "TableInfo", per lookup name n:
//   n              the text lower(n) + "=" + access level, scrambled
//   n.DisplayType  0: the labels below; 1: the labels follow the field the
//                  lookup serves
//   n.Label        the table's display label ("" for the default)
//   n.FieldLabel   the label of its value field ("" for the default)
// The access level is scrambled with the name inside, so a level copied from
// another table's key, edited by hand or otherwise damaged is not taken: it
// reads as the default, Admin.
namespace LookupTableInfo {

inline const QString Section = QStringLiteral("TableInfo");

// Access levels: who may change a lookup table's rows.
enum Level { LevelUser = 0, LevelAdmin = 1, LevelSystem = 2 };
constexpr int DefaultLevel = LevelAdmin;
// "User", "Admin", "System".
QString levelName(int level);

struct TTableInfo
{
    int level = DefaultLevel;
    int displayType = 0;
    QString label; // stored label, empty when none
    QString fieldLabel; // stored field label, empty when none
    bool levelStored = false; // key n was there
    bool levelReadable = true; // ... and held a level for this name
};

// The access level as stored under key n: the level for a text that
// unscrambles to lower(n) + "=" + 0..2, else DefaultLevel with `readable` false.
int levelFromStored(const QString &name, const QString &stored, bool *readable = nullptr);
// The stored form of a level for the name.
QString storedLevel(const QString &name, int level);

// Reads the properties of one lookup; `defaultDisplayType` when none is stored.
// A level that cannot be read is traced under "TableInfo".
TTableInfo read(TIniMemo &settings, const QString &name, int defaultDisplayType);
// Writes them in one batch (the section's other keys are kept).
void write(TIniMemo &settings, const QString &name, const TTableInfo &info);

// The lookup names the section's keys speak of ("Priority" for "Priority" and
// "Priority.Label"), in the order they first appear.
QStringList namesInSection(TIniMemo &settings);

} // namespace LookupTableInfo
