// What a client lets go of on an audio thread: it is torn down elsewhere, and soon.
#include "system/audio/audio_path.h"

#include <cstdio>
#include <cstdlib>

namespace Kestrova::Quarn {
namespace {

using namespace std::chrono_literals;
using Standin::Call;
using Support = Standin::LoopbackSettings::Support;

enum class Kept { list, listTwice, device };
enum class LetGoIn { process, timePosition };

struct Case {
    Kept kept;
    LetGoIn letGoIn;
};

std::ostream& operator<<(std::ostream& stream, const Case& what) {
    constexpr const char* kKept[] = {"the list", "the list, held twice", "the device"};
    return stream << kKept[static_cast<int>(what.kept)] << " let go of in "
                  << (what.letGoIn == LetGoIn::process ? "a block" : "the time-position listener");
}

constexpr Case kCases[] = {
    {Kept::list, LetGoIn::process},      {Kept::device, LetGoIn::process},
    {Kept::list, LetGoIn::timePosition}, {Kept::device, LetGoIn::timePosition},
    {Kept::listTwice, LetGoIn::process},
};

/// A client that keeps what a block of one device gave it, and lets go of it in the stream of the next
/// device, on the processing thread or on the driver's. Its reference is the last by then.
class LateClient {
public:
    LateClient(Mode mode, Case what) : path(mode), what(what) {
        path.driver->configure([](auto& settings) {
            settings.timeCode = Support::answersProbe;
            settings.switching.withTime = true;
        });
        path.onBlock = [this](const ClientBlock& block) {
            if (keepNext.exchange(false))
                keep(block.devices);
            else if (this->what.letGoIn == LetGoIn::process)
                letGo();
            if (askOldPort && released)
                askAfterRelease();
        };
        path.onSystemCall = [this](SystemCall call) {
            // Nobody waits for the release, so it has no thread to wake either.
            const bool asked = call != SystemCall::woke;
            if (asked && inRelease && std::this_thread::get_id() == releasing.load())
                ++callsInRelease;
        };
    }

    ~LateClient() { stopStepping(); }

    /// Keeps what a block of a running device gives, and closes the device.
    void keepAndClose() {
        path.openAndStart();
        path.play(3);
        oldPort = Standin::query<IPort>(path.output(0));
        keepNext = true;
        path.driver->step(); // The rig's own steps would count a kept list as a block still running.
        ASSERT_TRUE(eventually([this] { return kept.load(); }));
        ASSERT_EQ(path.manager->stop(true), kResultOk);
        path.close();
        ASSERT_EQ(oldPort->setActive(true), kResultOk) << "the client's reference keeps the device";
    }

    /// Opens the driver again and starts it, and waits until the client is about to let go.
    void startAnother() {
        path.open();
        if (what.letGoIn == LetGoIn::timePosition) {
            ASSERT_EQ(path.device->getTimePositionSource()->setTimePositionListener(&timeListener),
                      kResultOk);
        }
        beforeRelease.close();
        releaseDue = true;
        ASSERT_EQ(path.manager->start(), kResultOk);
        stepper = std::thread([this] {
            while (stepping && path.driver->step())
                std::this_thread::sleep_for(1ms);
        });
        beforeRelease.awaitArrival();
    }

    /// Lets the client go on, and waits until it has let go. A library that is stuck there would leave
    /// threads that can never be ended, so the program ends with the failure.
    void release() {
        beforeRelease.open();
        if (eventually([this] { return released.load(); }))
            return;
        std::fprintf(stderr, "The release did not return: the library is stuck.\n");
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }

    void stopStepping() {
        stepping = false;
        if (stepper.joinable())
            stepper.join();
    }

    /// In each block after the release, the client asks the old device's port what a block may ask.
    std::atomic<bool> askOldPort = false;
    std::atomic<int> answersAfterRelease = 0;

    /// A port answers for its device only while the device is there.
    bool isOldDeviceGone() const { return oldPort->setActive(true) == kResultFalse; }

    AudioPath path;
    /// What the release asked of the system.
    std::atomic<int> callsInRelease = 0;

private:
    void keep(IProcessingList& devices) {
        if (what.kept != Kept::device) {
            devices.addRef();
            keptObject.reset(&devices);
            // The first release leaves one reference, which signals a waiting manager; none waits.
            if (what.kept == Kept::listTwice) {
                devices.addRef();
                secondReference.reset(&devices);
            }
        } else {
            keptObject.reset(Standin::query<IDevice>(devices.at(0)).release());
        }
        kept = true;
    }

    void askAfterRelease() {
        IPort* const port = oldPort.get();
        if (!port->isMonitorCapable() && !path.manager->canMonitor(port, port))
            ++answersAfterRelease;
    }

    void letGo() {
        if (!releaseDue.exchange(false))
            return;
        beforeRelease.pass();
        releasing = std::this_thread::get_id();
        inRelease = true;
        secondReference.reset();
        keptObject.reset();
        inRelease = false;
        released = true;
    }

    const Case what;
    Standin::Ref<IUnknown> keptObject;      ///< Set and released by the audio threads, one after the other.
    Standin::Ref<IUnknown> secondReference; ///< Likewise.
    Standin::Ref<IPort> oldPort;
    std::atomic<bool> keepNext = false;
    std::atomic<bool> kept = false;
    std::atomic<bool> releaseDue = false;
    std::atomic<bool> released = false;
    Gate beforeRelease;
    TimeListener timeListener{[this](const TimePosition&) { letGo(); }};

    std::atomic<std::thread::id> releasing;
    std::atomic<bool> inRelease = false;

    std::atomic<bool> stepping = true;
    std::thread stepper;
};

struct LastRelease : testing::TestWithParam<Mode> {};
QUARN_TEST_IN_EACH_MODE(LastRelease);

// The stop holds the control lock and waits for the audio threads, which must not wait for it.
TEST_P(LastRelease, OnAnAudioThreadDuringAStopNeitherWaitsNorOutlastsTheStop) {
    for (const Case& what : kCases) {
        SCOPED_TRACE(testing::Message() << what);
        LateClient client(GetParam(), what);
        client.keepAndClose();
        client.startAnother();

        client.path.draining([&] { EXPECT_EQ(client.path.manager->stop(false), kResultOk); },
                             [&] { client.release(); });
        EXPECT_EQ(client.callsInRelease, 0);
        EXPECT_TRUE(client.isOldDeviceGone());
    }
}

// The timer tears the old device down while blocks still ask its port, which the client holds.
TEST_P(LastRelease, LeavesAPortThatABlockAsksAfterwardsNothingOfTheDeviceThatIsTornDown) {
    LateClient client(GetParam(), kCases[0]);
    client.askOldPort = true;
    client.keepAndClose();
    client.startAnother();
    client.release();
    const auto answered = [&](int count) {
        return eventually([&] { return client.answersAfterRelease.load() >= count; });
    };
    ASSERT_TRUE(answered(1));
    client.path.tick();
    ASSERT_TRUE(answered(client.answersAfterRelease + 2));
    client.stopStepping();
    client.path.awaitBlocks();
    EXPECT_TRUE(client.isOldDeviceGone());
}

/// The ways in which a host lets the library do what an audio thread has left behind.
enum class Then { tick, stop, closeDevice, terminate, releaseManager };

TEST_P(LastRelease, OnAnAudioThreadWhileAHostCallHoldsTheLockWaitsForNothing) {
    for (const Then then :
         {Then::tick, Then::stop, Then::closeDevice, Then::terminate, Then::releaseManager}) {
        SCOPED_TRACE(static_cast<int>(then));
        LateClient client(GetParam(), kCases[0]);
        AudioPath& path = client.path;
        client.keepAndClose();
        client.startAnother();

        // A modal control panel holds the lock for as long as the user looks at it.
        std::atomic<bool> panelOpen = false;
        std::atomic<bool> panelClosing = false;
        path.driver->misbehave([&](auto& faults) {
            faults.onCall = [&](Call made) {
                if (made == Call::controlPanel) {
                    panelOpen = true;
                    eventually([&] { return panelClosing.load(); });
                }
            };
        });
        std::thread panel([&] { EXPECT_EQ(path.device->showControlPanel(), kResultOk); });
        eventually([&] { return panelOpen.load(); });
        client.release();
        panelClosing = true;
        panel.join();
        client.stopStepping();
        path.awaitBlocks();
        EXPECT_EQ(client.callsInRelease, 0);

        switch (then) {
        case Then::tick: path.tick(); break;
        case Then::stop: EXPECT_EQ(path.manager->stop(true), kResultOk); break;
        case Then::closeDevice: path.close(); break;
        case Then::terminate: EXPECT_EQ(path.manager->terminate(), kResultOk); break;
        case Then::releaseManager: EXPECT_EQ(path.manager.release()->release(), 0u); break;
        }
        EXPECT_TRUE(client.isOldDeviceGone());
    }
}

} // namespace
} // namespace Kestrova::Quarn
