// The re-entrant lock, and the guards that hold a lock for a scope.
#pragma once

#include "platform/sync.h"

namespace Kestrova {

class ILockable {
public:
    virtual ~ILockable() = default;

    /// Waits without limit.
    virtual void lock() = 0;
    virtual void unlock() = 0;
    /// Takes the lock only if that needs no waiting: the one way for an audio thread to take it.
    virtual bool trylock() = 0;
};

/// A lock that its holder may take again, and must then unlock as often. It promises no fairness.
class FLock : public ILockable {
public:
    FLock() = default;
    /// The name is for whoever reads the declaration; it is not kept.
    explicit FLock(const char* /*name*/) {}

    void lock() final { native.lock(); }
    void unlock() final { native.unlock(); }
    bool trylock() final { return native.tryLock(); }

private:
    Platform::RecursiveLock native;
};

/// Waits for a lock and holds it until the end of the scope.
class ScopedLock {
public:
    [[nodiscard]] explicit ScopedLock(ILockable& lock) : held(lock) { held.lock(); }
    ~ScopedLock() { held.unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    ILockable& held;
};

/// Holds a lock until the end of the scope if it could be had at once, and tests true if so.
class ScopedTryLock {
public:
    [[nodiscard]] explicit ScopedTryLock(ILockable& lock) : held(lock.trylock() ? &lock : nullptr) {}
    ~ScopedTryLock() {
        if (held)
            held->unlock();
    }
    ScopedTryLock(const ScopedTryLock&) = delete;
    ScopedTryLock& operator=(const ScopedTryLock&) = delete;

    explicit operator bool() const { return held != nullptr; }

private:
    ILockable* const held;
};

} // namespace Kestrova
