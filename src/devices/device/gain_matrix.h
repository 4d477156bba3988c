// Direct monitoring knows one gain and one pan position per input and stereo pair of outputs, while the
// client sets one gain per input and output. These translate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

namespace Kestrova::Quarn {

/// The gain last applied from each input channel to each output channel; 0 at first.
class GainMatrix {
public:
    GainMatrix(int32_t inputs, int32_t outputs)
        : outputs(outputs), gains(static_cast<size_t>(inputs) * this->outputs) {}

    float& at(int32_t input, int32_t output) { return gains[input * outputs + output]; }

private:
    size_t outputs;
    std::vector<float> gains;
};

struct GainAndPan {
    double gain;
    double pan; ///< From 0, all left, to 1, all right.

    /// What the driver must be told to put `left` and `right`, neither negative, on a pair of outputs.
    static GainAndPan of(float left, float right) {
        using std::numbers::sqrt2;
        if (right == 0)
            return {left, 0};
        if (left == 0)
            return {right, 1};

        const bool leansLeft = left >= right;
        const float louder = leansLeft ? left : right;
        const float softer = leansLeft ? right : left;
        const double softerShare = 1 / ((louder / softer - 1) * sqrt2 + 2);
        return {softer / (softerShare * sqrt2), leansLeft ? softerShare : 1 - softerShare};
    }
};

} // namespace Kestrova::Quarn
