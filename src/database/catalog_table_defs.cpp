/*
 * Builds the engine's table definitions for the catalog tables from the catalog's current table,
 * field and index names, so renamed or upper-cased names reach the definitions. Each table has a
 * builder that lists its fields and indexes in order; unfinishedDef picks the builder for a table,
 * and catalogTableDef passes the result through finished, which makes every primary-key field
 * required. allCatalogTableDefs repeats this for each table in the allCatalogTables order. Widths
 * come from CatalogSizes, and the small helpers at the top only shorten the lists.
 */
#include "database/catalog_table_defs.h"

#include "database/catalog.h"

namespace {

using Engine::FieldDef;
using Engine::FieldType;
using Engine::IndexDef;
using Engine::TableDef;
using T = CatalogTable;
namespace Size = CatalogSizes;

// A string field of the given width; finished may later mark it required.
FieldDef text(const QString &name, int size)
{
    return {name, FieldType::String, size};
}

FieldDef typed(const QString &name, FieldType type)
{
    // Non-text fields are given size 0.
    return {name, type, 0};
}

IndexDef primaryIndex(const QString &tableName, const QStringList &fields)
{
    IndexDef index;
    // The name is built from the table name, so "Log" gives "IDX_0_LOG"; a primary index is always
    // marked unique as well.
    index.name = primaryIndexName(tableName);
    index.fields = fields;
    index.primary = true;
    index.unique = true;
    return index;
}

// A secondary index marked case-insensitive; the caller decides whether it is unique. The callers
// here pass Log's record-set indexes as non-unique and the allIdx indexes as unique.
IndexDef caseInsensitiveIndex(const QString &name, const QStringList &fields, bool unique)
{
    IndexDef index;
    index.name = name;
    index.fields = fields;
    index.unique = unique;
    index.caseInsensitive = true;
    return index;
}

QList<FieldDef> texts(const QStringList &names, int size)
{
    // One text field per name, all of the same width, in the names' order.
    QList<FieldDef> fields;
    for (const QString &name : names)
        fields << text(name, size);
    return fields;
}

QList<FieldDef> typedFields(const QStringList &names, FieldType type)
{
    QList<FieldDef> fields;
    for (const QString &name : names)
        fields << typed(name, type);
    return fields;
}

// Key fields can never be null.
TableDef finished(TableDef def)
{
    // A table without a primary index is returned unchanged. Key fields are matched by name
    // without regard to case, and a field already required stays so; for LogCmt, id and commentId
    // become required.
    if (const IndexDef *primary = def.primaryIndex()) {
        for (FieldDef &field : def.fields)
            field.required = field.required || primary->fields.contains(field.name, Qt::CaseInsensitive);
    }
    return def;
}

TableDef logDef(const TCatalog &c)
{
    const TFieldNames &f = c.fields();
    const TIndexNames &i = c.indexes();
    TableDef def;
    def.name = c.tableName(T::Log);
    // Id first, then the text fields with their widths; the marks closed, approved, discussCmt,
    // flagCmt and checkCmt are SmallInt, and both efforts are Float.
    def.fields = {
        typed(f.id, FieldType::Integer),
        text(f.title, Size::Text),
        text(f.priority, Size::Priority),
        text(f.status, Size::Name),
        text(f.extStatus, Size::Name),
        text(f.owner, Size::UserId),
        text(f.coOwner, Size::UserId),
        text(f.author, Size::UserId),
        text(f.closedBy, Size::UserId),
        text(f.company, Size::Name),
        text(f.contact, Size::Name),
        text(f.email, Size::Text),
        text(f.product, Size::Name),
        text(f.project, Size::Name),
        text(f.target, Size::Name),
        text(f.reqType, Size::Name),
        text(f.intRefId, Size::Name),
        text(f.extRefId, Size::Name),
        typed(f.description, FieldType::Memo),
        text(f.descAuthor, Size::UserId),
        typed(f.descDate, FieldType::DateTime),
        typed(f.resolution, FieldType::Memo),
        text(f.resAuthor, Size::UserId),
        typed(f.resUpdate, FieldType::DateTime),
        typed(f.estEffort, FieldType::Float),
        typed(f.actEffort, FieldType::Float),
        typed(f.targetDate, FieldType::Date),
        typed(f.nxtAction, FieldType::Date),
        typed(f.openDate, FieldType::DateTime),
        typed(f.createDate, FieldType::DateTime),
        typed(f.closeDate, FieldType::DateTime),
        typed(f.closed, FieldType::SmallInt),
        typed(f.updated, FieldType::DateTime),
        text(f.updatedBy, Size::UserId),
        typed(f.approved, FieldType::SmallInt),
        text(f.approveBy, Size::UserId),
        typed(f.discussCmt, FieldType::SmallInt),
        typed(f.flagCmt, FieldType::SmallInt),
        typed(f.checkCmt, FieldType::SmallInt),
    };
    // The custom fields follow the built-in ones in the same order customFields lists them: texts,
    // numbers, dates, markers; the texts get the Name width.
    def.fields += texts(CustomFields::texts(), Size::Name);
    def.fields += typedFields(CustomFields::numbers(), FieldType::Float);
    def.fields += typedFields(CustomFields::dates(), FieldType::DateTime);
    def.fields += typedFields(CustomFields::markers(), FieldType::SmallInt);

    // The orders of the built-in record sets: open requests first, by priority.
    def.indexes = {
        primaryIndex(def.name, {f.id}),
        caseInsensitiveIndex(i.ownerIdx, {f.owner, f.closed, f.priority, f.id}, false),
        caseInsensitiveIndex(i.cownerIdx, {f.coOwner, f.closed, f.priority, f.id}, false),
        caseInsensitiveIndex(i.closerIdx, {f.closedBy, f.closed, f.priority, f.id}, false),
        caseInsensitiveIndex(i.priIdx, {f.closed, f.priority, f.id}, false),
    };
    // The four record-set indexes all end in closed, priority and id; the id gives each order a
    // fixed sequence even where owner, mark and priority are equal.
    return def;
}

TableDef logCmtDef(const TCatalog &c)
{
    const TFieldNames &f = c.fields();
    TableDef def;
    def.name = c.tableName(T::LogCmt);
    def.fields = {
        typed(f.id, FieldType::Integer),
        typed(f.commentId, FieldType::Integer),
        typed(f.commentType, FieldType::SmallInt),
        typed(f.commentDate, FieldType::DateTime),
        typed(f.comments, FieldType::Memo),
        text(f.rowUpdatedBy, Size::UserId),
        // One user ID a line: every person a flag note was sent to.
        text(f.recipients, Size::Long),
    };
    // The key pairs the request id with the note number, so note numbers need only be distinct
    // within one request.
    def.indexes = {primaryIndex(def.name, {f.id, f.commentId})};
    return def;
}

TableDef logRelDef(const TCatalog &c)
{
    const TFieldNames &f = c.fields();
    TableDef def;
    def.name = c.tableName(T::LogRel);
    def.fields = {
        typed(f.id, FieldType::Integer),
        typed(f.relation, FieldType::SmallInt),
        typed(f.otherId, FieldType::Integer),
    };
    // All three fields form the key, so two requests can be linked under several relation kinds
    // but not twice under one.
    def.indexes = {primaryIndex(def.name, {f.id, f.relation, f.otherId})};
    return def;
}

TableDef logAttDef(const TCatalog &c)
{
    const TFieldNames &f = c.fields();
    TableDef def;
    def.name = c.tableName(T::LogAtt);
    def.fields = {
        typed(f.id, FieldType::Integer),
        typed(f.attachId, FieldType::Integer),
        typed(f.attachType, FieldType::Integer),
        typed(f.attachDate, FieldType::DateTime),
        text(f.rowUpdatedBy, Size::UserId),
        text(f.attachName, Size::Long),
        text(f.longName, Size::Long),
        typed(f.object, FieldType::Blob),
    };
    // Attachments are numbered per request, like notes; the attachment itself is held in the Blob
    // field.
    def.indexes = {primaryIndex(def.name, {f.id, f.attachId})};
    return def;
}

TableDef logChgDef(const TCatalog &c)
{
    const TFieldNames &f = c.fields();
    TableDef def;
    def.name = c.tableName(T::LogChg);
    def.fields = {
        typed(f.id, FieldType::Integer),
        typed(f.changeId, FieldType::Integer),
        typed(f.changeInfo, FieldType::Memo),
        typed(f.updated, FieldType::DateTime),
        text(f.updatedBy, Size::UserId),
    };
    // Change numbers run over the whole table: they are allocated, and read
    // by the watchers of changes, in this order.
    IndexDef byChange;
    // The second index is named after the field it orders by and sets neither the unique nor the
    // case-insensitive mark.
    byChange.name = f.changeId;
    byChange.fields = {f.changeId};
    def.indexes = {primaryIndex(def.name, {f.id, f.changeId}), byChange};
    return def;
}

TableDef peopleDef(const TCatalog &c)
{
    const TFieldNames &f = c.fields();
    const TIndexNames &i = c.indexes();
    TableDef def;
    def.name = c.tableName(T::People);
    // Keyed by the user ID; the middle initial is a one-character text.
    def.fields = {
        text(f.person, Size::UserId),
        text(f.firstName, Size::Name),
        text(f.lastName, Size::Name),
        text(f.middleInitial, 1),
        text(f.fullName, Size::Text),
        text(f.netLogin, Size::Name),
        text(f.email, Size::Text),
        text(f.perm, Size::Name),
        // Room for a salted hash of the password.
        text(f.password, Size::Long),
        text(f.defaultProject, Size::Name),
        typed(f.profileType, FieldType::Integer),
        text(f.profile, Size::Long),
        // A user's private tab settings: a whole settings text, one tab alone passes 254 characters.
        typed(f.profileInfo, FieldType::Memo),
        typed(f.settings, FieldType::Memo),
        text(f.jobTitle, Size::Name),
        text(f.businessPhone, Size::Name),
        text(f.homePhone, Size::Name),
        text(f.mobile, Size::Name),
        text(f.fax, Size::Name),
        text(f.office, Size::Name),
        typed(f.inactive, FieldType::SmallInt),
    };
    // Besides the key, allIdx orders users by the inactive mark and then ID; it can be unique
    // because the user ID alone already is.
    def.indexes = {
        primaryIndex(def.name, {f.person}),
        caseInsensitiveIndex(i.allIdx, {f.inactive, f.person}, true),
    };
    return def;
}

// A lookup table: the value, its description and sort position, the fields
// of the table's own, and the inactive mark.
TableDef lookupDef(const TCatalog &c, CatalogTable table, const FieldDef &key, const QList<FieldDef> &extra)
{
    const TFieldNames &f = c.fields();
    TableDef def;
    def.name = c.tableName(table);
    // Every lookup table starts with its key, description and sort order, then its own fields, and
    // ends with the inactive mark whatever extra fields are given.
    def.fields = {key, text(f.lookupDescription, Size::Text), typed(f.sortOrder, FieldType::Float)};
    def.fields += extra;
    def.fields << typed(f.inactive, FieldType::SmallInt);
    def.indexes = {
        primaryIndex(def.name, {key.name}),
        caseInsensitiveIndex(c.indexes().allIdx, {f.inactive, key.name}, true),
    };
    return def;
}

TableDef contactDef(const TCatalog &c)
{
    const TFieldNames &f = c.fields();
    TableDef def;
    def.name = c.tableName(T::Contact);
    def.fields = texts({f.contact, f.company, f.firstName, f.lastName}, Size::Name);
    def.fields << text(f.middleInitial, 1);
    def.fields += texts({f.contactTitle, f.jobTitle, f.email, f.businessPhone, f.homePhone, f.mobile,
                         f.pager, f.fax, f.otherPhone, f.office},
                        Size::Name);
    def.fields << typed(f.notes, FieldType::Memo) << typed(f.inactive, FieldType::SmallInt);
    IndexDef all;
    all.name = c.indexes().allIdx;
    // Unlike the lookup tables' allIdx, this one sets no case-insensitive mark; it is unique over
    // inactive, contact and company.
    all.fields = {f.inactive, f.contact, f.company};
    all.unique = true;
    // Keyed by contact and company together, so one contact name may appear under several
    // companies.
    def.indexes = {primaryIndex(def.name, {f.contact, f.company}), all};
    return def;
}

TableDef lookupsDef(const TCatalog &c)
{
    const TFieldNames &f = c.fields();
    TableDef def;
    def.name = c.tableName(T::Lookups);
    def.fields = {
        text(f.lookupTable, Size::Name),
        text(f.lookupField, Size::Name),
        text(f.lookupDescription, Size::Text),
        typed(f.sortOrder, FieldType::Float),
        typed(f.notes, FieldType::Memo),
        typed(f.inactive, FieldType::SmallInt),
    };
    def.indexes = {
        primaryIndex(def.name, {f.lookupTable, f.lookupField}),
        caseInsensitiveIndex(c.indexes().allIdx, {f.inactive, f.lookupTable, f.lookupField}, true),
    };
    return def;
}

TableDef rulesDef(const TCatalog &c)
{
    const TFieldNames &f = c.fields();
    TableDef def;
    def.name = c.tableName(T::Rules);
    // CurrentLabel is calculated when the rules are shown, never stored.
    def.fields = {
        text(f.ruleTableName, Size::Name),
        text(f.ruleFieldName, Size::Name),
        typed(f.ruleFlags, FieldType::Integer),
        typed(f.ruleRequired, FieldType::SmallInt),
        typed(f.ruleProtected, FieldType::SmallInt),
        typed(f.ruleCalendar, FieldType::SmallInt),
        typed(f.ruleCharCase, FieldType::SmallInt),
        typed(f.ruleFieldType, FieldType::SmallInt),
        text(f.ruleMasterField, Size::Name),
        text(f.ruleType, Size::Name),
        text(f.ruleValue, Size::Text),
        text(f.ruleRelation, Size::Name),
        typed(f.ruleId, FieldType::Integer),
        text(f.ruleLookupTable, Size::Name),
        text(f.ruleDefault, Size::Text),
        text(f.ruleSelector, Size::Name),
        text(f.ruleLabel, Size::Name),
        text(f.ruleHint, Size::Long),
        typed(f.ruleHelp, FieldType::Memo),
        typed(f.data, FieldType::Memo),
    };
    // One rule for each table and field pair.
    def.indexes = {primaryIndex(def.name, {f.ruleTableName, f.ruleFieldName})};
    return def;
}

TableDef rulesReqDef(const TCatalog &c)
{
    const TFieldNames &f = c.fields();
    TableDef def;
    def.name = c.tableName(T::RulesReq);
    def.fields = {
        text(f.ruleTableName, Size::Name),
        text(f.ruleFieldName, Size::Name),
        text(f.ruleMasterField, Size::Name),
        text(f.ruleValue, Size::Text),
        typed(f.data, FieldType::Memo),
    };
    // The key takes in the master field and value, so a field can have one requirement row for
    // each master-field value.
    def.indexes = {primaryIndex(def.name, {f.ruleTableName, f.ruleFieldName, f.ruleMasterField, f.ruleValue})};
    return def;
}

TableDef sysInfoDef(const TCatalog &c)
{
    const TFieldNames &f = c.fields();
    TableDef def;
    def.name = c.tableName(T::SysInfo);
    def.fields = {
        text(f.person, Size::UserId),
        text(f.netUser, Size::Name),
        typed(f.connected, FieldType::SmallInt),
        typed(f.connects, FieldType::Integer),
        typed(f.connTime, FieldType::DateTime),
        typed(f.connLast, FieldType::DateTime),
    };
    // One row of connection statistics per person.
    def.indexes = {primaryIndex(def.name, {f.person})};
    return def;
}

TableDef loginDef(const TCatalog &c)
{
    const TFieldNames &f = c.fields();
    TableDef def;
    def.name = c.tableName(T::Login);
    def.fields = {
        text(f.netUser, Size::Name),
        text(f.person, Size::UserId),
        typed(f.connTime, FieldType::DateTime),
    };
    // One row for each network user and person pair.
    def.indexes = {primaryIndex(def.name, {f.netUser, f.person})};
    return def;
}

TableDef revTableDef(const TCatalog &c)
{
    const TFieldNames &f = c.fields();
    TableDef def;
    def.name = c.tableName(T::RevTable);
    def.fields = {
        text(f.revisionName, Size::Name),
        typed(f.revision, FieldType::Float),
        typed(f.revisionInfo, FieldType::Memo),
    };
    // One revision per revision name.
    def.indexes = {primaryIndex(def.name, {f.revisionName})};
    return def;
}

TableDef contextsDef(const TCatalog &c)
{
    const TFieldNames &f = c.fields();
    TableDef def;
    def.name = c.tableName(T::Contexts);
    def.fields = {
        text(f.contextId, Size::Name),
        text(f.loginId, Size::UserId),
        typed(f.lastAction, FieldType::DateTime),
        typed(f.tabNo, FieldType::SmallInt),
        text(f.tabId, Size::Name),
        typed(f.data, FieldType::Memo),
    };
    def.indexes = {primaryIndex(def.name, {f.contextId})};
    return def;
}

TableDef unfinishedDef(const TCatalog &c, CatalogTable table)
{
    // The field names are needed here only for the keys and extra fields of the lookup tables.
    const TFieldNames &f = c.fields();
    switch (table) {
    case T::Log: return logDef(c);
    case T::LogCmt: return logCmtDef(c);
    case T::LogRel: return logRelDef(c);
    case T::LogAtt: return logAttDef(c);
    case T::LogChg: return logChgDef(c);
    case T::People: return peopleDef(c);
    // Project, Priority, Product and ReqType have no fields of their own; Priority's key takes
    // Size::Priority, the others Size::Name.
    case T::Project: return lookupDef(c, table, text(f.project, Size::Name), {});
    case T::Priority: return lookupDef(c, table, text(f.priority, Size::Priority), {});
    // Status alone carries an action field.
    case T::Status: return lookupDef(c, table, text(f.status, Size::Name), {typed(f.action, FieldType::SmallInt)});
    // ExtStat uses the same status field name for its key as Status does.
    case T::ExtStat: return lookupDef(c, table, text(f.status, Size::Name), {});
    case T::Company:
        // Company adds the www and email fields, then contact1 to contact4.
        return lookupDef(c, table, text(f.company, Size::Name),
                         QList<FieldDef>{text(f.www, Size::Text), text(f.email, Size::Text)}
                             + texts({f.contact1, f.contact2, f.contact3, f.contact4}, Size::Name));
    // A target's delivery date makes the due date of the requests aimed at it.
    case T::Target: return lookupDef(c, table, text(f.target, Size::Name), {typed(f.deliveryDate, FieldType::Date)});
    case T::Product: return lookupDef(c, table, text(f.product, Size::Name), {});
    case T::ReqType: return lookupDef(c, table, text(f.requestType, Size::Name), {});
    case T::Contact: return contactDef(c);
    case T::Lookups: return lookupsDef(c);
    case T::Rules: return rulesDef(c);
    case T::RulesReq: return rulesReqDef(c);
    case T::SysInfo: return sysInfoDef(c);
    case T::Login: return loginDef(c);
    case T::RevTable: return revTableDef(c);
    case T::Contexts: return contextsDef(c);
    }
    // A value outside the enumerators gives an empty TableDef.
    return {};
}

} // namespace

QString primaryIndexName(const QString &tableName)
{
    // Upper-cased whatever the driver, so "Log" and "LOG" give the same name, "IDX_0_LOG".
    return QStringLiteral("IDX_0_") + tableName.toUpper();
}

Engine::TableDef catalogTableDef(const TCatalog &catalog, CatalogTable table)
{
    // Every definition handed out goes through finished, so key fields are always required.
    return finished(unfinishedDef(catalog, table));
}

QList<Engine::TableDef> allCatalogTableDefs(const TCatalog &catalog)
{
    QList<Engine::TableDef> defs;
    // One definition per table, in the allCatalogTables order.
    for (CatalogTable table : allCatalogTables())
        defs << catalogTableDef(catalog, table);
    return defs;
}
