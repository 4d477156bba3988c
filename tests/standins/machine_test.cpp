#include "standins/machine.h"

#include "standins/host.h"
#include "standins/loopback/library.h"
#include "standins/system.h"

#include <gtest/gtest.h>

#include <optional>

namespace Standin {

TEST(Machine, LeavesNoModuleBehindEvenWhileItIsLoaded) {
    Machine machine;
    const auto file = machine.installModule(QUARN_LOOPBACK_FILE, "maker/loopback.dll");
    machine.writeModuleFile("broken.dll", "no library");
    // Keeps the module in use during the removal below, which must clear the folder all the same.
    const Library loaded(file);
    EXPECT_TRUE(Library::isLoaded(file));

    Installer().removeAll();
    EXPECT_FALSE(std::filesystem::exists(System::commonFilesFolder() / "OKSA3"));
}

TEST(Machine, InstalledModuleMakesDriversThatItsControlReaches) {
    Machine machine;
    const auto file = machine.installModule(QUARN_LOOPBACK_FILE);
    // Opened from the same file as `library` below, so a name set through this control is the one
    // under which the host finds the driver.
    const LoopbackLibrary loopback(file);
    loopback->configure([](auto& settings) { settings.name = "Renamed"; });
    {
        // The block ends the driver, the host, the factory and the library, in that order, before
        // the live objects are counted.
        const Library library(file);
        const Ref<IPluginFactory> factory(library.find<GetPluginFactoryFunction>(kGetPluginFactoryName)());
        const Host host(factory.get(), Host::Ticks::byHand);
        EXPECT_FALSE(host.load<IOksaDriver>("Another category", "Renamed"));
        const auto driver = host.load<IOksaDriver>(kOksaDriverCategory, "Renamed");
        ASSERT_TRUE(driver);
        EXPECT_EQ(loopback->liveDrivers(), 1);

        loopback->misbehave([](auto& faults) { faults.throwing = {Call::init}; });
        EXPECT_ANY_THROW(driver->init(nullptr));
    }
    EXPECT_EQ(loopback->liveObjects(), 0);
}

/// As when a library that was loaded by one machine stays loaded: the machines after it install the file
/// again, and reach the same driver.
TEST(Machine, SharedModuleIsOneLoadedLibraryForEachMachineInTurn) {
    // Declared outside the loop to keep the first round's library loaded while later machines
    // install the file again. Equal control addresses then show that no second copy was loaded.
    std::optional<LoopbackLibrary> kept;
    for (int round = 1; round <= 3; ++round) {
        Machine machine;
        const auto file = machine.installSharedModule(QUARN_LOOPBACK_FILE);
        EXPECT_EQ(machine.installSharedModule(QUARN_LOOPBACK_FILE), file);
        const LoopbackLibrary loopback(file);
        if (!kept)
            kept.emplace(file);
        EXPECT_EQ(&*loopback, &**kept) << "round " << round;

        Installer().removeAll();
        EXPECT_FALSE(std::filesystem::exists(System::commonFilesFolder() / "OKSA3")) << "round " << round;
    }
}

} // namespace Standin
