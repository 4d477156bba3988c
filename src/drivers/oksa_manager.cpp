#include "drivers/oksa_manager.h"

#include "base/query.h"
#include "drivers/control_lock.h"
#include "drivers/guarded.h"
#include "drivers/host_services.h"
#include "drivers/oksa_driver_list.h"

#include <quarn/strings.h>

namespace Kestrova::Quarn {
namespace {

/// The count of a manager that is being destroyed: references that come and go then cannot reach 0.
constexpr int32_t kDying = -1000;

/// Whether the driver is ready. One that refuses says why in `errorText`, if there is one.
bool initDriver(IOksaDriver& driver, ISystemHandleProvider& provider, IStringResult* errorText) {
    void* systemHandle = nullptr;
    if (provider.getSystemHandle(&systemHandle) != kResultOk)
        return false;
    if (driver.init(systemHandle) == kOksaReady)
        return true;

    if (errorText) {
        char text[kOksaErrorMessageSize + 1] = {};
        driver.getErrorMessage(text);
        text[kOksaErrorMessageSize] = 0;
        errorText->setText(text);
    }
    return false;
}

} // namespace

// The object

IUnknown* OksaManager::newInstance(void* /*context*/) {
    return static_cast<IOksaManager*>(new (std::nothrow) OksaManager);
}

Result OksaManager::queryInterface(const Uid* id, void** obj) {
    return answerQuery<IOksaManager, IUnknown, ITimerListener, IPluginComponent>(this, id, obj);
}

uint32_t OksaManager::addRef() {
    return ++refCount;
}

uint32_t OksaManager::release() {
    const int32_t left = --refCount;
    if (left == 0) {
        refCount = kDying;
        terminate();
        dropHold();
    }
    return left;
}

void OksaManager::dropHold() {
    if (--holds == 0)
        delete this;
}

// The host

Result OksaManager::initialize(IUnknown* context) {
    if (!context)
        return kResultFalse;
    terminate();

    Binding host;
    host.systemHandleProvider = queryAs<ISystemHandleProvider>(context);
    if (host.systemHandleProvider)
        host.objectFactory = queryAs<IHostObjectFactory>(context);
    if (!host.objectFactory) {
        exchangeBinding(std::move(host));
        return kResultFalse;
    }

    const auto timerService = createHostObject<IHostTimerService>(host.objectFactory.get());
    host.timerService = timerService;
    host.notifier = std::make_unique<DeviceChangeNotifier>();
    host.comHold = std::make_unique<ComHold>();
    exchangeBinding(std::move(host));

    OksaDriverList::instance().scan();
    if (timerService)
        timerService->addListener(this);
    return kResultOk;
}

Result OksaManager::terminate() {
    const Binding ended = exchangeBinding({});
    if (ended.timerService)
        ended.timerService->removeListener(this);
    return kResultOk;
}

OksaManager::Binding OksaManager::exchangeBinding(Binding replacement) {
    const ScopedLock guard(bindingLock);
    return std::exchange(binding, std::move(replacement));
}

template <class Interface>
FPtr<Interface> OksaManager::hostService(FPtr<Interface> Binding::*service) {
    const ScopedLock guard(bindingLock);
    return binding.*service;
}

// Drivers

int32_t OksaManager::countDrivers() {
    return OksaDriverList::instance().count();
}

const char16_t* OksaManager::getDriverName(int32_t index) {
    return OksaDriverList::instance().getDriverName(index);
}

const char* OksaManager::getDriverId(int32_t index) {
    return OksaDriverList::instance().getDriverId(index);
}

int32_t OksaManager::findDriver(const char* id) {
    return OksaDriverList::instance().findDriver(id);
}

IOksaDriver* OksaManager::openDriver(int32_t index, IStringResult* errorText) {
    const auto provider = hostService(&Binding::systemHandleProvider);
    IOksaDriver* driver = provider ? OksaDriverList::instance().createDriverInstance(index) : nullptr;
    if (driver && guardedAnswer([&] { return initDriver(*driver, *provider, errorText); }))
        return driver;
    closeDriver(driver);
    return nullptr;
}

Result OksaManager::closeDriver(IOksaDriver* driver) {
    if (!driver)
        return kResultFalse;
    OksaDriverList::instance().releaseDriverInstance(driver);
    return kResultOk;
}

// Messages

Result OksaManager::setListener(IMessageListener* newListener) {
    listener = newListener;
    return kResultOk;
}

void OksaManager::notifyMmcssActivated() {
    mmcssPending = true;
}

void OksaManager::onTimer() {
    // The listener may call the device manager, while another thread is in its `terminate` and waits for us.
    const ScopedTryLock control(controlLock());
    if (!control)
        return;
    const ScopedHold hold(*this);
    ComHold::settle();

    const std::vector<FPtr<DeviceNotification>> notifications = takeNotifications();
    if (!notifications.empty())
        OksaDriverList::instance().rescan();
    for (const FPtr<DeviceNotification>& notification : notifications)
        if (notification->arrived)
            sendMessage(kMessageRegisteredDeviceArrived);

    if (mmcssPending.exchange(false))
        sendMessage(kMessageMmcssProAudioActivated);
}

std::vector<FPtr<DeviceNotification>> OksaManager::takeNotifications() {
    const ScopedLock guard(bindingLock);
    std::vector<FPtr<DeviceNotification>> notifications;
    for (int32_t left = binding.notifier ? binding.notifier->countNotifications() : 0; left > 0; --left) {
        notifications.emplace_back(binding.notifier->getNotification(0));
        binding.notifier->removeNotification(0);
    }
    return notifications;
}

void OksaManager::sendMessage(const char* id) {
    IMessageListener* const target = listener;
    if (!target)
        return;
    const auto objectFactory = hostService(&Binding::objectFactory);
    if (const auto message = createHostObject<IHostMessage>(objectFactory.get())) {
        message->setId(id);
        target->notify(message.get());
    }
}

} // namespace Kestrova::Quarn
