// The FIFOs between the driver's thread and the processing thread under a random series of writes, reads,
// seeks, resets and restarts, at positions anywhere in 64 bits. Each sample written tells its position and
// its stream, which every reset and restart begins anew: a read that answers done must give, for each of
// its positions, that position's sample of the current stream, or silence. A plain model of the ring, one
// slot per sample, keeps the rules that the header states and the ring's own choices where it leaves them
// open; every answer must be the model's.
#include "fuzz_support.h"

#include "devices/port/stamped_ring_buffer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace Kestrova::Quarn::Fuzz {
namespace {

using Kestrova::Fuzz::Input;

constexpr int64_t kNone = std::numeric_limits<int64_t>::min();
constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();

/// What a slot of the ring holds: silence, or the sample that a stream wrote for a position.
struct Slot {
    int64_t position = 0;
    int32_t stream = -1; ///< None for silence.

    bool silent() const { return stream < 0; }
};

/// Spreads each bit of `value` over all of the result.
uint64_t mix(uint64_t value) {
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

/// The bytes of a sample: a mix of its position and stream, never all zero.
void stamp(Slot slot, int32_t width, std::byte* bytes) {
    if (slot.silent()) {
        std::memset(bytes, 0, width);
        return;
    }
    const uint64_t mixed =
        mix(mix(static_cast<uint64_t>(slot.position)) + static_cast<uint64_t>(slot.stream)) | 1;
    for (int32_t index = 0; index < width; ++index)
        bytes[index] = static_cast<std::byte>(mixed >> (8 * (index % 8)));
}

enum class Kind { plain, input, output };

/// The ring by samples: the slots, both cursors as offsets and positions, and how much the stream has
/// written behind the writer.
struct Model {
    static constexpr int64_t kUnplaced = -1;

    Kind kind;
    int64_t capacity;
    int64_t period, block;
    std::vector<Slot> slots;
    int64_t writeOffset = 0, writePosition = kNone;
    int64_t readOffset = 0, readPosition = kNone;
    int64_t filled = 0;
    int32_t stream = 0;
    bool relabelled = false; ///< Whether a write in this stream went in behind the writer.

    bool placed() const { return readOffset != kUnplaced; }
    bool readerAtWriter() const { return readOffset == writeOffset && readPosition == writePosition; }

    bool full() const {
        return placed() && writeOffset == readOffset && readPosition != kNone && writePosition > readPosition;
    }

    /// The samples from `offset` forwards to `limit`: the whole ring when they are equal or there is none.
    int64_t room(int64_t offset, int64_t limit) const {
        if (limit == kUnplaced || limit == offset)
            return capacity;
        return limit > offset ? limit - offset : capacity - offset + limit;
    }

    int64_t unread() const {
        if (readPosition == kNone)
            return std::min(filled, room(readOffset, writeOffset));
        if (readOffset != writeOffset)
            return room(readOffset, writeOffset);
        return full() ? capacity : 0;
    }

    void put(Slot slot) {
        slots[writeOffset] = slot;
        writeOffset = (writeOffset + 1) % capacity;
    }

    void addFilled(int64_t samples) { filled = std::min(capacity, filled + samples); }

    void beginStream(bool unplaced) {
        writeOffset = 0;
        writePosition = kNone;
        readOffset = unplaced ? kUnplaced : 0;
        readPosition = kNone;
        filled = 0;
        ++stream;
        relabelled = false;
    }

    void reset() { beginStream(kind == Kind::input); }

    void restartAt(int64_t position) {
        beginStream(false);
        if (capacity > 0 && position >= 0) {
            for (int64_t index = 0; index < position % period; ++index)
                put({});
            writePosition = position;
            addFilled(writeOffset);
        }
    }

    Transfer write(int64_t position, int64_t count) {
        if (full() || capacity == 0 || count < 0 || position == kNone || position > kLargest - count)
            return Transfer::refused;
        Transfer result = Transfer::done;
        if (writePosition != kNone && position > writePosition) {
            const uint64_t gap = static_cast<uint64_t>(position) - static_cast<uint64_t>(writePosition);
            const int64_t free = room(writeOffset, readOffset);
            const int64_t silence = static_cast<int64_t>(std::min(gap, static_cast<uint64_t>(free)));
            for (int64_t index = 0; index < silence; ++index)
                put({});
            writePosition = silence < free || free == capacity ? position : writePosition + free;
            addFilled(silence);
            if (placed() && silence == free)
                return Transfer::refused;
            result = Transfer::afterGap;
        }
        if (count > room(writeOffset, readOffset))
            return Transfer::refused;
        relabelled = relabelled || (writePosition != kNone && position < writePosition);
        for (int64_t index = 0; index < count; ++index)
            put({position + index, stream});
        writePosition = position + count;
        addFilled(count);
        return result;
    }

    /// The offset of the first sample, or nothing for a refusal.
    std::optional<int64_t> read(int64_t position, int64_t count) {
        if (readerAtWriter() || !placed() || capacity == 0 || count < 0 || position == kNone)
            return std::nullopt;
        if (writePosition == kNone || position >= writePosition) {
            readOffset = writeOffset, readPosition = writePosition;
            return std::nullopt;
        }
        const uint64_t behind = static_cast<uint64_t>(writePosition) - static_cast<uint64_t>(position);
        if (behind > static_cast<uint64_t>(unread()))
            return std::nullopt;
        const int64_t offset = (writeOffset - static_cast<int64_t>(behind) + capacity) % capacity;
        if (count > room(offset, writeOffset)) {
            readOffset = writeOffset, readPosition = writePosition;
            return std::nullopt;
        }
        readOffset = (offset + count) % capacity, readPosition = position + count;
        return offset;
    }

    Transfer seekReader(int64_t position) {
        if (capacity == 0 || position == kNone || writePosition == kNone || position > writePosition)
            return Transfer::refused;
        const uint64_t behind = static_cast<uint64_t>(writePosition) - static_cast<uint64_t>(position);
        if (behind > static_cast<uint64_t>(filled))
            return Transfer::refused;
        readOffset = (writeOffset - static_cast<int64_t>(behind) + capacity) % capacity;
        readPosition = position;
        return Transfer::done;
    }

    /// Whether the reader of a fresh stream, at the ring's start, would read a period there.
    bool canRead(int64_t position) const {
        Model fresh = *this;
        fresh.readOffset = 0;
        fresh.readPosition = kNone;
        return fresh.read(position, period).has_value();
    }
};

/// One ring of the three kinds, and its model.
class Fixture {
public:
    Fixture(Kind kind, int64_t blocks, int64_t period, int64_t block, int32_t width)
        : model{kind, 0, period, block, {}}, width(width) {
        switch (kind) {
        case Kind::plain: plain = std::make_unique<StampedRingBuffer>(blocks * period, width); break;
        case Kind::input:
            input = std::make_unique<StampedInputBuffer>(static_cast<int32_t>(blocks),
                                                         static_cast<int32_t>(period),
                                                         static_cast<int32_t>(block), width);
            break;
        case Kind::output:
            output = std::make_unique<StampedOutputBuffer>(static_cast<int32_t>(blocks),
                                                           static_cast<int32_t>(period),
                                                           static_cast<int32_t>(block), width);
            break;
        }
        model.capacity = width > 0 ? blocks * period : 0;
        model.slots.resize(model.capacity);
        if (kind == Kind::input)
            model.readOffset = Model::kUnplaced;
        QUARN_FUZZ_CHECK(ring().capacity() == model.capacity);
    }

    StampedRingBuffer& ring() {
        return plain ? *plain : input ? static_cast<StampedRingBuffer&>(*input) : *output;
    }

    void write(int64_t position, int64_t count) {
        if (model.kind == Kind::input)
            count = model.period;
        else if (model.kind == Kind::output)
            count = model.block;
        // Never null, even for no samples.
        std::vector<std::byte> bytes(static_cast<size_t>(std::max<int64_t>(count, 0)) * width + 1);
        for (int64_t index = 0; index < count; ++index)
            stamp({static_cast<int64_t>(static_cast<uint64_t>(position) + static_cast<uint64_t>(index)),
                   streamOfWrite(position)},
                  width, &bytes[index * width]);

        const Transfer answer = model.kind == Kind::input    ? input->write(position, bytes.data())
                                : model.kind == Kind::output ? output->write(position, bytes.data())
                                                             : plain->write(position, count, bytes.data());
        if (model.kind == Kind::output && position > model.writePosition && model.readerAtWriter()) {
            std::fill(model.slots.begin(), model.slots.end(), Slot{});
            model.restartAt(position);
        }
        const Transfer expected = model.write(position, count);
        QUARN_FUZZ_CHECK(answer == expected);
        // Stated: the largest position is not passed, none is none, and without storage nothing goes in.
        if (position == kNone || position > kLargest - count || model.capacity == 0)
            QUARN_FUZZ_CHECK(answer == Transfer::refused);
    }

    void read(int64_t position, int64_t count) {
        if (model.kind == Kind::input)
            count = model.block;
        else if (model.kind == Kind::output)
            count = model.period;
        std::vector<std::byte> bytes(static_cast<size_t>(std::max<int64_t>(count, 0)) * width + 1,
                                     std::byte{0xA5});
        const Transfer answer = model.kind == Kind::input    ? input->read(position, bytes.data())
                                : model.kind == Kind::output ? output->read(position, bytes.data())
                                                             : plain->read(position, count, bytes.data());
        // Stated: an unplaced reader, none and a negative count are refused.
        if (!model.placed() || position == kNone || count < 0)
            QUARN_FUZZ_CHECK(answer == Transfer::refused);
        const std::optional<int64_t> offset = model.read(position, count);
        QUARN_FUZZ_CHECK((answer == Transfer::done) == offset.has_value());
        QUARN_FUZZ_CHECK(answer == Transfer::done || answer == Transfer::refused);
        if (!offset)
            return;

        QUARN_FUZZ_CHECK(bytes[count * width] == std::byte{0xA5});
        std::vector<std::byte> expected(width);
        for (int64_t index = 0; index < count; ++index) {
            const Slot slot = model.slots[(*offset + index) % model.capacity];
            // The samples of this position in the current stream, or silence: nothing older, nothing else.
            QUARN_FUZZ_CHECK(slot.silent() || slot.stream == model.stream);
            QUARN_FUZZ_CHECK(slot.silent() || model.relabelled || slot.position == position + index);
            stamp(slot, width, expected.data());
            QUARN_FUZZ_CHECK(std::memcmp(expected.data(), &bytes[index * width], width) == 0);
        }
    }

    void seek(int64_t position) {
        const Transfer answer = ring().seekReader(position);
        QUARN_FUZZ_CHECK(answer == model.seekReader(position));
    }

    void reset() {
        ring().reset();
        model.reset();
    }

    void restartAt(int64_t position) {
        if (!output)
            return;
        output->restartAt(position);
        model.restartAt(position);
    }

    void canRead(int64_t position) {
        if (!output)
            return;
        const bool readable = output->canRead(position);
        QUARN_FUZZ_CHECK(readable == model.canRead(position));
        // Stated: a fresh stream that has a whole period there gives it.
        if (readable && model.readPosition == kNone) {
            std::vector<std::byte> bytes(static_cast<size_t>(model.period) * width + 1);
            QUARN_FUZZ_CHECK(output->read(position, bytes.data()) == Transfer::done);
            QUARN_FUZZ_CHECK(model.read(position, model.period).has_value());
        }
    }

    const Model& state() const { return model; }

private:
    /// The stream that a write will belong to: an output that ran dry begins a new one.
    int32_t streamOfWrite(int64_t position) const {
        const bool restarts =
            model.kind == Kind::output && position > model.writePosition && model.readerAtWriter();
        return model.stream + (restarts ? 1 : 0);
    }

    Model model;
    const int32_t width;
    std::unique_ptr<StampedRingBuffer> plain;
    std::unique_ptr<StampedInputBuffer> input;
    std::unique_ptr<StampedOutputBuffer> output;
};

int64_t saturatingAdd(int64_t base, int64_t step) {
    if (step > 0 && base > kLargest - step)
        return kLargest;
    if (step < 0 && base < kNone - step)
        return kNone;
    return base + step;
}

/// Mostly near the writer or the reader, sometimes near either end of 64 bits, sometimes anywhere.
int64_t drawPosition(Input& input, const Model& model) {
    const int64_t reach = 2 * model.capacity + 8;
    const int64_t near = input.ConsumeIntegralInRange<int64_t>(-reach, reach);
    switch (input.ConsumeIntegralInRange(0, 7)) {
    case 0: return input.ConsumeIntegral<int64_t>();
    case 1: return near < 0 ? kLargest + near + 1 : kNone + near;
    case 2: return saturatingAdd(model.readPosition == kNone ? 0 : model.readPosition, near);
    default: return saturatingAdd(model.writePosition == kNone ? 0 : model.writePosition, near);
    }
}

void step(Input& input, Fixture& fixture) {
    const Model& model = fixture.state();
    const int64_t position = drawPosition(input, model);
    switch (input.ConsumeIntegralInRange(0, 15)) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4: fixture.write(position, input.ConsumeIntegralInRange<int64_t>(0, model.capacity + 2)); break;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9: fixture.read(position, input.ConsumeIntegralInRange<int64_t>(-1, model.capacity + 2)); break;
    case 10:
    case 11: fixture.seek(position); break;
    case 12: fixture.reset(); break;
    case 13: fixture.restartAt(position); break;
    default: fixture.canRead(position); break;
    }
}

} // namespace
} // namespace Kestrova::Quarn::Fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Kestrova::Quarn::Fuzz;
    Input input(data, size);
    const auto kind = static_cast<Kind>(input.ConsumeIntegralInRange(0, 2));
    constexpr int32_t kWidths[] = {0, 2, 3, 4, 8};
    const int32_t width = kWidths[input.ConsumeIntegralInRange(0, 4)];
    const int64_t blocks = input.ConsumeIntegralInRange(kind == Kind::plain ? 1 : 0, 6);
    const int64_t period = input.ConsumeIntegralInRange(0, 24);
    const int64_t block = input.ConsumeIntegralInRange(0, 32);
    Fixture fixture(kind, blocks, period, block, width);
    for (int steps = 0; steps < 256 && input.remaining_bytes() > 0; ++steps)
        step(input, fixture);
    return 0;
}
