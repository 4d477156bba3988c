// The device list: opening, closing, resetting and suspending.
#include "devices/manager/device_manager.h"

#include "base/text/string_object.h"
#include "devices/results.h"

#include <string_view>
#include <utility>

namespace Kestrova::Quarn {

// Drivers

int32_t DeviceManager::getDriverCount() {
    const QueryScope query;
    return oksaManager ? oksaManager->countDrivers() : 0;
}

const char16_t* DeviceManager::getDriverName(int32_t index) {
    const QueryScope query;
    return oksaManager ? oksaManager->getDriverName(index) : nullptr;
}

const char* DeviceManager::getDriverId(int32_t index) {
    const QueryScope query;
    return oksaManager ? oksaManager->getDriverId(index) : nullptr;
}

FPtr<OksaDevice> DeviceManager::openDriver(const char* driverId, IStringResult* errorText) {
    const int32_t index = oksaManager ? oksaManager->findDriver(driverId) : -1;
    // An unknown id, or no manager to ask, leaves the index at -1, so a non-negative index also
    // proves that oksaManager is there to open the driver.
    IOksaDriver* const driver = index >= 0 ? oksaManager->openDriver(index, errorText) : nullptr;
    if (!driver)
        return {};
    auto wrapper = makeOwned<OksaDevice>(driver, driverId, oksaManager.get());
    wrapper->setListener(this);
    return wrapper;
}

// The list

int32_t DeviceManager::getDeviceCount() {
    const QueryScope query;
    return devices.count();
}

IDevice* DeviceManager::getDevice(int32_t index) {
    const QueryScope query;
    return devices.at(index).get();
}

/// By its address alone: `device` may be anything, even gone.
Device* DeviceManager::findDevice(IDevice* device) const {
    // The listed pointer is converted to IDevice and compared; the argument is never dereferenced.
    // Callers therefore use this to learn whether a device is still in the list after the client
    // has had a chance to close it.
    for (const auto& listed : devices)
        if (static_cast<IDevice*>(listed.get()) == device)
            return listed.get();
    return nullptr;
}

int32_t DeviceManager::indexOfDevice(const char16_t* name) const {
    // A null name ends the loop before its first pass and gives -1. Of two devices with the same
    // name the first is found.
    for (int32_t index = 0; name && index < devices.count(); ++index)
        if (const char16_t* const own = devices.at(index)->getName(); own && std::u16string_view(own) == name)
            return index;
    return -1;
}

/// With `adoptRate` the manager takes the device's rate; otherwise the device is asked to take the
/// manager's. Unless `quiet`, the client hears when the manager's has changed.
bool DeviceManager::addDevice(Device& device, bool adoptRate, bool quiet) {
    // The list takes a device only while it is empty and nothing runs, so it never holds more than
    // one through here.
    if (running || !devices.isEmpty())
        return false;

    const double rateBefore = sampleRate;
    reconcileRate(device, adoptRate);
    devices.add(&device);
    rebuildProcessingList();

    if (sampleRate != rateBefore) {
        updateNominalPeriod();
        if (!quiet)
            send(kSampleRateChanged);
    }
    return true;
}

bool DeviceManager::removeDevice(Device& device) {
    if (!devices.remove(&device))
        return false;
    // The block size and headroom were worked out from the devices in the list, so the next start
    // has to lay them out again.
    laidOut = false;
    rebuildProcessingList();
    return true;
}

void DeviceManager::rebuildProcessingList() {
    // Stays null for an empty device list, so that the processing list is null as well.
    FPtr<ProcessingList> list;
    if (!devices.isEmpty())
        list = makeOwned<ProcessingList>();
    for (const auto& device : devices)
        list->add(static_cast<FObject*>(device.get()));

    {
        // The new list is filled before the lock is taken, which keeps the locked part down to a
        // swap. Afterwards `list` holds the old one.
        const ScopedLock guard(lock);
        std::swap(list, processingList);
    }
    // A block may still be on the old list. Once it has let go, the list ends here rather than waiting in
    // the graveyard.
    if (list && running)
        list.detach()->waitForRelease(waitForBlockMs());
}

// Opening and closing

IDevice* DeviceManager::createDevice(const char* driverId, IStringResult* errorText) {
    const ControlScope control;
    // Checked before opening, since addDevice would refuse a second device anyway and its driver
    // would have been opened for nothing.
    FPtr<OksaDevice> driver = devices.isEmpty() ? openDriver(driverId, errorText) : nullptr;
    if (!driver)
        return nullptr;
    const auto device = makeOwned<Device>(*this, std::move(driver));
    return addDevice(*device, true, true) ? device.get() : nullptr;
}

Result DeviceManager::closeDevice(IDevice* device) {
    const ControlScope control;
    // Holds a reference, because the list's own goes away in removeDevice while the device is
    // still in use here.
    const FPtr<Device> closing = findDevice(device);
    if (!closing)
        return kResultFalse;
    ++clientStops;
    closing->close();
    const bool removed = removeDevice(*closing);
    Graveyard::clear();
    return resultOf(removed);
}

// Takes the driver away and unlists the device, but the object can be reopened later. A reset
// keeps the handle; suspension drops it.
Result DeviceManager::detachDevice(IDevice* device, bool dropHandle) {
    const FPtr<Device> leaving = findDevice(device);
    if (!leaving)
        return kResultFalse;
    leaving->detachDriver();
    if (dropHandle)
        leaving->setHandle({});
    return resultOf(removeDevice(*leaving));
}

/// The end of a device that cannot go on. The caller holds a reference.
void DeviceManager::giveUp(Device& device, bool quiet) {
    device.close();
    removeDevice(device);
    if (!quiet)
        postDeviceWasRemoved(&device);
}

// Reopening

/// Gives a detached device its driver again, and puts it back into the list.
bool DeviceManager::reopen(Device& device, bool adoptRate) {
    const auto attach = [&] {
        // The error text goes into a temporary that lives until the whole call is over, and is
        // then discarded.
        device.attachDriver(openDriver(device.getDriverId(), makeOwned<StringObject>().get()));
        return device.getOksaDevice() != nullptr;
    };
    if (devices.isEmpty() && succeeds(attach) && addDevice(device, adoptRate, false))
        return true;
    device.releaseHandle();
    return false;
}

Result DeviceManager::resetDevice(IDevice* device) {
    const Call call(this);
    return resultOf(resetDeviceInternal(findDevice(device), true) == ResetResult::done);
}

DeviceManager::ResetResult DeviceManager::resetDeviceInternal(Device* device, bool quiet) {
    if (!device)
        return ResetResult::notRestarted;
    const Call call(this);
    const FPtr<Device> held = device;
    // Read before stopDevice, which clears `running` once no listed device has its driver started.
    const bool wasRunning = running;

    device->clearRequests();
    device->zeroRoutesOfDeactivatedPorts();
    stopDevice(*device, true);
    detachDevice(device, false);
    device->applyPortActivations();
    if (!reopen(*device, true)) {
        giveUp(*device, quiet);
        return ResetResult::removed;
    }

    // Reopening may already have told the client of a new rate, and the client may have closed the
    // device in answer. The same can happen during this message, hence the second look below.
    if (!quiet && findDevice(device))
        send(kDeviceWasReset, *device);
    if (!findDevice(device))
        return ResetResult::removed;
    // Restarts only what ran before. For a reset while stopped, wasRunning is false, restart() is
    // not reached and the result is `done`; a reset that was called off ends the same way.
    if (!wasRunning || call.wasCalledOff() || restart())
        return ResetResult::done;

    if (!quiet && !call.wasCalledOff())
        send(kDeviceRestartFailed, *device);
    return ResetResult::notRestarted;
}

// Suspension

Result DeviceManager::setSuspended(bool suspend) {
    const Call call(this);
    // A saved list, even an empty one, means suspended. Asking for the present state again changes
    // nothing and succeeds.
    if (suspend == suspendedDevices.has_value())
        return kResultOk;
    if (!suspend)
        return resume();

    const Result stopped = stop(false);
    // The loop runs over this copy because detachDevice removes from `devices`. The copy also
    // keeps the devices alive until resume.
    suspendedDevices = devices;
    for (const auto& device : *suspendedDevices)
        detachDevice(device.get(), true);
    return stopped;
}

Result DeviceManager::resume() {
    const Call call(this);
    // Needs a saved list, which setSuspended has checked. It is taken out first, so the manager no
    // longer counts as suspended when reopening sends messages.
    const DeviceList saved = *std::exchange(suspendedDevices, std::nullopt);
    bool allBack = true;
    for (const auto& device : saved)
        if (!reopen(*device, false)) {
            giveUp(*device, false);
            allBack = false;
        }
    // A device that was lost does not prevent the start, but still makes the result false. When
    // called off, start() is not tried.
    return resultOf(!call.wasCalledOff() && start() == kResultOk && allBack);
}

} // namespace Kestrova::Quarn
