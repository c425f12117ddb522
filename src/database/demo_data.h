#pragma once

#include <QDate>
#include <QString>

#include <functional>

class TCatalog;

namespace Engine {
class Database;
}

// Sample data for demonstrations and benchmarks, written through the engine:
// people in every permission group, every lookup table filled, and work
// requests with believable titles, descriptions, owners, priorities, statuses,
// dates, efforts, custom fields, notes, relations and change history. The same
// seed gives the same data.
namespace DemoData {

// Raised whenever the generated content changes, so that demo data kept from
// an earlier run (the benchmark scripts keep it) is made anew.
constexpr int Version = 3;

// The day the demo data is generated around: work requests open over the three
// years before it, and target deliveries and next actions fall around it. Due
// dates and overdue marks of the demo data are meant to be read against it.
QDate today();

struct TDemoOptions
{
    int workRequests = 1000;
    quint32 seed = 20261213;
    // Called now and then with the work requests written so far.
    std::function<void(int written)> progress;
};

// Fills empty catalog tables; rows go in transactions of a thousand.
void generate(Engine::Database &database, const TCatalog &catalog, const TDemoOptions &options);

// The user IDs of the demo people, the first being the administrator.
QStringList demoUserIds();

} // namespace DemoData
