/*
 * Keeps two arrays in step and counts references, so that the holder who waits on a list can learn
 * when the others have let go.
 */
#include "devices/manager/processing_list.h"

#include "platform/clock.h"

namespace Kestrova::Quarn {

Result ProcessingList::queryInterface(const Uid* id, void** obj) {
    const Result answer = answerQuery<IProcessingList>(this, id, obj);
    return answer == kNoInterface ? FObject::queryInterface(id, obj) : answer;
}

void ProcessingList::add(IUnknown* device) {
    devices.add(device);
    behind.add(FObject::fromUnknown<Device>(device));
}

void ProcessingList::remove(IUnknown* device) {
    const int32_t index = devices.indexOf(device);
    devices.removeAt(index);
    behind.removeAt(index);
}

ProcessingList::~ProcessingList() {
    while (releasesUnderWay != 0)
        Platform::sleepMilliseconds(0);
}

uint32_t ProcessingList::release() {
    ++releasesUnderWay;
    const uint32_t remaining = dropReference();
    if (remaining == 1)
        released.signal();
    --releasesUnderWay; // The last time that this call touches the list, unless it was the last holder.
    if (remaining == 0)
        endLife();
    return remaining;
}

bool ProcessingList::waitForRelease(uint32_t timeoutMs) {
    // The event is cleared before the count is read, so a release that leaves one reference after
    // that still ends the wait.
    released.reset();
    // The extra reference lets `dropReference` tell the count without signalling: with one other
    // holder it goes from 2 to 3 and back to 2, and the wait begins.
    FObject::addRef();
    const bool alone = dropReference() == 1 || released.wait(timeoutMs);
    if (dropReference() == 0)
        endLife();
    return alone;
}

} // namespace Kestrova::Quarn
