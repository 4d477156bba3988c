// Typed values to and from a stream of bytes.
#pragma once

#include <quarn/byte_stream.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>

namespace Kestrova {

/// Reads and writes values in their natural widths, with nothing between them, through four operations on
/// bytes that a derived class supplies. For one thread at a time; nothing throws.
///
/// A reader that comes short sets its value to 0 and answers false, and so answers a writer that does.
/// The position is then wherever the short transfer left it.
class FByteStreamer {
public:
    /// Any value but 0 is big-endian.
    enum class ByteOrder : int16_t { littleEndian, bigEndian };

    /// The largest count, terminator included, that `readStr8` accepts.
    static constexpr int32_t kMaxStr8Count = 0x40000;

    explicit FByteStreamer(ByteOrder order = ByteOrder::littleEndian) : byteOrder(order) {}
    virtual ~FByteStreamer() = default;

    /// These two answer the number of bytes transferred.
    virtual int32_t readRaw(void* buffer, int32_t size) = 0;
    virtual int32_t writeRaw(const void* buffer, int32_t size) = 0;
    /// `mode` is `kSeekFromStart`, `kSeekFromCurrent` or `kSeekFromEnd`. Answers the new position.
    virtual int64_t seek(int64_t position, int32_t mode) = 0;
    virtual int64_t tell() = 0;

    // Single values

    bool readChar8(char& value) { return read(value); }
    bool readUChar8(unsigned char& value) { return read(value); }
    bool readInt8(int8_t& value) { return read(value); }
    bool readUInt8(uint8_t& value) { return read(value); }
    bool readChar16(char16_t& value) { return read(value); }
    bool readInt16(int16_t& value) { return read(value); }
    bool readUInt16(uint16_t& value) { return read(value); }
    bool readInt32(int32_t& value) { return read(value); }
    bool readUInt32(uint32_t& value) { return read(value); }
    bool readFloat32(float& value) { return read(value); }
    bool readInt64(int64_t& value) { return read(value); }
    bool readUInt64(uint64_t& value) { return read(value); }
    bool readFloat64(double& value) { return read(value); }

    bool writeChar8(char value) { return write(value); }
    bool writeUChar8(unsigned char value) { return write(value); }
    bool writeInt8(int8_t value) { return write(value); }
    bool writeUInt8(uint8_t value) { return write(value); }
    bool writeChar16(char16_t value) { return write(value); }
    bool writeInt16(int16_t value) { return write(value); }
    bool writeUInt16(uint16_t value) { return write(value); }
    bool writeInt32(int32_t value) { return write(value); }
    bool writeUInt32(uint32_t value) { return write(value); }
    bool writeFloat32(float value) { return write(value); }
    bool writeInt64(int64_t value) { return write(value); }
    bool writeUInt64(uint64_t value) { return write(value); }
    bool writeFloat64(double value) { return write(value); }

    /// Two bytes that hold 1 or 0. Any value but 0 reads as true.
    bool readBool(bool& value);
    bool writeBool(bool value) { return writeInt16(value); }

    // Arrays, without their count. They stop at the first element that comes short.

    bool readInt16Array(int16_t* values, int32_t count) { return readArray(values, count); }
    bool readUInt16Array(uint16_t* values, int32_t count) { return readArray(values, count); }
    bool readInt32Array(int32_t* values, int32_t count) { return readArray(values, count); }
    bool readUInt32Array(uint32_t* values, int32_t count) { return readArray(values, count); }
    bool readFloat32Array(float* values, int32_t count) { return readArray(values, count); }
    bool readInt64Array(int64_t* values, int32_t count) { return readArray(values, count); }
    bool readUInt64Array(uint64_t* values, int32_t count) { return readArray(values, count); }
    bool readFloat64Array(double* values, int32_t count) { return readArray(values, count); }

    bool writeInt16Array(const int16_t* values, int32_t count) { return writeArray(values, count); }
    bool writeUInt16Array(const uint16_t* values, int32_t count) { return writeArray(values, count); }
    bool writeInt32Array(const int32_t* values, int32_t count) { return writeArray(values, count); }
    bool writeUInt32Array(const uint32_t* values, int32_t count) { return writeArray(values, count); }
    bool writeFloat32Array(const float* values, int32_t count) { return writeArray(values, count); }
    bool writeInt64Array(const int64_t* values, int32_t count) { return writeArray(values, count); }
    bool writeUInt64Array(const uint64_t* values, int32_t count) { return writeArray(values, count); }
    bool writeFloat64Array(const double* values, int32_t count) { return writeArray(values, count); }

    /// Reads `count` bytes and drops them. A negative count is refused.
    bool skip(int32_t count);

    // Texts

    /// A 32-bit count, then that many bytes: the text and its terminator. Null is the count 0.
    bool writeStr8(const char* text);
    /// Null for a null text, and for one that is overlong, cut short or without its terminator.
    std::unique_ptr<char[]> readStr8();

    /// The bare bytes, and none for null. Answers how many were written.
    int32_t writeText8(const char* text, bool withTerminator = false);
    /// Reads up to a line feed, a 0 or the end of the data, and answers the length of the line without its
    /// ending. Stops after `size` - 1 bytes, and leaves the rest of such a line, ending included, unread.
    int64_t readLine8(char* buffer, int64_t size);

    /// ASCII as it is, any other text as UTF-8 after a byte-order mark; then a 0.
    bool writeStringUtf8(const char16_t* text);
    /// Reads a whole text up to its 0 or the end of the data, and stores what fits into `size` units with a
    /// terminator. Without the mark it is in the ANSI code page. Answers the length stored, which is 0 for
    /// bytes that are not valid and for a single byte. A size below 1 reads and stores nothing.
    int32_t readStringUtf(char16_t* text, int32_t size);

private:
    static_assert(std::endian::native == std::endian::little);

    template <class Value>
    using Bytes = std::array<uint8_t, sizeof(Value)>;

    template <class Value>
    bool read(Value& value) {
        Bytes<Value> bytes{};
        const bool complete = readAll(bytes.data(), sizeof(Value));
        if (byteOrder != ByteOrder::littleEndian)
            std::reverse(bytes.begin(), bytes.end());
        value = complete ? std::bit_cast<Value>(bytes) : Value{};
        return complete;
    }

    template <class Value>
    bool write(Value value) {
        auto bytes = std::bit_cast<Bytes<Value>>(value);
        if (byteOrder != ByteOrder::littleEndian)
            std::reverse(bytes.begin(), bytes.end());
        return writeAll(bytes.data(), sizeof(Value));
    }

    template <class Value>
    bool readArray(Value* values, int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            if (!read(values[i]))
                return false;
        return true;
    }

    template <class Value>
    bool writeArray(const Value* values, int32_t count) {
        return count < 1 || std::all_of(values, values + count, [this](Value value) { return write(value); });
    }

    bool readAll(void* buffer, int32_t size) { return readRaw(buffer, size) == size; }
    bool writeAll(const void* buffer, int32_t size) { return writeRaw(buffer, size) == size; }

    ByteOrder byteOrder;
};

/// A streamer on another component's stream, which it borrows without a reference.
class FStreamAdapter : public FByteStreamer {
public:
    explicit FStreamAdapter(IByteStream* borrowed, ByteOrder order = ByteOrder::littleEndian)
        : FByteStreamer(order), stream(borrowed) {}

    int32_t readRaw(void* buffer, int32_t size) override;
    int32_t writeRaw(const void* buffer, int32_t size) override;
    /// -1 when the stream names no position.
    int64_t seek(int64_t position, int32_t mode) override;
    int64_t tell() override;

private:
    IByteStream* stream;
};

/// A section that a reader can skip: a 32-bit size, then that many bytes of content.
struct FStreamChunk {
    explicit FStreamChunk(FByteStreamer& target) : streamer(target) {}

    /// Leaves room for the size. Answers the number of bytes written.
    int32_t beginWrite();
    /// Fills in the size of what was written since, and answers it; 0 when it cannot be filled in: when
    /// the stream named no position at `beginWrite`, now names one before the end of the size or so far
    /// after it that the size does not fit 32 bits, or will not seek back to the size.
    uint32_t endWrite();
    /// Answers the size of the content; 0 when it cannot be read.
    uint32_t beginRead();
    /// Skips what is left of the content. It skips nothing when the stream named no position at
    /// `beginRead`, or one so far on that the chunk's end would lie beyond the largest position.
    void endRead();

    FByteStreamer& streamer;
    /// Where the size stands while writing, where the chunk ends while reading; below 0 without a chunk.
    int64_t position = -1;
};

} // namespace Kestrova
