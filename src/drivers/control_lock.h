// The control lock keeps the host's calls and the timer's ticks apart.
//
// There is one for the whole library, so it outlives every object that the client may still hold, and
// it is the first in the order of locks. A tick only tries it: its holder may be waiting, in
// `removeListener`, for that very tick to end. The audio threads never take it, for its holder may be
// waiting for them too.
#pragma once

#include "base/thread/lock.h"

#include <cstdint>
#include <optional>

namespace Kestrova::Quarn {

FLock& controlLock();

/// The scope of a host's call that changes something.
class ControlScope {
private:
    const ScopedLock guard{controlLock()};
};

/// The scope of a query, which the client may also make from an audio thread. There it takes no lock,
/// and needs none: drivers and devices come and go only while no audio runs.
class QueryScope {
public:
    QueryScope();

private:
    std::optional<ControlScope> control;
};

enum class AudioThread { driver, processing };

/// Marks the calling thread as an audio thread, for a scope in which it calls the client or may let go
/// of what the client holds. One thread holds a role at a time; a mark in a mark of the same role
/// leaves the outer one in force.
class AudioThreadMark {
public:
    [[nodiscard]] explicit AudioThreadMark(AudioThread role);
    ~AudioThreadMark();
    AudioThreadMark(const AudioThreadMark&) = delete;
    AudioThreadMark& operator=(const AudioThreadMark&) = delete;

private:
    const AudioThread role;
    const uint32_t before;
};

bool isOnAudioThread();

} // namespace Kestrova::Quarn
