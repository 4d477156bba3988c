// The little that is needed to implement and to hold boundary interfaces.
#pragma once

#include <quarn/unknown.h>

#include <atomic>
#include <memory>
#include <tuple>

namespace Standin {

// The stand-ins do nothing but speak these interfaces.
using namespace Kestrova;

struct Releaser {
    template <class Interface>
    void operator()(Interface* object) const {
        object->release();
    }
};

/// Owns one reference.
template <class Interface>
using Ref = std::unique_ptr<Interface, Releaser>;

/// The interface of `object`, or null when there is no object or it has no such interface.
template <class Interface>
Ref<Interface> query(Kestrova::IUnknown* object) {
    void* found = nullptr;
    if (!object || object->queryInterface(&Interface::iid, &found) != kResultOk)
        return nullptr;
    return Ref<Interface>(static_cast<Interface*>(found));
}

/// A counted object on the heap that answers `Interfaces`. It starts with one reference.
template <class... Interfaces>
class Object : public Interfaces... {
public:
    Result queryInterface(const Uid* id, void** obj) override {
        if (!id || !obj)
            return kInvalidArgument;
        *obj = findInterface(*id);
        if (!*obj)
            return kNoInterface;
        addRef();
        return kResultOk;
    }

    uint32_t addRef() final { return ++count; }

    uint32_t release() override {
        const uint32_t left = --count;
        if (left == 0)
            delete this;
        return left;
    }

    uint32_t references() const { return count; }

    Kestrova::IUnknown* unknown() {
        return static_cast<std::tuple_element_t<0, std::tuple<Interfaces...>>*>(this);
    }

protected:
    virtual ~Object() = default;

    /// The part of this object that is the interface `id`, or null.
    virtual void* findInterface(const Uid& id) {
        if (id == Kestrova::IUnknown::iid)
            return unknown();
        void* found = nullptr;
        ((found = id == Interfaces::iid ? static_cast<Interfaces*>(this) : found), ...);
        return found;
    }

private:
    std::atomic<uint32_t> count = 1;
};

/// An interface on an object that its owner keeps alive, such as a listener on the stack.
template <class Interface>
class Uncounted : public Interface {
public:
    Result queryInterface(const Uid* id, void** obj) override {
        if (!id || !obj)
            return kInvalidArgument;
        const bool known = *id == Interface::iid || *id == Kestrova::IUnknown::iid;
        *obj = known ? static_cast<Interface*>(this) : nullptr;
        return known ? kResultOk : kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }

protected:
    ~Uncounted() = default;
};

/// A member that counts its owner among the living.
class Tally {
public:
    explicit Tally(std::atomic<int>& living) : living(living) { ++living; }
    ~Tally() { --living; }
    Tally(const Tally&) = delete;
    Tally& operator=(const Tally&) = delete;

private:
    std::atomic<int>& living;
};

} // namespace Standin
