#pragma once

#include "standins/library.h"
#include "standins/object.h"

#include <quarn/plugin_factory.h>

namespace Standin {

/// A plug-in module such as Quarn, loaded and initialised for as long as this object lives. Release
/// what its factory made before it goes.
class Module {
public:
    /// Throws `std::runtime_error` when the file is no plug-in module, or refuses to initialise.
    explicit Module(const std::filesystem::path& file);
    ~Module();

    /// Borrowed, and never null.
    IPluginFactory* factory() const { return pluginFactory.get(); }

private:
    const Library library;
    ExitDllFunction* const exitDll;
    Ref<IPluginFactory> pluginFactory;
};

} // namespace Standin
