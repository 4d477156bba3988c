// The manager's life, and its ties to the host and the client.
#include "devices/manager/device_manager.h"

#include "base/thread/processor_info.h"
#include "devices/clock.h"
#include "devices/results.h"
#include "drivers/host_services.h"

#include <utility>

namespace Kestrova::Quarn {

DeviceManager::DeviceManager(const DeviceManagerSetup& setup)
    : setup(setup), overloadWatch(FProcessorInfo().usableProcessorCount) {
    instance = this;
}

DeviceManager::~DeviceManager() {
    // Not a `Call`, which would take a new reference to a manager whose count is already spent.
    const ControlScope control;
    closeAllDevices();
    // Destructors of buried objects may call the driver and the host, so they run before the
    // driver manager is unloaded and the host services are cleared.
    Graveyard::clear();
    oksaManager.unload(true);
    leaveHost();
    instance = nullptr;
}

Result DeviceManager::queryInterface(const Uid* id, void** obj) {
    const Result answer = answerQuery<IDeviceManager, IPluginComponent>(this, id, obj);
    return answer == kNoInterface ? FObject::queryInterface(id, obj) : answer;
}

// Under the lock, so that the last release waits for a tick, and the manager is gone when it returns.
uint32_t DeviceManager::release() {
    const QueryScope query;
    return FObject::release();
}

// The host

Result DeviceManager::initialize(IUnknown* hostContext) {
    const ControlScope control;
    // Once `oksaManager` is loaded, a further call gets no factory and fails below with nothing
    // changed.
    const auto factory = oksaManager ? nullptr : queryAs<IHostObjectFactory>(hostContext);
    if (!factory)
        return kResultFalse;
    HostServices::setObjectFactory(factory);
    HostServices::setRetainedObjectFactory(queryAs<IHostObjectFactory>(hostContext));

    const auto timerService = HostServices::create<IHostTimerService>();
    HostServices::setTimerService(timerService);
    // On failure the services set so far stay until `leaveHost`. `onHostTimer` is still false
    // then, so no timer registration is taken back that was never made.
    if (!timerService || !oksaManager.loadService(hostContext, kQuarnCategory, kOksaManagerName))
        return kResultFalse;

    timerService->addListener(&timerListener);
    beginTimerResolution();
    onHostTimer = true;

    if (const auto identity = queryAs<IHostIdentity>(hostContext)) {
        char info[IHostIdentity::kInfoSize] = {};
        identity->getInfo(info);
    }
    // A listener set before this point was only stored, as there was no driver manager to pass it
    // to.
    if (messageListener)
        oksaManager->setListener(messageListener);
    return kResultOk;
}

Result DeviceManager::terminate() {
    const Call call(this);
    closeAllDevices();
    Graveyard::clear();
    const bool unloaded = oksaManager.unload(false);
    leaveHost();
    return resultOf(unloaded);
}

void DeviceManager::closeAllDevices() {
    // Tells every `Call` still open further up the stack that it was called off: one that began at
    // 3 now finds 4.
    ++clientStops;
    stopDevices(true);
    // Walks a copy, because `removeDevice` changes `devices`. The copy also keeps each device
    // alive until its turn is over.
    for (const auto& device : DeviceList(devices)) {
        device->close();
        removeDevice(*device);
    }
    for (const auto& device : suspendedDevices.value_or(DeviceList()))
        device->close();
    suspendedDevices.reset();
}

void DeviceManager::leaveHost() {
    // The exchange lets the destructor follow `terminate` without leaving the timer twice. The
    // listener goes before `clear`, while the timer service can still be reached.
    if (std::exchange(onHostTimer, false)) {
        endTimerResolution();
        HostServices::timerService()->removeListener(&timerListener);
    }
    HostServices::clear();
}

// The client

Result DeviceManager::setProcessCallback(IProcessCallback* callback) {
    processCallback = callback;
    return kResultOk;
}

Result DeviceManager::setMessageListener(IMessageListener* listener) {
    const ControlScope control;
    messageListener = listener;
    return oksaManager ? oksaManager->setListener(listener) : kResultOk;
}

} // namespace Kestrova::Quarn
