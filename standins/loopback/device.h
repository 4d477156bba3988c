#pragma once

#include "standins/guarded.h"
#include "standins/loopback/control.h"

#include <atomic>
#include <memory>

namespace Standin {

class Stream;

/// What a failed call answers. It is neither a success nor a yes in any driver interface.
inline constexpr int32_t kLoopbackFailed = -1;

/// One loopback device. It must outlive the objects that it makes.
class LoopbackDevice final : public LoopbackControl {
public:
    void configure(const std::function<void(LoopbackSettings&)>& change) override;
    LoopbackSettings settings() override { return state.lock()->settings; }
    LoopbackRecords records() override { return state.lock()->records; }
    void clearRecords() override { state.lock()->records = {}; }
    void reset() override;

    IOksaDriver* createDriver() override { return createDriverAs(IOksaDriver::iid); }
    IOksaDriverExtension* createExtension() override;
    int liveDrivers() override { return driverCount; }
    int liveObjects() override { return objectCount; }

    bool isRunning() override;
    bool step(const Tap& tap = {}) override;
    std::optional<int32_t> send(OksaMessage selector, int32_t value = 0, int times = 1) override;
    bool changeSampleRate(double rate) override;

    void misbehave(const std::function<void(LoopbackFaults&)>& change) override;
    bool stall(int32_t periods) override;
    bool jump(int64_t frames) override;
    bool repeat() override;
    bool shiftTime(int64_t nanoseconds) override;

    // The rest is for the device's own objects.

    /// A driver that answers `interfaceId`, and no other id, with its `IOksaDriver`.
    IOksaDriver* createDriverAs(const Kestrova::Uid& interfaceId);

    /// The way into every call: records it, and throws or answers false when a fault says so.
    bool admit(Call call);

    struct State {
        LoopbackSettings settings;
        LoopbackFaults faults;
        LoopbackRecords records;
        std::shared_ptr<Stream> stream;
    };
    Guarded<State> state; ///< Never locked across a call into the library.
    std::atomic<int> driverCount = 0;
    std::atomic<int> objectCount = 0;

private:
    /// Answers whether there is a stream, which lives on until `use` has returned.
    bool withStream(auto use);
};

} // namespace Standin
