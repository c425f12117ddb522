#pragma once

#include "detail_window_options.h"

#include "platform/engine/driver.h"

// The detail window on the demo data of N work requests against the raw
// database, the two sides taking turns in one run:
//   retarget   the open window moved to 1,000 random requests: the record
//              located in the window's record set, its calculated fields,
//              its three counts and the captions and hints read / the row by
//              its identifier and the three counts in one statement
//   save_edit  two fields of a request changed and saved with the rules'
//              checks, stamps and the change row / UPDATE plus the change
//              row (counter raised) in one transaction
//   save_new   a new request saved likewise / INSERT with the highest
//              identifier + 1 plus the change row in one transaction
//   add_note   Discuss: a note with the discussion marker saved with the
//              request and the change rows / the note INSERT under the next
//              negative number, the marker UPDATE and the change rows
//              (counter raised) in one transaction
//   relate     one request made the child of another with the checks (both
//              there, no parent yet, no loop) and a change row on each side /
//              the same checks' SELECTs, both INSERTs and both change rows in
//              one transaction
// It also says whether the window's record set scanned on opening (it must not).
namespace DetailWindowCases {

void run(const BenchBasics &basics, const DetailWindowOptions &options, Engine::Backend backend);

} // namespace DetailWindowCases
