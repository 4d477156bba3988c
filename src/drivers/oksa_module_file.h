#pragma once

#include "base/object.h"
#include "base/ptr.h"

#include <quarn/plugin_factory.h>

#include <string>

namespace Kestrova::Quarn {

/// A library file that may offer drivers through a plug-in factory. One thread at a time may load or
/// unload it, and none may read it meanwhile.
class OksaModuleFile : public FObject {
public:
    explicit OksaModuleFile(std::u16string path) : path(std::move(path)) {}
    ~OksaModuleFile() override { unload(); }

    const std::u16string& getPath() const { return path; }

    /// Loads the library and gets its factory, unless that was tried before, with or without success.
    void load();
    /// Lets go of the factory, so that `load` tries again. The library stays loaded until the process ends.
    /// A factory that throws in its release is let go of all the same.
    void unload();

    /// Borrowed, and null when the module has no factory, or none of that revision.
    IPluginFactory* getFactory() const { return factory.get(); }
    IPluginFactory3* getFactory3() const { return factory3; }

private:
    const std::u16string path;
    FPtr<IPluginFactory> factory;
    IPluginFactory3* factory3 = nullptr; ///< The same object as `factory`, whose reference serves both.
    bool loadAttempted = false;
};

} // namespace Kestrova::Quarn
