#pragma once

#include "platform/engine/driver.h"

class TCatalog;
struct RecordSetOptions;

// Before the calculated-field cases time anything, their raw SQL answers on a
// few hand-made work requests whose due dates, overdue marks, descendants,
// effort totals, discussion and flag marks are known: a parent with two
// children, one of which has a closed child; a loop of two; a relation to a
// missing request; peers; targets by name and by date; notes that exist,
// notes that do not, and recipients that only nearly name the user. The
// records are written through the engine into a scratch database of the
// backend (a file in the work folder, or a schema beside the demo's), which is
// removed afterwards. Throws std::runtime_error on the first wrong answer.
namespace CalculatedFieldsCheck {

void run(const RecordSetOptions &options, Engine::Backend backend, const TCatalog &catalog);

} // namespace CalculatedFieldsCheck
