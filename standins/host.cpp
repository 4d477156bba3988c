/*
 * Plays a host application for the library. `Host` is a thin owner that forwards to a
 * reference-counted context, and the context answers interface queries, makes services through a
 * table of products and loads components. A product holds a reference to the context, so either
 * may be released last. The withheld services and the components each sit behind a lock of their
 * own, and the counters are atomic. Destroying the `Host` stops the timer and forgets the
 * components, while the context lives on until its last reference goes.
 */
#include "standins/host.h"

#include "standins/guarded.h"

#include <cstring>
#include <map>
#include <set>
#include <utility>

namespace Standin {

namespace {

// A text that fills its field has no terminator, so the search stops at the field's size: `ab` in
// a field of four gives 2 characters, `abcd` gives 4.
template <std::size_t size>
std::string_view textOf(const char (&field)[size]) {
    return {field, strnlen(field, size)};
}

// Takes the first class that matches both texts, and skips entries whose information cannot be
// read. A matching class that fails to create an instance leaves `object` null and ends the
// search.
Kestrova::IUnknown* createClass(IPluginFactory& factory, std::string_view category, std::string_view name) {
    for (int32_t index = 0; index < factory.countClasses(); ++index) {
        ClassInfo info{};
        if (factory.getClassInfo(index, &info) != kResultOk)
            continue;
        if (textOf(info.category) != category || textOf(info.name) != name)
            continue;
        void* object = nullptr;
        // Asks for `IUnknown` itself, because the cast from `void*` below is only valid for
        // exactly that interface pointer.
        factory.createInstance(&info.cid, &Kestrova::IUnknown::iid, &object);
        return static_cast<Kestrova::IUnknown*>(object);
    }
    return nullptr;
}

} // namespace

/// The host's face to the library, and all its state: the library may keep it longer than the `Host`.
class Host::Context final : public Object<IHostObjectFactory, ISystemHandleProvider, IHostIdentity> {
public:
    struct Components {
        IPluginFactory* factory = nullptr;
        std::map<std::pair<std::string, std::string>, ComponentMaker> added;
    };

    Result createObject(const Uid* id, void** obj) override;

    Result getSystemHandle(void** handle) override {
        if (!handle || !offers(Service::systemHandle))
            return kFailure;
        *handle = this;
        return kResultOk;
    }

    const char16_t* getName() override { return u"Stand-in host"; }
    const char16_t* getInfoText() override { return u""; }
    const char16_t* getExtraText() override { return u""; }
    int32_t getValue() override { return 0; }
    Result getInfo(void* buffer) override {
        // It uses all the room that it was promised, so that a shorter buffer shows.
        std::memset(buffer, 0, kInfoSize);
        return kResultOk;
    }

    Kestrova::IUnknown* loadComponent(std::string_view category, std::string_view name) {
        // Copies the components, so that the lock is free again before a maker or the factory
        // runs. Either may then load or add components without a deadlock.
        const Components known = *components.lock();
        // An added component hides a class of the factory with the same category and name. When
        // its maker answers null, that is the result: the factory is not tried.
        const auto added = known.added.find({std::string(category), std::string(name)});
        if (added != known.added.end())
            return added->second();
        return known.factory ? createClass(*known.factory, category, name) : nullptr;
    }

    Timer timer;
    Guarded<Components> components;
    Guarded<std::set<Service>> withheld;
    std::atomic<int> liveObjects = 0;
    std::atomic<int> unloadedComponents = 0;

private:
    bool offers(Service service) { return !withheld.lock()->contains(service); }

    // Withheld services are looked up on each query, so a change takes effect with the next one,
    // and pointers handed out earlier keep working.
    void* findInterface(const Uid& id) override {
        const bool missing = (id == IHostObjectFactory::iid && !offers(Service::objectFactory)) ||
                             (id == ISystemHandleProvider::iid && !offers(Service::systemHandleProvider)) ||
                             (id == IHostIdentity::iid && !offers(Service::identity));
        return missing ? nullptr : Object::findInterface(id);
    }
};

namespace {

/// What the object factory makes. Each keeps the context alive.
template <class... Interfaces>
class HostObject : public Object<Interfaces...> {
public:
    explicit HostObject(Host::Context& context) : host(&context), tally(context.liveObjects) {
        // `Ref` takes over a reference without adding one, so the one that `host` will release has
        // to be added here.
        context.addRef();
    }

protected:
    const Ref<Host::Context> host;

private:
    // Declared after `host` and therefore destroyed before it: the counter lives in the context,
    // which may go with the reference that `host` releases.
    const Tally tally;
};

class TimerService final : public HostObject<IHostTimerService> {
public:
    using HostObject::HostObject;

    void addListener(ITimerListener* listener) override { host->timer.add(listener); }
    void removeListener(ITimerListener* listener) override { host->timer.remove(listener); }
    uint32_t getMilliseconds() override { return host->timer.milliseconds(); }
};

class ComponentLoader final : public HostObject<IComponentLoader> {
public:
    using HostObject::HostObject;

    Kestrova::IUnknown* loadComponent(const char* category, const char* name) override {
        return category && name ? host->loadComponent(category, name) : nullptr;
    }

    // Gives up the reference that the caller received from `loadComponent`.
    void unloadComponent(Kestrova::IUnknown* component) override {
        ++host->unloadedComponents;
        component->release();
    }
};

class HostMessage final : public HostObject<IHostAttributeMessage, IReadableMessage> {
public:
    using HostObject::HostObject;

    void setId(const char* id) override { message.id = id; }
    void setInt(const char* key, int64_t value) override { message.attributes[key] = value; }
    void setPointer(const char* key, void* value) override { message.attributes[key] = value; }
    void setString(const char* key, const char16_t* value) override {
        // Makes a copy of the text, so the caller's buffer may go afterwards. `setPointer` stores
        // just the address.
        message.attributes[key] = std::u16string(value);
    }
    Message& content() override { return message; }

private:
    // The class lists only the attribute interface, so a request for the plain message interface
    // is answered as one for the attribute interface.
    void* findInterface(const Uid& id) override {
        return Object::findInterface(id == IHostMessage::iid ? IHostAttributeMessage::iid : id);
    }

    Message message;
};

class Dispatcher final : public HostObject<IHostMessageDispatcher> {
public:
    using HostObject::HostObject;

    void dispatch(IMessageListener* listener, IHostMessage* message) override {
        // Takes over the sender's reference, and releases it when `notify` has returned or thrown.
        // A listener that keeps the message needs a reference of its own.
        const Ref<IHostMessage> taken(message);
        // A message that is not one of this host's has no readable side, and is delivered without
        // the mark. The mark is set first, so that the listener already sees it.
        if (const auto readable = query<IReadableMessage>(message))
            readable->content().dispatched = true;
        listener->notify(message);
    }
};

template <class Class>
Kestrova::IUnknown* make(Host::Context& context) {
    return (new Class(context))->unknown();
}

// Ties an interface id to the service that can be withheld and to its maker. Two rows make the
// same message class, so that either id can be withheld separately.
constexpr struct {
    Uid id;
    Host::Service service;
    Kestrova::IUnknown* (*make)(Host::Context&);
} kProducts[] = {
    {IHostTimerService::iid, Host::Service::timer, make<TimerService>},
    {IComponentLoader::iid, Host::Service::componentLoader, make<ComponentLoader>},
    {IHostMessage::iid, Host::Service::message, make<HostMessage>},
    {IHostAttributeMessage::iid, Host::Service::attributeMessage, make<HostMessage>},
    {IHostMessageDispatcher::iid, Host::Service::dispatcher, make<Dispatcher>},
};

} // namespace

// A new product starts with one reference, the query adds the caller's, and the temporary `Ref`
// drops the first: 1, 2, 1. If the query fails, the product is destroyed. A withheld service gets
// the same answer as an unknown id.
Result Host::Context::createObject(const Uid* id, void** obj) {
    if (!id || !obj)
        return kInvalidArgument;
    *obj = nullptr;
    for (const auto& product : kProducts) {
        if (product.id == *id && offers(product.service))
            return Ref<Kestrova::IUnknown>(product.make(*this))->queryInterface(id, obj);
    }
    return kNoInterface;
}

Host::Host(IPluginFactory* factory, Ticks ticks) : shared(new Context) {
    shared->components.lock()->factory = factory;
    if (ticks == Ticks::onOwnThread)
        shared->timer.start();
}

Host::~Host() {
    // The library may still hold the context, so its destructor cannot be relied on to do this
    // now. With the components emptied as well, later loads find neither maker nor factory and
    // answer null.
    shared->timer.stop();
    *shared->components.lock() = {};
}

Kestrova::IUnknown* Host::context() const {
    return shared->unknown();
}

Timer& Host::timer() const {
    return shared->timer;
}

// The same address that `getSystemHandle` writes, so the two can be compared.
void* Host::systemHandle() const {
    return shared.get();
}

Ref<Kestrova::IUnknown> Host::loadComponent(std::string_view category, std::string_view name) const {
    return Ref<Kestrova::IUnknown>(shared->loadComponent(category, name));
}

void Host::addComponent(std::string category, std::string name, ComponentMaker make) {
    shared->components.lock()->added[{std::move(category), std::move(name)}] = std::move(make);
}

void Host::withhold(Service service) {
    shared->withheld.lock()->insert(service);
}

void Host::offer(Service service) {
    shared->withheld.lock()->erase(service);
}

int Host::liveObjects() const {
    return shared->liveObjects;
}

// With six references and two live objects, 6 - 1 - 2 leaves 3 for others. The counts are read one
// after the other, so the result is exact only while no other thread makes or releases objects.
int Host::contextReferences() const {
    // The host holds one itself, and so does each of its objects.
    return static_cast<int>(shared->references()) - 1 - liveObjects();
}

int Host::unloadedComponents() const {
    return shared->unloadedComponents;
}

} // namespace Standin
