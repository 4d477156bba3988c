// The loopback driver as a library: one file that is both a plug-in module and a COM server.

#include "standins/loopback/device.h"
#include "standins/loopback/fields.h"
#include "standins/object.h"

#include <quarn/host.h>
#include <quarn/plugin_factory.h>

#ifdef _WIN32
#define LOOPBACK_EXPORT extern "C" __declspec(dllexport)
#else
#define LOOPBACK_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#if defined(_WIN32) && defined(__GLIBCXX__)
// NOLINTNEXTLINE(bugprone-reserved-identifier): the runtime's name.
namespace __gnu_cxx {
void __freeres();
} // namespace __gnu_cxx

namespace {

/// The statically linked C++ runtime sets aside an arena for exceptions as the library loads, and never
/// frees it. A host that scans for drivers loads and unloads the library again and again, so the last
/// destructor, of the object that is made first, gives the arena back. Only a runtime linked into this
/// library may be told so: a shared one's arena serves the whole process.
struct ArenaRelease {
    ~ArenaRelease() { __gnu_cxx::__freeres(); }
};
[[gnu::init_priority(101)]] ArenaRelease arenaRelease;

} // namespace
#endif

namespace Standin {

namespace {

/// Made while the library loads, and so before any of the threads that use it can see it.
LoopbackDevice device;

/// Creates a driver whose own interface is `driverId`, and answers its interface `id`.
Result createDriver(const Uid& driverId, const Uid* id, void** obj) {
    *obj = nullptr;
    const Ref<IOksaDriver> driver(device.createDriverAs(driverId));
    return driver ? driver->queryInterface(id, obj) : kFailure;
}

/// The way to the module driver.
class PluginFactory final : public Object<IPluginFactory3> {
public:
    Result getFactoryInfo(FactoryInfo* info) override {
        *info = {"Quarn", "", "", FactoryInfo::kUnicode};
        return kResultOk;
    }

    int32_t countClasses() override { return 1; }
    Result getClassInfo(int32_t index, ClassInfo* info) override { return describe(index, info); }
    Result getClassInfo2(int32_t index, ClassInfo2* info) override { return describe(index, info); }
    Result getClassInfoUnicode(int32_t index, ClassInfoUnicode* info) override {
        return describe(index, info);
    }

    Result createInstance(const Uid* cid, const Uid* id, void** obj) override {
        *obj = nullptr;
        return *cid == kLoopbackCid ? createDriver(IOksaDriver::iid, id, obj) : kNoInterface;
    }

    Result setHostContext(IUnknown* context) override {
        if (const auto identity = query<IHostIdentity>(context)) {
            const std::u16string name = identity->getName();
            device.state.lock()->records.hostName = name;
        }
        return kResultOk;
    }

private:
    void* findInterface(const Uid& id) override {
        const bool extended = id == IPluginFactory2::iid || id == IPluginFactory3::iid;
        const bool known = extended ? device.state.lock()->settings.unicodeFactory
                                    : id == IPluginFactory::iid || id == IUnknown::iid;
        return known ? unknown() : nullptr;
    }

    static Result describe(int32_t index, auto* info) {
        if (index != 0 || !info)
            return kInvalidArgument;
        const auto state = device.state.lock();
        *info = {};
        info->cid = kLoopbackCid;
        info->cardinality = 1;
        // A category may be as long as its field.
        state->settings.category.copy(info->category, sizeof info->category);
        writeText(std::span(info->name), state->settings.name);
        if (state->faults.unterminatedTexts)
            spoilText(std::span(info->name));
        return kResultOk;
    }

    const Tally tally{device.objectCount};
};

/// What COM asks of a server in order to create an object.
class IComClassFactory : public IUnknown {
public:
    static constexpr Uid iid = Uid::fromWords(0x00000001, 0x00000000, 0xC0000000, 0x00000046);

    virtual Result createInstance(IUnknown* outer, const Uid* id, void** obj) = 0;
    virtual Result lockServer(int32_t lock) = 0;

protected:
    ~IComClassFactory() = default;
};

/// The way to a classic driver.
class ClassFactory final : public Object<IComClassFactory> {
public:
    explicit ClassFactory(const Uid& classId) : classId(classId) {}

    Result createInstance(IUnknown* outer, const Uid* id, void** obj) override {
        return outer ? kInvalidArgument : createDriver(classId, id, obj);
    }

    Result lockServer(int32_t lock) override {
        device.objectCount += lock ? 1 : -1;
        return kResultOk;
    }

private:
    const Uid classId;
    const Tally tally{device.objectCount};
};

} // namespace

LOOPBACK_EXPORT IPluginFactory* GetPluginFactory() {
    return new PluginFactory;
}

/// It serves whatever class it is registered for, so that one file can be many classic drivers.
LOOPBACK_EXPORT Result DllGetClassObject(const Uid* classId, const Uid* id, void** obj) {
    return Ref<ClassFactory>(new ClassFactory(*classId))->queryInterface(id, obj);
}

LOOPBACK_EXPORT Result DllCanUnloadNow() {
    return device.liveObjects() == 0 ? kResultOk : kResultFalse;
}

LOOPBACK_EXPORT LoopbackControl* GetLoopbackControl() {
    return &device;
}

} // namespace Standin
