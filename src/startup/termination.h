#pragma once

// The program's request to end, from wherever it is decided (the watch
// timer, the exception handler, a halt stage). Ending must work both inside a
// modal loop (the login dialog, a message box) and before the main message
// loop has started, where asking Qt to exit does nothing: start-up checks
// requested() between its steps.
namespace KestTermination {

// Records the request and leaves every running event loop.
void request(int exitCode = 0);
bool requested();
int exitCode();
// Tests start each case afresh.
void reset();

} // namespace KestTermination
