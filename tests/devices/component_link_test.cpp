// Loading a host's component, and the instrumentation service that is one.
#include "devices/component_link.h"

#include "devices/instrumentation.h"
#include "standins/host.h"

#include <gtest/gtest.h>

namespace Kestrova::Quarn {
namespace {

using Standin::Host;

/// What the host's service does, and what was done to it.
struct Script final : IInstrumentationProvider, IInstrumentationObject {
    IInstrumentationObject* getObject(const char* name) override {
        log += std::string("getObject(") + name + ") ";
        return this;
    }
    int64_t* getValue(int64_t* value) override { return value; }

    bool isInstrumentation = true;
    Result initialized = kResultOk;
    Result terminated = kResultOk;
    std::string log;
};

class Component final : public Standin::Object<IPluginComponent, IInstrumentation> {
public:
    explicit Component(Script& script) : script(script) {}
    ~Component() override { script.log += "gone"; }

    Result initialize(IUnknown* context) override {
        script.log += context ? "initialize " : "no context ";
        return script.initialized;
    }
    Result terminate() override {
        script.log += "terminate ";
        return script.terminated;
    }
    void prepare(int32_t* value) override { script.log += "prepare(" + std::to_string(*value) + ") "; }
    IInstrumentationProvider* getProvider() override {
        script.log += "getProvider ";
        return &script;
    }

private:
    void* findInterface(const Uid& id) override {
        return id == IInstrumentation::iid && !script.isInstrumentation ? nullptr : Object::findInterface(id);
    }

    Script& script;
};

struct HostWithService : Host {
    explicit HostWithService(Script& script) : Host(nullptr, Ticks::byHand) {
        addComponent("Service", "Instrumentation", [&script] { return (new Component(script))->unknown(); });
    }
    ~HostWithService() { EXPECT_EQ(liveObjects() + contextReferences(), 0); }
};

TEST(ComponentLink, KeepsAComponentThatRefusesToTerminateUntilItIsForced) {
    Script script;
    script.terminated = kResultFalse;
    const HostWithService host(script);
    {
        ComponentLink<IInstrumentation> link;
        ASSERT_TRUE(link.loadService(host.context(), "Service", "Instrumentation"));
        EXPECT_FALSE(link.loadService(host.context(), "Service", "Instrumentation"));
        EXPECT_FALSE(link.unload(false));
        EXPECT_TRUE(link);
        EXPECT_EQ(host.unloadedComponents(), 0);
    }
    EXPECT_EQ(script.log, "initialize terminate terminate gone");
    EXPECT_EQ(host.unloadedComponents(), 1);
}

TEST(Instrumentation, OutlastsTheComponentThatItCameFrom) {
    Script script;
    const HostWithService host(script);
    EXPECT_EQ(createInstrumentation(host.context()), &script);
    EXPECT_EQ(script.log, "initialize prepare(0) getProvider getObject() terminate gone");
    EXPECT_EQ(host.unloadedComponents(), 1);
    EXPECT_NE(&getInstrumentation(), &script);
}

TEST(Instrumentation, IsNullWithoutAWorkingServiceWhichIsHandedBackOnce) {
    const struct {
        void (*spoil)(Host&, Script&);
        std::string log;
    } cases[] = {
        {[](Host& host, Script&) { host.withhold(Host::Service::objectFactory); }, ""},
        {[](Host& host, Script&) { host.withhold(Host::Service::componentLoader); }, ""},
        {[](Host& host, Script&) { host.addComponent("Service", "Instrumentation", [] { return nullptr; }); },
         ""},
        {[](Host&, Script& script) { script.isInstrumentation = false; }, "gone"},
        {[](Host&, Script& script) { script.initialized = kResultFalse; }, "initialize gone"},
    };
    for (const auto& [spoil, log] : cases) {
        Script script;
        HostWithService host(script);
        spoil(host, script);
        EXPECT_EQ(createInstrumentation(host.context()), nullptr);
        EXPECT_EQ(script.log, log);
        EXPECT_EQ(host.unloadedComponents(), log.empty() ? 0 : 1);
    }
    EXPECT_EQ(createInstrumentation(nullptr), nullptr);
}

// The first acquisition counts for the whole process, so each case has a process of its own.
TEST(InstrumentationDeathTest, OnlyTheFirstAcquisitionCounts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto acquireTwice = [](bool firstFindsIt) {
        Script script;
        const HostWithService host(script);
        const bool answered = acquireInstrumentation(firstFindsIt ? host.context() : nullptr) == kResultOk &&
                              acquireInstrumentation(firstFindsIt ? nullptr : host.context()) == kResultOk;
        std::_Exit(answered && (&getInstrumentation() == &script) == firstFindsIt ? 0 : 1);
    };
    EXPECT_EXIT(acquireTwice(true), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(acquireTwice(false), testing::ExitedWithCode(0), "");
}

TEST(Instrumentation, DoesNothingUntilItIsAcquired) {
    int64_t value = 7;
    EXPECT_EQ(getInstrumentation().getValue(&value), &value);
    EXPECT_EQ(value, 0);
}

} // namespace
} // namespace Kestrova::Quarn
