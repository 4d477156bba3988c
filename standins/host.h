#pragma once

#include "standins/message.h"
#include "standins/object.h"
#include "standins/timer.h"

#include <quarn/host.h>
#include <quarn/plugin_factory.h>

#include <functional>
#include <string>
#include <string_view>

namespace Standin {

/// A host application, as far as the library can tell. Any thread may call it.
///
///     Standin::Module quarn("quarn.dll");
///     Standin::Host host(quarn.factory());
///     const auto drivers = host.load<IOksaManager>("Quarn", "Oksa Manager");
///     drivers->initialize(host.context());
///
/// Its dispatcher delivers at once, on the sender's thread. The context and the services stay safe to
/// use and to release after the host has gone; the timer then stands still, and no component loads.
class Host {
public:
    enum class Ticks { onOwnThread, byHand };

    /// What a host can be without.
    enum class Service {
        // The context does not answer the interface.
        objectFactory,
        systemHandleProvider,
        identity,
        // The object factory fails to make one.
        timer,
        componentLoader,
        message,
        attributeMessage,
        dispatcher,
        // The provider is there, and has no handle.
        systemHandle,
    };

    /// Answers a new component with one reference, or null.
    using ComponentMaker = std::function<Kestrova::IUnknown*()>;

    /// The component loader offers the classes of `factory`, which may be null and else must outlive
    /// the host.
    explicit Host(IPluginFactory* factory = nullptr, Ticks ticks = Ticks::onOwnThread);
    ~Host();

    /// For `IPluginComponent::initialize`. Borrowed.
    Kestrova::IUnknown* context() const;
    Timer& timer() const;
    /// The handle that drivers get. Never null.
    void* systemHandle() const;

    /// Creates a component as the component loader does; null when there is none with that interface.
    template <class Interface>
    Ref<Interface> load(std::string_view category, std::string_view name) const {
        return query<Interface>(loadComponent(category, name).get());
    }
    /// Offers one more component, in the place of any other with this category and name.
    void addComponent(std::string category, std::string name, ComponentMaker make);

    /// Every service is there until it is withheld. Objects that were made already go on working.
    void withhold(Service service);
    void offer(Service service);

    /// How many of the object factory's services and messages have not been released.
    int liveObjects() const;
    /// How many references others hold to the context, through any of its interfaces.
    int contextReferences() const;
    /// How many components were handed back to a component loader.
    int unloadedComponents() const;

    class Context;

private:
    Ref<Kestrova::IUnknown> loadComponent(std::string_view category, std::string_view name) const;

    const Ref<Context> shared;
};

} // namespace Standin
