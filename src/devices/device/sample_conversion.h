// Picks the kernel for a port's format. Both run at unity gain, and convert nothing for a format that
// the library does not know.
#pragma once

#include "dsp/converter.h"

#include <quarn/port.h>

namespace Kestrova::Quarn {

inline constexpr float kUnityGain = 1;

template <class Sample>
void convertInput(DSP::IConverter& kernels, const PortSampleFormat& format, const void* src, Sample* dst,
                  int32_t frames) {
    using Floats = DSP::IFloat32SampleConverter<Sample>;
    using Integers = DSP::IIntegerToSampleConverter<Sample>;
    const auto run = [&]<class Table>(auto Table::*native, auto Table::*swapped, auto... shift) {
        (static_cast<Table&>(kernels).*(format.bigEndian ? swapped : native))(src, dst, frames, shift...,
                                                                              kUnityGain);
    };

    if (format.isFloat32)
        run(&Floats::fromFloat32, &Floats::fromFloat32Swapped);
    else if (format.containerBits == 16)
        run(&Integers::fromInt16, &Integers::fromInt16Swapped);
    else if (format.containerBits == 24)
        run(&Integers::fromInt24, &Integers::fromInt24Swapped);
    else if (format.containerBits == 32)
        run(&Integers::fromInt32, &Integers::fromInt32Swapped, format.shift);
}

/// Leaves zeros in `src`, so that the client begins each block on silence.
template <class Sample>
void convertOutput(DSP::IConverter& kernels, const PortSampleFormat& format, Sample* src, void* dst,
                   int32_t frames) {
    using Floats = DSP::IFloat32SampleConverter<Sample>;
    using Integers = DSP::ISampleToIntegerConverter<Sample>;
    constexpr bool kClearSource = true;
    const auto run = [&]<class Table>(auto Table::*native, auto Table::*swapped, auto... shift) {
        (static_cast<Table&>(kernels).*(format.bigEndian ? swapped : native))(src, dst, frames, kClearSource,
                                                                              shift..., kUnityGain);
    };

    if (format.isFloat32)
        run(&Floats::toFloat32, &Floats::toFloat32Swapped);
    else if (format.containerBits == 16)
        run(&Integers::toInt16, &Integers::toInt16Swapped);
    else if (format.containerBits == 24)
        run(&Integers::toInt24, &Integers::toInt24Swapped);
    else if (format.containerBits == 32)
        run(&Integers::toInt32, &Integers::toInt32Swapped, format.shift);
}

} // namespace Kestrova::Quarn
