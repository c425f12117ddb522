// The table and field lists of the catalog and the questions asked of them.

#include "database/catalog.h"

using T = CatalogTable;

// --- Table lists -------------------------------------------------------------

QStringList TCatalog::allTables() const
{
    // Names in the fixed allCatalogTables order, turned into names by namesOf; the list is rebuilt
    // on every call.
    return namesOf(allCatalogTables());
}

QStringList TCatalog::lookupTables() const
{
    return namesOf(lookupCatalogTables());
}

QStringList TCatalog::lookupTablesWithCustom() const
{
    // The custom names join the built-in ones and the whole list is sorted case-insensitively as
    // text, so numbers do not sort by value: Table1, Table10, Table11 and on to Table19, then
    // Table2, Table20, Table3.
    QStringList names = lookupTables() + customLookupTables();
    names.sort(Qt::CaseInsensitive);
    return names;
}

QStringList TCatalog::tablesWithAddresses() const
{
    return namesOf({T::People, T::Company, T::Contact});
}

QStringList TCatalog::customLookupTables() const
{
    // Not tables of their own: rows of Lookups under these names.
    QStringList names;
    // Always twenty names, Table1 to Table20; under Oracle they are upper-cased to TABLE1 to
    // TABLE20.
    for (int i = 1; i <= 20; ++i)
        names << QStringLiteral("Table%1").arg(i);
    if (isOracle()) {
        for (QString &name : names)
            name = name.toUpper();
    }
    return names;
}

QStringList TCatalog::ruleLookupDefaults() const
{
    return namesOf({T::Priority, T::Status, T::Target, T::People, T::Contact, T::Company});
}

bool TCatalog::isLookupTable(const QString &name) const
{
    // The list is rebuilt on each call and holds only the built-in lookup tables; the custom names
    // are asked of isCustomLookupTable.
    return listContains(lookupTables(), name);
}

bool TCatalog::isTableWithAddresses(const QString &name) const
{
    return listContains(tablesWithAddresses(), name);
}

bool TCatalog::isCustomLookupTable(const QString &name) const
{
    return listContains(customLookupTables(), name);
}

// --- Work-request field lists --------------------------------------------------

QStringList TCatalog::defaultFormColumns() const
{
    const TFieldNames &f = m_fields;
    // Each entry is one column of the default form, its field names joined with ";": four columns
    // of 4, 4, 4 and 3 fields.
    return {
        QStringList{f.status, f.extStatus, f.extRefId, f.company}.join(u';'),
        QStringList{f.product, f.target, f.project, f.nxtAction}.join(u';'),
        QStringList{f.author, f.coOwner, f.owner, f.closedBy}.join(u';'),
        QStringList{f.reqType, f.intRefId, f.estEffort}.join(u';'),
    };
}

QStringList TCatalog::defaultFormFields() const
{
    QStringList fields;
    // Splits each column back into names, giving the 15 fields in column order, first column
    // first.
    for (const QString &column : defaultFormColumns())
        fields += column.split(u';');
    return fields;
}

QStringList TCatalog::customFields() const
{
    return CustomFields::texts() + CustomFields::numbers() + CustomFields::dates() + CustomFields::markers();
}

QStringList TCatalog::nonFormFields() const
{
    const TFieldNames &f = m_fields;
    return {f.closeDate, f.closed, f.updated, f.updatedBy, f.createDate, f.openDate, f.email,
            f.contact, f.discuss, f.dueDate, f.daysOverdue, f.daysLeft, f.overdue, f.root,
            f.children, f.totEstEffort, f.totActEffort, f.totRemEffort, f.remEffort};
}

QStringList TCatalog::pairedFields() const
{
    const TFieldNames &f = m_fields;
    // Each pair is written both ways so pairedField finds the partner from either side.
    return {f.estEffort + u'=' + f.actEffort, f.actEffort + u'=' + f.estEffort};
}

QString TCatalog::pairedField(const QString &field) const
{
    for (const QString &line : pairedFields()) {
        const qsizetype equals = line.indexOf(u'=');
        // Only the part before "=" is compared, without regard to case; given estEffort, the first
        // line matches and actEffort comes back. A field in no pair gives an empty string.
        if (line.left(equals).compare(field, Qt::CaseInsensitive) == 0)
            return line.mid(equals + 1);
    }
    return QString();
}

QStringList TCatalog::userStampFields() const
{
    const TFieldNames &f = m_fields;
    // The six built-in stamp fields followed by the ones added at run time through
    // addUserStampField.
    return QStringList{f.updatedBy, f.discussBy, f.descAuthor, f.resAuthor, f.flaggedBy, f.currentUser}
        + m_extraUserStamps;
}

void TCatalog::addUserStampField(const QString &field)
{
    // An empty name or one already listed, in any case, is ignored, so the extra list never
    // repeats itself or a built-in.
    if (!field.isEmpty() && !isUserStampField(field))
        m_extraUserStamps << field;
}

QStringList TCatalog::builtInRecordSetFields() const
{
    const TFieldNames &f = m_fields;
    return {f.owner, f.coOwner, f.closedBy, f.author, f.priority};
}

QStringList TCatalog::flagFields() const
{
    // The custom marker fields with the approved mark added last.
    return CustomFields::markers() << m_fields.approved;
}

QStringList TCatalog::customiseFields() const
{
    const TFieldNames &f = m_fields;
    return {f.owner, f.status, f.target};
}

QStringList TCatalog::recordSetIndexNames() const
{
    const TIndexNames &i = m_indexes;
    // Five entries, the last an empty name, which stands for the all-records order.
    return {i.ownerIdx, i.cownerIdx, i.closerIdx, i.priIdx, QString()};
}

bool TCatalog::isUserStampField(const QString &field) const
{
    return userStampFields().contains(field, Qt::CaseInsensitive);
}

bool TCatalog::isOptionalField(const QString &field) const
{
    // A field is optional when it is on the default form or is one of the custom fields; both
    // lists are built anew for each question.
    return defaultFormFields().contains(field, Qt::CaseInsensitive)
        || customFields().contains(field, Qt::CaseInsensitive);
}
