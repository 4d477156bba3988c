/*
 * Builds the list of named disturbances that an audio path is put through. Each one acts on the
 * path and answers with what was played meanwhile, which is empty when it makes no switches
 * itself. Those of the driver apply in both modes, those of a client that is held up only through
 * the FIFOs.
 */
#include "system/audio/disturbances.h"

namespace Kestrova::Quarn {
namespace {

constexpr int64_t kFrames = AudioPath::kFrames;

Disturbance ofDriver(std::string name, const std::function<void(Standin::LoopbackControl&)>& act) {
    // Copies `act`, since the disturbance runs long after this call has returned.
    return {std::move(name), [act](AudioPath& path) {
                act(*path.driver);
                return std::string();
            }};
}

void addThoseOfTheDriver(std::vector<Disturbance>& all) {
    for (const int32_t periods : {1, 2, 3, 50})
        all.push_back(ofDriver("stall of " + std::to_string(periods),
                               [periods](auto& driver) { driver.stall(periods); }));
    // Whole buffers, single frames and odd amounts such as 2 * 256 + 77 = 589, forwards and back,
    // then distances that reach or exceed the range of 32 bits.
    for (const int64_t frames : {kFrames, int64_t{1}, int64_t{-1}, 2 * kFrames + 77, -2 * kFrames,
                                 int64_t{1} << 30, int64_t{1} << 32, (int64_t{1} << 60) + 3})
        all.push_back(
            ofDriver("jump by " + std::to_string(frames), [frames](auto& driver) { driver.jump(frames); }));
    all.push_back(ofDriver("repeat", [](auto& driver) { driver.repeat(); }));
    all.push_back(ofDriver("resync", [](auto& driver) { driver.send(OksaMessage::resyncRequest); }));

    all.push_back({"negative positions", [](AudioPath& path) {
                       constexpr int64_t kFarBack = int64_t{1} << 62;
                       // Three switches are played far below zero before the same distance leads
                       // back, so what follows is not left at negative positions.
                       path.driver->jump(-kFarBack);
                       const std::string played = path.play(3);
                       path.driver->jump(kFarBack);
                       return played;
                   }});
    all.push_back({"stutter", [](AudioPath& path) {
                       std::string played;
                       // One switch after each jump, so the next break comes before the path has
                       // had a second switch to settle.
                       for (const int64_t frames : {kFrames, -kFrames, 3 * kFrames, int64_t{9}, kFrames}) {
                           path.driver->jump(frames);
                           played += path.play(1);
                       }
                       return played;
                   }});
}

/// The client is stuck for some buffer switches, and the driver may jump after one of them.
struct HoldUp {
    int switches;
    int64_t jump = 0;
    int jumpAfter = 1;
};

std::string holdUp(AudioPath& path, bool inFilter, const HoldUp& held) {
    // Called after each switch with the number done. For {5, -3, 4} it jumps by -3 after the
    // fourth of five switches and by 0 after the others.
    const auto jumpInTime = [&](int done) { path.driver->jump(done == held.jumpAfter ? held.jump : 0); };
    if (!inFilter)
        return path.playHeldUp(path.inCallback, held.switches, jumpInTime);

    // The gate and the filter are locals that the processing thread uses. `playHeldUp` opens the
    // gate and waits for the blocks before it returns, so the filter can then be removed before
    // both go.
    Gate gate;
    Filter filter([&](auto&&...) { gate.pass(); });
    path.input(0)->addFilter(&filter, 0);
    const std::string played = path.playHeldUp(gate, held.switches, jumpInTime);
    path.input(0)->removeFilter(&filter);
    return played;
}

void addThoseOfTheClient(std::vector<Disturbance>& all) {
    // A late jump finds a second block waiting, and others counted as skipped.
    constexpr HoldUp kHoldUps[] = {
        {2}, {3}, {4}, {20}, {2, -3}, {5, -3}, {3, 4 * kFrames}, {3, -3, 2}, {5, -3, 4}, {8, 77, 4}};
    // Each hold-up is tried at two places, inside a port's filter and in the client's callback,
    // which makes 20 disturbances with names such as "filter held for 5, jump by -3 after 4".
    for (const bool inFilter : {false, true})
        for (const HoldUp& held : kHoldUps)
            all.push_back({std::string(inFilter ? "filter" : "callback") + " held for " +
                               std::to_string(held.switches) + ", jump by " + std::to_string(held.jump) +
                               " after " + std::to_string(held.jumpAfter),
                           [=](AudioPath& path) { return holdUp(path, inFilter, held); }});
}

} // namespace

std::vector<Disturbance> disturbancesIn(Mode mode) {
    std::vector<Disturbance> all;
    addThoseOfTheDriver(all);
    // Holding up a block needs switches that go on without it. In direct mode a switch plays its
    // own input, so it has to have its block done.
    if (mode == Mode::fifo)
        addThoseOfTheClient(all);
    return all;
}

} // namespace Kestrova::Quarn
