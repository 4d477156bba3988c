// What the driver host reads from a driver that refuses to start: its error text, which may fill its
// field without a terminator, in any bytes at all. The driver comes from a module installed on the
// stand-in machine, opened through the driver manager as a host opens one.
#include "scripted_module.h"

#include "drivers/oksa_manager.h"
#include "platform/libraries.h"

#include <quarn/driver.h>
#include <quarn/host.h>
#include <quarn/strings.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace Kestrova::Quarn::Fuzz {
namespace {

using namespace Kestrova::Fuzz;
namespace fs = std::filesystem;

fs::path machine;
ModuleScript* script = nullptr;
IOksaManager* manager = nullptr;

/// A host that gives a system handle, and creates no objects: the manager then does without a timer.
struct Host final : ISystemHandleProvider, IHostObjectFactory {
    Result queryInterface(const Uid* id, void** obj) override {
        *obj = nullptr;
        if (*id == IUnknown::iid || *id == ISystemHandleProvider::iid)
            *obj = static_cast<ISystemHandleProvider*>(this);
        else if (*id == IHostObjectFactory::iid)
            *obj = static_cast<IHostObjectFactory*>(this);
        return *obj ? kResultOk : kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    Result getSystemHandle(void** handle) override {
        *handle = this;
        return kResultOk;
    }
    Result createObject(const Uid*, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
} host;

struct ErrorText final : IStringResult {
    Result queryInterface(const Uid*, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    void setText(const char* newText) override { text = newText ? newText : ""; }
    std::optional<std::string> text;
};

} // namespace
} // namespace Kestrova::Quarn::Fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace Kestrova;
    using namespace Kestrova::Quarn;
    using namespace Kestrova::Quarn::Fuzz;
    std::string folder = (fs::temp_directory_path() / "quarn-fuzz-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        std::abort();
    machine = folder;
    setenv("QUARN_MACHINE", folder.c_str(), 1);
    std::atexit([] { fs::remove_all(machine); });
    fs::create_directories(machine / "CommonFiles/OKSA3");
    // The copy is a library of its own, whose script is the one that the driver list's module reads.
    const std::string installed = (machine / "CommonFiles/OKSA3/Scripted.dll").string();
    fs::copy_file(QUARN_SCRIPTED_MODULE, installed);
    void* entry = Platform::findExport(
        Platform::loadLibrary(std::u16string(installed.begin(), installed.end())), kScriptFunctionName);
    if (!entry)
        std::abort();
    script = reinterpret_cast<ScriptFunction*>(entry)();

    // Without input, the module offers the one driver that every input opens.
    void* object = nullptr;
    IUnknown* unknown = OksaManager::newInstance();
    if (unknown->queryInterface(&IOksaManager::iid, &object) != kResultOk)
        std::abort();
    unknown->release();
    manager = static_cast<IOksaManager*>(object);
    if (manager->initialize(static_cast<ISystemHandleProvider*>(&host)) != kResultOk ||
        manager->countDrivers() != 1)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Kestrova;
    using namespace Kestrova::Quarn;
    using namespace Kestrova::Quarn::Fuzz;
    Input input(data, size);
    script->restart(&input);

    ErrorText error;
    const bool asked = input.ConsumeBool();
    IOksaDriver* driver = manager->openDriver(0, asked ? &error : nullptr);
    QUARN_FUZZ_CHECK((driver != nullptr) == !script->initRefused);
    manager->closeDriver(driver);
    QUARN_FUZZ_CHECK(script->liveDrivers == 0);

    // Only a refusal has a text, and only when it was asked for: the bytes up to the first zero.
    const std::string& field = script->errorMessage;
    QUARN_FUZZ_CHECK(field.empty() == !(asked && script->initRefused));
    QUARN_FUZZ_CHECK(error.text.has_value() == !field.empty());
    if (error.text)
        QUARN_FUZZ_CHECK(*error.text == std::string(field.begin(), std::find(field.begin(), field.end(), 0)));
    script->input = nullptr;
    return 0;
}
