#pragma once

#include "standins/guarded.h"
#include "standins/loopback/control.h"
#include "system/scenario/client.h"
#include "system/scenario/oracle.h"
#include "system/scenario/random.h"

#include <functional>

namespace Kestrova::Quarn::Scenario {

/// The thread behind the loopback driver. Whenever the driver is started it switches buffers as fast as
/// it can, so every stop finds its drain at once, and has the oracle hear each of them.
///
/// It waits for each block before the next switch, which makes a slow machine no disturbance. A switch
/// that does not wait, on purpose or because no block has shown us its list yet, counts as one.
///
/// Any thread may call it. A misdeed is carried out between two buffer switches.
class Hardware {
public:
    /// `throwing`: the position and the notice that the output is ready throw.
    enum class Outage { vanished, noPosition, throwing };
    /// What follows a buffer switch.
    enum class Pace { awaitBlock, awaitStall, hurry, dawdle };

    /// Resets the driver's settings and faults, and draws the first layout.
    Hardware(Standin::LoopbackControl& driver, Client& client, Random random);
    ~Hardware();

    // Misdeeds

    void post(std::function<void()> deed);
    /// Ends by itself after so many buffer switches or naps, since a stop may be waiting for the drain.
    void beginOutage(Outage outage, int32_t turns);
    /// An outage for just as long as `call` takes.
    void whileUnplugged(const std::function<void()>& call);
    void changePace(Pace pace, int32_t callbacks, Client::Place stallAt = Client::Place::nowhere);
    void flipMode();
    /// The next driver object has other channels, sample types, buffer size and features.
    void changeLayout() { layoutDue = true; }
    /// Asks for a reset from inside the next such call.
    void ambush(Standin::Call call) { ambushed = call; }
    /// Ends all misbehaviour, and returns when it is over.
    void behave();

    // Observations

    /// The library may have cut the stream to fade it in again.
    void noteRestart();
    /// Returns when the driver has switched that many buffers, or would have.
    void letTurnsPass(int32_t count) const;
    /// Tells one start of the driver from the next.
    uint32_t streamSerial() const { return startedSerial; }
    /// Waits until the running stream had its time to recover, and answers the oracle's lapse. Nothing
    /// may be about to stop it. Answers nothing when `calledOff` comes true first.
    std::optional<std::string> awaitRecovery(const std::function<bool()>& calledOff);

private:
    void onCall(Standin::Call call);
    void drawLayout();

    void run();
    void endOutage();
    void feed(const Standin::Period& period);
    void read(const Standin::Period& period);
    /// Whether the library cannot learn the position, and so misses this buffer switch.
    bool isSwitchLost() const;
    bool keepPace();
    /// Posts `deed` and waits for it.
    void perform(const std::function<void()>& deed);

    Standin::LoopbackControl& driver;
    Client& client;

    /// What the latest driver object was made with.
    struct Layout {
        Random random{0};
        Oracle::Wiring wiring;
        bool withTime = false;
    };
    Standin::Guarded<Layout> layout;
    Standin::Guarded<std::vector<std::function<void()>>> deeds;
    Hint<bool> hasDeeds;
    Hint<bool> layoutDue;
    Hint<Standin::Call> ambushed = Standin::Call::enum_end;
    Hint<uint32_t> startedSerial;
    Hint<int64_t> turns;
    Hint<bool> heardEnough;
    Hint<bool> quitting;

    // The thread's own
    std::optional<Oracle> oracle;
    uint32_t judgedSerial = 0;
    bool switchesWithTime = false;
    int64_t expectedPosition = 0;
    bool reportedWrongAudio = false;
    std::optional<Outage> outage;
    int32_t outageTurns = 0;
    Pace pace = Pace::awaitBlock;
    int32_t pacedCallbacks = 0;

    std::thread thread;
};

} // namespace Kestrova::Quarn::Scenario
