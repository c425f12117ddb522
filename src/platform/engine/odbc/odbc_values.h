#pragma once

#include "platform/engine/field_type.h"

#include <QMetaType>
#include <QVariant>

// Values between the engine and Qt's ODBC driver, which takes and gives dates
// as Qt date types where the engine has day numbers.
namespace Engine {

// A day number as the Qt type the ODBC driver binds for a field of this type.
QVariant odbcDateValue(double dayNumber, FieldType type);
// A day number for a QDate, QTime or QDateTime; other values pass unchanged.
QVariant dayNumberFromQt(const QVariant &value);
FieldType fieldTypeForMetaType(QMetaType type);

} // namespace Engine
