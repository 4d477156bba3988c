// What the scenario needs of the operating system.
#pragma once

namespace Kestrova::Quarn::Scenario {

/// Loads the system's libraries that the library uses, for good, as any host has. Wine's lose handles of
/// their own each time that they are unloaded.
void keepSystemLibraries();

int countThreads();
/// Open handles of every kind, or file descriptors.
int countHandles();

/// The shortest sleep that really gives the processor away.
void nap();

/// Moves the calling thread to the processor on which blocks run, if the process may use it. Where the
/// system grants the processing thread its priority, a block then ends before its hand-over returns.
void joinTheProcessingThread();

} // namespace Kestrova::Quarn::Scenario
