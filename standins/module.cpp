#include "standins/module.h"

#include <stdexcept>

namespace Standin {

Module::Module(const std::filesystem::path& file)
    : library(file), exitDll(library.find<ExitDllFunction>(kExitDllName)) {
    const auto initDll = library.find<InitDllFunction>(kInitDllName);
    const auto getPluginFactory = library.find<GetPluginFactoryFunction>(kGetPluginFactoryName);
    if (!initDll || !exitDll || !getPluginFactory)
        throw std::runtime_error(file.string() + " is no plug-in module");
    if (!initDll())
        throw std::runtime_error(file.string() + " refuses to initialise");

    pluginFactory.reset(getPluginFactory());
    if (!pluginFactory) {
        exitDll();
        throw std::runtime_error(file.string() + " has no plug-in factory");
    }
}

Module::~Module() {
    pluginFactory.reset();
    exitDll();
}

} // namespace Standin
