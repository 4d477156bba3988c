// How a test or a benchmark runs the loopback device, whether it is linked in (`LoopbackDevice`) or
// loaded as a library (`LoopbackLibrary`).
#pragma once

#include "standins/loopback/faults.h"
#include "standins/loopback/records.h"
#include "standins/loopback/settings.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>

namespace Standin {

/// The halves that one buffer switch hands over, as raw bytes.
struct Period {
    using Half = std::span<std::byte>;

    int64_t position;
    int64_t timeNs;
    int32_t bufferIndex;
    int32_t frames;
    /// One for each of the driver's channels; empty for a channel without buffers.
    std::span<const Half> inputs;
    std::span<const Half> outputs;
};

/// A look at a buffer switch. Either function may be left out.
struct Tap {
    /// Right before the callback. The inputs hold what came back, and may be overwritten.
    std::function<void(const Period&)> feed = {};
    /// Right after it, unless a stop during `feed` has called it off. The outputs hold what the library
    /// wrote.
    std::function<void(const Period&)> read = {};
};

/// The device behind the loopback driver. Its settings, faults and records outlast the driver objects,
/// as hardware does.
///
/// Any thread may call it at any time: also from a tap or a callback, and while the library stops,
/// closes or reopens the driver. What acts on "the stream" acts on the driver that created buffers
/// last, and says no when it has none. Unlike include/quarn, this needs one toolchain on both sides.
class LoopbackControl {
public:
    /// Changes some settings: `configure([](auto& settings) { settings.stepped = true; })`. The
    /// function runs under the device's lock, and must not call the device.
    virtual void configure(const std::function<void(LoopbackSettings&)>& change) = 0;
    virtual LoopbackSettings settings() = 0;
    virtual LoopbackRecords records() = 0;
    virtual void clearRecords() = 0;
    /// Sets the settings, faults and records back to how they come, as on a device that was never used.
    /// For a device that another test has used, and whose drivers are all gone.
    virtual void reset() = 0;

    /// Answers a new driver object with one reference, or null when `Call::create` fails.
    virtual IOksaDriver* createDriver() = 0;
    /// Answers a new monitoring extension with one reference, for a host to offer as a component.
    virtual IOksaDriverExtension* createExtension() = 0;
    virtual int liveDrivers() = 0;
    /// Drivers, their optional interfaces, their handles, and the library's factories.
    virtual int liveObjects() = 0;

    /// Whether the stream is started.
    virtual bool isRunning() = 0;
    /// Makes one buffer switch on this thread, without allocating. Its time stamp is exactly one period
    /// after that of the one before. Does nothing and answers false when the stream is not running, and
    /// from inside a buffer switch.
    virtual bool step(const Tap& tap = {}) = 0;
    /// Sends a message on this thread, `times` times over, and answers the library's last answer.
    virtual std::optional<int32_t> send(OksaMessage selector, int32_t value = 0, int times = 1) = 0;
    /// Takes another rate, as when an outside clock changes, and answers whether it told the library.
    virtual bool changeSampleRate(double rate) = 0;

    // Misbehaviour. A disturbance shows in the next buffer switch.

    /// Changes some faults, as `configure` does settings.
    virtual void misbehave(const std::function<void(LoopbackFaults&)>& change) = 0;
    /// Lets periods go by without a buffer switch: position and time move on, and silence is played. A
    /// driver with its own thread really waits; `step` goes straight to the switch after the stall.
    virtual bool stall(int32_t periods) = 0;
    /// Moves the position forwards or back, for good. The time and the audio go on as before.
    virtual bool jump(int64_t frames) = 0;
    /// Reports the last position once more, and counts on from there.
    virtual bool repeat() = 0;
    /// Moves the time stamps forwards or back, for good.
    virtual bool shiftTime(int64_t nanoseconds) = 0;

protected:
    ~LoopbackControl() = default;
};

/// The export through which the built library gives its one device.
inline constexpr char kGetLoopbackControlName[] = "GetLoopbackControl";
using GetLoopbackControlFunction = LoopbackControl*();

/// The class of the module driver, and the driver id that follows from it.
inline constexpr Kestrova::Uid kLoopbackCid =
    Kestrova::Uid::fromWords(0x6C0B9A4E, 0x51D24C87, 0xA3F0192E, 0x7B64D5C8);
inline constexpr char kLoopbackModuleId[] = "6C0B9A4E51D24C87A3F0192E7B64D5C8";

} // namespace Standin
