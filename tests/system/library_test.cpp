// The built library as a host first meets it: its exports and its factory.
#include "standins/library.h"

#include <quarn/plugin_factory.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace Kestrova::Quarn {
namespace {

struct OfferedClass {
    Uid cid;
    std::string name;
};

/// What the factory must list, in this order.
const std::vector<OfferedClass> kOfferedClasses = {
    {Uid::fromWords(0x5A1B1C14, 0x57DA4822, 0x90C38837, 0x205D2BBE), "Oksa Manager"},
    {Uid::fromWords(0x017271F6, 0xB589B041, 0x87BFEA78, 0xF289E116), "Device Manager Factory"},
};

/// Each test has a fresh load of the library, which must be gone again afterwards.
struct LoadedLibrary : testing::Test {
    // The first check keeps the last one from passing merely because the library was never seen as
    // loaded.
    void TearDown() override {
        EXPECT_TRUE(Standin::Library::isLoaded(QUARN_LIBRARY));
        library.reset();
        EXPECT_FALSE(Standin::Library::isLoaded(QUARN_LIBRARY));
    }

    // Declared before the three function pointers, which are looked up in it and are valid only
    // until it is reset.
    std::optional<Standin::Library> library{QUARN_LIBRARY};
    InitDllFunction* const initDll = library->find<InitDllFunction>(kInitDllName);
    ExitDllFunction* const exitDll = library->find<ExitDllFunction>(kExitDllName);
    GetPluginFactoryFunction* const getFactory =
        library->find<GetPluginFactoryFunction>(kGetPluginFactoryName);
};

void expectOffered(IPluginFactory3& factory, int32_t index, const OfferedClass& expected) {
    SCOPED_TRACE(expected.name);
    ClassInfo info;
    ASSERT_EQ(factory.getClassInfo(index, &info), kResultOk);
    EXPECT_EQ(info.cid, expected.cid);
    EXPECT_EQ(info.cardinality, 1);
    EXPECT_STREQ(info.category, "Quarn");
    EXPECT_EQ(info.name, expected.name);

    ClassInfoUnicode wide;
    ASSERT_EQ(factory.getClassInfoUnicode(index, &wide), kResultOk);
    // The iterators widen the name char by char, which is right for these ASCII names.
    EXPECT_EQ(wide.name, std::u16string(expected.name.begin(), expected.name.end()));

    // Creates the class by the id that the factory itself listed, so the listing and the making
    // are checked against each other. A release that returns 0 shows that the caller held the sole
    // reference.
    void* component = nullptr;
    ASSERT_EQ(factory.createInstance(&info.cid, &IPluginComponent::iid, &component), kResultOk);
    EXPECT_EQ(static_cast<IPluginComponent*>(component)->release(), 0u);
}

TEST_F(LoadedLibrary, DescribesItsMakerAndItsClasses) {
    ASSERT_TRUE(initDll());
    IPluginFactory* const first = getFactory();
    void* found = nullptr;
    ASSERT_EQ(first->queryInterface(&IPluginFactory3::iid, &found), kResultOk);
    // The query added a reference of its own. Giving back the first one leaves a single reference,
    // so the release at the end of the test must return 0.
    first->release();
    IPluginFactory3& factory = *static_cast<IPluginFactory3*>(found);

    FactoryInfo maker;
    ASSERT_EQ(factory.getFactoryInfo(&maker), kResultOk);
    EXPECT_STREQ(maker.vendor, "Kestrova");
    EXPECT_EQ(maker.flags, 16);
    EXPECT_EQ(factory.setHostContext(nullptr), kNotImplemented);

    EXPECT_EQ(factory.countClasses(), std::ssize(kOfferedClasses));
    // The index advances in the call below, in step with the expected classes, so the order of the
    // listing matters too.
    for (int32_t index = 0; const OfferedClass& expected : kOfferedClasses)
        expectOffered(factory, index++, expected);

    EXPECT_EQ(factory.release(), 0u);
    EXPECT_TRUE(exitDll());
}

// Two calls hand out the same object with two references, so the releases return 1 and then 0. The
// second round must get a working factory after the first was given up. Addresses are not compared
// between rounds, since memory may be used again.
TEST_F(LoadedLibrary, SharesOneFactoryAndBuildsItAgainAfterItsLastRelease) {
    for (int round = 0; round < 2; ++round) {
        IPluginFactory* const factory = getFactory();
        EXPECT_EQ(getFactory(), factory);
        EXPECT_EQ(factory->countClasses(), std::ssize(kOfferedClasses));
        ASSERT_EQ(factory->release(), 1u);
        ASSERT_EQ(factory->release(), 0u);
    }
}

TEST_F(LoadedLibrary, CountsItsUsers) {
    EXPECT_TRUE(initDll());
    EXPECT_TRUE(initDll());
    EXPECT_TRUE(exitDll());
    EXPECT_TRUE(exitDll());
    // Two calls in and two out bring the count from 2 back to 0; this fifth call has no partner
    // and is refused.
    EXPECT_FALSE(exitDll());

    // The call too many stays on the count.
    EXPECT_TRUE(initDll());
    // With the count at -1 the call before raises it to 0, and this one takes it below zero again,
    // so it is refused although it has a partner.
    EXPECT_FALSE(exitDll());
}

} // namespace
} // namespace Kestrova::Quarn
