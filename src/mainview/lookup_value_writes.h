#pragma once

#include <QString>

class TQuilTableCache;
namespace Engine {
class Table;
}

// The two writes a value check may make to a lookup table, without any
// message: adding a typed value (quick add) and making an inactive value
// active again. Each re-reads the table first when its revision moved, so
// another user's change is seen before anything is written; the row and the
// bump of the lookup's revision commit in one transaction; afterwards the
// writer's cache is current again.
//
// Values are written as typed (quotes, "%", "_" included) and always bound;
// a value too long for its field is refused by the engine, nothing written.
// A person added or made active here gets no password: such a person cannot
// log in until an administrator sets one.
namespace LookupValueWrites {

enum class Outcome {
    Written, // added, or made active
    ExistsActive, // another user added it (or made it active) meanwhile: use it
    ExistsInactive, // it exists but is inactive (archived by another user)
    Gone, // make active: the value is no longer there
    Failed, // the write failed; `error` says why
};

struct TResult
{
    Outcome outcome = Outcome::Failed;
    QString storedText; // the value as the table now spells it (Written, ExistsActive, ExistsInactive)
    QString error; // the engine's message (Failed)
};

TResult quickAdd(TQuilTableCache &cache, const QString &value);
TResult makeActive(TQuilTableCache &cache, const QString &value);

// For a window that edits a lookup's rows through its own table (the lookup
// editor): every post and every delete of the table bumps the lookup's
// revision inside the same transaction as the row (the table gets a write
// transaction when it has none), so other clients never see the one without
// the other, and a failed bump undoes the row.
void bumpRevisionWithEveryWrite(Engine::Table &table, TQuilTableCache &cache);

} // namespace LookupValueWrites
