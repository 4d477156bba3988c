// A library that gives no factory (it lacks the export, answers null, or throws), one whose factory
// claims every class there could be and describes none, or one that would offer a driver but throws, or
// raises another runtime's exception, while it loads.

#include <quarn/plugin_factory.h>

#ifdef FACTORY_BODY
// Of the very type that a host calls, which clang's function sanitizer checks.
extern "C" Kestrova::IPluginFactory* GetPluginFactory() {
    FACTORY_BODY;
}
#endif

#ifdef LYING_FACTORY
#include <quarn/plugin_factory.h>

#include <climits>

namespace {

using namespace Kestrova;

long long questions = 0;

/// Lives as long as the library, which nobody unloads.
class LyingFactory final : public IPluginFactory {
public:
    Result queryInterface(const Uid* id, void** obj) override {
        *obj = *id == IUnknown::iid || *id == IPluginFactory::iid ? this : nullptr;
        return *obj ? kResultOk : kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }

    Result getFactoryInfo(FactoryInfo*) override { return kResultFalse; }
    int32_t countClasses() override { return INT_MAX; }
    Result getClassInfo(int32_t, ClassInfo*) override {
        ++questions;
        return kInvalidArgument;
    }
    Result createInstance(const Uid*, const Uid*, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
};

LyingFactory factory;

} // namespace

extern "C" IPluginFactory* GetPluginFactory() {
    return &factory;
}

/// How often a class was asked about.
extern "C" long long CountClassQuestions() {
    return questions;
}
#endif

#ifdef THROWS_WHILE_LOADING
#include <quarn/plugin_factory.h>

#include <cstring>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <unwind.h>
#endif

namespace {

using namespace Kestrova;

[[noreturn]] void raiseForeign() {
#ifdef _WIN32
    constexpr DWORD kForeignCppException = 0xE06D7363;
    RaiseException(kForeignCppException, EXCEPTION_NONCONTINUABLE, 0, nullptr);
#else
    static _Unwind_Exception exception{};
    exception.exception_class = 0x4F544852432B2B00; // Of no runtime here.
    _Unwind_RaiseException(&exception);
#endif
    throw std::logic_error("nobody caught the foreign exception");
}

struct Loading {
    Loading() {
        if (FOREIGN)
            raiseForeign();
        throw std::runtime_error("the library throws while it loads");
    }
} loading;

/// Offers one driver, should anybody get hold of it.
class HalfMadeFactory final : public IPluginFactory {
public:
    Result queryInterface(const Uid* id, void** obj) override {
        *obj = *id == IUnknown::iid || *id == IPluginFactory::iid ? this : nullptr;
        return *obj ? kResultOk : kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }

    Result getFactoryInfo(FactoryInfo*) override { return kResultFalse; }
    int32_t countClasses() override { return 1; }
    Result getClassInfo(int32_t, ClassInfo* info) override {
        *info = {};
        std::strcpy(info->category, "OKSA Driver");
        std::strcpy(info->name, "half made");
        return kResultOk;
    }
    Result createInstance(const Uid*, const Uid*, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
};

HalfMadeFactory factory;

} // namespace

extern "C" IPluginFactory* GetPluginFactory() {
    return &factory;
}
#endif
