#pragma once

#include <cstdint>

namespace Kestrova::Quarn {

/// Keeps COM initialised on the thread that makes it, for as long as it lives.
///
/// Only that thread can undo the initialisation, but any thread may destroy the hold: a driver that the
/// timer thread opened is closed by a host thread. The undoing then waits for `settle`.
class ComHold {
public:
    ComHold();
    ~ComHold();

    ComHold(const ComHold&) = delete;
    ComHold& operator=(const ComHold&) = delete;

    /// Undoes the calling thread's initialisations whose holds are gone. Each hold does so as it goes.
    static void settle();

private:
    const uint64_t thread;
    const bool initialized;
};

} // namespace Kestrova::Quarn
