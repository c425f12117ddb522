/*
 * Expands the X-macro lists twice, once into member pointers and once into logical names, in one
 * order, so index i of all() and of logicalNames() denote the same constant; findLogical depends
 * on that alignment. CustomFields builds the numbered names with a range check.
 */
#include "database/catalog_field_names.h"

#include "core/kest_error.h"

// Each entry becomes one list element; both macros walk the same list, which keeps the two lists
// aligned.
#define KEST_LIST_MEMBER(member, logical) &member,
#define KEST_LIST_LOGICAL(member, logical) QStringLiteral(logical),

QList<QString *> TFieldNames::all()
{
    return {KEST_CATALOG_FIELDS(KEST_LIST_MEMBER)};
}

QList<const QString *> TFieldNames::all() const
{
    return {KEST_CATALOG_FIELDS(KEST_LIST_MEMBER)};
}

QStringList TFieldNames::logicalNames()
{
    return {KEST_CATALOG_FIELDS(KEST_LIST_LOGICAL)};
}

QString *TFieldNames::findLogical(const QString &logicalName)
{
    const QStringList logical = logicalNames();
    const QList<QString *> members = all();
    // "_Updated_By" (a note's author) and "_UPDATED_BY" (a work request's last
    // editor) differ only in case: the exact spelling decides first.
    for (qsizetype i = 0; i < logical.size(); ++i) {
        if (logical.at(i) == logicalName)
            return members.at(i);
    }
    // Case-insensitive fallback: the first match in declaration order wins.
    for (qsizetype i = 0; i < logical.size(); ++i) {
        if (logical.at(i).compare(logicalName, Qt::CaseInsensitive) == 0)
            return members.at(i);
    }
    // Null when neither pass matches, which callers take as an unknown name.
    return nullptr;
}

QList<QString *> TIndexNames::all()
{
    return {KEST_CATALOG_INDEXES(KEST_LIST_MEMBER)};
}

QList<const QString *> TIndexNames::all() const
{
    return {KEST_CATALOG_INDEXES(KEST_LIST_MEMBER)};
}

QStringList TIndexNames::logicalNames()
{
    return {KEST_CATALOG_INDEXES(KEST_LIST_LOGICAL)};
}

#undef KEST_LIST_MEMBER
#undef KEST_LIST_LOGICAL

namespace CustomFields {

namespace {

QString numbered(const char *stem, int number, int count)
{
    // Numbers from 1 to count only: text(21) throws with "(1 to 20)".
    if (number < 1 || number > count)
        throw KestError(QStringLiteral("Custom field %1%2_ does not exist (1 to %3).")
                            .arg(QLatin1String(stem)).arg(number).arg(count));
    // For example numbered("Date", 3, 10) gives "Date3_".
    return QLatin1String(stem) + QString::number(number) + u'_';
}

QStringList numberedList(const char *stem, int count)
{
    QStringList names;
    // i stays within 1..count, so numbered never throws here.
    for (int i = 1; i <= count; ++i)
        names << numbered(stem, i, count);
    return names;
}

} // namespace

QString text(int n) { return numbered("Text", n, TextCount); }
QString number(int n) { return numbered("Number", n, NumberCount); }
QString date(int n) { return numbered("Date", n, DateCount); }
QString marker(int n) { return numbered("Marker", n, MarkerCount); }

QStringList texts() { return numberedList("Text", TextCount); }
QStringList numbers() { return numberedList("Number", NumberCount); }
QStringList dates() { return numberedList("Date", DateCount); }
QStringList markers() { return numberedList("Marker", MarkerCount); }

} // namespace CustomFields
