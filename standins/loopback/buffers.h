#pragma once

#include "standins/loopback/control.h"

#include <array>
#include <vector>

namespace Standin {

/// The double buffers of one `createBuffers`, and the cables from the outputs back to the inputs.
class Buffers {
public:
    /// Fills in the halves of `infos`, which name channels of `layout`. `delay` is at least `frames`.
    Buffers(const LoopbackSettings& layout, std::span<OksaBufferInfo> infos, int32_t frames, int32_t delay);

    std::span<const Period::Half> inputs(int32_t bufferIndex) const { return inputHalves[bufferIndex]; }
    std::span<const Period::Half> outputs(int32_t bufferIndex) const { return outputHalves[bufferIndex]; }

    /// Fills the input halves with what was played `delay` frames ago.
    void record(int32_t bufferIndex);
    /// Sends the output halves on their way, and so ends the period.
    void play(int32_t bufferIndex);
    /// Ends a period in which nothing was played.
    void playSilence();
    /// Drops what is on its way.
    void flush();

private:
    /// The last `delay` frames of one output. The oldest are at `cursor`.
    struct Cable {
        void read(Period::Half input) const;
        void write(Period::Half output);
        void writeSilence(std::size_t bytes);

        std::vector<std::byte> ring;
        std::size_t cursor = 0;
    };

    // Each half is a block of its own, so that the address sanitizer sees a step across its end.
    std::vector<std::vector<std::byte>> memory;
    std::array<std::vector<Period::Half>, 2> inputHalves;
    std::array<std::vector<Period::Half>, 2> outputHalves;
    std::vector<Cable> cables; ///< One for each input; with an empty ring when nothing leads to it.
};

} // namespace Standin
