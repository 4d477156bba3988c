#pragma once

#include "base/ptr.h"
#include "drivers/host_services.h"

#include <quarn/host.h>
#include <quarn/plugin_factory.h>

namespace Kestrova::Quarn {

/// A component that the host's loader supplied, initialised and held by its `Interface`. Whatever the
/// loader handed out goes back to it exactly once, at the latest when the link ends.
template <class Interface>
class ComponentLink {
public:
    ComponentLink() = default;
    ComponentLink(const ComponentLink&) = delete;
    ComponentLink& operator=(const ComponentLink&) = delete;
    ~ComponentLink() { unload(true); }

    Interface* get() const { return component.get(); }
    Interface* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

    /// False when one is loaded already, and when the component is missing, of another kind, or refuses
    /// to be initialised with `context`.
    bool loadService(IUnknown* context, const char* category, const char* name) {
        if (component || !findLoader(context))
            return false;
        FPtr<IUnknown> loaded = owned(loader->loadComponent(category, name));
        if (!loaded)
            return false;

        component = queryAs<Interface>(loaded);
        if (!component) {
            loader->unloadComponent(loaded.detach());
            return false;
        }
        loaded.reset();
        if (!initializeComponent(context))
            loader->unloadComponent(component.detach());
        return static_cast<bool>(component);
    }

    /// False, and nothing changes, when the component refuses to terminate and `force` is not set.
    bool unload(bool force) {
        if (component) {
            if (!terminateComponent() && !force)
                return false;
            loader->unloadComponent(component.detach());
        }
        loader.reset();
        return true;
    }

private:
    bool findLoader(IUnknown* context) {
        if (!loader)
            loader = createHostObject<IComponentLoader>(queryAs<IHostObjectFactory>(context).get());
        return static_cast<bool>(loader);
    }

    bool initializeComponent(IUnknown* context) {
        const auto plugin = queryAs<IPluginComponent>(component);
        return !plugin || plugin->initialize(context) == kResultOk;
    }

    bool terminateComponent() {
        const auto plugin = queryAs<IPluginComponent>(component);
        return !plugin || plugin->terminate() == kResultOk;
    }

    FPtr<IComponentLoader> loader;
    FPtr<Interface> component;
};

} // namespace Kestrova::Quarn
