// The sets whose float32 kernels work in four SSE lanes. Their float64 kernels are the generic ones.
#pragma once

#include "dsp/primitives.h"
#include "dsp/splitters.h"

namespace Kestrova::DSP {

std::unique_ptr<IPrimitives> createSsePrimitives();
std::unique_ptr<ISplitters> createSseSplitters();

} // namespace Kestrova::DSP
