#include "devices/port/stamped_ring_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

namespace Kestrova::Quarn {
namespace {

int32_t checkedSize(int64_t samples, int32_t bytesPerSample) {
    if (samples < 0 || samples > INT32_MAX / std::max(bytesPerSample, 1))
        throw "Not enough memory!";
    return static_cast<int32_t>(samples * bytesPerSample);
}

/// How many samples `position` lies behind `writer`, which can be any distance that 64 bits allow.
/// Nothing for a position that is not behind it.
std::optional<uint64_t> samplesBehind(int64_t writer, int64_t position) {
    if (position >= writer)
        return std::nullopt;
    return static_cast<uint64_t>(writer) - static_cast<uint64_t>(position);
}

} // namespace

StampedRingBuffer::StampedRingBuffer(int64_t capacitySamples, int32_t bytesPerSample)
    : bytesPerSample(bytesPerSample), sizeBytes(checkedSize(capacitySamples, bytesPerSample)),
      data(sizeBytes > 0 ? new (std::nothrow) std::byte[sizeBytes]() : nullptr) {}

void StampedRingBuffer::reset() {
    writeCursors.publish({}, 0);
    readCursors.publish(kReaderAtStart);
}

void StampedRingBuffer::setStepHooks(StepHook writerStep, StepHook readerStep) {
    writeCursors.setStepHook(writerStep);
    readCursors.setStepHook(readerStep);
}

Transfer StampedRingBuffer::write(int64_t position, int64_t count, const void* src) {
    auto [writer, filled] = writeCursors.view();
    const StampedCursor reader = readCursors.current();
    if (isFull(reader, writer) || !data || count < 0 || position == StampedCursor::kNoPosition ||
        position > INT64_MAX - count)
        return Transfer::refused;

    const bool gap = writer.position != StampedCursor::kNoPosition && position > writer.position;
    const Transfer result = gap ? fillGap(writer, filled, reader, position) : Transfer::done;
    if (result == Transfer::refused || !copyIn(writer.offset, reader.offset, src, bytesOf(count)))
        return Transfer::refused;
    writeCursors.publish({writer.offset, position + count}, filledAfter(filled, bytesOf(count)));
    return result;
}

/// Writes silence up to `position`, or as far as the reader allows.
Transfer StampedRingBuffer::fillGap(StampedCursor& writer, int32_t& filled, StampedCursor reader,
                                    int64_t position) {
    // In samples, for a gap may be as long as 64 bits allow.
    const uint64_t gap = static_cast<uint64_t>(position) - static_cast<uint64_t>(writer.position);
    const int64_t freeSamples = samplesIn(room(writer.offset, reader.offset));
    const int64_t silence = static_cast<int64_t>(std::min(gap, static_cast<uint64_t>(freeSamples)));
    zeroFill(writer.offset, reader.offset, bytesOf(silence));

    // A ring that is all silence stands for a gap of any length. Were the writer to creep up on
    // `position` one ring at a time, each stall would be followed by a silence just as long.
    const bool reached = silence < freeSamples || bytesOf(freeSamples) == sizeBytes;
    writer.position = reached ? position : writer.position + freeSamples;
    filled = filledAfter(filled, bytesOf(silence));
    writeCursors.publish(writer, filled);

    const bool stoppedByReader = reader.offset != StampedCursor::kUnplaced && silence == freeSamples;
    return stoppedByReader ? Transfer::refused : Transfer::afterGap;
}

Transfer StampedRingBuffer::read(int64_t position, int64_t count, void* dst) {
    const StampedCursor reader = readCursors.current();
    // The count comes with the cursor that lies past it: a count of one step and a cursor of another
    // would refuse samples that the ring holds, or give bytes that the writer may be filling.
    const auto [writer, filled] = writeCursors.view();
    if (reader == writer || reader.offset == StampedCursor::kUnplaced || !data || count < 0 ||
        position == StampedCursor::kNoPosition)
        return Transfer::refused;

    // The writer's cursor says which sample each byte behind it holds, and the reader's may not: a write
    // may have leapt ahead, or repeated a position. Of those bytes the reader may read only what it has
    // not passed; in front of that, the writer may be filling the ring.
    const std::optional<uint64_t> behind = samplesBehind(writer.position, position);
    if (behind && *behind > static_cast<uint64_t>(samplesIn(unreadBytes(reader, writer, filled))))
        return Transfer::refused;
    int32_t offset = behind ? offsetBehind(writer, bytesOf(static_cast<int64_t>(*behind))) : writer.offset;
    const bool copied = behind && copyOut(offset, writer.offset, dst, bytesOf(count));
    readCursors.publish(copied ? StampedCursor{offset, position + count} : writer);
    return copied ? Transfer::done : Transfer::refused;
}

Transfer StampedRingBuffer::seekReader(int64_t position) {
    const auto [writer, filled] = writeCursors.view();
    if (!data || position == StampedCursor::kNoPosition || writer.position == StampedCursor::kNoPosition)
        return Transfer::refused;
    const uint64_t behind =
        position == writer.position ? 0 : samplesBehind(writer.position, position).value_or(~0ull);
    if (behind > static_cast<uint64_t>(samplesIn(filled)))
        return Transfer::refused;
    readCursors.publish({offsetBehind(writer, bytesOf(static_cast<int64_t>(behind))), position});
    return Transfer::done;
}

void StampedRingBuffer::clear() {
    std::fill_n(data.get(), data ? sizeBytes : 0, std::byte{});
}

/// Whether the writer has come round to the reader, which the reader's view must match.
bool StampedRingBuffer::isFull(StampedCursor reader, StampedCursor writer) {
    return writer.offset == reader.offset && reader.position != StampedCursor::kNoPosition &&
           writer.position > reader.position;
}

/// The bytes from the reader forwards to the writer. A reader without a position, at the start of a fresh
/// stream, holds the writer back in nothing: of what the stream wrote, all is unread when the writer
/// stands at its offset again, and nothing when the writer has not moved.
int64_t StampedRingBuffer::unreadBytes(StampedCursor reader, StampedCursor writer, int32_t filled) const {
    if (reader.position == StampedCursor::kNoPosition)
        return std::min<int64_t>(filled, room(reader.offset, writer.offset));
    if (reader.offset != writer.offset)
        return room(reader.offset, writer.offset);
    return isFull(reader, writer) ? sizeBytes : 0;
}

int32_t StampedRingBuffer::filledAfter(int32_t filled, int64_t bytes) const {
    return static_cast<int32_t>(std::min<int64_t>(sizeBytes, filled + std::max<int64_t>(bytes, 0)));
}

/// The bytes from `offset` forwards to `limit`: the whole ring when they are equal or there is no limit.
int64_t StampedRingBuffer::room(int32_t offset, int32_t limit) const {
    if (limit == StampedCursor::kUnplaced)
        return sizeBytes;
    return limit > offset ? limit - offset : sizeBytes - offset + limit;
}

int32_t StampedRingBuffer::offsetBehind(StampedCursor cursor, int64_t bytes) const {
    const int64_t offset = cursor.offset - bytes;
    return static_cast<int32_t>(offset < 0 ? offset + sizeBytes : offset);
}

/// Calls `visit(piece of the ring, bytes before it, its size)` up to the ring's end, and again for a rest.
template <class Visit>
bool StampedRingBuffer::traverse(int32_t& offset, int32_t limit, int64_t bytes, Visit visit) {
    if (!data || bytes > room(offset, limit))
        return false;

    const int64_t toEnd = sizeBytes - offset;
    visit(&data[offset], 0, std::min(bytes, toEnd));
    if (bytes > toEnd)
        visit(&data[0], toEnd, bytes - toEnd);
    offset = static_cast<int32_t>(bytes < toEnd ? offset + bytes : bytes - toEnd);
    return true;
}

bool StampedRingBuffer::copyIn(int32_t& offset, int32_t limit, const void* src, int64_t bytes) {
    return traverse(offset, limit, bytes, [src](std::byte* piece, int64_t before, int64_t size) {
        std::memcpy(piece, static_cast<const std::byte*>(src) + before, size);
    });
}

bool StampedRingBuffer::copyOut(int32_t& offset, int32_t limit, void* dst, int64_t bytes) {
    return traverse(offset, limit, bytes, [dst](const std::byte* piece, int64_t before, int64_t size) {
        std::memcpy(static_cast<std::byte*>(dst) + before, piece, size);
    });
}

bool StampedRingBuffer::zeroFill(int32_t& offset, int32_t limit, int64_t bytes) {
    return traverse(offset, limit, bytes,
                    [](std::byte* piece, int64_t, int64_t size) { std::memset(piece, 0, size); });
}

// Input

StampedInputBuffer::StampedInputBuffer(int32_t blocks, int32_t periodFrames, int32_t blockFrames,
                                       int32_t bytesPerSample)
    : StampedRingBuffer(int64_t{blocks} * periodFrames, bytesPerSample), periodFrames(periodFrames),
      blockFrames(blockFrames) {
    reset();
}

void StampedInputBuffer::reset() {
    StampedRingBuffer::reset();
    readCursors.publish({.offset = StampedCursor::kUnplaced});
}

Transfer StampedInputBuffer::write(int64_t position, const void* src) {
    return StampedRingBuffer::write(position, periodFrames, src);
}

Transfer StampedInputBuffer::read(int64_t position, void* dst) {
    return StampedRingBuffer::read(position, blockFrames, dst);
}

// Output

StampedOutputBuffer::StampedOutputBuffer(int32_t blocks, int32_t periodFrames, int32_t blockFrames,
                                         int32_t bytesPerSample)
    : StampedRingBuffer(int64_t{blocks} * periodFrames, bytesPerSample), periodFrames(periodFrames),
      blockFrames(blockFrames) {}

Transfer StampedOutputBuffer::write(int64_t position, const void* src) {
    const bool ranDry = position > writeCursors.current().position && readerAtWriter();
    if (ranDry && !readerClaimed.test_and_set(std::memory_order_acquire)) {
        clear();
        restartAt(position);
        readerClaimed.clear(std::memory_order_release);
    }
    return StampedRingBuffer::write(position, blockFrames, src);
}

Transfer StampedOutputBuffer::read(int64_t position, void* dst) {
    if (readerClaimed.test_and_set(std::memory_order_acquire))
        return Transfer::refused; // Only an empty ring is restarted.
    const Transfer result = StampedRingBuffer::read(position, periodFrames, dst);
    readerClaimed.clear(std::memory_order_release);
    return result;
}

bool StampedOutputBuffer::canRead(int64_t position) const {
    // As `read` measures it for the reader at the ring's start. Only the count behind the writer tells a
    // ring that the stream has filled to the brim, whose writer has come round to the start, from one that
    // holds nothing yet.
    const auto [writer, filled] = writeCursors.view();
    const std::optional<uint64_t> behind = samplesBehind(writer.position, position);
    return hasStorage() && position != StampedCursor::kNoPosition && behind &&
           *behind >= static_cast<uint64_t>(periodFrames) &&
           *behind <= static_cast<uint64_t>(samplesIn(unreadBytes(kReaderAtStart, writer, filled)));
}

void StampedOutputBuffer::restartAt(int64_t position) {
    reset();
    int32_t offset = 0;
    if (hasStorage() && position >= 0 &&
        zeroFill(offset, StampedCursor::kUnplaced, bytesOf(position % periodFrames)))
        writeCursors.publish({offset, position}, offset);
}

} // namespace Kestrova::Quarn
