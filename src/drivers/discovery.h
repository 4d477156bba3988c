// Where the installed drivers are found. Whatever fails here costs one entry, and is not reported.
#pragma once

#include "base/ptr.h"
#include "drivers/oksa_driver_info.h"
#include "drivers/oksa_module_file.h"

#include <string>
#include <vector>

namespace Kestrova::Quarn {

/// The paths of the "dll" files below "OKSA3" in the common program-files folder, at any depth. Each
/// folder is walked once, however many links lead to it.
std::vector<std::u16string> findModuleFiles();

/// The most classes that a module is asked about, whatever it counts: no real module comes near.
inline constexpr int32_t kMostModuleClasses = 4096;

/// The drivers that a module offers. Loads it, unless that was tried before.
std::vector<FPtr<OksaDriverInfo>> findModuleDrivers(OksaModuleFile& module);

/// The drivers that the registry lists below "SOFTWARE\OKSA" and whose server files exist.
std::vector<FPtr<OksaDriverInfo>> findClassicDrivers();

} // namespace Kestrova::Quarn
