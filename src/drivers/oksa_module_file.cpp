#include "drivers/oksa_module_file.h"

#include "drivers/guarded.h"
#include "drivers/host_identity.h"
#include "platform/libraries.h"

namespace Kestrova::Quarn {

void OksaModuleFile::load() {
    if (std::exchange(loadAttempted, true))
        return;

    Platform::Library* library = Platform::loadLibrary(path);
    void* entry = library ? Platform::findExport(library, kGetPluginFactoryName) : nullptr;
    if (!entry)
        return;

    factory = owned(reinterpret_cast<GetPluginFactoryFunction*>(entry)());
    if (FPtr<IPluginFactory3> newest = queryAs<IPluginFactory3>(factory)) {
        factory3 = newest.get();
        factory = std::move(newest);
        factory3->setHostContext(&QuarnHostIdentity::instance());
    }
}

void OksaModuleFile::unload() {
    factory3 = nullptr;
    guardedReset(factory);
    loadAttempted = false;
}

} // namespace Kestrova::Quarn
