/*
 * Points the change table's number allocator at the change-ID field and at a counter with a fixed
 * name. Numbers then come from that counter rather than from the rows present in the table.
 */
#include "database/change_number.h"

#include "database/catalog.h"
#include "database/unique_id.h"

QString changeNumberCounterName()
{
    // Logical names: an installation's field renames must not start a second counter.
    return QStringLiteral("LogChg._Change_ID");
}

void setUpChangeNumbers(TQuilUniqueID &uniqueId, Engine::Table *changeTable, const TCatalog &catalog)
{
    uniqueId.setFieldName(catalog.fields().changeId);
    uniqueId.setIndexFieldNames(catalog.fields().changeId);
    // Without a master field or dataset, numbering spans the whole table rather than restarting
    // per work request.
    uniqueId.setMasterFieldName(QString());
    uniqueId.setMasterDataset(nullptr);
    uniqueId.setNegativeID(false);
    uniqueId.setCounterName(changeNumberCounterName());
    uniqueId.setDataset(changeTable);
}
