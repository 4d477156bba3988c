// The counted pointer, and the ways to come by one.
#pragma once

#include <quarn/unknown.h>

#include <concepts>
#include <utility>

namespace Kestrova {

/// Holds one reference to an object with `addRef` and `release`, or null.
///
/// Making one from a plain pointer adds a reference; `owned` takes over one that the caller has.
/// Threads may share the object, but not one `FPtr` while it changes.
template <class T>
class FPtr {
public:
    constexpr FPtr() = default;
    FPtr(T* borrowed) : object(borrowed) {
        if (object)
            object->addRef();
    }
    FPtr(const FPtr& other) : FPtr(other.object) {}
    FPtr(FPtr&& other) noexcept : object(other.detach()) {}
    template <class Derived>
    requires std::convertible_to<Derived*, T*> FPtr(FPtr<Derived> other) : object(other.detach()) {}
    ~FPtr() { reset(); }

    // The old reference goes last: it may be all that keeps the new object, or `other`, alive.
    FPtr& operator=(T* borrowed) { return borrowed == object ? *this : *this = FPtr(borrowed); }
    FPtr& operator=(const FPtr& other) { return *this = other.object; }
    FPtr& operator=(FPtr&& other) noexcept {
        adopt(other.detach());
        return *this;
    }

    /// Holds `counted` by a reference that the caller had, then drops the one held before.
    void adopt(T* counted) {
        if (T* const old = std::exchange(object, counted))
            old->release();
    }
    /// Drops the reference. The object's destructor already sees this pointer null.
    void reset() { adopt(nullptr); }
    /// Hands the reference to the caller and becomes null.
    [[nodiscard]] T* detach() { return std::exchange(object, nullptr); }

    T* get() const { return object; }
    T* operator->() const { return object; }
    T& operator*() const { return *object; }
    explicit operator bool() const { return object != nullptr; }

    bool operator==(const FPtr&) const = default;
    bool operator==(const T* other) const { return object == other; }

private:
    T* object = nullptr;
};

/// Takes over the reference that comes with a new object, or with the answer of a create function.
template <class T>
[[nodiscard]] FPtr<T> owned(T* counted) {
    FPtr<T> pointer;
    pointer.adopt(counted);
    return pointer;
}

/// A new counted object, whose one reference the result holds.
template <class T, class... Arguments>
[[nodiscard]] FPtr<T> makeOwned(Arguments&&... arguments) {
    return owned(new T(std::forward<Arguments>(arguments)...));
}

/// The interface `Interface` of `source`; null when `source` is null or does not answer success.
template <class Interface, class Source>
[[nodiscard]] FPtr<Interface> queryAs(Source* source) {
    void* found = nullptr;
    if (!source || source->queryInterface(&Interface::iid, &found) != kResultOk)
        return {};
    return owned(static_cast<Interface*>(found));
}

template <class Interface, class Source>
[[nodiscard]] FPtr<Interface> queryAs(const FPtr<Source>& source) {
    return queryAs<Interface>(source.get());
}

} // namespace Kestrova
