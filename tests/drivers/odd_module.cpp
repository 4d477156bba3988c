// A library that gives no factory (it lacks the export, answers null, or throws), or one whose factory
// claims every class there could be and describes none.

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
