/*
 * Implements reference counting, type queries and change notification for objects, and keeps a
 * registry of singleton variables. Releasing the last reference marks the object and then deletes
 * it. Notifications go through `updateHandler` when there is one, and otherwise straight to the
 * object. The registry comes into being at first use; its destructor releases the registered
 * objects and clears their variables, and from then on nothing can be registered or locked.
 */
#include "base/object.h"

#include "base/array.h"
#include "base/thread/atomic.h"
#include "base/thread/lock.h"

#include <cstring>

namespace Kestrova {
namespace {

// Far from 0, so that a destructor that takes and drops references does not destroy the object again.
constexpr int32_t kBeingDestroyed = -1000;

// Needs no constructor or destructor to run, so it is sound in any order of static initialisation.
constinit FUID castId;
[[maybe_unused]] const bool castIdGenerated = castId.generate();

// Has no destructor, so it can still be read after the registry is gone.
constinit bool terminated = false;

struct SingletonRegistry {
    FLock lock;
    FArray<FObject**> variables;

    ~SingletonRegistry() {
        // Set first, so that a destructor run by the releases below neither adds to the list being
        // walked nor touches the lock.
        terminated = true;
        for (FObject** variable : variables) {
            if (*variable)
                (*variable)->release();
            *variable = nullptr;
        }
    }
};

SingletonRegistry& singletons() {
    static SingletonRegistry registry;
    return registry;
}

} // namespace

constinit const FUID& FObject::iid = castId;

Result FObject::queryInterface(const Uid* id, void** obj) {
    return answerQuery<IUnknown, IUpdateListener, FObject>(this, id, obj);
}

uint32_t FObject::addRef() {
    return atomicAdd(refCount, 1);
}

uint32_t FObject::release() {
    const uint32_t remaining = dropReference();
    if (remaining == 0)
        delete this;
    return remaining;
}

uint32_t FObject::dropReference() {
    const int32_t remaining = atomicAdd(refCount, -1);
    // An `addRef` and `release` during destruction go to -999 and back to -1000, never to 0. The
    // caller still gets the 0 from `remaining`.
    if (remaining == 0)
        refCount = kBeingDestroyed;
    return remaining;
}

bool FObject::isTypeOf(const char* className, bool) const {
    return isSameName(className, kClassName);
}

bool FObject::isSameName(const char* candidate, const char* ownName) {
    return candidate && std::strcmp(candidate, ownName) == 0;
}

FObject* FObject::objectBehind(IUnknown* source) {
    void* found = nullptr;
    if (source)
        source->queryInterface(&iid, &found);
    auto* const object = static_cast<FObject*>(found);
    // The query added a reference, which is given back at once. The result is therefore borrowed,
    // and valid only while something else holds the object.
    if (object)
        object->release();
    return object;
}

Result FObject::addDependent(IUpdateListener* dependent) {
    return updateHandler ? updateHandler->addDependent(this, dependent) : kResultOk;
}

Result FObject::removeDependent(IUpdateListener* dependent) {
    return updateHandler ? updateHandler->removeDependent(this, dependent) : kResultOk;
}

void FObject::notifyChanged(int32_t message) {
    if (updateHandler)
        updateHandler->notifyChanged(this, message);
    else
        onChangeNotified(message);
}

void FObject::notifyChangedDeferred(int32_t message) {
    if (updateHandler)
        updateHandler->notifyChangedDeferred(this, message);
    else
        onChangeNotified(message);
}

void FObject::addSingleton(FObject** variable) {
    // The list is changed without taking the lock here, so the caller must hold it through
    // `lockSingletons`.
    if (!terminated)
        singletons().variables.add(variable);
}

// Unloading runs on one thread and ends the lock, so from then on there is nothing to take.

void FObject::lockSingletons() {
    if (!terminated)
        singletons().lock.lock();
}

void FObject::unlockSingletons() {
    if (!terminated)
        singletons().lock.unlock();
}

bool FObject::singletonsTerminated() {
    return terminated;
}

} // namespace Kestrova
