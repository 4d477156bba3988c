/*
 * Allocates the two halves of each requested channel and loops outputs back to inputs through one
 * ring per cable. In a period, `record` reads the oldest bytes of a ring, and `play` or
 * `playSilence` then overwrites those same bytes and moves the cursor on. That order gives the
 * delay its length.
 */
#include "standins/loopback/buffers.h"

#include <algorithm>

namespace Standin {

Buffers::Buffers(const LoopbackSettings& layout, std::span<OksaBufferInfo> infos, int32_t frames,
                 int32_t delay)
    : cables(layout.inputs.size()) {
    for (const int index : {0, 1}) {
        inputHalves[index].resize(layout.inputs.size());
        outputHalves[index].resize(layout.outputs.size());
        for (OksaBufferInfo& info : infos) {
            const LoopbackChannel& channel = (info.isInput ? layout.inputs : layout.outputs)[info.channel];
            // Growing `memory` moves the inner vectors but not their blocks, so spans and pointers
            // taken earlier stay valid.
            auto& half = memory.emplace_back(static_cast<std::size_t>(frames) * sampleBytes(channel.type));
            (info.isInput ? inputHalves : outputHalves)[index][info.channel] = half;
            info.buffers[index] = half.data();
        }
    }

    for (std::size_t n = 0; n < std::min(layout.inputs.size(), layout.outputs.size()); ++n) {
        const OksaSampleType type = layout.inputs[n].type;
        // A cable needs buffers at both ends and one sample type, as bytes are copied unconverted.
        // Otherwise its ring stays empty and the input records silence.
        if (!inputHalves[0][n].empty() && !outputHalves[0][n].empty() && layout.outputs[n].type == type)
            cables[n].ring.resize(static_cast<std::size_t>(delay) * sampleBytes(type));
    }
}

void Buffers::record(int32_t bufferIndex) {
    for (std::size_t n = 0; n < cables.size(); ++n) {
        const Period::Half input = inputHalves[bufferIndex][n];
        if (cables[n].ring.empty())
            std::ranges::fill(input, std::byte{});
        else
            cables[n].read(input);
    }
}

void Buffers::play(int32_t bufferIndex) {
    for (std::size_t n = 0; n < cables.size(); ++n) {
        if (!cables[n].ring.empty())
            cables[n].write(outputHalves[bufferIndex][n]);
    }
}

void Buffers::playSilence() {
    for (std::size_t n = 0; n < cables.size(); ++n) {
        // Both halves have the same size, so the first gives the length for either.
        if (!cables[n].ring.empty())
            cables[n].writeSilence(outputHalves[0][n].size());
    }
}

// The cursors can stay where they are, since every position now holds the same silence.
void Buffers::flush() {
    for (Cable& cable : cables)
        std::ranges::fill(cable.ring, std::byte{});
}

void Buffers::Cable::read(Period::Half input) const {
    const std::size_t beforeEnd = std::min(input.size(), ring.size() - cursor);
    std::copy_n(ring.data() + cursor, beforeEnd, input.data());
    std::copy_n(ring.data(), input.size() - beforeEnd, input.data() + beforeEnd);
}

// A half is no longer than the ring, so it wraps at most once. With a ring of 12 bytes and the
// cursor at 8, 8 bytes go as 4 to the end and 4 to the start, and the cursor becomes 4.
void Buffers::Cable::write(Period::Half output) {
    const std::size_t beforeEnd = std::min(output.size(), ring.size() - cursor);
    std::copy_n(output.data(), beforeEnd, ring.data() + cursor);
    std::copy_n(output.data() + beforeEnd, output.size() - beforeEnd, ring.data());
    cursor = (cursor + output.size()) % ring.size();
}

void Buffers::Cable::writeSilence(std::size_t bytes) {
    const std::size_t beforeEnd = std::min(bytes, ring.size() - cursor);
    std::fill_n(ring.data() + cursor, beforeEnd, std::byte{});
    std::fill_n(ring.data(), bytes - beforeEnd, std::byte{});
    cursor = (cursor + bytes) % ring.size();
}

} // namespace Standin
