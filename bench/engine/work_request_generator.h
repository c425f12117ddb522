#pragma once

#include "platform/engine/field_def.h"

#include <QVariantList>

class TCatalog;

// Realistic work requests for the benchmarks: titles and descriptions from
// word lists, priorities, statuses, owners among a team of user IDs, dates of
// the last five years, efforts and some custom fields. Every row comes from
// the seed and its number alone, so any batch can be made again in any order.
class WorkRequestGenerator
{
public:
    WorkRequestGenerator(const TCatalog &catalog, const Engine::TableDef &log, quint64 seed);

    // Row `number` (from 1; also its ID): stored values in the table's field
    // order, null where a request leaves a field empty.
    QVariantList row(int number) const;

private:
    struct Positions
    {
        int id, title, priority, status, extStatus, owner, coOwner, author, closedBy, company, contact, email;
        int product, project, target, reqType, intRefId, extRefId, description, descAuthor, descDate;
        int resolution, resAuthor, resUpdate, estEffort, actEffort, targetDate, nxtAction, openDate, createDate;
        int closeDate, closed, updated, updatedBy, approved, approveBy, discussCmt, flagCmt, checkCmt;
        QList<int> customTexts, customNumbers, customDates, customMarkers;
    };

    int m_fieldCount = 0;
    quint64 m_seed = 0;
    Positions m_at;
};
