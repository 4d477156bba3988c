// What the fuzz targets share: a check that stops the run, and the input as a source of choices.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>

namespace Kestrova::Fuzz {

/// A fault that the sanitizers cannot see: the answer differs from the plain model's.
#define QUARN_FUZZ_CHECK(condition)                                                                          \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition);                     \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

using Input = FuzzedDataProvider;

} // namespace Kestrova::Fuzz
