// All that a host sees of the library when it has loaded it. The host never runs two of these calls
// at the same time, so nothing here takes a lock.
#include "devices/graveyard.h"
#include "devices/manager/device_manager_factory.h"
#include "drivers/device_change_notifier.h"
#include "drivers/host_services.h"
#include "drivers/oksa_driver_list.h"
#include "drivers/oksa_manager.h"
#include "module/plugin_factory.h"

#include <algorithm>
#include <new>
#include <type_traits>

namespace Kestrova::Quarn {
namespace {

constexpr FactoryInfo kFactoryInfo{"Kestrova", "https://kestrova.example/quarn", "quarn@kestrova.example",
                                   FactoryInfo::kUnicode};

/// The library's one factory, for as long as the host holds a reference to it.
class LibraryFactory final : public PluginFactory {
public:
    /// The factory with a reference for the caller; null only when there is no memory for it.
    static IPluginFactory* acquire() {
        if (instance)
            instance->addRef();
        else
            instance = new (std::nothrow) LibraryFactory;
        return instance;
    }

private:
    // Hosts see the classes in the order in which they are offered here.
    LibraryFactory() : PluginFactory(kFactoryInfo) {
        offer(kOksaManagerCid, kOksaManagerName, OksaManager::newInstance);
        offer(kDeviceManagerFactoryCid, kDeviceManagerFactoryName, DeviceManagerFactory::newInstance);
    }
    ~LibraryFactory() override { instance = nullptr; }

    /// A class that cannot be registered is simply missing from the table.
    template <size_t size>
    void offer(const Uid& cid, const char (&name)[size], CreateFunction create) {
        static_assert(size <= sizeof ClassInfo::name);
        ClassInfo info{.cid = cid, .cardinality = 1, .category = {}, .name = {}};
        std::ranges::copy(kQuarnCategory, info.category);
        std::ranges::copy(name, info.name);
        registerClass(&info, create);
    }

    static inline LibraryFactory* instance = nullptr; ///< Holds no reference.
};

/// Calls of `InitDll` less calls of `ExitDll`.
int32_t useCount = 0;

/// Ends what outlives the host's objects, when the last user has left.
void cleanUpModule() {
    Graveyard::clear();
    OksaDriverList::release();
    HostServices::setRetainedObjectFactory({});
    DeviceChangeNotifier::tidyUp();
}

} // namespace

extern "C" bool InitDll() {
    // Nothing needs setting up: every object is made when the host asks for it.
    ++useCount;
    return true;
}

extern "C" bool ExitDll() {
    if (--useCount == 0)
        cleanUpModule();
    return useCount >= 0;
}

extern "C" IPluginFactory* GetPluginFactory() {
    return LibraryFactory::acquire();
}

static_assert(std::is_same_v<decltype(InitDll), InitDllFunction>);
static_assert(std::is_same_v<decltype(ExitDll), ExitDllFunction>);
static_assert(std::is_same_v<decltype(GetPluginFactory), GetPluginFactoryFunction>);

} // namespace Kestrova::Quarn
