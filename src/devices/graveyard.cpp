#include "devices/graveyard.h"

#include "drivers/control_lock.h"

#include <atomic>
#include <utility>

namespace Kestrova::Quarn {
namespace {

/// The latest burial, which links to the one before. Emptied whole, so no node is ever taken out of
/// the middle, and a push cannot be misled by one that has come back.
constinit std::atomic<AudioSafeObject*> latestBurial = nullptr;

} // namespace

uint32_t AudioSafeObject::release() {
    const uint32_t remaining = dropReference();
    if (remaining == 0)
        endLife();
    return remaining;
}

void AudioSafeObject::endLife() {
    if (!isOnAudioThread()) {
        const ScopedTryLock control(controlLock());
        if (control) {
            delete this;
            return;
        }
    }
    Graveyard::bury(*this);
}

void Graveyard::bury(AudioSafeObject& object) {
    object.nextInGraveyard = latestBurial.load(std::memory_order_relaxed);
    while (!latestBurial.compare_exchange_weak(object.nextInGraveyard, &object, std::memory_order_release,
                                               std::memory_order_relaxed)) {
    }
}

void Graveyard::clear() {
    const ControlScope control;
    while (AudioSafeObject* buried = latestBurial.exchange(nullptr, std::memory_order_acquire))
        while (buried)
            delete std::exchange(buried, buried->nextInGraveyard);
}

} // namespace Kestrova::Quarn
