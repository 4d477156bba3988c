// Port filters at work.
#include "system/audio/audio_path.h"

#include <algorithm>
#include <list>

namespace Kestrova::Quarn {
namespace {

using Filters = AudioPathInEachMode;
QUARN_TEST_IN_EACH_MODE(Filters);

TEST_P(Filters, RunFromTheDriverOutwardsByTheirOrder) {
    path.open();
    std::string calls;
    // The ports are given pointers to the filters, and a list does not move its elements as it
    // grows.
    std::list<Filter> filters;
    for (IPort* const port : {path.input(0), path.output(0)}) {
        for (const uint16_t order : {5, 1, 3}) {
            filters.emplace_back([&calls, order](auto&&...) { calls += std::to_string(order); });
            EXPECT_EQ(port->addFilter(&filters.back(), order), kResultOk);
        }
        // Order 3 is taken on both ports, and that is what refuses the filter: on the output it is
        // not registered at all. The null filter below is accepted at a free order and adds no
        // call.
        EXPECT_EQ(port->addFilter(&filters.front(), 3), kResultFalse);
        EXPECT_EQ(port->addFilter(nullptr, 4), kResultOk);
    }
    path.onBlock = [&](const ClientBlock&) { calls += " client "; };
    ASSERT_EQ(path.manager->start(), kResultOk);
    path.play(2);
    EXPECT_EQ(std::exchange(calls, {}), "135 client 531");

    // The front filter is the input's order 5, unknown to the output, and the back one is the
    // output's order 3. That leaves 1 and 3 on the input, 5 and 1 on the output.
    EXPECT_EQ(path.output(0)->removeFilter(&filters.front()), kResultFalse);
    EXPECT_EQ(path.input(0)->removeFilter(&filters.front()), kResultOk);
    EXPECT_EQ(path.output(0)->removeFilter(&filters.back()), kResultOk);
    path.play(1);
    EXPECT_EQ(calls, "13 client 51");
}

TEST_P(Filters, SeeAndChangeTheSamplesInTheDriversFormat) {
    int64_t passes = 0;
    Filter invert([&](int64_t position, std::span<std::byte> samples, const PortSampleFormat& format) {
        // A block makes two passes, input and output, at the same position: passes 0 and 1 expect
        // 0, passes 2 and 3 expect `kFrames`.
        EXPECT_EQ(position, passes++ / 2 * kFrames);
        EXPECT_EQ(format, (PortSampleFormat{24, 0, false, false}));
        EXPECT_EQ(samples.size(), 3u * kFrames);
        for (std::byte& value : samples)
            value = ~value;
    });
    path.open();
    path.input(0)->addFilter(&invert, 0);
    path.output(0)->addFilter(&invert, 0);
    ASSERT_EQ(path.manager->start(), kResultOk);
    path.play(3);
    // Inverted on the way in and again on the way out, the bits end as they began.
    EXPECT_EQ(path.play(3), "===");

    // With the input silent, its filter makes the smallest negative sample of every one.
    path.tap.feed = [](const Standin::Period& period) { std::ranges::fill(period.inputs[0], std::byte{}); };
    // Three zero bytes become 0xFFFFFF, which is -1 in 24 bits and so -1 / 2^23 as a float.
    path.onBlock = [&](const ClientBlock& block) {
        EXPECT_EQ(std::ranges::count(block.samples(path.input(0)), -0x1p-23f), kFrames);
    };
    path.play(1);
    EXPECT_EQ(passes, 2 * path.blockCount);
}

TEST_P(Filters, ComeAndGoWhileBlocksRun) {
    path.openAndStart();
    path.play(3);

    std::atomic<bool> done = false;
    std::thread host([&] {
        for (int round = 0; round < 40; ++round) {
            IPort* const port = round % 2 ? path.input(0) : path.output(1);
            std::atomic<int> calls = 0;
            // On the heap, where a sanitizer sees a call that comes too late.
            const auto filter = std::make_unique<Filter>([&](auto&&...) { ++calls; });
            EXPECT_EQ(port->addFilter(filter.get(), 0), kResultOk);
            eventually([&] { return calls > 0; });
            // The filter and `calls` are destroyed at the end of the round, so this may return
            // only when no further call can come.
            EXPECT_EQ(port->removeFilter(filter.get()), kResultOk);
        }
        done = true;
    });
    std::string played;
    while (!done)
        played += path.play(1);
    host.join();
    EXPECT_EQ(played.find_first_not_of(AudioPath::kExact), std::string::npos);
}

TEST(FilterRemoval, WaitsForTheFilterThatIsRunning) {
    AudioPath path(Mode::fifo);
    std::atomic<int> blockingCalls = 0;
    path.onSystemCall = [&](SystemCall call) { blockingCalls += call == SystemCall::block; };
    path.openAndStart();
    path.play(3);

    for (IPort* const port : {path.input(0), path.output(0)}) {
        Gate gate;
        std::atomic<int> finishedCalls = 0;
        Filter filter([&](auto&&...) {
            EXPECT_EQ(port->removeFilter(nullptr), kResultFalse); // It must not wait for itself.
            gate.pass();
            ++finishedCalls;
        });
        port->addFilter(&filter, 0);

        // Stays -1 until the removal returns. A 0 would mean that it returned while the filter was
        // still held at the gate.
        std::atomic<int> finishedAtRemoval = -1;
        std::thread host;
        path.playHeldUp(gate, 1, [&](int) {
            blockingCalls = 0;
            host = std::thread([&] {
                EXPECT_EQ(port->removeFilter(&filter), kResultOk);
                finishedAtRemoval = finishedCalls.load();
            });
            constexpr int kMoreThanItsLocks = 4;
            // Ends when the fifth blocking call suggests that the removal is waiting, or when it
            // has returned too early.
            eventually([&] { return blockingCalls > kMoreThanItsLocks || finishedAtRemoval >= 0; });
        });
        // Joining inside the callback would hang, as the removal waits for a filter that is still
        // held there.
        host.join();
        EXPECT_EQ(finishedAtRemoval, 1);
        EXPECT_EQ(path.play(3), "===");
        EXPECT_EQ(finishedCalls, 1);
    }
    // `blockingCalls` is destroyed before `path`, so the observer that counts in it must be gone
    // by then.
    path.stopNow();
    path.onSystemCall = nullptr;
}

} // namespace
} // namespace Kestrova::Quarn
