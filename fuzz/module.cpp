// What the driver host reads from a module: the count of its classes, and each class's record, in 8 or
// 16 bits. The module is loaded by its path and reached through its export, as any module is; its factory
// answers from the input. The drivers found must be those of a plain reading of the records.
#include "scripted_module.h"

#include "drivers/discovery.h"
#include "drivers/texts.h"
#include "platform/libraries.h"

#include <quarn/driver.h>

#include <algorithm>
#include <cstring>

namespace Kestrova::Quarn::Fuzz {
namespace {

using namespace Kestrova::Fuzz;

const std::u16string path = scriptedModulePath();
ModuleScript* script = nullptr;

/// A field's text: up to its first zero, or all of it.
template <class Unit, size_t size>
std::basic_string<Unit> upToZero(const Unit (&field)[size]) {
    return std::basic_string<Unit>(field, std::find(field, field + size, Unit{}));
}

bool isAscii(const std::string& text) {
    return std::ranges::all_of(text, [](char byte) { return byte > 0; });
}

} // namespace
} // namespace Kestrova::Quarn::Fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace Kestrova::Quarn::Fuzz;
    Kestrova::Platform::Library* library = Kestrova::Platform::loadLibrary(path);
    void* entry = library ? Kestrova::Platform::findExport(library, kScriptFunctionName) : nullptr;
    if (!entry)
        std::abort();
    script = reinterpret_cast<ScriptFunction*>(entry)();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Kestrova;
    using namespace Kestrova::Quarn;
    using namespace Kestrova::Quarn::Fuzz;
    Input input(data, size);
    script->restart(&input);

    const auto module = makeOwned<OksaModuleFile>(path);
    const std::vector<FPtr<OksaDriverInfo>> drivers = findModuleDrivers(*module);

    // Every class that the count backs is asked about, up to the bound, unless a question throws.
    const auto asked = static_cast<size_t>(std::clamp(script->counted, 0, kMostModuleClasses));
    QUARN_FUZZ_CHECK(script->threw ? script->answers.size() <= asked : script->answers.size() == asked);
    std::vector<const ClassAnswer*> expected;
    for (const ClassAnswer& answer : script->answers) {
        QUARN_FUZZ_CHECK(answer.index == &answer - script->answers.data());
        QUARN_FUZZ_CHECK(answer.unicode == (module->getFactory3() != nullptr));
        const std::string category = upToZero(answer.category);
        if (answer.result == kResultOk &&
            (category == kOksaDriverCategory || category == kOksaNonMixableDriverCategory))
            expected.push_back(&answer);
    }

    QUARN_FUZZ_CHECK(drivers.size() == expected.size());
    for (size_t index = 0; index < drivers.size(); ++index) {
        const OksaDriverInfo& driver = *drivers[index];
        const ClassAnswer& answer = *expected[index];
        QUARN_FUZZ_CHECK(!driver.isClassic() && driver.getClassId() == FUID(answer.cid));
        // An 8-bit name in ASCII is taken as it is; others go through the code page.
        if (answer.unicode || isAscii(upToZero(answer.name8)))
            QUARN_FUZZ_CHECK(driver.getName() == upToZero(answer.name));
        QUARN_FUZZ_CHECK(driver.getId().size() == 32);
    }
    if (!drivers.empty()) {
        IOksaDriver* driver = drivers.front()->createInstance();
        QUARN_FUZZ_CHECK(driver && script->liveDrivers == 1);
        driver->release();
    }
    QUARN_FUZZ_CHECK(script->liveDrivers == 0);
    script->input = nullptr;
    return 0;
}
