#include "base/thread/thread_local_slot.h"

#include "base/array.h"
#include "base/ptr.h"
#include "base/thread/lock.h"
#include "platform/thread_storage.h"

namespace Kestrova::Base::Thread {
namespace {

/// The index of every live slot.
struct Registry {
    FLock lock;
    FArray<uint32_t> indices; ///< Behind `lock`.
};

Registry& registry() {
    static Registry instance;
    return instance;
}

/// Takes the calling thread's object out of the first slot that has one.
FPtr<IUnknown> takeAnyObject() {
    const ScopedLock guard(registry().lock);
    for (const uint32_t index : registry().indices) {
        if (void* const object = Platform::getThreadValue(index)) {
            Platform::setThreadValue(index, nullptr);
            return owned(static_cast<IUnknown*>(object));
        }
    }
    return {};
}

} // namespace

std::unique_ptr<FThreadLocalSlot> FThreadLocalSlot::create() {
    auto slot = std::make_unique<FThreadLocalSlot>();
    return slot->init() ? std::move(slot) : nullptr;
}

FThreadLocalSlot::FThreadLocalSlot() {
    // Made before this slot, the registry outlives it even if the slot is a static.
    registry();
}

FThreadLocalSlot::~FThreadLocalSlot() {
    if (!index)
        return;
    const ScopedLock guard(registry().lock);
    Platform::freeStorageIndex(*index);
    registry().indices.remove(*index);
}

bool FThreadLocalSlot::init() {
    const ScopedLock guard(registry().lock);
    if (!index && (index = Platform::allocateStorageIndex()))
        registry().indices.add(*index);
    return index.has_value();
}

IUnknown* FThreadLocalSlot::get() const {
    return index ? static_cast<IUnknown*>(Platform::getThreadValue(*index)) : nullptr;
}

bool FThreadLocalSlot::set(IUnknown* object) {
    IUnknown* const previous = get();
    if (!index || !Platform::setThreadValue(*index, object))
        return false;
    // In this order, because the two may be one object.
    if (object)
        object->addRef();
    if (previous)
        previous->release();
    return true;
}

void FThreadLocalSlot::releaseThreadObjects() {
    // One at a time and outside the lock: a destructor may use, make or destroy slots.
    while (FPtr<IUnknown> object = takeAnyObject())
        object.reset();
}

} // namespace Kestrova::Base::Thread
