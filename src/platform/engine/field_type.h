#pragma once

#include <QString>

namespace Engine {

// The field types tables and queries expose, whatever the backend stores.
enum class FieldType {
    Unknown,
    String,   // text of a declared size
    SmallInt, // 16-bit integer (flags, markers, small codes)
    Integer,  // 32-bit integer
    Word,     // unsigned 16-bit integer
    Boolean,
    Float,
    Currency,
    BCD,
    Date,     // day number without fraction
    Time,     // fraction of a day
    DateTime, // day number with the time as fraction
    AutoInc,  // integer the backend assigns on insert
    Memo,     // unbounded text
    Blob,     // unbounded bytes
};

QString fieldTypeName(FieldType type);
bool isTextType(FieldType type);      // String, Memo
bool isIntegerType(FieldType type);   // SmallInt, Integer, Word, AutoInc
bool isNumericType(FieldType type);   // integers, Float, Currency, BCD
bool isDateType(FieldType type);      // Date, Time, DateTime
bool isBlobType(FieldType type);      // Memo, Blob
// Types a list shows as a column: texts of a size up to date-times, and AutoInc.
bool isSimpleType(FieldType type);

} // namespace Engine
