/*
 * Drives ring buffers whose samples are addressed by stream position, through a writer that may
 * leap ahead and a reader that may ask for too much, too early or too late. Sample values are
 * derived from their positions, so each read shows where its data came from. Fixed cases come
 * first, then scenarios, a random comparison with a simple model, and runs with two threads. An
 * input needs `seekReader` before it can be read, while an output can be read from its start once
 * `restartAt` or a first write has set it.
 */
#include "devices/port/stamped_ring_buffer.h"

#include "thrown_plain_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace Kestrova::Quarn {
namespace {

using enum Transfer;
using Samples = std::vector<int32_t>;

constexpr int32_t kPeriod = 4;
constexpr int32_t kBytes = sizeof(int32_t);

/// Samples that tell their position, and are never silent.
Samples streamAt(int64_t position, int32_t count = kPeriod) {
    Samples samples(count);
    // The remainder keeps the values within 32 bits even at positions near 2^40, and the 1 keeps
    // position 0 from looking like silence. Position 4 gives 5, 6, 7, 8.
    std::iota(samples.begin(), samples.end(), static_cast<int32_t>(position % 1'000'000'000) + 1);
    return samples;
}

const Samples kSilence(kPeriod);

/// A FIFO whose blocks are one period long.
template <class Ring>
struct Fifo {
    explicit Fifo(int32_t periods) : ring(periods, kPeriod, kPeriod, kBytes) {}

    Transfer write(int64_t position) { return ring.write(position, streamAt(position).data()); }

    std::optional<Samples> read(int64_t position) {
        // Filled with -1, which is neither silence nor a sample from `streamAt` at a position from
        // 0 up, so a sample that a done read left untouched stands out.
        Samples samples(kPeriod, -1);
        return ring.read(position, samples.data()) == done ? std::optional(samples) : std::nullopt;
    }

    Ring ring;
};

using InputFifo = Fifo<StampedInputBuffer>;
using OutputFifo = Fifo<StampedOutputBuffer>;

TEST(StampedRing, CarriesBlocksOfAnotherSizeAroundTheEnd) {
    constexpr int32_t kBlock = 5;
    for (const int32_t width : {2, 3, 4}) {
        StampedInputBuffer ring(3, kPeriod, kBlock, width);
        // 60 samples are a multiple of the period, the block and the ring of 12, so the ring goes
        // round five times. At the greatest width they are 240 bytes, which still count up from 1
        // without wrapping.
        std::vector<uint8_t> sent(size_t{60} * width);
        std::iota(sent.begin(), sent.end(), uint8_t{1});
        std::vector<uint8_t> received(sent.size());

        ASSERT_EQ(ring.write(0, sent.data()), done);
        ASSERT_EQ(ring.seekReader(0), done);
        for (int64_t written = kPeriod, read = 0; read < 60; read += kBlock) {
            // Writes just enough for the next block. At most 8 samples are then unread, so the
            // ring of 12 always has room, and the last write ends at exactly 60.
            for (; written < read + kBlock; written += kPeriod)
                ASSERT_EQ(ring.write(written, &sent[written * width]), done) << written;
            ASSERT_EQ(ring.read(read, &received[read * width]), done) << read;
        }
        EXPECT_EQ(received, sent) << width;
    }
}

TEST(StampedRing, FillsExactlyAndThenRefusesWithoutHarm) {
    for (const int64_t first : {0, kPeriod}) { // The reader at the ring's start, and in its middle.
        InputFifo fifo(2);
        for (int64_t position = 0; position <= first; position += kPeriod)
            ASSERT_EQ(fifo.write(position), done);
        ASSERT_EQ(fifo.ring.seekReader(first), done);

        EXPECT_EQ(fifo.write(first + kPeriod), done);
        // The ring of 8 samples holds two unread periods now. The refusal must leave them as they
        // are, which the next reads prove.
        EXPECT_EQ(fifo.write(first + 2 * kPeriod), refused);
        EXPECT_EQ(fifo.read(first), streamAt(first));
        EXPECT_EQ(fifo.write(first + 2 * kPeriod), done);
        EXPECT_EQ(fifo.read(first + kPeriod), streamAt(first + kPeriod));
        EXPECT_EQ(fifo.read(first + 2 * kPeriod), streamAt(first + 2 * kPeriod));
        EXPECT_FALSE(fifo.read(first + 3 * kPeriod));
    }
}

TEST(StampedRing, AReadOfWhatHasNotComeMakesRoomForIt) {
    // Ahead of the writer, at the writer, and in part behind it.
    for (const int64_t position : {100, 8, 6}) {
        InputFifo fifo(2);
        fifo.write(0);
        fifo.write(4);
        ASSERT_EQ(fifo.ring.seekReader(0), done);

        // A refused read that reaches past the writer moves the reader up to the writer and gives
        // up what was unread. At 6 it wants samples 6 to 9 while the writer stands at 8. The full
        // ring would refuse the next write if the reader had stayed at 0.
        EXPECT_FALSE(fifo.read(position));
        EXPECT_EQ(fifo.write(8), done) << position;
        EXPECT_EQ(fifo.write(12), done);
        EXPECT_EQ(fifo.read(8), streamAt(8));
    }
}

TEST(StampedRing, AnInputWithoutAReaderKeepsTheNewest) {
    // With no reader to protect, writes go over the oldest samples. After five periods the writer
    // is at 20 and the ring of 8 holds 12 to 19.
    InputFifo fifo(2);
    for (int64_t position = 0; position < 20; position += kPeriod)
        ASSERT_EQ(fifo.write(position), done);
    // Position 16 is in the ring, but no reader has been placed yet.
    EXPECT_FALSE(fifo.read(16));

    // Overwritten, not yet written, and a distance that is 0 in 32 bits.
    for (const int64_t position : {int64_t{11}, int64_t{21}, 20 - (int64_t{1} << 30)})
        EXPECT_EQ(fifo.ring.seekReader(position), refused) << position;
    ASSERT_EQ(fifo.ring.seekReader(12), done);
    EXPECT_FALSE(fifo.read(8));
    EXPECT_FALSE(fifo.read(16 - (int64_t{1} << 30)));
    // Samples 12 to 19 are unread and fill the ring. Had one of the refused reads moved the
    // reader, there would be room here.
    EXPECT_EQ(fifo.write(20), refused) << "a stale read has moved the reader";
    EXPECT_EQ(fifo.read(12), streamAt(12));

    // The reset forgets both the writer and the reader: the leap to 1000 is no gap, and reading
    // needs a new `seekReader`.
    fifo.ring.reset();
    EXPECT_EQ(fifo.write(1000), done);
    EXPECT_FALSE(fifo.read(1000));
}

TEST(StampedRing, AGapIsSilence) {
    // Within the ring, beyond it, and so long that its bytes are 0 in 32 bits.
    for (const int64_t gap : {int64_t{kPeriod}, int64_t{50}, int64_t{1} << 30}) {
        InputFifo fifo(3);
        for (const int64_t position : {0, 4, 8})
            fifo.write(position);
        const int64_t position = 12 + gap;

        // The writer stood at 12. The samples it skipped count as written, so the period before
        // the new block can be sought and read as silence.
        EXPECT_EQ(fifo.write(position), afterGap) << gap;
        ASSERT_EQ(fifo.ring.seekReader(position - kPeriod), done);
        EXPECT_EQ(fifo.read(position - kPeriod), kSilence);
        EXPECT_EQ(fifo.read(position), streamAt(position));
    }
}

TEST(StampedRing, AGapStopsAtTheReader) {
    InputFifo fifo(3);
    fifo.write(0);
    ASSERT_EQ(fifo.ring.seekReader(0), done);

    // The gap from 4 to 12 takes all 8 free samples, which leaves no room for the block itself.
    // The write is refused, yet its silence stays in the ring and the writer now stands at 12.
    EXPECT_EQ(fifo.write(12), refused);
    EXPECT_EQ(fifo.read(0), streamAt(0));
    EXPECT_EQ(fifo.read(4), kSilence);
    EXPECT_EQ(fifo.read(8), kSilence);
    EXPECT_FALSE(fifo.read(12));
}

TEST(StampedRing, AnEmptyRingLeapsOverAStallOfAnyLength) {
    for (const int64_t position : {int64_t{12}, int64_t{4000}, (int64_t{1} << 40) + kPeriod}) {
        InputFifo fifo(2);
        fifo.write(0);
        ASSERT_EQ(fifo.ring.seekReader(0), done);
        ASSERT_TRUE(fifo.read(0));

        // The gap is at least the whole ring of 8, so silence fills it and the block finds no
        // room. As nothing was unread, the writer still goes straight to the new position instead
        // of creeping there a ring at a time, and the next period gets in once a read has emptied
        // the ring.
        EXPECT_EQ(fifo.write(position), refused) << position;
        EXPECT_FALSE(fifo.read(position));
        EXPECT_EQ(fifo.write(position + kPeriod), afterGap) << position;
        EXPECT_EQ(fifo.read(position + kPeriod), streamAt(position + kPeriod));
    }
}

TEST(StampedRing, ARepeatedPositionGoesInAsTheNext) {
    InputFifo fifo(3);
    fifo.write(8);
    // Positions in the ring are counted back from the writer, and this write leaves it at 12
    // again. The new block therefore lies at 8, and the one written there before is now found at
    // 4.
    EXPECT_EQ(fifo.ring.write(8, streamAt(500).data()), done);
    ASSERT_EQ(fifo.ring.seekReader(4), done);
    EXPECT_EQ(fifo.read(4), streamAt(8));
    EXPECT_EQ(fifo.read(8), streamAt(500));
}

/// Samples that tell their stream and their position, and are never silent.
Samples stampedAt(int32_t stream, int64_t position) {
    Samples samples(kPeriod);
    for (int32_t i = 0; i < kPeriod; ++i)
        samples[i] = static_cast<int32_t>(((position + i) & 0xFF'FFFF) + 1 + (int64_t{stream} << 24));
    return samples;
}

/// One step of a scenario. A write puts in the samples of the current stream, which each reset or restart
/// begins anew; a read expects `samples`, or nothing when it is refused.
struct Step {
    enum Operation { write, read, seek, reset, restart } operation;
    int64_t position = 0;
    Transfer answer = done;
    std::optional<Samples> samples = std::nullopt;
};

struct Scenario {
    const char* name;
    bool output;
    std::vector<Step> steps;
};

template <class Ring>
void play(const Scenario& scenario) {
    Fifo<Ring> fifo(3);
    int32_t stream = 0;
    for (size_t index = 0; index < scenario.steps.size(); ++index) {
        const Step& step = scenario.steps[index];
        const std::string where = std::string(scenario.name) + ", step " + std::to_string(index);
        switch (step.operation) {
        case Step::write:
            EXPECT_EQ(fifo.ring.write(step.position, stampedAt(stream, step.position).data()), step.answer)
                << where;
            break;
        case Step::read: {
            Samples samples(kPeriod, -1);
            const bool read = fifo.ring.read(step.position, samples.data()) == done;
            // A read is judged by its samples alone; `answer` is compared for writes and seeks.
            EXPECT_EQ(read ? std::optional(samples) : std::nullopt, step.samples) << where;
            break;
        }
        case Step::seek: EXPECT_EQ(fifo.ring.seekReader(step.position), step.answer) << where; break;
        case Step::reset:
            fifo.ring.reset();
            ++stream;
            break;
        case Step::restart:
            // `restartAt` is called on output rings only, so the branch is settled at compile time
            // and the template also builds for inputs.
            if constexpr (std::is_same_v<Ring, StampedOutputBuffer>)
                fifo.ring.restartAt(step.position);
            ++stream;
            break;
        }
    }
}

TEST(StampedRing, ADoneReadGivesOnlyItsOwnPositionsOfTheCurrentStream) {
    using enum Step::Operation;
    const auto gives = [](int32_t stream, int64_t position) {
        return Step{read, position, done, stampedAt(stream, position)};
    };
    const auto givesSilence = [](int64_t position) { return Step{read, position, done, kSilence}; };
    const auto refuses = [](int64_t position) { return Step{read, position, refused}; };
    // The smallest 64-bit number marks the absence of a position, so -1 and the other negative
    // numbers remain real positions.
    constexpr int64_t kSmallest = std::numeric_limits<int64_t>::min();
    // Each ring holds 12 samples. In the second scenario the writer is at -8 and the reader at
    // -20, so the ring is full until one read frees a period. After a reset or restart the old
    // samples still lie in memory, and the seeks and reads aimed behind the new start must not
    // reach them.
    const Scenario scenarios[] = {
        {"a leap from a negative position leaves silence behind it",
         false,
         {{write, -8}, {write, 100, afterGap}, {seek, 96}, givesSilence(96), gives(0, 100)}},
        {"a reader at a negative position holds the writer back",
         false,
         {{write, -20},
          {write, -16},
          {write, -12},
          {seek, -20},
          {write, -8, refused},
          gives(0, -20),
          {write, -8},
          gives(0, -16)}},
        {"a writer at -1 has a position",
         false,
         {{write, -5}, {write, 11, afterGap}, {seek, 3}, givesSilence(3), gives(0, 11)}},
        {"the smallest position is none",
         false,
         {{write, kSmallest, refused},
          {write, kSmallest + 1},
          {seek, kSmallest + 1},
          gives(0, kSmallest + 1)}},
        {"a seek behind a writer that has written nothing since a reset",
         false,
         {{write, 0},
          {write, 4},
          {write, 8},
          {reset},
          {seek, -5, refused},
          refuses(-5),
          {write, 0},
          {seek, -4, refused},
          refuses(-4),
          {seek, 0},
          gives(1, 0)}},
        {"a seek behind what a fresh output has written",
         true,
         {{write, 0},
          {write, 4},
          {write, 8},
          {restart, 20},
          {write, 20},
          {seek, 16, refused},
          {seek, 20},
          gives(1, 20)}},
        {"a fresh output refuses what lies before its start",
         true,
         {{write, 0}, {write, 4}, {write, 8}, {restart, 16}, refuses(12), {write, 16}, gives(1, 16)}},
        {"a fresh output that went round gives its newest ring",
         true,
         {{write, 0},
          {write, 4},
          {write, 8},
          {restart, 16},
          {write, 16},
          {write, 20},
          {write, 24},
          refuses(12),
          gives(1, 16),
          gives(1, 20)}},
    };
    for (const Scenario& scenario : scenarios)
        if (scenario.output)
            play<StampedOutputBuffer>(scenario);
        else
            play<StampedInputBuffer>(scenario);
}

TEST(StampedRing, RefusesANegativeCount) {
    StampedRingBuffer ring(2 * kPeriod, kBytes);
    const Samples sent = streamAt(0, 2 * kPeriod);
    ASSERT_EQ(ring.write(0, 2 * kPeriod, sent.data()), done);
    ASSERT_EQ(ring.seekReader(0), done);

    Samples received(2 * kPeriod, -1);
    // A negative count must move neither the writer nor the reader. The full read below would
    // otherwise be refused or give other samples.
    EXPECT_EQ(ring.write(2 * kPeriod, -1, sent.data()), refused);
    EXPECT_EQ(ring.read(0, -1, received.data()), refused);
    EXPECT_EQ(ring.read(0, 2 * kPeriod, received.data()), done);
    EXPECT_EQ(received, sent);
}

TEST(StampedRing, AFreshOutputIsReadableOnceItHasAWholePeriod) {
    OutputFifo fifo(3);
    EXPECT_FALSE(fifo.ring.canRead(-10));
    // The stream starts inside the period from 1000 to 1003. The two samples before the start
    // count as silence, so that period is whole as soon as 1002 and 1003 are written.
    fifo.ring.restartAt(1002);
    EXPECT_FALSE(fifo.ring.canRead(1000));
    EXPECT_EQ(fifo.write(1002), done);

    // After one write the stream ends at 1006. A read at 1002 needs samples up to 1005 and fits,
    // one at 1003 would need 1006, and 999 lies before the period in which the stream starts.
    const struct {
        int64_t position;
        bool readable;
    } cases[] = {{1000, true}, {1002, true}, {1003, false}, {999, false}, {1000 - (int64_t{1} << 30), false}};
    for (const auto& [position, readable] : cases)
        EXPECT_EQ(fifo.ring.canRead(position), readable) << position;
    EXPECT_EQ(fifo.read(1000), (Samples{0, 0, 1003, 1004}));
}

// A writer that has filled the ring exactly since the restart stands where the stream began, as it does
// before its first write. Every period in the ring can be read, and `canRead` must say so.
TEST(StampedRing, AnOutputFilledToTheBrimIsReadableInEveryPeriod) {
    constexpr int32_t kPeriods = 3;
    constexpr int32_t kFrames = kPeriods * kPeriod;
    const struct {
        int64_t restart; ///< At no position, the first write begins the stream.
        int32_t blockFrames;
    } cases[] = {
        {0, kPeriod}, {kPeriod, kPeriod / 2}, {100 * kPeriod, kFrames / 2}, {0, kFrames}, {-1, kPeriod}};
    for (const auto& [restart, blockFrames] : cases) {
        StampedOutputBuffer ring(kPeriods, kPeriod, blockFrames, kBytes);
        ring.restartAt(restart);
        // A negative restart sets no position, so the first write, here at 8, decides where the
        // stream begins.
        const int64_t first = restart < 0 ? 2 * kPeriod : restart;
        for (int64_t position = first; position < first + kFrames; position += blockFrames)
            ASSERT_EQ(ring.write(position, streamAt(position, blockFrames).data()), done) << position;

        EXPECT_FALSE(ring.canRead(first - kPeriod)) << "before the stream";
        // Each period is asked for before the first read, since reading moves the reader on.
        for (int64_t position = first; position < first + kFrames; position += kPeriod)
            EXPECT_TRUE(ring.canRead(position))
                << "restart " << restart << ", blocks of " << blockFrames << ", at " << position;
        for (int64_t position = first; position < first + kFrames; position += kPeriod) {
            Samples samples(kPeriod, -1);
            EXPECT_EQ(ring.read(position, samples.data()), done) << position;
            EXPECT_EQ(samples, streamAt(position)) << position;
        }
    }
}

TEST(StampedRing, AnOutputIsNeverReadableAtNoPosition) {
    constexpr int64_t kSmallest = std::numeric_limits<int64_t>::min();
    OutputFifo fifo(3);
    ASSERT_EQ(fifo.write(0), done);
    // A position behind the writer is no gap: the block goes in as the next one, and the writer
    // takes its position from it.
    ASSERT_EQ(fifo.write(kSmallest + 1), done); // The samples behind it count as those before it.
    EXPECT_TRUE(fifo.ring.canRead(kSmallest + 1));
    // The ring does hold samples around here, but this number means no position and has to be
    // refused first.
    EXPECT_FALSE(fifo.ring.canRead(kSmallest));
}

TEST(StampedRing, AnOutputThatRanDryBeginsAfresh) {
    OutputFifo fifo(3);
    for (const int64_t position : {0, 4, 8})
        ASSERT_EQ(fifo.write(position), done);
    for (const int64_t position : {0, 4, 8})
        EXPECT_EQ(fifo.read(position), streamAt(position));

    // The reader had taken everything, so the leap from 12 to 102 starts a new stream instead of
    // counting as a gap. Its start falls inside the period from 100 to 103, whose first two
    // samples read as silence.
    EXPECT_EQ(fifo.write(102), done);
    EXPECT_FALSE(fifo.read(96)) << "before the fresh stream, where the writer goes next";
    EXPECT_EQ(fifo.read(100), (Samples{0, 0, 103, 104}));
    // The writer is at 106 and the reader at 104, so two samples are still unread. The stream goes
    // on, and the leap is a gap of 4.
    EXPECT_EQ(fifo.write(110), afterGap) << "the reader has not caught up";
}

/// The driver's thread reads a fresh stream's first period as soon as `canRead` says so, and that may be
/// between any two steps of the processing thread's writes. Here the reader runs after every step of the
/// writer's that it could see, on the writer's own thread, so every order is tried and none by chance.
TEST(StampedRing, AnOutputGivesWhatCanReadPromisedBetweenAnyTwoStepsOfTheWriter) {
    struct Reader {
        StampedOutputBuffer& ring;
        int64_t position;
        Samples samples = Samples(kPeriod, -1);
        std::optional<Transfer> result{};

        // Static, with the reader passed as an untyped pointer, because the hook is given as a
        // function and its context.
        static void step(void* context) {
            Reader& reader = *static_cast<Reader*>(context);
            // Reads only once, at the first step where `canRead` agrees. That is the earliest
            // moment, when a promise made too soon would show.
            if (!reader.result && reader.ring.canRead(reader.position))
                reader.result = reader.ring.read(reader.position, reader.samples.data());
        }
    };

    const struct {
        int64_t start;
        int32_t blockFrames;
    } cases[] = {{0, kPeriod}, {1002, kPeriod}, {8, 2 * kPeriod}, {-1, kPeriod}, {-4000, 3 * kPeriod}};
    for (const auto& [start, blockFrames] : cases) {
        StampedOutputBuffer ring(8, kPeriod, blockFrames, kBytes);
        // A stream restarted at no position begins at its first write.
        const int64_t first = start < 0 ? 40 : start;
        // The reader asks for the whole period in which the stream begins: for a start at 1002
        // that is 1000.
        Reader reader{ring, first - first % kPeriod};
        // Only the first pair of hooks is set, the one that runs between the writer's steps.
        ring.setStepHooks({&Reader::step, &reader}, {});
        // The second round restarts a ring that still holds samples of the first, some of them
        // unread.
        for (int round = 0; round < 2; ++round) {
            reader.result.reset();
            ring.restartAt(start);
            for (const int64_t position : {first, first + blockFrames})
                ASSERT_EQ(ring.write(position, streamAt(position, blockFrames).data()), done);

            EXPECT_EQ(reader.result, done) << start << " in round " << round;
            Samples expected(first % kPeriod, 0); // Before the stream's start, within its period.
            const Samples written = streamAt(first);
            // The silence at the front pushes as many samples out at the end, so a start at 1002
            // expects 0, 0, 1003, 1004.
            expected.insert(expected.end(), written.begin(), written.end() - (first % kPeriod));
            EXPECT_EQ(reader.samples, expected) << start;
        }
    }
}

// A sample width or a period of 0 leaves a capacity of 0, where no position can have a place. Each
// call has to refuse before it looks for one.
TEST(StampedRing, WithoutStorageRefusesEverything) {
    const struct { int32_t period, width; } cases[] = {{kPeriod, 0}, {0, kBytes}};
    for (const auto& [period, width] : cases) {
        Samples samples(kPeriod);
        StampedOutputBuffer ring(3, period, kPeriod, width);
        ring.restartAt(7);
        EXPECT_EQ(ring.capacity(), 0);
        EXPECT_EQ(ring.write(100, samples.data()), refused);
        EXPECT_EQ(ring.read(100, samples.data()), refused);
        EXPECT_EQ(ring.seekReader(-1), refused);
        EXPECT_FALSE(ring.canRead(0));
    }
}

TEST(StampedRing, AnImpossibleSizeThrows) {
    // Negative, bytes beyond 31 bits, bytes that wrap to a few, and samples that do.
    const struct {
        // With 4 bytes per sample, 2 * 2^28 samples are 2^31 bytes, one more than 31 bits can
        // hold. One period of 2^30 + 1 samples wraps to 4 bytes, and four such periods wrap to 4
        // samples.
        int32_t periods, frames;
    } cases[] = {{2, -1}, {2, 1 << 28}, {1, (1 << 30) + 1}, {4, (1 << 30) + 1}};
    for (const auto& size : cases)
        EXPECT_EQ(thrownPlainText([&] { StampedInputBuffer(size.periods, size.frames, 1, kBytes); }),
                  "Not enough memory!")
            << size.frames;
}

/// What an input FIFO holds by position: what was written, silence where none came, how far the reader is
/// behind the writer, and how much the writer has put behind it. Its writes go only forwards; a repeated
/// position has a test of its own.
class InputModel {
public:
    static constexpr int32_t kPeriod = 4, kBlock = 3, kCapacity = 3 * kPeriod;

    Transfer write(int64_t position) {
        // Without a reader nothing needs protecting, so the whole ring counts as room.
        const int64_t room = reader ? kCapacity - unread : kCapacity;
        if (reader && unread == kCapacity)
            return refused;
        Transfer result = done;
        // A negative writer means that nothing has been written, so the first write may start
        // anywhere without a gap.
        if (writer >= 0 && position > writer) {
            const int64_t gap = position - writer;
            const int64_t filled = std::min(gap, room);
            unread += filled;
            behindWriter = std::min<int64_t>(kCapacity, behindWriter + filled);
            // A gap that does not fit moves the writer only as far as its silence went in. With 8
            // samples free, a leap from 4 to 20 stops at 12. If the ring was empty, the writer
            // goes all the way to 20.
            writer = gap < room || room == kCapacity ? position : writer + filled;
            if (reader && gap >= room)
                return refused;
            result = afterGap;
        }
        // The gap may fit and the block not: 8 free samples less a gap of 6 leave 2. The silence
        // stays in, so a later retry at the same position sees no gap and answers `done`.
        if (kPeriod > (reader ? kCapacity - unread : kCapacity))
            return refused;
        for (int64_t i = 0; i < kPeriod; ++i)
            written[position + i] = streamAt(position + i, 1)[0];
        writer = position + kPeriod;
        unread += kPeriod;
        behindWriter = std::min<int64_t>(kCapacity, behindWriter + kPeriod);
        return result;
    }

    std::optional<Samples> read(int64_t position) {
        if (!reader || (unread == 0 && *reader == writer))
            return std::nullopt;
        const int64_t behind = writer - position;
        // The position lies before the oldest unread sample. Such a read is refused and leaves the
        // reader where it is, unlike the next case.
        if (behind > unread)
            return std::nullopt;
        // The block has not come in full, so the reader gives up what is unread and joins the
        // writer. With the writer at 8, a read at 6 finds 2 of its 3 samples.
        if (behind < kBlock) {
            reader = writer;
            unread = 0;
            return std::nullopt;
        }
        Samples samples;
        for (int64_t i = 0; i < kBlock; ++i)
            samples.push_back(written.contains(position + i) ? written[position + i] : 0);
        // A read ahead of the reader skips what lies between. With 12 unread up to position 12, a
        // read at 3 leaves the reader at 6 and 6 samples unread.
        reader = position + kBlock;
        unread = behind - kBlock;
        return samples;
    }

    Transfer seekReader(int64_t position) {
        // A seek may go back over samples already read, as long as they are still in the ring and
        // were written or filled with silence.
        if (writer < 0 || position > writer || writer - position > behindWriter)
            return refused;
        reader = position;
        unread = writer - position;
        return done;
    }

    int64_t writer = -1;
    std::optional<int64_t> reader;
    int64_t unread = 0;
    int64_t behindWriter = 0;
    std::map<int64_t, int32_t> written;
};

TEST(StampedRing, GivesEachReadWhatAModelHolds) {
    using Model = InputModel;
    // The fixed seed makes each run take the same steps, so a failing step number can be found
    // again.
    std::mt19937 draws(7);
    const auto draw = [&](int64_t below) { return static_cast<int64_t>(draws() % below); };
    StampedInputBuffer ring(3, Model::kPeriod, Model::kBlock, kBytes);
    Model model;
    int reads = 0;
    // Stops at the first failure, because the ring and the model may differ in state from then on
    // and later steps would tell nothing.
    for (int step = 0; step < 20'000 && !HasFailure(); ++step) {
        const int64_t writer = std::max<int64_t>(model.writer, 0);
        const int64_t next = model.reader.value_or(0);
        // Of eight draws three write, four read and one may seek.
        switch (draw(8)) {
        case 0:
        case 1:
        case 2: {
            // Mostly on, sometimes after a gap, and now and then more than a ring ahead.
            const int64_t leap = draw(4) > 0 ? 0 : draw(2) > 0 ? 1 + draw(8) : Model::kCapacity + draw(40);
            const int64_t position = writer + leap;
            EXPECT_EQ(ring.write(position, streamAt(position).data()), model.write(position)) << step;
            break;
        }
        case 7:
            // Once there is a reader, seven of eight seeks are dropped, so that long runs of plain
            // reading and writing come about.
            if (model.reader && draw(8) > 0)
                break;
            {
                // Up to 14 samples back, a little more than the ring of 12 holds, so refused seeks
                // are tried too.
                const int64_t position = writer - draw(Model::kCapacity + 3);
                EXPECT_EQ(ring.seekReader(position), model.seekReader(position)) << step;
            }
            break;
        default: {
            // The reader's own next position, a retry behind it, or anywhere near the writer.
            const int64_t choices[] = {next, next, next - 1 - draw(Model::kBlock), writer - draw(20) + 4};
            const int64_t position = choices[draw(4)];
            Samples samples(Model::kBlock, -1);
            const Transfer result = ring.read(position, samples.data());
            const std::optional<Samples> expected = model.read(position);
            EXPECT_EQ(result == done ? std::optional(samples) : std::nullopt, expected)
                << step << " at " << position;
            reads += expected.has_value();
        }
        }
    }
    // Guards against a run in which nearly all reads are refused and the comparison proves little.
    EXPECT_GT(reads, 2000);
}

/// Neither thread waits for the other. The writer tries until there is room, and the reader asks for the
/// next period whether it has come or not.
template <class Ring>
void expectAnUnbrokenStream(Fifo<Ring>& fifo) {
    constexpr int64_t kEnd = int64_t{2000} * kPeriod;
    std::atomic<bool> readerDone = false;
    std::thread writer([&] {
        // The first two periods were written before the threads started, and the reader begins at
        // the second of them.
        for (int64_t position = 2 * kPeriod; position < kEnd; position += kPeriod)
            while (fifo.write(position) != done && !readerDone)
                std::this_thread::yield();
    });
    // The position moves on only after a done read. Asking too early merely sends the reader to
    // the writer, which stands at that very position, so no sample is lost.
    for (int64_t position = kPeriod; position < kEnd && !testing::Test::HasFailure();) {
        if (const std::optional<Samples> samples = fifo.read(position)) {
            EXPECT_EQ(samples, streamAt(position));
            position += kPeriod;
        } else {
            std::this_thread::yield();
        }
    }
    // Must come before the join: if the reader stopped at a failure, the writer would try a full
    // ring for ever.
    readerDone = true;
    writer.join();
}

TEST(StampedRing, AWriterAndAReaderThreadMeetAtEverySample) {
    const auto prime = [](auto& fifo) {
        fifo.write(0);
        fifo.write(kPeriod);
        ASSERT_EQ(fifo.ring.seekReader(kPeriod), done);
    };
    // The ring is far shorter than the 2000 periods sent, so both threads go round it many times.
    InputFifo input(64);
    prime(input);
    expectAnUnbrokenStream(input);

    OutputFifo output(64);
    prime(output);
    expectAnUnbrokenStream(output);
}

TEST(StampedRing, AReaderThatRetriesBehindItselfNeverMeetsTheWriter) {
    // The writer leaps now and then. The reader reads on, retries behind itself, and catches up.
    std::mt19937 draws(11);
    std::vector<int64_t> positions{0};
    while (positions.size() < 3000)
        positions.push_back(positions.back() + kPeriod +
                            (draws() % 16 == 0 ? kPeriod * (1 + draws() % 6) : 0));
    std::vector<int32_t> expected(positions.back() + kPeriod, 0); // Silence where nothing came.
    for (const int64_t position : positions)
        std::ranges::copy(streamAt(position), expected.begin() + position);

    InputFifo fifo(3);
    fifo.write(0);
    ASSERT_EQ(fifo.ring.seekReader(0), done);
    // The end of the last block that went in, from which the reader can pick up the stream again.
    std::atomic<int64_t> reached = kPeriod;
    // Ends both loops: the writer clears it after its last block, and the reader clears it when it
    // stops early.
    std::atomic<bool> writing = true;
    std::thread writer([&] {
        for (size_t i = 1; i < positions.size(); ++i) {
            // Only a refusal is tried again, as `afterGap` means that the block went in behind its
            // silence.
            while (fifo.write(positions[i]) == refused && writing)
                std::this_thread::yield();
            reached = positions[i] + kPeriod;
        }
        writing = false;
    });
    int reads = 0;
    for (int64_t next = 0; writing && !HasFailure(); std::this_thread::yield()) {
        // About every fourth read goes 1 to 4 samples behind the reader, where the writer may be
        // putting new samples at that moment.
        const int64_t position = draws() % 4 == 0 ? next - 1 - draws() % kPeriod : next;
        if (const std::optional<Samples> samples = fifo.read(position)) {
            // The stream starts at 0, so no read before it may succeed. The check also keeps the
            // index into `expected` valid.
            ASSERT_GE(position, 0);
            EXPECT_TRUE(std::equal(samples->begin(), samples->end(), expected.begin() + position))
                << position;
            next = position + kPeriod;
            ++reads;
        } else if (draws() % 4 == 0) {
            // A position that far ahead has not come, so the read empties the ring.
            fifo.read(INT64_MAX / 2); // Makes room for what the writer has in hand.
            next = reached;
        }
    }
    // Releases a writer that is still waiting for room; the join would hang otherwise.
    writing = false;
    writer.join();
    EXPECT_GT(reads, 300) << "the reader hardly ever read";
}

TEST(CursorRing, IsNeverSeenHalfWritten) {
    constexpr int32_t kLast = 200'000;
    CursorRing ring;
    // Published before the thread starts, so the first look already finds a cursor.
    ring.publish({0, 0});
    std::thread owner([&] {
        for (int32_t step = 1; step <= kLast; ++step)
            ring.publish({step, step});
    });
    for (StampedCursor last{0, 0}; last.offset != kLast && !HasFailure();) {
        const StampedCursor seen = ring.current();
        // Both halves carry the same number, so a cursor mixed from two steps shows as a
        // difference. The next check makes sure that an older cursor never follows a newer one.
        EXPECT_EQ(seen.offset, seen.position);
        EXPECT_GE(seen.offset, last.offset);
        last = seen;
    }
    owner.join();
}

} // namespace
} // namespace Kestrova::Quarn
