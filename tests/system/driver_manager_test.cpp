// "Oksa Manager" as a host sees it, with a driver of each kind installed.
#include "standins/loopback/library.h"
#include "standins/machine.h"
#include "system/driver_host.h"

#include <quarn/strings.h>

#include <gtest/gtest.h>

#include <thread>

namespace Kestrova::Quarn {
namespace {

using Standin::Call;
using Service = Standin::Host::Service;

// The optional tells a text that was never set from one that was set but is empty. The pointer
// must not be null, as it is turned into a std::string.
struct ErrorText final : Standin::Uncounted<IStringResult> {
    void setText(const char* newText) override { text = newText; }
    std::optional<std::string> text;
};

/// One file is both drivers, so one device stands behind the two.
struct DriverManager : testing::Test {
    // The two indices follow the order in which the manager lists the drivers, which the first
    // test checks by id and name.
    static constexpr int32_t kModule = 0;
    static constexpr int32_t kClassic = 1;

    // Members are built before this body runs, so the file is already in place. Both drivers are
    // installed before a test calls initialize, which is when the list is filled.
    DriverManager() { machine.installClassic({file}); }

    // The order matters: the manager goes first while the host still lives to be asked for its
    // counts, then host and library go together. Tests need not terminate, but they must close
    // their drivers.
    void TearDown() override {
        EXPECT_EQ(loopback->liveDrivers(), 0);
        client->manager.reset();
        EXPECT_EQ(host.timer().listenerCount(), 0);
        EXPECT_EQ(host.liveObjects(), 0);
        EXPECT_EQ(host.contextReferences(), 0);

        // From here on the references host and manager dangle and must not be used.
        client.reset();
        EXPECT_EQ(loopback->liveObjects(), 0);
        EXPECT_FALSE(Standin::Library::isLoaded(QUARN_LIBRARY));
    }

    Result initialize() { return manager.initialize(host.context()); }

    // Declaration order is construction order: the loopback and the file need the machine, and the
    // two references at the end need the client.
    Standin::Machine machine;
    const Standin::LoopbackLibrary& loopback =
        Standin::LoopbackLibrary::installShared(machine, QUARN_LOOPBACK_FILE);
    const std::filesystem::path file = machine.installSharedModule(QUARN_LOOPBACK_FILE);
    std::optional<DriverHost> client{std::in_place};
    Standin::Host& host = client->host;
    IOksaManager& manager = *client->manager;
};

TEST_F(DriverManager, ListsOpensAndClosesBothKindsOfDriver) {
    const struct {
        const char* id;
        std::u16string name;
    } drivers[] = {{Standin::kLoopbackModuleId, u"Quarn Loopback"},
                   {"Quarn Loopback (classic)", u"Quarn Loopback (classic)"}};
    EXPECT_EQ(manager.countDrivers(), 0);
    ASSERT_EQ(initialize(), kResultOk);
    ASSERT_EQ(manager.countDrivers(), 2);

    for (const int32_t index : {kModule, kClassic}) {
        EXPECT_STREQ(manager.getDriverId(index), drivers[index].id);
        EXPECT_EQ(manager.getDriverName(index), drivers[index].name);
        EXPECT_EQ(manager.findDriver(drivers[index].id), index);

        // Clears earlier calls so that the records hold this opening alone, which must be exactly
        // create and then init.
        loopback->clearRecords();
        IOksaDriver* driver = manager.openDriver(index, nullptr);
        ASSERT_NE(driver, nullptr);
        EXPECT_EQ(loopback->records().calls, (std::vector{Call::create, Call::init}));
        EXPECT_EQ(loopback->records().systemHandle, host.systemHandle());
        EXPECT_EQ(driver->supportsSampleRate(48000), kOksaOk);
        EXPECT_EQ(manager.closeDriver(driver), kResultOk);
    }
    // The valid indices are 0 and 1, so 2 is the first one past the end.
    EXPECT_EQ(manager.openDriver(2, nullptr), nullptr);
    EXPECT_EQ(manager.closeDriver(nullptr), kResultFalse);
    EXPECT_EQ(manager.terminate(), kResultOk);
}

TEST_F(DriverManager, ADriverThatFailsToOpenIsReleasedAndOnlyARefusalHasAText) {
    // A text of nullopt means that setText must not be called at all. The unterminated message
    // must arrive as 124 characters, without reading on past them.
    const struct {
        std::set<Call> failing, throwing;
        bool unterminated;
        std::optional<std::string> text;
    } cases[] = {
        {{Call::init}, {}, false, "No power"},
        {{Call::init}, {}, true, std::string(124, 'x')},
        {{Call::init}, {Call::getErrorMessage}, false, std::nullopt},
        {{}, {Call::init}, false, std::nullopt},
        {{Call::create}, {}, false, std::nullopt},
    };
    ASSERT_EQ(initialize(), kResultOk);
    for (const auto& failure : cases) {
        loopback->misbehave([&](auto& faults) {
            faults.failing = failure.failing;
            faults.throwing = failure.throwing;
            faults.unterminatedTexts = failure.unterminated;
            faults.errorMessage = "No power";
        });
        for (const int32_t index : {kModule, kClassic}) {
            SCOPED_TRACE(testing::Message() << "case " << &failure - cases << ", driver " << index);
            // Made afresh for each driver, so that a text from the one before cannot satisfy the
            // check.
            ErrorText error;
            EXPECT_EQ(manager.openDriver(index, &error), nullptr);
            EXPECT_EQ(error.text, failure.text);

            // The opening above may have asked for the message, so the records are cleared before
            // showing that a caller without a result object causes no such call.
            loopback->clearRecords();
            EXPECT_EQ(manager.openDriver(index, nullptr), nullptr);
            EXPECT_EQ(loopback->records().count(Call::getErrorMessage), 0);
            EXPECT_EQ(loopback->liveDrivers(), 0);
        }
    }
}

TEST_F(DriverManager, NeedsOfItsHostAFactoryAndASystemHandleButNoTimer) {
    const struct {
        Service withheld;
        Result initialized;
        bool opens;
    } cases[] = {{Service::systemHandleProvider, kResultFalse, false},
                 {Service::objectFactory, kResultFalse, false},
                 {Service::systemHandle, kResultOk, false},
                 {Service::timer, kResultOk, true}};
    EXPECT_EQ(manager.initialize(nullptr), kResultFalse);
    for (const auto& [withheld, initialized, opens] : cases) {
        host.withhold(withheld);
        EXPECT_EQ(initialize(), initialized);
        // A refused opening yields null, and closing null returns kResultFalse, so the comparison
        // gives false. A driver that opens closes with kResultOk and gives true.
        EXPECT_EQ(manager.closeDriver(manager.openDriver(kModule, nullptr)) == kResultOk, opens);
        // Terminate succeeds even in the rounds where initialize was refused.
        EXPECT_EQ(manager.terminate(), kResultOk);
        EXPECT_EQ(host.contextReferences(), 0);
        // Given back before the next round, so that one service is missing at a time.
        host.offer(withheld);
    }
    EXPECT_EQ(manager.countDrivers(), 2) << "the list outlasts terminate, and no scan repeats a driver";
    // The list is still there, but a terminated manager opens nothing from it.
    EXPECT_EQ(manager.openDriver(kModule, nullptr), nullptr);
}

TEST_F(DriverManager, AClassicDriverOpensOnAThreadThatKnowsNothingOfCom) {
    ASSERT_EQ(initialize(), kResultOk);
    IOksaDriver* driver = nullptr;
    // The new thread has made no COM initialisation of its own. The join comes before driver is
    // read, so the write is complete and visible here.
    std::thread([&] { driver = manager.openDriver(kClassic, nullptr); }).join();
    ASSERT_NE(driver, nullptr);

    // An open driver must keep working after terminate, and closeDriver must still release it, or
    // the count of live drivers in TearDown fails.
    manager.terminate();
    EXPECT_EQ(driver->supportsSampleRate(48000), kOksaOk);
    manager.closeDriver(driver);
}

TEST_F(DriverManager, SendsItsMessagesFromTheHostsTimer) {
    Standin::MessageLog log;
    ASSERT_EQ(initialize(), kResultOk);
    EXPECT_EQ(manager.setListener(&log), kResultOk);
    manager.notifyMmcssActivated();
    // The notification is held back until the timer ticks; nothing reaches the listener from
    // inside the call.
    EXPECT_TRUE(log.take().empty());

    host.timer().tick(2);
    EXPECT_EQ(log.take(), std::vector{Standin::Message{"mmcssProAudioActivated"}});
}

} // namespace
} // namespace Kestrova::Quarn
