#include "devices/manager/processing_list.h"

namespace Kestrova::Quarn {

Result ProcessingList::queryInterface(const Uid* id, void** obj) {
    const Result answer = answerQuery<IProcessingList>(this, id, obj);
    return answer == kNoInterface ? FObject::queryInterface(id, obj) : answer;
}

uint32_t ProcessingList::release() {
    const std::shared_ptr<FEvent> event = released;
    const uint32_t remaining = FObject::release();
    if (remaining == 1)
        event->signal();
    return remaining;
}

bool ProcessingList::waitForRelease(uint32_t timeoutMs) {
    released->reset();
    FObject::addRef();
    const bool alone = FObject::release() == 1 || released->wait(timeoutMs);
    FObject::release();
    return alone;
}

} // namespace Kestrova::Quarn
