/*
 * Finds drivers in two places and describes both kinds as `OksaDriverInfo`. Module drivers take
 * two steps: `findModuleFiles` walks a folder tree for libraries, and `findModuleDrivers` loads
 * one module and asks its factory about its classes. Classic drivers come from registry subkeys,
 * each of which must name a class id whose server file can be read. An entry that fails a check is
 * left out and the search goes on, so an empty list is an ordinary answer.
 */
#include "drivers/discovery.h"

#include "drivers/guarded.h"
#include "drivers/texts.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/text.h"

#include <set>

namespace Kestrova::Quarn {
namespace {

using Platform::RegistryRoot;

// Module drivers

bool isLibraryName(std::u16string_view name) {
    constexpr std::u16string_view extension = u".dll";
    const auto lower = [](char16_t unit) { return Platform::toLower(unit); };
    // The strict comparison refuses a file named just `.dll`. Only the name is lowered, since the
    // extension is in lower case already, so `A.DLL` matches.
    return name.size() > extension.size() &&
           std::ranges::equal(name.substr(name.size() - extension.size()), extension, {}, lower);
}

/// Walks each folder once, so that a link that leads back up adds nothing. A folder whose id cannot
/// be read is walked all the same.
void walkFolder(const std::u16string& folder, std::vector<std::u16string>& libraries,
                std::set<Platform::FolderId>& walked) {
    if (const auto id = Platform::folderId(folder); id && !walked.insert(*id).second)
        return;
    for (const Platform::FolderEntry& entry : Platform::listFolder(folder)) {
        const std::u16string path = folder + u'\\' + entry.name;
        if (entry.isFolder)
            walkFolder(path, libraries, walked);
        else if (isLibraryName(entry.name))
            libraries.push_back(path);
    }
}

/// Null for a class that is no driver.
FPtr<OksaDriverInfo> describeClass(OksaModuleFile& module, std::string_view category,
                                   std::u16string_view name, const Uid& classId) {
    if (category != kOksaDriverCategory && category != kOksaNonMixableDriverCategory)
        return {};
    auto driver = makeOwned<OksaDriverInfo>(&module, std::u16string(name));
    driver->setClassId(classId);
    return driver;
}

// Prefers `IPluginFactory3`, whose names need no widening. When that factory fails for an index,
// the class is skipped, with no second try through the plain factory.
FPtr<OksaDriverInfo> readModuleDriver(OksaModuleFile& module, int32_t index) {
    if (IPluginFactory3* factory = module.getFactory3()) {
        ClassInfoUnicode info{};
        if (factory->getClassInfoUnicode(index, &info) != kResultOk)
            return {};
        return describeClass(module, fieldText(info.category), fieldText(info.name), info.cid);
    }
    ClassInfo info{};
    // No null check is needed here: without a factory `findModuleDrivers` counts 0 classes and
    // never asks for one.
    if (module.getFactory()->getClassInfo(index, &info) != kResultOk)
        return {};
    return describeClass(module, fieldText(info.category), widen(fieldText(info.name)), info.cid);
}

// Classic drivers

constexpr char16_t kDriversKey[] = u"SOFTWARE\\OKSA";

bool isServerInstalled(const std::u16string& classIdText) {
    const auto file =
        Platform::readRegistryText(RegistryRoot::classes, u"CLSID\\" + classIdText + u"\\InprocServer32",
                                   Platform::kDefaultRegistryValue);
    if (!file)
        return false;
    if (Platform::canReadFile(*file))
        return true;
    // The registered text may be a bare file name: `audio.dll` that cannot be read as it stands is
    // tried again inside the system folder.
    const auto systemFolder = Platform::systemFolder();
    return systemFolder && Platform::canReadFile(*systemFolder + u'\\' + *file);
}

FPtr<OksaDriverInfo> readClassicDriver(const std::u16string& subkey) {
    const std::u16string key = kDriversKey + (u'\\' + subkey);
    const auto classIdText = Platform::readRegistryText(RegistryRoot::localMachine, key, u"CLSID");
    if (!classIdText || !isServerInstalled(*classIdText))
        return {};

    // `Description` is optional, and the subkey's own name stands in when it cannot be read.
    const std::u16string name =
        Platform::readRegistryText(RegistryRoot::localMachine, key, u"Description").value_or(subkey);
    auto driver = makeOwned<OksaDriverInfo>(nullptr, name);
    driver->setId(narrow(name).c_str());
    // A class id text that `setClassId` does not accept drops the entry, even though its server
    // file was found.
    return driver->setClassId(narrow(*classIdText).c_str()) ? driver : nullptr;
}

} // namespace

std::vector<std::u16string> findModuleFiles() {
    std::vector<std::u16string> libraries;
    std::set<Platform::FolderId> walked;
    if (const auto folder = Platform::commonProgramFilesFolder())
        walkFolder(*folder + u"\\OKSA3", libraries, walked);
    return libraries;
}

std::vector<FPtr<OksaDriverInfo>> findModuleDrivers(OksaModuleFile& module) {
    std::vector<FPtr<OksaDriverInfo>> drivers;
    guarded([&] {
        module.load();
        IPluginFactory* factory = module.getFactory();
        // Asked once, for a module may answer another count each time.
        const int32_t classes = factory ? std::min(factory->countClasses(), kMostModuleClasses) : 0;
        // A count of 0 or below runs no turn. A class that is no driver, or that cannot be read,
        // leaves no null in the list, so a place in the list is not a class index.
        for (int32_t index = 0; index < classes; ++index)
            if (auto driver = readModuleDriver(module, index))
                drivers.push_back(std::move(driver));
    });
    return drivers;
}

std::vector<FPtr<OksaDriverInfo>> findClassicDrivers() {
    std::vector<FPtr<OksaDriverInfo>> drivers;
    for (const std::u16string& subkey :
         Platform::listRegistrySubkeys(RegistryRoot::localMachine, kDriversKey))
        if (auto driver = readClassicDriver(subkey))
            drivers.push_back(std::move(driver));
    return drivers;
}

} // namespace Kestrova::Quarn
