/*
 * Drives FByteStreamer and FStreamChunk against two streams held in memory. StreamInMemory keeps
 * real bytes and a position and comes short at a set capacity, while StreamAnywhere reports
 * whatever position a test gives it and logs seeks and writes. A typical test writes through the
 * adapter, compares the bytes, sets the position back to 0 and reads through the same adapter.
 * Chunks depend on order: begin, payload, end, with an inner chunk ended before the outer one.
 */
#include "base/stream/byte_streamer.h"

#include "base/object.h"

#include <gtest/gtest.h>

#include <string>

namespace Kestrova {
namespace {

using namespace std::literals;
using ByteOrder = FByteStreamer::ByteOrder;

/// Bytes in memory, with a streamer on them. Like a full disk, it takes no more than `capacity`.
struct StreamInMemory : FObject, IByteStream {
    QUARN_INTERFACES(FObject, IByteStream);

    explicit StreamInMemory(std::string_view contents = {}, ByteOrder order = ByteOrder::littleEndian)
        : bytes(contents), io(this, order) {}

    // At the end of the bytes `copy` hands out fewer than asked, and the answer is still
    // kResultOk, so `done` is the only sign of a short read. `at` must not exceed the length, or
    // `copy` throws.
    Result read(void* buffer, int32_t size, int32_t* done) override {
        at += * done = static_cast<int32_t>(bytes.copy(static_cast<char*>(buffer), size, at));
        return kResultOk;
    }
    // Takes what fits and answers kResultOk even then: with capacity 3 and `at` 2, a write of 2
    // bytes stores 1 and says so in `done`.
    Result write(const void* buffer, int32_t size, int32_t* done) override {
        *done = std::min(size, capacity - at);
        // Overwrites from `at` and grows the text only past its end, so a chunk can go back and
        // fill in its size without shifting the payload.
        bytes.replace(at, *done, static_cast<const char*>(buffer), *done);
        at += *done;
        return kResultOk;
    }
    Result seek(int64_t position, int32_t mode, int64_t* newPosition) override {
        EXPECT_EQ(mode, kSeekFromStart);
        *newPosition = at = static_cast<int32_t>(position);
        return kResultOk;
    }
    Result tell(int64_t* position) override {
        *position = at;
        return kResultOk;
    }

    std::string bytes;
    int32_t at = 0;
    int32_t capacity = INT32_MAX;
    // Declared last, so that the other fields are initialised before the adapter gets a pointer to
    // this stream.
    FStreamAdapter io;
};

/// Checks the bytes of a value in both orders, and what becomes of it when the last byte is missing.
template <class Value>
void expectWireFormat(bool (FByteStreamer::*write)(Value), bool (FByteStreamer::*read)(Value&),
                      std::type_identity_t<Value> value, std::string bytes) {
    // `bytes` comes in with the high byte first and serves the big endian round as it is; the end
    // of the round reverses it for little endian.
    for (const ByteOrder order : {ByteOrder::bigEndian, ByteOrder::littleEndian}) {
        StreamInMemory stream({}, order);
        EXPECT_TRUE((stream.io.*write)(value));
        EXPECT_EQ(stream.bytes, bytes);
        Value result{};
        stream.at = 0;
        EXPECT_TRUE((stream.io.*read)(result));
        EXPECT_EQ(result, value);

        StreamInMemory cramped({}, order);
        // After the read, `stream.at` is the size of the value, so this leaves room for one byte
        // less: 3 for an int32, 0 for an int8.
        cramped.capacity = stream.at - 1;
        EXPECT_FALSE((cramped.io.*write)(value));
        cramped.at = 0;
        EXPECT_FALSE((cramped.io.*read)(result));
        // `result` still held the value of the good read, so this shows that a failed read resets
        // it.
        EXPECT_EQ(result, Value{});
        std::ranges::reverse(bytes);
    }
}

TEST(ByteStreamer, KeepsTheWireFormatOfSingleValues) {
    using S = FByteStreamer;
    expectWireFormat(&S::writeInt8, &S::readInt8, -2, "\xFE");
    // A bool takes two bytes on the wire. The `s` suffix keeps the zero byte, at which a plain
    // literal would end.
    expectWireFormat(&S::writeBool, &S::readBool, true, "\0\1"s);
    expectWireFormat(&S::writeChar16, &S::readChar16, u'€', "\x20\xAC");
    expectWireFormat(&S::writeInt32, &S::readInt32, 0x01020304, "\1\2\3\4");
    expectWireFormat(&S::writeFloat32, &S::readFloat32, -1.5f, "\xBF\xC0\0\0"s);
    expectWireFormat(&S::writeUInt64, &S::readUInt64, 0xF102030405060708, "\xF1\2\3\4\5\6\7\x08");
    expectWireFormat(&S::writeFloat64, &S::readFloat64, 0.1, "\x3F\xB9\x99\x99\x99\x99\x99\x9A");

    bool flag = false;
    // In little endian these bytes are 0x0200: a value other than 1, with an empty low byte, still
    // reads as true.
    EXPECT_TRUE(StreamInMemory("\0\2"sv).io.readBool(flag) && flag);
}

TEST(ByteStreamer, StopsAnArrayAtTheElementThatComesShort) {
    // This order value writes the high byte first, as the expected bytes show.
    StreamInMemory stream({}, ByteOrder{7});
    stream.capacity = 3;
    std::array<int16_t, 3> values = {0x0102, 0x0304, 0x0506};
    EXPECT_TRUE(stream.io.writeInt16Array(nullptr, -1) && stream.io.readInt16Array(nullptr, 0));
    // Three bytes hold the first element and half of the second; the half stays in the stream and
    // the third element is not begun.
    EXPECT_FALSE(stream.io.writeInt16Array(values.data(), 3));
    EXPECT_EQ(stream.bytes, "\1\2\3");

    stream.at = 0;
    values = {9, 9, 9};
    EXPECT_FALSE(stream.io.readInt16Array(values.data(), 3));
    // The first element is whole, the second finds one byte of two and becomes 0, and the third
    // keeps its 9.
    EXPECT_EQ(values, (std::array<int16_t, 3>{0x0102, 0, 9}));

    stream.at = 0;
    EXPECT_TRUE(stream.io.skip(2) && stream.io.skip(0));
    EXPECT_FALSE(stream.io.skip(2));
}

TEST(ByteStreamer, CountsTheBytesOfAStr8) {
    StreamInMemory stream({}, ByteOrder::bigEndian);
    EXPECT_TRUE(stream.io.writeStr8(nullptr) && stream.io.writeStr8("") && stream.io.writeStr8("ab"));
    // The count includes the terminator: null is a count of 0 and no text, "" is 1 and a zero
    // byte, "ab" is 3. That is how null and "" stay apart when read back.
    EXPECT_EQ(stream.bytes, "\0\0\0\0\0\0\0\1\0\0\0\0\3ab\0"sv);
    stream.at = 0;
    for (const char* expected : {static_cast<const char*>(nullptr), "", "ab"})
        EXPECT_STREQ(stream.io.readStr8().get(), expected);

    // In turn: a count cut short, a count of 3 with two bytes behind it, a third byte that is no
    // terminator, and a count with all bits set.
    for (const auto faulty : {"\3\0"sv, "\3\0\0\0a\0"sv, "\3\0\0\0abc\0"sv, "\xFF\xFF\xFF\xFF\0"sv})
        EXPECT_EQ(StreamInMemory(faulty).io.readStr8(), nullptr);

    const std::string longest(FByteStreamer::kMaxStr8Count - 1, 'x');
    EXPECT_NE(StreamInMemory("\0\0\4\0"s + longest + '\0').io.readStr8(), nullptr);
    StreamInMemory overlong("\1\0\4\0x"s + longest + '\0');
    EXPECT_EQ(overlong.io.readStr8(), nullptr);
    // Only the four bytes of the count were consumed: a count one above the limit is refused
    // before any text is read.
    EXPECT_EQ(overlong.at, 4);
}

TEST(ByteStreamer, ReadsLines) {
    // `size` includes the terminator, so 2 gives "a" and 1 consumes nothing. A line ends at "\n",
    // "\r\n" or a zero byte, which is consumed but not returned; a lone "\r" stays in the text.
    const struct {
        std::string_view bytes;
        int64_t size;
        std::string_view line;
        int32_t consumed;
    } cases[] = {{"ab\r\nc", 8, "ab", 4},   {"ab\r\nc", 2, "a", 1}, {"\n\n", 8, "", 1},
                 {"a\r\0b"sv, 8, "a\r", 3}, {"a\rb", 8, "a\rb", 3}, {"ab", 1, "", 0}};
    for (const auto& [bytes, size, line, consumed] : cases) {
        StreamInMemory stream(bytes);
        // Filled with '#', so that a missing terminator shows when the buffer is compared as a C
        // string.
        std::vector<char> buffer(size, '#');
        EXPECT_EQ(stream.io.readLine8(buffer.data(), size), std::ssize(line)) << bytes;
        EXPECT_EQ(buffer.data(), line);
        EXPECT_EQ(stream.at, consumed) << bytes;
    }
}

TEST(ByteStreamer, MarksOnlyTextsBeyondAscii) {
    StreamInMemory stream;
    EXPECT_EQ(stream.io.writeText8("a") + stream.io.writeText8("b", true), 3);
    EXPECT_TRUE(stream.io.writeStringUtf8(u"c") && stream.io.writeStringUtf8(nullptr));
    EXPECT_TRUE(stream.io.writeStringUtf8(u"é"));
    EXPECT_EQ(stream.bytes, "ab\0c\0\0\xEF\xBB\xBF\xC3\xA9\0"sv);
    // The text needs a mark of 3 bytes, 2 for the letter and 1 for the terminator. With room for 5
    // just the terminator is missing, and the write still fails.
    stream.capacity = stream.at + 5;
    EXPECT_FALSE(stream.io.writeStringUtf8(u"é"));
}

TEST(ByteStreamer, ReadsTextsWithinTheirBuffer) {
    const std::string wholeStep(1024, 'x');
    // Without the mark each byte becomes a character of its own. A text too long for the buffer is
    // cut, yet consumed up to its terminator: "abcd" in 3 units gives "ab" and moves 5 bytes. A
    // broken UTF-8 sequence empties the whole text.
    const struct {
        std::string_view bytes;
        int32_t size;
        std::u16string_view text;
        int32_t consumed;
    } cases[] = {{"\xEF\xBB\xBF\xC3\xA9\0z"sv, 8, u"é", 6},
                 {"\xC3\xA9\0z"sv, 8, u"Ã©", 3},
                 {"abcd\0z"sv, 3, u"ab", 5},
                 {"abcd\0z"sv, 1, u"", 5},
                 {"abc", 8, u"abc", 3},
                 {wholeStep, 3, u"xx", 1024},
                 {"a", 8, u"", 1},
                 {"\xEF\xBB\xBF", 8, u"", 3},
                 {"\xEF\xBB\xBFz\xC3", 8, u"", 5}};
    for (const auto& [bytes, size, text, consumed] : cases) {
        StreamInMemory stream(bytes);
        std::vector<char16_t> buffer(size, '#');
        EXPECT_EQ(stream.io.readStringUtf(buffer.data(), size), std::ssize(text)) << bytes;
        EXPECT_EQ(buffer.data(), text);
        EXPECT_EQ(stream.at, consumed) << bytes;
    }
    char16_t untouched = '#';
    EXPECT_EQ(StreamInMemory("ab").io.readStringUtf(&untouched, 0), 0);
    EXPECT_EQ(untouched, '#');
}

TEST(StreamChunk, NestsAndSkipsWhatIsNotRead) {
    StreamInMemory stream({}, ByteOrder::bigEndian);
    FStreamChunk outer(stream.io);
    FStreamChunk inner(stream.io);
    EXPECT_EQ(outer.endWrite(), 0u);
    EXPECT_EQ(outer.beginWrite() + inner.beginWrite(), 8);
    stream.io.writeText8("xy");
    EXPECT_EQ(inner.endWrite(), 2u);
    stream.io.writeText8("z");
    // The outer size includes the inner size field: 4 + 2 + 1 = 7.
    EXPECT_EQ(outer.endWrite(), 7u);
    EXPECT_EQ(stream.bytes, "\0\0\0\7\0\0\0\2xyz"sv);

    stream.at = 0;
    EXPECT_EQ(outer.beginRead(), 7u);
    EXPECT_EQ(inner.beginRead(), 2u);
    inner.endRead();
    // The inner payload starts at 8 and has 2 bytes, so an unread chunk ends at 10; the outer one
    // ends at 4 + 7 = 11.
    EXPECT_EQ(stream.at, 10);
    outer.endRead();
    EXPECT_EQ(stream.at, 11);

    stream.capacity = 13;
    // Two of the four size bytes fit. The chunk then counts as not begun, and `endWrite` answers
    // 0.
    EXPECT_EQ(outer.beginWrite(), 2);
    EXPECT_EQ(outer.endWrite(), 0u);
}

/// A stream that stands wherever a test puts it, and notes every seek and write.
struct StreamAnywhere : FObject, IByteStream {
    QUARN_INTERFACES(FObject, IByteStream);

    // Hands out `content` from the front and erases it, whatever `at` says.
    Result read(void* buffer, int32_t size, int32_t* done) override {
        *done = static_cast<int32_t>(content.copy(static_cast<char*>(buffer), size));
        content.erase(0, *done);
        return kResultOk;
    }
    Result write(const void*, int32_t size, int32_t* done) override {
        log += "write " + std::to_string(size) + ";";
        *done = size;
        return kResultOk;
    }
    Result seek(int64_t position, int32_t, int64_t* newPosition) override {
        log += "seek " + std::to_string(position) + ";";
        *newPosition = seeks ? position : -1;
        return kResultOk;
    }
    Result tell(int64_t* position) override {
        *position = at;
        return kResultOk;
    }

    std::string content;
    int64_t at = 0;
    bool seeks = true;
    std::string log;
};

TEST(StreamChunk, TakesAnyPositionThatTheStreamNames) {
    constexpr int64_t kMax = INT64_MAX;
    // The end lies at start + 4 + size. From kMax - 14 with size 10 that is exactly kMax and gets
    // a seek; one further would overflow, so there is none. A negative start gets none either.
    const struct {
        int64_t start;
        uint32_t size;
        const char* skip; ///< What `endRead` does.
    } reads[] = {{0, 10, "seek 14;"},
                 {kMax - 14, 10, "seek 9223372036854775807;"},
                 {kMax - 13, 10, ""},
                 {kMax, UINT32_MAX, ""},
                 {kMax - 4 - UINT32_MAX, UINT32_MAX, "seek 9223372036854775807;"},
                 {-1, 10, ""},
                 {INT64_MIN, UINT32_MAX, ""}};
    for (const auto& [start, size, skip] : reads) {
        StreamAnywhere stream;
        stream.at = start;
        stream.content.assign(reinterpret_cast<const char*>(&size), sizeof size);
        FStreamAdapter io(&stream);
        FStreamChunk chunk(io);
        EXPECT_EQ(chunk.beginRead(), size) << start;
        chunk.endRead();
        EXPECT_EQ(stream.log, skip) << start;
    }

    // The size is end - start - 4 and must lie between 0 and UINT32_MAX. From 0 to 14 it is 10;
    // from kMax - 3 to kMax the end falls inside the size field, and nothing is filled in.
    const struct {
        int64_t start, end;
        bool seeks;
        uint32_t size;
        bool filledIn; ///< Whether `endWrite` went back to the size.
    } writes[] = {{0, 14, true, 10, true},
                  {0, 14, false, 0, true},
                  {kMax - 4 - UINT32_MAX, kMax, true, UINT32_MAX, true},
                  {kMax - 5 - UINT32_MAX, kMax, true, 0, false},
                  {kMax - 4, kMax, true, 0, true},
                  {kMax - 3, kMax, true, 0, false},
                  {10, INT64_MIN, true, 0, false},
                  {kMax, INT64_MIN, true, 0, false},
                  {-1, kMax, true, 0, false},
                  {INT64_MIN, kMax, true, 0, false}};
    for (const auto& [start, end, seeks, size, filledIn] : writes) {
        StreamAnywhere stream;
        stream.at = start;
        stream.seeks = seeks;
        FStreamAdapter io(&stream);
        FStreamChunk chunk(io);
        EXPECT_EQ(chunk.beginWrite(), 4);
        stream.at = end;
        EXPECT_EQ(chunk.endWrite(), size) << start << " to " << end;
        // The size is written only if the seek arrived at the start, but the seek to the end
        // follows in both cases.
        const std::string back = "seek " + std::to_string(start) + ";" + (seeks ? "write 4;" : "") + "seek " +
                                 std::to_string(end) + ";";
        EXPECT_EQ(stream.log, "write 4;" + (filledIn ? back : "")) << start << " to " << end;
    }
}

} // namespace
} // namespace Kestrova
