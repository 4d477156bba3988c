// A port's buffers, and the moves between them. A transfer that lacks either of its ends is refused.
#include "devices/port/port.h"

#include "drivers/oksa_channel.h"

#include <cstring>

namespace Kestrova::Quarn {

void Port::prepareBuffer(const BlockLayout& layout) {
    // A buffer that fits is kept with its old samples; only a new allocation is zeroed.
    if (sampleBuffer.fits(layout))
        return;
    sampleBuffer.free();
    // Must precede `allocate`, which takes the size from the precision and throws when none is
    // set.
    sampleBuffer.setPrecision(layout.precision);
    sampleBuffer.allocate(layout.alignment, layout.blockFrames);
}

void Port::resetFifo() {
    if (fifo)
        fifo->reset();
}

void* Port::getDriverHalf(int32_t bufferIndex) const {
    return channel ? channel->getBuffer(bufferIndex) : nullptr;
}

// Input

void InputPort::createBuffer(int32_t periodFrames, const BlockLayout& layout) {
    // Released before the size is checked, so a driver without a buffer size leaves the port with
    // no FIFO and its transfers are refused.
    releaseFifo();
    if (periodFrames <= 0)
        return;
    // The block that is being read, and what may arrive meanwhile.
    const int64_t periods = divideRoundingUp(layout.headroom / 2 + layout.blockFrames, periodFrames);
    // A headroom of 512, blocks of 512 and periods of 256 give 256 + 512 = 768 frames, so three
    // periods. `ring()` casts without a check, so no other buffer type may be stored here.
    fifo = std::make_unique<StampedInputBuffer>(static_cast<int32_t>(periods), periodFrames,
                                                layout.blockFrames, bytesPerSample());
}

Transfer InputPort::writeFromDriver(int64_t position, int32_t bufferIndex) {
    const void* const half = getDriverHalf(bufferIndex);
    return half && ring() ? ring()->write(position, half) : Transfer::refused;
}

// Moves no samples, so it needs the FIFO but no driver buffer.
Transfer InputPort::seekFifo(int64_t position) {
    return ring() ? ring()->seekReader(position) : Transfer::refused;
}

Transfer InputPort::readFifo(int64_t position, void* dst) {
    return dst && ring() ? ring()->read(position, dst) : Transfer::refused;
}

// Output

void OutputPort::createBuffer(int32_t periodFrames, const BlockLayout& layout) {
    releaseFifo();
    // Both values serve as divisors below.
    if (periodFrames <= 0 || layout.blockFrames <= 0)
        return;
    // The headroom in whole blocks, and the period that is being read.
    const int64_t ahead = divideRoundingUp(layout.headroom, layout.blockFrames) * layout.blockFrames;
    // A headroom of 700 with blocks of 512 rounds up to 1024 frames. At periods of 256 that is
    // four, and the one being read makes five.
    const int64_t periods = divideRoundingUp(ahead, periodFrames) + 1;
    fifo = std::make_unique<StampedOutputBuffer>(static_cast<int32_t>(periods), periodFrames,
                                                 layout.blockFrames, bytesPerSample());
}

Transfer OutputPort::readToDriver(int64_t position, int32_t bufferIndex) {
    void* const half = getDriverHalf(bufferIndex);
    return half && ring() ? ring()->read(position, half) : Transfer::refused;
}

// Needs no FIFO, so silence can be written even where `readToDriver` would be refused. 256 frames
// in 32-bit containers clear 1024 bytes; an unknown sample type has 0 bytes per sample and clears
// nothing.
void OutputPort::clearDriverHalf(int32_t frames, int32_t bufferIndex) {
    if (void* const half = getDriverHalf(bufferIndex))
        std::memset(half, 0, static_cast<size_t>(frames) * bytesPerSample());
}

void OutputPort::restartFifo(int64_t position) {
    if (ring())
        ring()->restartAt(position);
}

// `src` is checked here because the client's buffer may not be allocated, in which case its data
// pointer is null.
Transfer OutputPort::writeFifo(int64_t position, const void* src) {
    return src && ring() ? ring()->write(position, src) : Transfer::refused;
}

} // namespace Kestrova::Quarn
