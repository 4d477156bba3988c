#pragma once

#include <quarn/driver.h>

#include <cstdint>

namespace Kestrova::Quarn {

class OksaDevice;

/// What a driver asks for or reports, as bits.
struct DriverEvent {
    static constexpr uint32_t kReset = 1;
    static constexpr uint32_t kResync = 2;
    static constexpr uint32_t kLatenciesChanged = 4;
    static constexpr uint32_t kSampleRateChanged = 8;
    static constexpr uint32_t kOverload = 16;
};

/// Hears a driver's callbacks, on whichever thread the driver makes them: at any moment from
/// `OksaDevice::createBuffers` until the buffers are disposed of. Must not block or allocate.
class IOksaDriverListener {
public:
    /// `events` is one `DriverEvent` bit.
    virtual void onDriverEvent(OksaDevice* device, uint32_t events) = 0;
    /// `systemTime` is in nanoseconds. `timeCode` is null, or valid until the call returns.
    /// `bufferIndex` is as the driver gave it.
    virtual void onBufferSwitch(OksaDevice* device, int64_t systemTime, int64_t samplePosition,
                                const OksaTimeCode* timeCode, int32_t bufferIndex, bool directProcess) = 0;

protected:
    ~IOksaDriverListener() = default;
};

} // namespace Kestrova::Quarn
