// The byte streamer and its chunks on a stream whose bytes come from outside: every reader against a
// plain decoder of the same bytes, and what is written against what is read back.
#include "fuzz_support.h"

#include "base/stream/byte_streamer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace Kestrova::Fuzz {
namespace {

/// A stream in memory that starts at `origin`, as a file might far into a larger one, and ends where
/// positions do: it holds no byte beyond the largest. It may be told to take no more than `limit` bytes
/// at a time, and to answer the next `tell`s with `forgedTells`, as a broken stream might.
class MemoryStream final : public IByteStream {
public:
    MemoryStream(std::vector<uint8_t> content, int64_t origin, int64_t largestOffset = kLargestOffset)
        : bytes(std::move(content)),
          capacity(static_cast<size_t>(std::min(largestOffset, INT64_MAX - origin))), origin(origin) {
        if (bytes.size() > capacity)
            bytes.resize(capacity);
    }

    Result queryInterface(const Uid*, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }

    Result read(void* buffer, int32_t size, int32_t* done) override {
        const size_t count = std::min(
            {static_cast<size_t>(std::max(size, 0)), bytes.size() - std::min(at, bytes.size()), limit});
        std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(std::min(at, bytes.size())), count,
                    static_cast<uint8_t*>(buffer));
        at += count;
        *done = static_cast<int32_t>(count);
        return kResultOk;
    }
    Result write(const void* buffer, int32_t size, int32_t* done) override {
        const size_t count =
            std::min({static_cast<size_t>(std::max(size, 0)), limit, capacity - std::min(at, capacity)});
        if (bytes.size() < at + count)
            bytes.resize(at + count);
        std::copy_n(static_cast<const uint8_t*>(buffer), count, bytes.begin() + static_cast<ptrdiff_t>(at));
        at += count;
        *done = static_cast<int32_t>(count);
        return kResultOk;
    }
    Result seek(int64_t position, int32_t mode, int64_t* newPosition) override {
        const int64_t base = mode == kSeekFromCurrent ? origin + static_cast<int64_t>(at)
                             : mode == kSeekFromEnd   ? origin + static_cast<int64_t>(bytes.size())
                                                      : 0;
        // Where the sum would leave the stream, or come before its start, the position stays.
        int64_t target = 0;
        if (!__builtin_add_overflow(base, position, &target) && target >= origin &&
            static_cast<uint64_t>(target - origin) <= capacity)
            at = static_cast<size_t>(target - origin);
        if (newPosition)
            *newPosition = origin + static_cast<int64_t>(at);
        return kResultOk;
    }
    Result tell(int64_t* position) override {
        *position = origin + static_cast<int64_t>(at);
        if (!forgedTells.empty()) {
            *position = forgedTells.back();
            forgedTells.pop_back();
        }
        return kResultOk;
    }

    static constexpr int64_t kLargestOffset = int64_t{1} << 33;
    std::vector<uint8_t> bytes;
    std::vector<int64_t> forgedTells; ///< The next answer last.
    const size_t capacity;
    size_t at = 0;
    size_t limit = SIZE_MAX;
    const int64_t origin;
};

/// Reads the same bytes as a streamer does, the plain way.
class Decoder {
public:
    Decoder(const std::vector<uint8_t>& bytes, bool bigEndian) : bytes(bytes), bigEndian(bigEndian) {}

    /// The value, and whether all of its bytes were there; a short one is 0 and consumes what there was.
    template <class Value>
    std::pair<Value, bool> read() {
        uint8_t raw[sizeof(Value)] = {};
        const size_t count = std::min({sizeof(Value), left(), limit});
        if (count > 0)
            std::memcpy(raw, bytes.data() + at, count);
        at += count;
        if (count < sizeof(Value))
            return {Value{}, false};
        if (bigEndian)
            std::reverse(raw, raw + sizeof(Value));
        Value value;
        std::memcpy(&value, raw, sizeof value);
        return {value, true};
    }

    size_t left() const { return bytes.size() - std::min(at, bytes.size()); }

    const std::vector<uint8_t>& bytes;
    const bool bigEndian;
    size_t at = 0;
    size_t limit = SIZE_MAX; ///< As the stream's.
};

template <class Value>
bool same(Value a, Value b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

/// One reader, chosen by the input, on the streamer and on the decoder.
void readOne(Input& input, FByteStreamer& streamer, MemoryStream& stream, Decoder& decoder) {
    const auto check = [&](auto read, auto expected) {
        decltype(expected.first) value{};
        QUARN_FUZZ_CHECK(read(value) == expected.second);
        QUARN_FUZZ_CHECK(same(value, expected.first));
    };
    switch (input.ConsumeIntegralInRange(0, 11)) {
    case 0: check([&](auto& v) { return streamer.readUInt8(v); }, decoder.read<uint8_t>()); break;
    case 1: check([&](auto& v) { return streamer.readInt16(v); }, decoder.read<int16_t>()); break;
    case 2: check([&](auto& v) { return streamer.readChar16(v); }, decoder.read<char16_t>()); break;
    case 3: check([&](auto& v) { return streamer.readUInt32(v); }, decoder.read<uint32_t>()); break;
    case 4: check([&](auto& v) { return streamer.readFloat32(v); }, decoder.read<float>()); break;
    case 5: check([&](auto& v) { return streamer.readInt64(v); }, decoder.read<int64_t>()); break;
    case 6: check([&](auto& v) { return streamer.readFloat64(v); }, decoder.read<double>()); break;
    case 7: {
        const auto [number, complete] = decoder.read<int16_t>();
        bool value = true;
        QUARN_FUZZ_CHECK(streamer.readBool(value) == complete);
        QUARN_FUZZ_CHECK(value == (number != 0));
        break;
    }
    case 8: {
        // A count, then that many bytes, the last of them 0.
        const auto [count, complete] = decoder.read<int32_t>();
        const bool accepted = complete && count >= 1 && count <= FByteStreamer::kMaxStr8Count;
        const bool whole = accepted && decoder.left() >= static_cast<size_t>(count) &&
                           decoder.limit >= static_cast<size_t>(count);
        const bool terminated = whole && decoder.bytes[decoder.at + count - 1] == 0;
        const std::string expected =
            terminated ? std::string(reinterpret_cast<const char*>(decoder.bytes.data() + decoder.at)) : "";
        if (accepted)
            decoder.at += std::min({decoder.left(), static_cast<size_t>(count), decoder.limit});
        const std::unique_ptr<char[]> text = streamer.readStr8();
        QUARN_FUZZ_CHECK(static_cast<bool>(text) == terminated);
        QUARN_FUZZ_CHECK(!text || text.get() == expected);
        break;
    }
    case 9: {
        // Up to a line feed, a 0, the end of the data or a full buffer; a carriage return before the
        // line feed is dropped.
        const auto size = input.ConsumeIntegralInRange<int64_t>(0, 40);
        std::string expected;
        bool endedByLineFeed = false;
        while (size > 0 && static_cast<int64_t>(expected.size()) < size - 1 && decoder.left() > 0) {
            const char byte = static_cast<char>(decoder.bytes[decoder.at++]);
            if (byte == '\n' || byte == 0) {
                endedByLineFeed = byte == '\n';
                break;
            }
            expected.push_back(byte);
        }
        if (endedByLineFeed && !expected.empty() && expected.back() == '\r')
            expected.pop_back();
        std::vector<char> line(static_cast<size_t>(size) + 1, '\x7F');
        const int64_t length = streamer.readLine8(size > 0 ? line.data() : nullptr, size);
        QUARN_FUZZ_CHECK(length == static_cast<int64_t>(expected.size()));
        QUARN_FUZZ_CHECK(size == 0 || (line[length] == 0 && std::string(line.data()) == expected));
        break;
    }
    case 10: {
        // A whole text up to its 0, of which what fits is kept.
        const auto size = input.ConsumeIntegralInRange<int32_t>(1, 40);
        size_t end = decoder.at;
        while (end < decoder.bytes.size() && decoder.bytes[end] != 0)
            ++end;
        const size_t bytes =
            std::min(end + 1, decoder.bytes.size()) - std::min(decoder.at, decoder.bytes.size());
        decoder.at += bytes;
        std::vector<char16_t> text(static_cast<size_t>(size) + 1, u'\x7F');
        const int32_t length = streamer.readStringUtf(text.data(), size);
        QUARN_FUZZ_CHECK(length >= 0 && length < size && text[length] == 0);
        QUARN_FUZZ_CHECK(bytes >= 2 || length == 0);
        // ASCII is taken as it is.
        const auto read = [&](size_t count) {
            const auto first = decoder.bytes.begin() + static_cast<ptrdiff_t>(decoder.at - bytes);
            return std::string(first, first + static_cast<ptrdiff_t>(count));
        };
        if (bytes >= 2 && std::ranges::all_of(read(bytes), [](char byte) { return byte >= 0; })) {
            const std::string ascii = read(std::min<size_t>(bytes, size - 1)).c_str();
            QUARN_FUZZ_CHECK(std::u16string(text.data()) == std::u16string(ascii.begin(), ascii.end()));
        }
        break;
    }
    default: {
        const auto count = input.ConsumeIntegralInRange<int32_t>(-2, 64);
        const bool whole = count <= 0 ? count == 0 : decoder.left() >= static_cast<size_t>(count);
        QUARN_FUZZ_CHECK(streamer.skip(count) == whole);
        if (count > 0)
            decoder.at += std::min(decoder.left(), static_cast<size_t>(count));
        break;
    }
    }
    QUARN_FUZZ_CHECK(stream.at == decoder.at);
}

/// Chunks within chunks: each one's end is where its size says, whatever the reader took of it.
void readChunks(Input& input, FByteStreamer& streamer, MemoryStream& stream, Decoder& decoder, int depth) {
    FStreamChunk chunk(streamer);
    int64_t start = stream.origin + static_cast<int64_t>(stream.at);
    if (input.ConsumeIntegralInRange(0, 7) == 0)
        stream.forgedTells.push_back(start = input.ConsumeIntegral<int64_t>());
    const auto [size, complete] = decoder.read<uint32_t>();
    QUARN_FUZZ_CHECK(chunk.beginRead() == size);
    // No chunk where its end would lie beyond the largest position, or its start names none.
    const int64_t end = start >= 0 && size <= INT64_MAX - 4 - start ? start + 4 + size : -1;
    QUARN_FUZZ_CHECK(chunk.position == end && stream.forgedTells.empty());
    for (int count = input.ConsumeIntegralInRange(0, 3); count > 0; --count)
        if (depth < 3 && input.ConsumeBool())
            readChunks(input, streamer, stream, decoder, depth + 1);
        else
            readOne(input, streamer, stream, decoder);
    chunk.endRead();
    if (end >= stream.origin && static_cast<uint64_t>(end - stream.origin) <= stream.capacity)
        decoder.at = static_cast<size_t>(end - stream.origin);
    QUARN_FUZZ_CHECK(stream.at == decoder.at);
}

/// Values written in chunks read back as they were, and each chunk's size is what it holds. A stream that
/// ends before them takes what fits; one that names positions that make no chunk has none filled in.
void writeAndReadBack(Input& input, MemoryStream& stream, FByteStreamer::ByteOrder order) {
    FStreamAdapter streamer(&stream, order);
    // A forged position may lie anywhere, also more than 2^63 from the other.
    const auto position = [&] {
        const int64_t honest = stream.origin + static_cast<int64_t>(stream.at);
        if (input.ConsumeIntegralInRange(0, 3) != 0)
            return std::pair{honest, false};
        stream.forgedTells.push_back(input.ConsumeIntegral<int64_t>());
        return std::pair{stream.forgedTells.back(), true};
    };
    size_t written = 0;
    const auto write = [&](size_t count) {
        const size_t taken = std::min(count, stream.capacity - written);
        written += taken;
        return taken == count;
    };

    std::vector<uint64_t> values;
    FStreamChunk chunk(streamer);
    const auto [begin, beginForged] = position();
    QUARN_FUZZ_CHECK(chunk.beginWrite() == static_cast<int32_t>(std::min<size_t>(4, stream.capacity)));
    bool whole = write(4);
    for (int count = input.ConsumeIntegralInRange(0, 8); count > 0; --count) {
        values.push_back(input.ConsumeIntegral<uint64_t>());
        QUARN_FUZZ_CHECK(streamer.writeUInt64(values.back()) == write(8));
    }
    const std::string text = input.ConsumeRandomLengthString(30).c_str();
    QUARN_FUZZ_CHECK(streamer.writeStr8(text.c_str()) == (write(4) && write(text.size() + 1)));
    QUARN_FUZZ_CHECK(stream.at == written);
    whole = whole && written == 8 * values.size() + 4 + text.size() + 1 + 4;

    const auto [end, endForged] = position();
    // The size goes where the stream says the chunk began, if it seeks there and it has room.
    const bool sizeWritten =
        begin >= stream.origin && static_cast<uint64_t>(begin - stream.origin) + 4 <= stream.capacity;
    const bool spans = begin >= 0 && end >= begin && end - begin >= 4 && end - begin - 4 <= UINT32_MAX;
    const uint32_t size = spans && sizeWritten ? static_cast<uint32_t>(end - begin - 4) : 0;
    QUARN_FUZZ_CHECK(chunk.endWrite() == size);
    if (!whole || beginForged || endForged)
        return;

    stream.at = 0;
    FStreamChunk reading(streamer);
    QUARN_FUZZ_CHECK(reading.beginRead() == size);
    for (const uint64_t value : values) {
        uint64_t read = 0;
        QUARN_FUZZ_CHECK(streamer.readUInt64(read) && read == value);
    }
    const std::unique_ptr<char[]> readText = streamer.readStr8();
    QUARN_FUZZ_CHECK(readText && readText.get() == text);
    reading.endRead();
    QUARN_FUZZ_CHECK(stream.at == size + 4);
}

} // namespace
} // namespace Kestrova::Fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Kestrova;
    using namespace Kestrova::Fuzz;
    Input input(data, size);
    const auto order =
        input.ConsumeBool() ? FByteStreamer::ByteOrder::bigEndian : FByteStreamer::ByteOrder::littleEndian;
    // The stream may begin anywhere, up to the largest position.
    const auto origin = input.ConsumeIntegralInRange<int64_t>(0, INT64_MAX);
    const auto script = input.ConsumeIntegralInRange<size_t>(0, 200);
    const std::vector<uint8_t> steps = input.ConsumeBytes<uint8_t>(script);
    const std::vector<uint8_t> bytes = input.ConsumeRemainingBytes<uint8_t>();

    {
        MemoryStream stream(bytes, origin);
        FStreamAdapter streamer(&stream, order);
        Decoder decoder(stream.bytes, order == FByteStreamer::ByteOrder::bigEndian);
        Input choices(steps.data(), steps.size());
        // A stream that hands over a few bytes at a time.
        if (choices.ConsumeBool())
            stream.limit = decoder.limit = choices.ConsumeIntegralInRange<size_t>(1, 8);
        while (choices.remaining_bytes() > 0)
            if (choices.ConsumeBool())
                readChunks(choices, streamer, stream, decoder, 0);
            else
                readOne(choices, streamer, stream, decoder);
    }
    {
        // Small, for a forged position may send the size anywhere in it.
        MemoryStream stream({}, origin, 1024);
        Input choices(bytes.data(), bytes.size());
        writeAndReadBack(choices, stream, order);
    }
    return 0;
}
