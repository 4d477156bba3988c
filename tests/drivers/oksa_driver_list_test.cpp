/*
 * Scans a machine prepared by the fixture and checks which drivers the list reports, under which
 * names and ids, and whether it can create them. Drivers come from module files, found by walking
 * a folder, and from classic entries in the registry, which name a COM class. scan() adds what is
 * new, while rescan() reads the classic entries afresh and looks for no new modules. The loopback
 * library can be told to misbehave, and its count of live objects shows whether a failure left
 * anything behind.
 */
#include "drivers/oksa_driver_list.h"

#include "drivers/com_probe.h"
#include "drivers/discovery.h"
#include "drivers/driver_list.h"
#include "drivers/folder_link.h"
#include "platform/libraries.h"

#include <gtest/gtest.h>

#include <thread>

namespace Kestrova::Quarn {
namespace {

using Standin::ClassicDriver;
using Standin::LoopbackLibrary;

std::string classIdText(char digit) {
    return std::string("{") + digit + "0000000-0000-0000-0000-00000000000F}";
}

TEST_F(DriverList, IsEmptyOnAMachineWithoutDrivers) {
    list.scan();
    EXPECT_EQ(list.count(), 0);
    for (const int32_t index : {-1, 0}) {
        EXPECT_EQ(list.getDriverName(index), nullptr);
        EXPECT_EQ(list.getDriverId(index), nullptr);
        EXPECT_EQ(list.createDriverInstance(index), nullptr);
    }
}

// Module drivers

TEST_F(DriverList, FindsModulesByTheirExtensionAtAnyDepth) {
    for (const char* name : {"a.DLL", "b.dll/deep/c.dll", "e.x.dll", "f/g/h/i.dll"})
        installModule(name);
    std::filesystem::path top;
    // None of these has .dll as its extension: a name that is just ".dll" counts as a stem without
    // one. They must stay off the list.
    for (const char* name : {"d.dll.bak", ".dll", "dll"})
        top = machine.installModule(QUARN_LOOPBACK_FILE, name).parent_path();
    // Links back up, by one level and by two, each beside a module. They lead to no folder beyond this
    // test's own, so neither could lead a removal that follows links anywhere else. Neither leads to the
    // other: a walk that followed them afresh would list those modules over and over, yet end where the
    // system refuses a path through so many links.
    const FolderLink here(top / "b.dll", top / "b.dll" / "deep" / "here");
    const FolderLink up(top / "f", top / "f" / "g" / "h" / "up");
    list.scan();

    EXPECT_EQ(names(), (Names{"a.DLL", "b.dll/deep/c.dll", "e.x.dll", "f/g/h/i.dll"}));
    EXPECT_STREQ(list.getDriverId(2), Standin::kLoopbackModuleId);
    // The four modules share one id, so the first one found wins.
    EXPECT_EQ(list.findDriver(Standin::kLoopbackModuleId), 0);
    EXPECT_EQ(list.findDriver("6c0b9a4e51d24c87a3f0192e7b64d5c8"), -1);
    EXPECT_EQ(list.findDriver(nullptr), -1);
}

TEST_F(DriverList, ABrokenModuleCostsOnlyItself) {
    machine.writeModuleFile("a.dll", "This is no library.");
    machine.installModule(QUARN_MODULE_WITHOUT_EXPORT, "b.dll");
    machine.installModule(QUARN_MODULE_WITHOUT_FACTORY, "c.dll");
    machine.installModule(QUARN_MODULE_THAT_THROWS, "d.dll");
    installModule("e.dll");
    const std::filesystem::path liar = machine.installModule(QUARN_MODULE_THAT_LIES, "f.dll");
    list.scan();
    EXPECT_EQ(names(), Names{"e.dll"});
    list.rescan();
    EXPECT_EQ(names(), Names{"e.dll"});

    // Its count of classes is believed only up to a bound.
    const auto questions = reinterpret_cast<long long (*)()>(
        Platform::findExport(Platform::loadLibrary(liar.u16string()), "CountClassQuestions"));
    ASSERT_NE(questions, nullptr);
    EXPECT_EQ(questions(), 2 * kMostModuleClasses);
}

TEST_F(DriverList, ReadsTheClassesOfOldAndNewFactoriesWithinTheirFields) {
    // Categories are compared whole and with their case. The third is the second plus one
    // character, 32 in all, so a comparison that stopped after 31 would list it.
    const struct {
        const char* category;
        bool listed;
    } cases[] = {{"OKSA Driver", true},
                 {"OKSA Driver (Non-mixable macOS)", true},
                 {"OKSA Driver (Non-mixable macOS)!", false},
                 {"oksa driver", false}};
    const LoopbackLibrary& loopback = installModule("a.dll");
    // The texts come without a terminator, so a name must end after the 64 characters of its
    // field.
    loopback->misbehave([](auto& faults) { faults.unterminatedTexts = true; });
    for (const bool unicode : {false, true}) {
        for (const auto& offer : cases) {
            loopback->configure([&](auto& settings) {
                settings.unicodeFactory = unicode;
                settings.category = offer.category;
            });
            // A new list each time, so that the module is read with the settings just made.
            OksaDriverList fresh;
            fresh.scan();
            ASSERT_EQ(fresh.count(), offer.listed) << offer.category;
            EXPECT_TRUE(!offer.listed || fresh.getDriverName(0) == std::u16string(64, u'x'));
        }
        EXPECT_EQ(loopback->records().hostName, unicode ? u"Quarn" : u"");
        EXPECT_EQ(loopback->liveObjects(), 0);
    }
}

TEST_F(DriverList, AFactoryThatThrowsGivesNoDriver) {
    installModule("a.dll")->misbehave([](auto& faults) { faults.throwing = {Standin::Call::create}; });
    list.scan();
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.createDriverInstance(0), nullptr);
}

TEST_F(DriverList, AnUnloadedModuleHasNoFactoryUntilItIsLoadedAgain) {
    const std::filesystem::path file = machine.installModule(QUARN_LOOPBACK_FILE);
    // This handle lets the test count the library's live objects after the module has let go of
    // it.
    const LoopbackLibrary loopback(file);
    const auto module = makeOwned<OksaModuleFile>(file.u16string());
    const auto info = makeOwned<OksaDriverInfo>(module.get(), u"");
    info->setClassId(Standin::kLoopbackCid);

    module->load();
    module->unload();
    // An info object made before the unload must give null now instead of using the old factory.
    EXPECT_FALSE(module->getFactory() || module->getFactory3() || info->createInstance());
    EXPECT_EQ(loopback->liveObjects(), 0);

    module->load();
    EXPECT_TRUE(owned(info->createInstance()));
}

// Classic drivers

TEST_F(DriverList, ListsAClassicDriverOnceAndOnlyWhenItsServerExists) {
    const std::string server = QUARN_LOOPBACK_FILE;
    installModule("module.dll");
    machine.installSystemFile(server, "quarn-by-name.dll");
    // Each entry is a server file, a key, a description and a class id, where nullopt leaves that
    // part out. B has no description and is listed by its key. C and D repeat a class already
    // listed, D that of module.dll, and E to H each lack something needed.
    const ClassicDriver installed[] = {
        {server, "A", "Described", classIdText('1')},
        {server, "B", std::nullopt, classIdText('2')},
        {server, "C", "Same class as A", classIdText('1')},
        {server, "D", "Same class as the module", "{6c0b9a4e-51d2-4c87-a3f0-192e7b64d5c8}"},
        {server, "E", "No class id", std::nullopt},
        {server, "F", "Malformed class id", "{F}"},
        {std::nullopt, "G", "Class not registered", classIdText('3')},
        {server + ".gone", "H", "File missing", classIdText('4')},
        {"quarn-by-name.dll", "I", "In the system folder", classIdText('5')},
        // The class is registered in upper case, and listed in lower.
        {server, "J", "Other case", classIdText('A')},
        {std::nullopt, "J", "Other case", classIdText('a')}};
    for (const ClassicDriver& driver : installed)
        machine.installClassic(driver);
    list.scan();

    ASSERT_EQ(names(), (Names{"module.dll", "Described", "B", "In the system folder", "Other case"}));
    for (int32_t index = 1; index < list.count(); ++index) {
        EXPECT_EQ(list.getDriverId(index), names()[index]);
        IOksaDriver* driver = list.createDriverInstance(index);
        EXPECT_NE(driver, nullptr) << index;
        list.releaseDriverInstance(driver);
    }
}

TEST_F(DriverList, AClassicDriversNameKeepsWhatItsIdCannotHold) {
    machine.installClassic({.server = QUARN_LOOPBACK_FILE, .description = "T\u00F6ne \u97F3"});
    list.scan();
    // The id holds one byte for each character: U+00F6 fits as 0xF6, while U+97F3 does not and
    // becomes a question mark.
    ASSERT_EQ(list.findDriver("T\xF6ne ?"), 0);
    EXPECT_EQ(std::u16string(list.getDriverName(0)), u"T\u00F6ne \u97F3");
}

TEST_F(DriverList, AClassicDriverThatFailsToComeLeavesNoClassFactoryBehind) {
    const LoopbackLibrary loopback(QUARN_LOOPBACK_FILE);
    machine.installClassic({.server = QUARN_LOOPBACK_FILE});
    list.scan();
    ASSERT_EQ(list.count(), 1);
    // Creation fails by a result, by an exception and by a foreign exception. In each case the
    // class factory has already been obtained and must be released again.
    const struct {
        bool throws;
        bool foreign;
    } cases[] = {{false, false}, {true, false}, {true, true}};
    for (const auto& [throws, foreign] : cases) {
        loopback->misbehave([&, throws = throws, foreign = foreign](auto& faults) {
            (throws ? faults.throwing : faults.failing) = {Standin::Call::create};
            faults.foreignExceptions = foreign;
        });
        EXPECT_EQ(list.createDriverInstance(0), nullptr);
        EXPECT_EQ(loopback->liveObjects(), 0) << "throws " << throws << ", foreign " << foreign;
    }
    loopback->misbehave([](auto& faults) { faults = {}; });
}

TEST_F(DriverList, ComIsUpOnTheCreatingThreadForAsLongAsAClassicDriverLives) {
    const ComProbe com(machine);
    list.scan();
    ASSERT_FALSE(com.isUp());

    IOksaDriver* driver = list.createDriverInstance(0);
    ASSERT_NE(driver, nullptr);
    // The second reference means that the first release is not the last, so COM has to stay up
    // until the next one.
    driver->addRef();
    list.releaseDriverInstance(driver);
    EXPECT_TRUE(com.isUp());
    list.releaseDriverInstance(driver);
    EXPECT_FALSE(com.isUp());
}

TEST_F(DriverList, ClosingAClassicDriverOnAnotherThreadLeavesThatThreadsComAlone) {
    const ComProbe com(machine);
    list.scan();
    IOksaDriver* driver = list.createDriverInstance(0);
    std::thread([&] {
        // This thread's own hold must survive the release. COM is closed on the thread that opened
        // it, so the hold taken for the driver cannot be ended here.
        const ComHold own;
        list.releaseDriverInstance(driver);
        EXPECT_TRUE(com.isUp());
    }).join();

    // Back on the creating thread, settle() ends the hold that the release elsewhere left over.
    ComHold::settle();
    EXPECT_FALSE(com.isUp());
}

// Scanning again

TEST_F(DriverList, AScanAddsWhatIsNewAndARescanReadsOnlyTheRegistryAnew) {
    const ClassicDriver old{QUARN_LOOPBACK_FILE, "Old", std::nullopt, classIdText('1')};
    installModule("a.dll");
    machine.installClassic(old);
    list.scan();
    list.scan();
    ASSERT_EQ(names(), (Names{"a.dll", "Old"}));
    // Both pointers are kept across the rescan that drops their driver, and must still be readable
    // afterwards.
    const char16_t* name = list.getDriverName(1);
    const char* id = list.getDriverId(1);

    installModule("b.dll");
    machine.removeClassic(old);
    machine.installClassic({QUARN_LOOPBACK_FILE, "New", std::nullopt, classIdText('2')});
    list.rescan();
    EXPECT_EQ(names(), (Names{"a.dll", "New"}));
    EXPECT_EQ(std::u16string(name), u"Old");
    EXPECT_STREQ(id, "Old");

    // b.dll was installed before the rescan but is found by this scan, and goes to the end.
    list.scan();
    EXPECT_EQ(names(), (Names{"a.dll", "New", "b.dll"}));
}

TEST_F(DriverList, AReaderNeverSeesHalfARescan) {
    installModule("a.dll");
    machine.installClassic({QUARN_LOOPBACK_FILE, "Classic", std::nullopt});
    list.scan();

    std::atomic<bool> done = false;
    // The thread is joined on leaving the test, also after a failed assertion, before done and the
    // list go away.
    const std::jthread timerThread([&] {
        for (int round = 0; round < 50; ++round)
            list.rescan();
        done = true;
    });
    do {
        // The rescan reads the classic entry anew, so a reader that saw it halfway could find one
        // driver instead of two.
        ASSERT_EQ(list.count(), 2);
        ASSERT_EQ(list.findDriver(list.getDriverId(1)), 1);
        ASSERT_TRUE(owned(list.createDriverInstance(0)));
    } while (!done);
}

} // namespace
} // namespace Kestrova::Quarn
