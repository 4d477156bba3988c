#pragma once

#include "base/ptr.h"
#include "base/thread/lock.h"
#include "drivers/com_hold.h"
#include "drivers/device_change_notifier.h"

#include <quarn/driver_manager.h>
#include <quarn/host.h>

#include <atomic>
#include <memory>
#include <vector>

namespace Kestrova::Quarn {

/// The class "Oksa Manager": lists the drivers, opens them, and reports devices that arrive.
///
/// Host threads may call it while the timer thread ticks it. A tick calls the listener under no lock
/// but the control lock, so it may call anything here, `terminate` and the last `release` included. From
/// any other thread those two wait for a tick in progress: call them without a lock that the listener
/// may need.
class OksaManager final : public IOksaManager, public ITimerListener {
public:
    /// The class's create function: an `IOksaManager` with one reference, or null.
    static IUnknown* newInstance(void* context = nullptr);

    Result queryInterface(const Uid* id, void** obj) override;
    uint32_t addRef() override;
    /// The last one terminates a manager whose host has not.
    uint32_t release() override;

    /// A manager that is bound to a host already is terminated first.
    Result initialize(IUnknown* context) override;
    Result terminate() override;

    int32_t countDrivers() override;
    const char16_t* getDriverName(int32_t index) override;
    const char* getDriverId(int32_t index) override;
    int32_t findDriver(const char* id) override;
    IOksaDriver* openDriver(int32_t index, IStringResult* errorText) override;
    Result closeDriver(IOksaDriver* driver) override;

    Result setListener(IMessageListener* newListener) override;
    void notifyMmcssActivated() override;
    void onTimer() override;

private:
    /// What `initialize` sets up. `terminate` takes it down from the last field to the first.
    struct Binding {
        FPtr<ISystemHandleProvider> systemHandleProvider;
        FPtr<IHostObjectFactory> objectFactory;
        FPtr<IHostTimerService> timerService;
        std::unique_ptr<DeviceChangeNotifier> notifier;
        std::unique_ptr<ComHold> comHold;
    };

    /// A hold for the length of a scope.
    struct ScopedHold {
        explicit ScopedHold(OksaManager& manager) : manager(manager) { ++manager.holds; }
        ~ScopedHold() { manager.dropHold(); }
        OksaManager& manager;
    };

    OksaManager() = default;
    ~OksaManager() = default;

    void dropHold();
    Binding exchangeBinding(Binding replacement);
    template <class Interface>
    FPtr<Interface> hostService(FPtr<Interface> Binding::*service);
    std::vector<FPtr<DeviceNotification>> takeNotifications();
    void sendMessage(const char* id);

    std::atomic<int32_t> refCount = 1;
    /// What keeps the memory: one hold for all references together, and one for a tick in progress. Were
    /// that a reference, a host's last `release` could return while its listener is still being called.
    std::atomic<int32_t> holds = 1;
    std::atomic<IMessageListener*> listener = nullptr;
    std::atomic<bool> mmcssPending = false;

    FLock bindingLock; ///< Guards `binding`.
    Binding binding;
};

} // namespace Kestrova::Quarn
