#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TCatalog;

// How the lookup cache is set up at start-up: which work-request fields look
// up people, which names stand for the detail tables, and which lookups are
// registered with what label and display type.
namespace CatalogLookupConfig {

// The cache's LookupMap lines ("table.field=lookup", lower case).
QStringList lookupMapLines();
// The cache's TableMap lines ("name=table", lower case).
QStringList tableMapLines();

struct TRegisteredLookup
{
    QString table;            // the lookup table's current name
    QString fieldLabel;
    QString workRequestField; // the Log field it serves; empty for People
    int displayType = 0;
};

// People first ("User ID", no field, display type 0), then the lookups of
// the work-request fields, each labelled with its table name, display type 1.
QList<TRegisteredLookup> registeredLookups(const TCatalog &catalog);

} // namespace CatalogLookupConfig
