#pragma once

#include "standins/host.h"
#include "standins/module.h"
#include "system/scenario/hardware.h"

#include <memory>
#include <mutex>
#include <vector>

namespace Kestrova::Quarn::Scenario {

/// The built library at work between a host, whose timer has its own thread, and the hardware.
///
/// At its end it unloads the library, and expects that no object and no timer listener is left.
class Studio {
public:
    using Device = std::shared_ptr<IDevice>;

    Studio(Standin::LoopbackControl& driver, Random random);
    ~Studio();

    /// Ends all misbehaviour, lets the timer catch up, and does what a user would to hear input 1 on
    /// output 1 again. Then expects exact audio. False when the library has stopped for an overload on
    /// the way, as it may on a single processor.
    bool expectRecovery();

    /// `reaction` runs inside each message from now on, on the sender's thread, unless another thread is
    /// busy with the client's belongings. Null returns once the last one is over.
    void reactToMessages(std::function<void()> reaction);

    // The client's belongings. Any thread, also from inside a message.

    void open();
    /// Mostly the open one, else one that was closed or removed; null when the client holds none.
    Device someDevice(Random& random);
    /// Releases one, which may well be open.
    void forgetDevice(Random& random);
    void addFilter(IPort& port, uint16_t order);
    void removeFilter(Random& random);
    void askForResync(int32_t times);

    Standin::LoopbackControl& driver;
    std::optional<Standin::Module> library{std::in_place, QUARN_LIBRARY};
    Standin::Host host{library->factory(), Standin::Host::Ticks::byHand};
    Standin::Ref<IDeviceManager> manager;
    Client client{*manager};
    Hardware hardware;

private:
    struct AddedFilter {
        Standin::Ref<IPort> port;
        std::unique_ptr<Client::Filter> filter;
    };

    void receive(const Standin::Message& message);
    void hold(IDevice* device);
    void makeAudible();

    Standin::MessageListener listener{[this](const Standin::Message& message) { receive(message); }};
    std::atomic<bool> resyncAsked = false;
    std::atomic<bool> stoppedForOverload = false;

    /// A listener has the library's lock already, so it only tries this one. It guards the rest.
    std::recursive_mutex belongings;
    std::function<void()> reaction;
    std::vector<Device> devices;
    std::vector<AddedFilter> filters;
};

} // namespace Kestrova::Quarn::Scenario
