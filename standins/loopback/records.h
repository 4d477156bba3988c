#pragma once

#include "standins/loopback/call.h"

#include <quarn/driver.h>
#include <quarn/driver_extensions.h>

#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Standin {

using namespace Kestrova::Quarn;

/// What the objects of a loopback device were told. A list is in the order of the calls, and a single
/// value is that of the latest one.
struct LoopbackRecords {
    /// `calls` ends here, so that recording allocates nothing on an audio thread.
    static constexpr std::size_t kMaxCalls = 4096;

    LoopbackRecords() { calls.reserve(kMaxCalls); }

    int64_t count(Call call) const { return counts[static_cast<std::size_t>(call)]; }

    void add(Call call) {
        ++counts[static_cast<std::size_t>(call)];
        if (calls.size() < kMaxCalls)
            calls.push_back(call);
    }

    std::vector<Call> calls; ///< Failed ones too.
    std::array<int64_t, kCallCount> counts = {};

    std::u16string hostName; ///< Of the identity that the plug-in factory was given.
    void* systemHandle = nullptr;
    std::vector<OksaBufferInfo> buffers; ///< As `createBuffers` filled them.
    const OksaCallbacks* callbacks = nullptr;
    std::vector<OksaCommand> commands;
    std::vector<OksaInputMonitor> inputMonitors;

    bool monitoring = false;
    bool extensionActive = false;
    std::set<std::pair<bool, int32_t>> monitoredChannels; ///< {isInput, channel}
    std::vector<OksaMonitorRoute> routes;
    double ratio = 1.0;
    std::vector<bool> detaches; ///< The `noReplacement` of each handle that was detached.
};

} // namespace Standin
