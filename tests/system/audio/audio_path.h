// What the tests of the audio path share.
#pragma once

#include "system/audio/import_watch.h"
#include "system/rig.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

namespace Kestrova::Quarn {

enum class Mode { direct, fifo };

inline std::ostream& operator<<(std::ostream& stream, Mode mode) {
    return stream << (mode == Mode::direct ? "direct" : "fifo");
}

/// Runs the tests of an `AudioPathInEachMode`.
#define QUARN_TEST_IN_EACH_MODE(Suite)                                                                       \
    INSTANTIATE_TEST_SUITE_P(, Suite, testing::Values(Mode::direct, Mode::fifo),                             \
                             testing::PrintToStringParamName())

/// Holds up the processing thread where it calls `pass`.
class Gate {
public:
    void close() { closed = true; }
    void open();
    void pass();
    void awaitArrival() {
        eventually([this] { return occupied.load(); });
    }

private:
    std::mutex mutex;
    std::condition_variable opened;
    std::atomic<bool> closed = false;
    std::atomic<bool> occupied = false;
};

class Filter final : public Standin::Uncounted<IPortFilterCallback> {
public:
    using Work = std::function<void(int64_t position, std::span<std::byte> samples, const PortSampleFormat&)>;

    explicit Filter(Work work) : work(std::move(work)) {}

    void process(int64_t position, void* samples, int32_t frames, const PortSampleFormat* format) override {
        const auto bytes = static_cast<std::size_t>(frames * format->containerBits / 8);
        work(position, {static_cast<std::byte*>(samples), bytes}, *format);
    }

private:
    const Work work;
};

struct TimePosition {
    int64_t timeCode;
    bool running;
    int64_t timeNs;
    int64_t position;
    int32_t frames;

    bool operator==(const TimePosition&) const = default;
};

class TimeListener final : public Standin::Uncounted<ITimePositionListener> {
public:
    explicit TimeListener(std::function<void(const TimePosition&)> hear) : hear(std::move(hear)) {}

    void onTimePosition(int64_t timeCode, bool running, int64_t timeNs, int64_t position,
                        int32_t frames) override {
        hear({timeCode, running, timeNs, position, frames});
    }

private:
    const std::function<void(const TimePosition&)> hear;
};

/// A rig whose client copies each input to its output, and whose driver feeds noise into two channels of
/// different widths. Nothing in it depends on how fast a thread is.
class AudioPath : public Rig {
public:
    static constexpr int32_t kFrames = 256;
    static constexpr int32_t kFadeFrames = 240; ///< 5 ms at 48 kHz.

    // What the outputs of one buffer switch can hold. A run of switches reads as a text.
    static constexpr char kSilence = '_';
    static constexpr char kFadeIn = '/'; ///< The end of it is exact.
    static constexpr char kExact = '='; ///< The input of this switch, or through the FIFOs of the one before.
    static constexpr char kOther = '?';

    /// Through the FIFOs a block races the driver's thread, which goes on to fetch its output.
    enum class Finish { beforeOutputStep, afterOutputStep };

    explicit AudioPath(Mode mode, const RigSetup& setup = {});
    ~AudioPath();

    /// Makes buffer switches, each with its block, and answers what they played.
    std::string play(int switches);
    /// Likewise, while the block of the first switch stays at `gate`. Then it lets all blocks finish.
    std::string playHeldUp(Gate& gate, int switches, const std::function<void(int done)>& afterEach = {});

    /// Runs `stop`, and `drain` on this thread when the stop has given its orders and begins to wait.
    void draining(const std::function<void()>& stop, const std::function<void()>& drain);
    void stopDraining(bool immediate, const std::function<void()>& drain);
    void stopNow();

    const Mode mode;
    Finish finish = Finish::afterOutputStep;
    Gate inCallback;
    std::function<void(const ClientBlock&)> onBlock; ///< After the copy.
    std::function<void(SystemCall)> onSystemCall;
    Standin::Tap tap; ///< Sees each switch of `play`, from closest to the library.

private:
    using Channels = std::vector<std::vector<std::byte>>;

    void feed(const Standin::Period& period);
    char judge(const Standin::Period& period);
    void finishNextBlockFirst();
    void observe(SystemCall call);

    std::minstd_rand noise;
    Channels fed;
    Channels fedBefore;

    const std::thread::id testThread = std::this_thread::get_id();
    std::function<void()> beforeWait; ///< Once, on the test's thread.
    std::function<void()> afterWake;  ///< Likewise.
    std::atomic<bool> processingWaits = false;
    const ImportWatch watch{[this](SystemCall call) { observe(call); }};
};

struct AudioPathInEachMode : testing::TestWithParam<Mode> {
    static constexpr int32_t kFrames = AudioPath::kFrames;

    AudioPath path{GetParam()};
    const bool direct = GetParam() == Mode::direct;
};

} // namespace Kestrova::Quarn
