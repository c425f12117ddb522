#pragma once

#include <QString>

// The raw side of the change-history benchmark: the database's own C library
// writing one change row the way the history does, in one transaction of its
// own - the counter raised and read, then the row inserted with that number.
class RawChangeWrites
{
public:
    // What every raw change row holds apart from its number.
    struct Row
    {
        qint64 id = 0;
        QString text;
        double updated = 0; // day number of whole seconds
        QString updatedBy;
    };

    virtual ~RawChangeWrites() = default;

    // Prepares the statements on the catalog's names.
    virtual void prepare(const QString &changeTable, const QString &idField, const QString &changeIdField,
                         const QString &changeInfoField, const QString &updatedField, const QString &updatedByField,
                         const QString &revTable, const QString &valueField, const QString &nameField,
                         const QString &counterName) = 0;
    // Writes one row; returns the number it got.
    virtual qint64 write(const Row &row) = 0;
    // Reads every change row of a request in key order, as a page of its
    // history needs them (number, date, author, text); returns how many rows
    // and adds the characters of their texts to `characters`.
    virtual qint64 readHistory(qint64 id, qint64 &characters) = 0;
};
