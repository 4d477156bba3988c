#pragma once

#include "base/array.h"
#include "base/object.h"
#include "base/ptr.h"
#include "base/thread/event.h"
#include "devices/device/device.h"
#include "devices/graveyard.h"

#include <quarn/device_manager.h>

#include <atomic>

namespace Kestrova::Quarn {

/// A snapshot of the manager's devices, for the audio threads and the client. It does not change once
/// it is built; the manager replaces it, and can wait until the others have let go of the old one.
///
/// Any thread may let go of it, an audio thread too: its last release there buries it.
class ProcessingList final : public AudioSafeObject, public IProcessingList {
public:
    QUARN_CLASS_NAME("ProcessingList", FObject);

    ProcessingList() = default;
    /// Waits for a `release` that has yet to signal.
    ~ProcessingList() override;
    ProcessingList(const ProcessingList&) = delete;
    ProcessingList& operator=(const ProcessingList&) = delete;

    Result queryInterface(const Uid* id, void** obj) override;
    uint32_t addRef() override { return FObject::addRef(); }
    /// Signals the waiter when it leaves a single reference.
    uint32_t release() override;

    int32_t count() override { return devices.count(); }
    IUnknown* at(int32_t index) override { return devices.at(index).get(); }
    void add(IUnknown* device) override;
    void remove(IUnknown* device) override;

    /// The entry at `index` as a `Device`, or null when it is something else. Told when the entry is
    /// added, for asking the entry itself takes a query and two changes of its count, twice a block.
    Device* deviceAt(int32_t index) const { return behind.at(index); }

    /// Waits until the caller's reference is the only one, and drops it. False when the time ran out:
    /// the list then goes with its last holder.
    bool waitForRelease(uint32_t timeoutMs);

private:
    FArray<FPtr<IUnknown>> devices;
    FArray<Device*> behind; ///< In step with `devices`, whose references keep these alive.
    FEvent released;
    /// Those that have dropped their reference and may still signal. The holder of the last reference
    /// could see the count at 1 before they have, and free the list under them.
    std::atomic<int32_t> releasesUnderWay = 0;
};

/// Whether `holds` is true of every `Device` in the list. The client may have added something else.
template <class Predicate>
bool allDevices(ProcessingList& list, Predicate holds) {
    for (int32_t index = 0; index < list.count(); ++index)
        if (Device* const device = list.deviceAt(index); device && !holds(*device))
            return false;
    return true;
}

template <class Visit>
void forEachDevice(ProcessingList& list, Visit visit) {
    allDevices(list, [&](Device& device) {
        visit(device);
        return true;
    });
}

} // namespace Kestrova::Quarn
