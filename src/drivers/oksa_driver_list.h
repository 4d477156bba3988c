#pragma once

#include "base/array.h"
#include "base/ptr.h"
#include "base/thread/lock.h"
#include "drivers/com_hold.h"
#include "drivers/oksa_driver_info.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Kestrova::Quarn {

/// The installed drivers, in the order found. Any thread but an audio thread may call it, and a reader
/// never sees half of a scan. A scan asks the modules and the registry before it takes the lock that
/// readers take, so a slow module keeps only other scans waiting.
class OksaDriverList {
public:
    /// The list of this process, which is empty at first.
    static OksaDriverList& instance();
    /// Destroys that list, which nobody may be using. The libraries that it loaded stay loaded.
    static void release();

    /// Adds the drivers of the module files that are new, then the classic drivers that are.
    void scan();
    /// Lists the drivers anew, from the module files that are known and from the registry.
    void rescan();

    int32_t count();
    /// Null for an index without a driver. The texts stay valid as long as the list.
    const char16_t* getDriverName(int32_t index);
    const char* getDriverId(int32_t index);
    /// The index of the first driver with exactly this id, or -1.
    int32_t findDriver(const char* id);

    /// A new driver object with one reference for the caller, or null. For a classic driver, COM is
    /// initialised on the calling thread, and stays so until `releaseDriverInstance` ends the driver.
    IOksaDriver* createDriverInstance(int32_t index);
    /// Releases one reference, on any thread. Nothing for null.
    void releaseDriverInstance(IOksaDriver* driver);

private:
    using ComHolds = std::multimap<IOksaDriver*, std::unique_ptr<ComHold>>;
    using Records = std::vector<FPtr<OksaDriverInfo>>;

    /// Adds those whose class is not listed yet. Needs `lock`.
    void addClassicDrivers(const Records& classicDrivers);
    FPtr<OksaDriverInfo> driverAt(int32_t index);
    ComHolds::node_type takeComHold(IOksaDriver* driver);

    FLock scanLock; ///< Held by a scan throughout, and taken before `lock`.
    FLock lock;     ///< Guards all that follows.
    /// Changed under both locks, so a scan may read it under `scanLock` alone.
    FArray<FPtr<OksaModuleFile>> modules;
    FArray<FPtr<OksaDriverInfo>> drivers;
    /// Every text that was handed out: a rescan replaces the records, while hosts keep the pointers.
    std::set<std::u16string> namesHandedOut;
    std::set<std::string> idsHandedOut;
    ComHolds comHolds; ///< One for each classic driver that is alive.
};

} // namespace Kestrova::Quarn
