// The base of every counted object. A class with an interface of its own begins like this:
//
//     class Port : public FObject, public IPort {
//     public:
//         QUARN_CLASS_NAME("Port", FObject);
//         QUARN_INTERFACES(FObject, IPort);
#pragma once

#include "base/query.h"
#include "base/uid.h"

#include <quarn/unknown.h>

#include <type_traits>

namespace Kestrova {

class FObject;

/// Is told when an object that it depends on has changed.
class IUpdateListener : public IUnknown {
public:
    static constexpr Uid iid = Uid::fromWords(0xF52B7AAE, 0xDE72416D, 0x8AF18ACE, 0x9DD7BD5E);

    virtual void update(IUnknown* changedObject, int32_t message) = 0;

protected:
    ~IUpdateListener() = default;
};

/// Keeps the dependents of all objects and tells them of changes. The library brings none itself.
class IUpdateHandler : public IUnknown {
public:
    virtual Result addDependent(FObject* object, IUpdateListener* dependent) = 0;
    virtual Result removeDependent(FObject* object, IUpdateListener* dependent) = 0;
    virtual Result notifyChanged(FObject* object, int32_t message) = 0;
    virtual Result notifyChangedDeferred(FObject* object, int32_t message) = 0;

protected:
    ~IUpdateHandler() = default;
};

/// An object on the free store that its last `release` destroys, on whichever thread that is. Its
/// maker holds the first reference.
class FObject : public IUpdateListener {
public:
    /// Generated anew whenever the library is loaded, so that only objects of this load answer it.
    /// Static initialisers that run earlier see it all zero, and their casts work all the same.
    static const FUID& iid;
    static constexpr const char* kClassName = "FObject";

    FObject() = default;
    /// The count belongs to the object, not to its value: a copy starts with one reference.
    FObject(const FObject&) {}
    FObject& operator=(const FObject&) { return *this; }

    Result queryInterface(const Uid* id, void** obj) override;
    uint32_t addRef() override;
    uint32_t release() override;
    void update(IUnknown* /*changedObject*/, int32_t /*message*/) override {}
    virtual ~FObject() = default;

    /// Whether `className` names the object's own class, not one of its bases.
    virtual bool isA(const char* className) const { return isTypeOf(className, false); }
    virtual const char* getClassName() const { return kClassName; }
    virtual bool isTypeOf(const char* className, bool includeBases) const;

    /// These four go to `updateHandler`. Without one there are no dependents, and the object itself
    /// is told of a change at once, through `onChangeNotified`.
    virtual Result addDependent(IUpdateListener* dependent);
    virtual Result removeDependent(IUpdateListener* dependent);
    virtual void notifyChanged(int32_t message);
    virtual void notifyChangedDeferred(int32_t message);
    virtual void onChangeNotified(int32_t /*message*/) {}

    /// Compares addresses, so it is false for a further interface of this same object.
    virtual bool isSameInstance(const IUnknown* other) const { return other == this; }

    /// The `T` behind any of its interfaces, borrowed from the caller's reference to `source`. Null
    /// for null, for another class, and for every object that this load of the library did not make.
    template <class T = FObject>
    static T* fromUnknown(IUnknown* source) {
        static_assert(std::is_same_v<decltype(&T::getClassName), const char* (T::*)() const>,
                      "a class without a name of its own cannot be told from its base");
        FObject* const object = objectBehind(source);
        return object && object->isTypeOf(T::kClassName, true) ? static_cast<T*>(object) : nullptr;
    }

    /// Not counted, and read without a lock: set it before other threads run.
    static inline IUpdateHandler* updateHandler = nullptr;

    /// When the library is unloaded, the object that `variable` then holds is released and the
    /// variable cleared, in the order of these calls. Threads that race here take `lockSingletons`.
    static void addSingleton(FObject** variable);
    static void lockSingletons();
    static void unlockSingletons();
    /// True once the unloading has begun; `addSingleton` then does nothing.
    static bool singletonsTerminated();

protected:
    static bool isSameName(const char* candidate, const char* ownName);

    /// For a class that chooses where it is destroyed: drops a reference as `release` does, but at 0 it
    /// only marks the object as being destroyed, and the caller must see that it is deleted.
    uint32_t dropReference();

private:
    static FObject* objectBehind(IUnknown* source);

    int32_t refCount = 1; ///< Any thread changes it, through `atomicAdd`.
};

} // namespace Kestrova

/// Gives a class derived from `Base`, itself an `FObject`, its run-time name.
#define QUARN_CLASS_NAME(name, Base)                                                                         \
    const char* getClassName() const override {                                                              \
        return kClassName;                                                                                   \
    }                                                                                                        \
    bool isTypeOf(const char* className, bool includeBases) const override {                                 \
        return ::Kestrova::FObject::isSameName(className, kClassName) ||                                     \
               (includeBases && Base::isTypeOf(className, true));                                            \
    }                                                                                                        \
    static constexpr const char* kClassName = name

/// Makes a class answer the interfaces listed, then what `Base` answers, all on `Base`'s one count.
/// A class that acts on its count writes these three itself, with `answerQuery`.
#define QUARN_INTERFACES(Base, ...)                                                                          \
    ::Kestrova::Result queryInterface(const ::Kestrova::Uid* id, void** obj) override {                      \
        const ::Kestrova::Result answer = ::Kestrova::answerQuery<__VA_ARGS__>(this, id, obj);               \
        return answer == ::Kestrova::kNoInterface ? Base::queryInterface(id, obj) : answer;                  \
    }                                                                                                        \
    uint32_t addRef() override {                                                                             \
        return Base::addRef();                                                                               \
    }                                                                                                        \
    uint32_t release() override {                                                                            \
        return Base::release();                                                                              \
    }                                                                                                        \
    static_assert(std::is_base_of_v<::Kestrova::FObject, Base>)
