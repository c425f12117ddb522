#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Every field-name constant of the catalog, as (member, logical name). The
// catalog converts them all to their physical form at start-up; a field that
// several tables share ("_ID", "_Inactive", "_Email") is one constant, so that
// an installation's field rename reaches every table that has the field.
#define KEST_CATALOG_FIELDS(X) \
    /* Log, stored */ \
    X(id, "_ID") \
    X(title, "_Title") \
    X(priority, "_PRIORITY") \
    X(status, "_STATUS") \
    X(extStatus, "_Ext_Status") \
    X(owner, "_OWNER") \
    X(coOwner, "_CO_OWNER") \
    X(author, "_AUTHOR") \
    X(closedBy, "_CLOSED_BY") \
    X(company, "Company_") \
    X(contact, "Contact_") \
    X(email, "_Email") \
    X(product, "_Product") \
    X(project, "_Project") \
    X(target, "_Target") \
    X(reqType, "_Req_Type") \
    X(intRefId, "_Int_Ref_ID") \
    X(extRefId, "_Ext_Ref_ID") \
    X(description, "_DESCRIPTION") \
    X(descAuthor, "_DESC_AUTHOR") \
    X(descDate, "_DESC_DATE") \
    X(resolution, "_Resolution") \
    X(resAuthor, "_Res_Author") \
    X(resUpdate, "_Res_Update") \
    X(estEffort, "_Est_Effort") \
    X(actEffort, "_Act_Effort") \
    X(targetDate, "_Target_Date") \
    X(nxtAction, "_Nxt_Action") \
    X(openDate, "_OPEN_DATE") \
    X(createDate, "_CREATE_DATE") \
    X(closeDate, "_CLOSE_DATE") \
    X(closed, "Closed_") \
    X(updated, "_UPDATED") \
    X(updatedBy, "_UPDATED_BY") \
    X(approved, "_Approved") \
    X(approveBy, "_Approve_By") \
    X(discussCmt, "_Discuss_Cmt") \
    X(flagCmt, "_Flag_Cmt") \
    X(checkCmt, "_Check_Cmt") \
    /* Log, calculated */ \
    X(daysOpen, "_Days_Open") \
    X(discuss, "_Discuss") \
    X(discussBy, "_DISCUSS_BY") \
    X(flag, "_Flag") \
    X(flaggedBy, "_Flagged_By") \
    X(root, "_ROOT") \
    X(children, "_Children") \
    X(remEffort, "_Rem_Effort") \
    X(totEstEffort, "_Tot_Est_Effort") \
    X(totActEffort, "_Tot_Act_Effort") \
    X(totRemEffort, "_Tot_Rem_Effort") \
    X(overdue, "_OVERDUE") \
    X(dueDate, "_Due_Date") \
    X(daysOverdue, "_Days_Overdue") \
    X(daysLeft, "_Days_LEFT") \
    X(currentUser, "_Current_User") \
    X(flagNames, "_Flag_Names") \
    /* LogCmt */ \
    X(commentId, "_Comment_ID") \
    X(commentType, "_Comment_Type") \
    X(commentDate, "_Comment_Date") \
    X(comments, "_Comments") \
    X(rowUpdatedBy, "_Updated_By") /* author of a note or attachment */ \
    X(recipients, "_Recipients") \
    X(noteId, "_Note_ID") \
    /* LogRel */ \
    X(relation, "_Relation") \
    X(otherId, "_OTHER_ID") \
    X(typeDesc, "_Type_Desc") \
    X(relTitle, "_Rel_Title") \
    /* LogAtt */ \
    X(attachId, "_Attach_ID") \
    X(attachType, "_Type") \
    X(attachDate, "_Attach_Date") \
    X(attachName, "_Name") \
    X(longName, "Long_Name_") \
    X(object, "_Object") \
    X(shortName, "Short_Name_") \
    /* LogChg */ \
    X(changeId, "_Change_ID") \
    X(changeInfo, "_Change_Info") \
    /* People */ \
    X(person, "Person_") \
    X(firstName, "_First_Name") \
    X(lastName, "_Last_Name") \
    X(middleInitial, "_MI") \
    X(fullName, "_Full_Name") \
    X(netLogin, "_Net_Login") \
    X(perm, "_Perm") \
    X(password, "_Password") \
    X(defaultProject, "_Default_Project") \
    X(profile, "_Profile") \
    X(profileInfo, "_Profile_Info") \
    X(profileType, "_Profile_Type") \
    X(settings, "_Settings") \
    X(inactive, "_Inactive") \
    X(tabSettings, "_Tab_Settings") \
    X(userType, "_User_Type") \
    /* lookup tables */ \
    X(requestType, "Request_Type_") \
    X(lookupDescription, "Description_") \
    X(sortOrder, "Sort_") \
    X(action, "_Action") \
    X(www, "Www_") \
    X(contact1, "Contact1_") \
    X(contact2, "Contact2_") \
    X(contact3, "Contact3_") \
    X(contact4, "Contact4_") \
    X(deliveryDate, "_Delivery_Date") \
    /* Contact, and the descriptive fields of People */ \
    X(contactTitle, "Title_") \
    X(jobTitle, "Job_Title_") \
    X(businessPhone, "Business_Phone_") \
    X(homePhone, "Home_Phone_") \
    X(mobile, "Mobile_") \
    X(pager, "Pager_") \
    X(fax, "Fax_") \
    X(otherPhone, "Other_Phone_") \
    X(office, "Office_") \
    X(notes, "Notes_") \
    /* Lookups */ \
    X(lookupTable, "Table_") \
    X(lookupField, "Field_") \
    /* Rules, RulesReq */ \
    X(ruleTableName, "TableName") \
    X(ruleFieldName, "FieldName") \
    X(ruleFlags, "Flags") \
    X(ruleRequired, "Required") \
    X(ruleProtected, "Protected") \
    X(ruleCalendar, "Calendar") \
    X(ruleFieldType, "FieldType_") \
    X(ruleCharCase, "CharCase") \
    X(ruleMasterField, "MasterFld") \
    X(ruleType, "Type") \
    X(ruleValue, "Value") \
    X(ruleRelation, "Relation") \
    X(ruleId, "ID") \
    X(ruleLookupTable, "LookupTab") \
    X(ruleSelector, "Selector_") \
    X(ruleDefault, "Default") \
    X(ruleLabel, "Label") \
    X(ruleCurrentLabel, "CurrentLabel") \
    X(ruleHint, "Hint") \
    X(ruleHelp, "Help") \
    X(data, "Data_") /* settings text of a rule, requirement or web context */ \
    /* SysInfo, Login */ \
    X(netUser, "Net_User_") \
    X(connected, "Connected") \
    X(connects, "Connects") \
    X(connTime, "Conn_Time") \
    X(connLast, "Conn_last") \
    /* RevTable */ \
    X(revisionName, "Name_") \
    X(revision, "Revision_") \
    X(revisionInfo, "Info_") \
    /* Contexts */ \
    X(contextId, "Context_ID_") \
    X(loginId, "Login_ID_") \
    X(lastAction, "Last_Action_") \
    X(tabNo, "Tab_No_") \
    X(tabId, "Tab_ID_")

// The index-name constants: the work-request orders of the built-in record
// sets, and the "all values" order every lookup table has.
#define KEST_CATALOG_INDEXES(X) \
    X(ownerIdx, "_OWNER_IDX") \
    X(cownerIdx, "_COWNER_IDX") \
    X(closerIdx, "_CLOSER_IDX") \
    X(priIdx, "_PRI_IDX") \
    X(allIdx, "_ALL_IDX")

#define KEST_DECLARE_CATALOG_NAME(member, logical) QString member = QStringLiteral(logical);

// One set of field names. Default-constructed it holds the logical names;
// the catalog keeps a converted copy with the physical names.
struct TFieldNames
{
    KEST_CATALOG_FIELDS(KEST_DECLARE_CATALOG_NAME)

    // Every constant, in declaration order, for conversions and renames.
    QList<QString *> all();
    QList<const QString *> all() const;
    // The constant whose logical name this is (case-insensitive); null when none.
    QString *findLogical(const QString &logicalName);
    static QStringList logicalNames();
};

struct TIndexNames
{
    KEST_CATALOG_INDEXES(KEST_DECLARE_CATALOG_NAME)

    QList<QString *> all();
    QList<const QString *> all() const;
    static QStringList logicalNames();
};

#undef KEST_DECLARE_CATALOG_NAME

// The numbered custom fields of a work request, physical names being logical.
namespace CustomFields {
constexpr int TextCount = 20;
constexpr int NumberCount = 20;
constexpr int DateCount = 10;
constexpr int MarkerCount = 20;

QString text(int number);   // "Text1_" .. "Text20_"
QString number(int number); // "Number1_" .. "Number20_"
QString date(int number);   // "Date1_" .. "Date10_"
QString marker(int number); // "Marker1_" .. "Marker20_"

QStringList texts();
QStringList numbers();
QStringList dates();
QStringList markers();
} // namespace CustomFields
