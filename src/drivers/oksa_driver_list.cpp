/*
 * Keeps the process's list of installed drivers, fills it by scanning, and creates and releases
 * driver objects from it. A scan collects its records under `scanLock` alone and takes `lock` only
 * to put them into the list, so readers wait just for that last step. The order of the two locks
 * must stay the same everywhere. For a classic driver, a COM hold is made before the object and
 * kept in `comHolds` under the object's address until its last reference goes.
 */
#include "drivers/oksa_driver_list.h"

#include "drivers/discovery.h"
#include "drivers/guarded.h"

#include <algorithm>
#include <iterator>
#include <mutex>

namespace Kestrova::Quarn {
namespace {

// Guards the pointer below, not the use of the list. A reference from `instance` is no longer
// covered once that call returns.
std::mutex instanceLock;
/// Not destroyed when the process ends: by then the modules whose factories it holds may be gone.
OksaDriverList* processList = nullptr;

} // namespace

OksaDriverList& OksaDriverList::instance() {
    const std::lock_guard guard(instanceLock);
    if (!processList)
        processList = new OksaDriverList;
    return *processList;
}

// The pointer is cleared along with the deletion, so a later `instance` starts a new, empty list.
void OksaDriverList::release() {
    const std::lock_guard guard(instanceLock);
    delete std::exchange(processList, nullptr);
}

// Scanning

void OksaDriverList::scan() {
    const ScopedLock scanning(scanLock);
    std::vector<FPtr<OksaModuleFile>> found;
    Records moduleDrivers;
    // A path is compared with the modules listed earlier and with those found in this scan, so a
    // file that turns up twice is loaded once.
    for (const std::u16string& path : findModuleFiles()) {
        const auto isKnown = [&](const auto& known) { return known->getPath() == path; };
        if (std::ranges::any_of(modules, isKnown) || std::ranges::any_of(found, isKnown))
            continue;
        const auto module = makeOwned<OksaModuleFile>(path);
        std::ranges::move(findModuleDrivers(*module), std::back_inserter(moduleDrivers));
        found.push_back(module);
    }
    const Records classicDrivers = findClassicDrivers();

    const ScopedLock guard(lock);
    for (const FPtr<OksaModuleFile>& module : found)
        modules.add(module);
    for (const FPtr<OksaDriverInfo>& driver : moduleDrivers)
        drivers.add(driver);
    // Classic drivers come last, so a module driver of the same class is already listed and takes
    // precedence.
    addClassicDrivers(classicDrivers);
}

// Asks the known modules again but looks for no new files. Since the list is rebuilt, an index
// from before may now mean another driver; the id can be looked up again with `findDriver`.
void OksaDriverList::rescan() {
    const ScopedLock scanning(scanLock);
    Records moduleDrivers;
    for (const FPtr<OksaModuleFile>& module : modules)
        std::ranges::move(findModuleDrivers(*module), std::back_inserter(moduleDrivers));
    const Records classicDrivers = findClassicDrivers();

    const ScopedLock guard(lock);
    drivers.removeAll();
    for (const FPtr<OksaDriverInfo>& driver : moduleDrivers)
        drivers.add(driver);
    addClassicDrivers(classicDrivers);
}

// Each driver added is in the list before the next is compared, so duplicates among the classic
// drivers themselves are dropped too.
void OksaDriverList::addClassicDrivers(const Records& classicDrivers) {
    for (const FPtr<OksaDriverInfo>& driver : classicDrivers) {
        const auto isSameClass = [&](const auto& listed) {
            return listed->getClassId() == driver->getClassId();
        };
        if (std::ranges::none_of(drivers, isSameClass))
            drivers.add(driver);
    }
}

// Reading

int32_t OksaDriverList::count() {
    const ScopedLock guard(lock);
    return drivers.count();
}

const char16_t* OksaDriverList::getDriverName(int32_t index) {
    const ScopedLock guard(lock);
    const FPtr<OksaDriverInfo>& driver = drivers.at(index);
    // A set does not move its elements when others are inserted, so the pointer stays valid.
    // Asking again for the same name finds the stored text and adds nothing.
    return driver ? namesHandedOut.insert(driver->getName()).first->c_str() : nullptr;
}

const char* OksaDriverList::getDriverId(int32_t index) {
    const ScopedLock guard(lock);
    const FPtr<OksaDriverInfo>& driver = drivers.at(index);
    return driver ? idsHandedOut.insert(driver->getId()).first->c_str() : nullptr;
}

int32_t OksaDriverList::findDriver(const char* id) {
    const ScopedLock guard(lock);
    for (int32_t index = 0; id && index < drivers.count(); ++index)
        if (drivers.at(index)->getId() == id)
            return index;
    return -1;
}

// Driver objects. A driver may take long to come and to go, so it does both outside the lock.

IOksaDriver* OksaDriverList::createDriverInstance(int32_t index) {
    // This reference keeps the record alive if a rescan drops it from the list during the
    // creation.
    const FPtr<OksaDriverInfo> info = driverAt(index);
    if (!info)
        return nullptr;

    // COM must be initialised before the class is created. If no driver comes of it, the hold ends
    // with this call, on the same thread.
    auto comHold = info->isClassic() ? std::make_unique<ComHold>() : nullptr;
    IOksaDriver* driver = nullptr;
    guarded([&] { driver = info->createInstance(); });
    if (driver && comHold) {
        const ScopedLock guard(lock);
        comHolds.emplace(driver, std::move(comHold));
    }
    return driver;
}

void OksaDriverList::releaseDriverInstance(IOksaDriver* driver) {
    if (!driver)
        return;
    // Taken first: once the driver is gone, another may come to lie at its address.
    ComHolds::node_type comHold = takeComHold(driver);
    // While references remain, the hold goes back for the next release; otherwise it ends on
    // return, after the driver. A module driver has no hold, and inserting an empty node does
    // nothing.
    if (guardedAnswer([driver] { return driver->release() != 0; })) {
        const ScopedLock guard(lock);
        comHolds.insert(std::move(comHold));
    }
}

FPtr<OksaDriverInfo> OksaDriverList::driverAt(int32_t index) {
    const ScopedLock guard(lock);
    return drivers.at(index);
}

// Takes out a single entry even if several lie under this address, and gives an empty node if
// there is none.
OksaDriverList::ComHolds::node_type OksaDriverList::takeComHold(IOksaDriver* driver) {
    const ScopedLock guard(lock);
    return comHolds.extract(driver);
}

} // namespace Kestrova::Quarn
