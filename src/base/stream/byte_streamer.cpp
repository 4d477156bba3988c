/*
 * Turns texts, booleans and sized sections into calls of the four byte operations that a derived
 * class supplies. Counts and sizes pass through the typed readers and writers and so follow the
 * streamer's byte order, while text bytes go through unchanged. The adapter forwards those four
 * operations to a borrowed stream and turns what it stores into return values. A chunk keeps one
 * position between its begin and end calls, so they must come in pairs, and a nested section needs
 * a chunk object of its own.
 */
#include "base/stream/byte_streamer.h"

#include "base/memory/memory_buffer.h"
#include "base/text/string.h"

#include <new>

namespace Kestrova {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr uint32_t kTextGrowDelta = 1024;
constexpr int32_t kChunkHeaderSize = sizeof(uint32_t);

/// Collects bytes up to and including the first 0. False when memory runs out.
bool collectText(FByteStreamer& streamer, FMemoryBuffer& bytes) {
    bytes.setGrowDelta(kTextGrowDelta);
    // Starting at 1 lets the loop begin. The end of the data also ends it and still counts as
    // success, so a text may lack its 0.
    for (uint8_t byte = 1; byte != 0 && streamer.readUInt8(byte);)
        if (!bytes.put8(byte))
            return false;
    return true;
}

} // namespace

bool FByteStreamer::readBool(bool& value) {
    int16_t number = 0;
    const bool complete = readInt16(number);
    value = number != 0;
    return complete;
}

bool FByteStreamer::skip(int32_t count) {
    // Reads instead of seeking, so the count left over shows whether the data ran out. A negative
    // count never enters the loop and fails the final test.
    for (uint8_t dropped; count > 0 && readUInt8(dropped);)
        --count;
    return count == 0;
}

bool FByteStreamer::writeStr8(const char* text) {
    // "ab" gives 3 and an empty text 1, which keeps it distinct from null.
    const int32_t count = text ? FStringView(text).length() + 1 : 0;
    return writeInt32(count) && (count == 0 || writeAll(text, count));
}

std::unique_ptr<char[]> FByteStreamer::readStr8() {
    int32_t count = 0;
    // Checked before allocating, so a damaged count cannot ask for more than `kMaxStr8Count`
    // bytes.
    if (!readInt32(count) || count < 1 || count > kMaxStr8Count)
        return nullptr;
    std::unique_ptr<char[]> text(new (std::nothrow) char[count]);
    if (!text || !readAll(text.get(), count) || text[count - 1] != 0)
        return nullptr;
    return text;
}

int32_t FByteStreamer::writeText8(const char* text, bool withTerminator) {
    return text ? writeRaw(text, FStringView(text).length() + withTerminator) : 0;
}

int64_t FByteStreamer::readLine8(char* buffer, int64_t size) {
    if (!buffer || size < 1)
        return 0;
    int64_t length = 0;
    char byte = 0;
    // The room is tested before reading, so a full buffer takes no further byte from the stream.
    while (length < size - 1 && readChar8(byte) && byte != '\n' && byte != 0)
        buffer[length++] = byte;
    // For "ab\r\n" the length goes from 3 to 2, and the terminator then overwrites the '\r'. One
    // without a line feed after it stays in the line.
    if (byte == '\n' && length > 0 && buffer[length - 1] == '\r')
        --length;
    buffer[length] = 0;
    return length;
}

bool FByteStreamer::writeStringUtf8(const char16_t* text) {
    FString copy;
    if (!copy.assign16(text))
        return false;
    const bool marked = !copy.isAscii();
    // Conversion comes first, so a text that fails it leaves nothing in the stream, not even the
    // mark.
    return copy.toMultiByte(marked ? kUtf8CodePage : kAnsiCodePage) &&
           (!marked || writeAll(kByteOrderMark.data(), kByteOrderMark.size())) &&
           writeAll(copy.text8(), copy.length() + 1);
}

int32_t FByteStreamer::readStringUtf(char16_t* text, int32_t size) {
    if (!text || size < 1)
        return 0;
    // Every early exit below thus leaves an empty, terminated text.
    text[0] = 0;
    FMemoryBuffer collected;
    if (!collectText(*this, collected) || collected.getFillSize() < 2)
        return 0;

    std::string_view bytes(reinterpret_cast<const char*>(collected.getData()), collected.getFillSize());
    const bool marked = bytes.starts_with(kByteOrderMark);
    if (marked)
        bytes.remove_prefix(kByteOrderMark.size());
    FString decoded("");
    decoded.toWideString(bytes.data(), FStringView(bytes).length(), marked ? kUtf8CodePage : kAnsiCodePage);
    return decoded.copyTo16(text, 0, size - 1);
}

// FStreamAdapter

int32_t FStreamAdapter::readRaw(void* buffer, int32_t size) {
    // Stays 0 if the stream stores no count, which callers then see as a short transfer.
    int32_t done = 0;
    stream->read(buffer, size, &done);
    return done;
}

int32_t FStreamAdapter::writeRaw(const void* buffer, int32_t size) {
    int32_t done = 0;
    stream->write(buffer, size, &done);
    return done;
}

int64_t FStreamAdapter::seek(int64_t position, int32_t mode) {
    int64_t newPosition = -1;
    stream->seek(position, mode, &newPosition);
    return newPosition;
}

int64_t FStreamAdapter::tell() {
    int64_t position = 0;
    stream->tell(&position);
    return position;
}

// FStreamChunk

int32_t FStreamChunk::beginWrite() {
    // Zero has the same bytes in either order, so it can be written raw.
    constexpr uint32_t kSizeToCome = 0;
    position = streamer.tell();
    return streamer.writeRaw(&kSizeToCome, kChunkHeaderSize);
}

uint32_t FStreamChunk::endWrite() {
    if (position < 0)
        return 0;
    // The stream may answer any position at all. With `end` not below `position`, which is not negative,
    // their distance fits.
    const int64_t end = streamer.tell();
    // With `position` 100 and `end` 120, the content is 120 - 100 - 4 = 16 bytes.
    if (end < position || end - position < kChunkHeaderSize || end - position - kChunkHeaderSize > UINT32_MAX)
        return 0;
    const auto size = static_cast<uint32_t>(end - position - kChunkHeaderSize);
    // A size written where the stream happens to stand would land in the content.
    const bool written = streamer.seek(position, kSeekFromStart) == position && streamer.writeUInt32(size);
    // Done even when the size was not written, so that later writes follow the content.
    streamer.seek(end, kSeekFromStart);
    return written ? size : 0;
}

uint32_t FStreamChunk::beginRead() {
    const int64_t start = streamer.tell();
    uint32_t size = 0;
    streamer.readUInt32(size);
    // Subtracting from the maximum keeps the test itself from overflowing.
    const bool endFits = start >= 0 && size <= INT64_MAX - kChunkHeaderSize - start;
    position = endFits ? start + kChunkHeaderSize + size : -1;
    return size;
}

void FStreamChunk::endRead() {
    // The target is absolute, so it does not matter how much of the content was read.
    if (position >= 0)
        streamer.seek(position, kSeekFromStart);
}

} // namespace Kestrova
