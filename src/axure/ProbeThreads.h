#pragma once

#include <functional>

// The short-lived background threads that probe the preview server. Each runs detached; an exception
// that escapes a probe is logged.
void StartProbeThread(std::function<void()> probe);

// How many probe threads have not finished yet (a caller about to end the program can wait for them,
// handling events meanwhile, since their reports go to the interface thread).
int RunningProbeThreads();
