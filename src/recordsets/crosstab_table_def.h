#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What the Data Properties dialog edits of a crosstab's or chart's data
// table: which field gives the rows and which the columns, and what is
// calculated in the cells. The crosstab hands one in and is told of an
// applied change through `apply`.
struct TCrosstabTableDef
{
    QString rowField;
    QString columnField;
    bool includeAllColumns = false;
    // The calculation, one of `functions` (the crosstab offers what it can compute).
    QString function;
    QStringList functions;
    QString calculationField;
    bool blanksAsZeros = false;
    std::function<void(const TCrosstabTableDef &)> apply;

    // The edited values (functions and apply are not edited).
    bool sameDefinition(const TCrosstabTableDef &other) const
    {
        return rowField == other.rowField && columnField == other.columnField
            && includeAllColumns == other.includeAllColumns && function == other.function
            && calculationField == other.calculationField && blanksAsZeros == other.blanksAsZeros;
    }
};
