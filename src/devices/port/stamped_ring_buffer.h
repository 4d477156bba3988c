// The FIFOs between the driver's thread and the processing thread. They hold samples in the driver's
// format, and both sides address them by sample position, so that the two meet at the right sample
// even when a callback comes late or not at all.
//
// Each FIFO has one writer and one reader, and neither locks, waits or allocates. `reset`,
// `seekReader` and `restartAt` move both sides, and are called while the other side is idle.
//
// A position is any int64_t but the smallest, which stands for none: a transfer or seek there is refused,
// and so is a transfer of a negative count. A stream begins at construction and at each `reset` or
// restart, and a read never gives what an older stream left in the ring.
#pragma once

#include "devices/port/stamped_cursor.h"

#include <cstddef>
#include <memory>

namespace Kestrova::Quarn {

enum class Transfer : int32_t {
    done = 0,
    refused = 1,
    afterGap = 2, ///< Written, but samples before it never came and are silence.
};

class StampedRingBuffer {
public:
    /// Throws "Not enough memory!" for a size that is negative or does not fit 32 bits. A ring of no
    /// bytes, or one that the heap refused, has no storage and refuses every transfer.
    StampedRingBuffer(int64_t capacitySamples, int32_t bytesPerSample);
    virtual ~StampedRingBuffer() = default;

    /// In samples.
    int64_t capacity() const { return data ? sizeBytes / bytesPerSample : 0; }

    /// Forgets both positions.
    virtual void reset();

    /// Never overtakes the reader. A position that does not lie ahead of the writer goes in as the next,
    /// and the samples behind it count as those before it. Refused when the samples would end beyond the
    /// largest position.
    Transfer write(int64_t position, int64_t count, const void* src);
    /// Gives the samples that the writer last put at these positions, and moves the reader past them. When
    /// they have not all come yet, the reader catches up with the writer to make room for them. Samples
    /// that the reader has passed, or that are gone, are refused and the reader stays: so a retry, or a
    /// read at the reader's own next position after the writer leapt a ring or more ahead, never gets
    /// samples of other positions, nor bytes that the writer may be filling.
    Transfer read(int64_t position, int64_t count, void* dst);
    /// Refused for a position ahead of the writer, or further behind it than the writer has written in
    /// this stream, or than the capacity.
    Transfer seekReader(int64_t position);

    /// For tests that order the two sides' steps by hand: each hook runs on its side's thread after each
    /// step that the other side can see. Set before either side runs.
    void setStepHooks(StepHook writerStep, StepHook readerStep);

protected:
    /// Where the reader of a fresh stream stands until its first read.
    static constexpr StampedCursor kReaderAtStart{};

    bool hasStorage() const { return data != nullptr; }
    int64_t bytesOf(int64_t samples) const { return samples * bytesPerSample; }
    /// Only for a ring with storage, whose samples have bytes.
    int64_t samplesIn(int64_t bytes) const { return bytes / bytesPerSample; }
    bool readerAtWriter() const { return readCursors.current() == writeCursors.current(); }
    void clear();
    int64_t unreadBytes(StampedCursor reader, StampedCursor writer, int32_t filled) const;
    /// Of a stream that has written `filled` bytes behind its writer, after `bytes` more.
    int32_t filledAfter(int32_t filled, int64_t bytes) const;

    // Each moves `offset` on by `bytes`, or answers false when that would pass `limit`.
    bool copyIn(int32_t& offset, int32_t limit, const void* src, int64_t bytes);
    bool copyOut(int32_t& offset, int32_t limit, void* dst, int64_t bytes);
    bool zeroFill(int32_t& offset, int32_t limit, int64_t bytes);

    /// The writer's cursor, with how many bytes behind it its stream has written, up to the whole ring.
    /// Published by the writer, and by `reset` and `restartAt`.
    CursorRing writeCursors;
    CursorRing readCursors;

private:
    static bool isFull(StampedCursor reader, StampedCursor writer);
    int64_t room(int32_t offset, int32_t limit) const;
    int32_t offsetBehind(StampedCursor cursor, int64_t bytes) const;
    Transfer fillGap(StampedCursor& writer, int32_t& filled, StampedCursor reader, int64_t position);
    template <class Visit>
    bool traverse(int32_t& offset, int32_t limit, int64_t bytes, Visit visit);

    const int32_t bytesPerSample;
    const int32_t sizeBytes;
    const std::unique_ptr<std::byte[]> data;
};

/// The driver's thread writes a period, and the processing thread reads a block. Until `seekReader`
/// has placed the reader, the writer overwrites what is oldest and every read is refused.
class StampedInputBuffer final : public StampedRingBuffer {
public:
    StampedInputBuffer(int32_t blocks, int32_t periodFrames, int32_t blockFrames, int32_t bytesPerSample);

    void reset() override;
    Transfer write(int64_t position, const void* src);
    Transfer read(int64_t position, void* dst);

private:
    const int32_t periodFrames;
    const int32_t blockFrames;
};

/// The processing thread writes a block, and the driver's thread reads a period.
class StampedOutputBuffer final : public StampedRingBuffer {
public:
    StampedOutputBuffer(int32_t blocks, int32_t periodFrames, int32_t blockFrames, int32_t bytesPerSample);

    /// A stream that has run dry begins afresh at `position`, without a gap.
    Transfer write(int64_t position, const void* src);
    Transfer read(int64_t position, void* dst);
    /// Whether the first read of a fresh stream would give a whole period at `position`, which is never so
    /// at none.
    bool canRead(int64_t position) const;
    /// Begins a fresh stream, always at the same offset within a period. Until the reader's first read of
    /// it, the writer is not held back: it may write over the stream's start, and so over a first read
    /// there that is under way. The reader refuses what lies before the stream's start. At a negative
    /// position the stream has no position until its first write, which begins it.
    void restartAt(int64_t position);

private:
    const int32_t periodFrames;
    const int32_t blockFrames;
    /// Held by the reader during a read, and by the writer while it restarts the stream under the
    /// reader's feet. Whoever finds it taken does without.
    std::atomic_flag readerClaimed;
};

} // namespace Kestrova::Quarn
