#pragma once

#include <QString>

#include <optional>

class TFilterList;

// What a filter definition asks of the filtered table it is bound to. The
// filtered table implements it; Bind finds it on the dataset, and any other
// dataset simply has none.
class TFilterTableInterface
{
public:
    virtual ~TFilterTableInterface() = default;

    // The range conditions ANDed in front of the filter when the table
    // emulates its range with conditions and has an index name; null otherwise.
    virtual const TFilterList *emulatedRangeConditions() const = 0;

    // "Changed" conditions: whether the table keeps the values read with the
    // current record, and the text a field had then (nothing when unknown).
    virtual bool UseOrigValues() const = 0;
    virtual std::optional<QString> originalText(const QString &fieldName) const = 0;

    // The table whose records the dataset holds (its user restriction applies).
    virtual QString filterTableName() const { return QString(); }
    // Whether that table has the field although the dataset does not carry it
    // (a query that reads only some columns).
    virtual bool tableHasField(const QString & /*fieldName*/) const { return false; }

    // Crosstab datasets show no filter in the outline.
    virtual bool isCrosstabDataset() const { return false; }
    // Whether the list of filter field names leaves calculated fields out.
    virtual bool excludesCalculatedFilterFields() const { return false; }
};
