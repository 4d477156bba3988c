#pragma once

#include "standins/loopback/call.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace Standin {

/// How a loopback device misbehaves until further notice. As it comes, not at all.
struct LoopbackFaults {
    /// These do nothing and answer a failure: `init` refuses, and `create` gives no object. Only `stop`
    /// and `disposeBuffers` still do their work, since no host could survive it if they did not.
    std::set<Call> failing;
    /// These throw `std::runtime_error`.
    std::set<Call> throwing;
    /// They raise instead the exception of another runtime: on Windows another compiler's, which only
    /// a structured handler sees and which runs no destructor on its way; on Linux one of a class that
    /// this runtime cannot hold.
    bool foreignExceptions = false;
    /// Unplugged: the buffer switches end, and all fails but `create` and `getErrorMessage`.
    bool vanished = false;
    /// What `getErrorMessage` says.
    std::string errorMessage = "The loopback device is not there";

    /// Each text of a driver fills its field with `kFiller`, and has no terminator.
    bool unterminatedTexts = false;
    static constexpr char kFiller = 'x';

    // Reported in the place of the truth.
    std::optional<int32_t> inputCount;
    std::optional<int32_t> outputCount;
    std::optional<int32_t> bufferSize;
    std::optional<int32_t> clockSourceCount;
    std::optional<int32_t> groupCount;

    /// Runs at the start of each call, on the caller's thread and without a lock: the place to dawdle,
    /// or to do something at the worst moment.
    std::function<void(Call)> onCall;
};

} // namespace Standin
