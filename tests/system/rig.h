// The built library, with a host above it and the loopback driver below.
#pragma once

#include "standins/host.h"
#include "standins/loopback/library.h"
#include "standins/machine.h"
#include "standins/module.h"

#include <quarn/device_manager.h>

#include <atomic>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Kestrova::Quarn {

/// What the process callback is given.
struct ClientBlock {
    int64_t timeNs;
    int64_t position;
    int32_t frames;
    IProcessingList& devices;

    template <class Sample = float>
    std::span<Sample> samples(IPort* port) const {
        return {static_cast<Sample*>(port->getSampleBuffer()->getData()), static_cast<std::size_t>(frames)};
    }
};

struct RigSetup {
    Precision precision = Precision::float32;
    Standin::Host::Ticks ticks = Standin::Host::Ticks::byHand;
    int64_t (*threadHook)(void*) = nullptr;
    bool initialized = true; ///< Else the test calls `initialize`.
};

/// Waits until `holds` is true. False, and a failed test, when that takes longer than any load explains.
bool eventually(const std::function<bool()>& holds);

/// A device manager that is ready to open the loopback driver. One at a time in a process.
///
///     Rig rig;
///     rig.driver->configure([](auto& settings) { settings.switching.direct = false; });
///     rig.onProcess = [&](const ClientBlock& block) { block.samples(rig.output(0))[0] = 1; };
///     rig.openAndStart();
///     rig.steps(10);
///
/// The driver is stepped by hand, and reports overloads itself: the manager would time direct blocks
/// against the real clock, which a busy machine turns into messages.
///
/// The rigs of a process share one loaded copy of the driver, which each finds as it comes: a copy for
/// each would cost memory, and on Windows a thread-local index for its runtime, of which the system has
/// about a thousand. `machine` is the rig's own, and a test may install other drivers there.
class Rig : Standin::Uncounted<IProcessCallback> {
public:
    explicit Rig(const RigSetup& setup = {});
    ~Rig() { shutDown(); }

    /// Terminates, releases and unloads, and expects that no object or timer listener is left. The test
    /// must have released its own references; it may have terminated or reset `manager` itself.
    void shutDown();

    // The device

    /// Opens the driver as `device`, and asks for all its ports unless told not to. Throws if it cannot.
    IDevice& open(bool activatePorts = true);
    /// `open`, then a start that must succeed. No buffer is switched yet.
    void openAndStart();
    /// Stops with the fade and the drain, and expects success.
    void stop();
    /// Closes `device`, and lets go of it.
    void close();

    IPort* input(int32_t index) const { return device->getPort(PortDirection::input, index); }
    IPort* output(int32_t index) const { return device->getPort(PortDirection::output, index); }

    // The audio

    /// Makes one buffer switch, and waits until the block that it handed over has written its outputs.
    /// False when the driver is not running. For one thread at a time, and it needs the rig's own process
    /// callback; `driver->step` is the buffer switch alone.
    bool step(const Standin::Tap& tap = {});
    void steps(int count, const Standin::Tap& tap = {});
    /// Waits until no block is in flight, provided that one has reached the client since the start.
    void awaitBlocks();
    /// Runs `call` on this thread while another steps the driver, so that a stop inside it can drain. The
    /// steps end with the call or when the driver is told to stop: a driver that the call starts again has
    /// not switched a buffer afterwards. A few steps may come before the call has any effect.
    void whileStepping(const std::function<void()>& call, const Standin::Tap& tap = {});

    // The messages

    void tick(int times = 1) { host.timer().tick(times); }
    /// Those that came since the last taking, oldest first.
    std::vector<Standin::Message> takeMessages();
    std::vector<std::string> takeMessageIds();

    Standin::Machine machine;
    /// The process's one copy, reset for this rig.
    const Standin::LoopbackLibrary& driver;
    std::optional<Standin::Module> library;
    Standin::Host host;
    Standin::Ref<IDeviceManager> manager;
    Standin::Ref<IDevice> device;

    // The client. Set each while it cannot be called.
    std::function<void(const ClientBlock&)> onProcess;
    std::function<void(const Standin::Message&)> onMessage; ///< The message is in the log by then.
    std::atomic<int64_t> blockCount = 0;                    ///< Blocks that have reached the client.

private:
    /// What `step` knows of the driver's present run.
    struct Run {
        int64_t number = 0;
        int64_t blocksBefore = 0;
        std::optional<int64_t> lastTimeNs = {};
        bool blockDue = false; ///< The driver has been steady, so the first block was handed over.
    };

    void process(int64_t systemTimeNs, int64_t blockPosition, IProcessingList* devices) override;
    void receive(const Standin::Message& message);
    void follow(const Standin::Period& period);
    void forgetList();

    /// Driver objects that an earlier test left behind. That test has failed for them already.
    const int driverObjectsBefore = driver->liveObjects();
    Standin::Guarded<std::vector<Standin::Message>> messages;
    Standin::MessageListener listener{[this](const Standin::Message& message) { receive(message); }};
    Run run;
    /// A stop inside `whileStepping` waits for the last step, and may have cut off the first block.
    std::atomic<bool> stopReached = false;
    /// That of the latest block. Each block in flight holds a reference to it, so its count tells.
    Standin::Guarded<Standin::Ref<IProcessingList>> list;
};

} // namespace Kestrova::Quarn
