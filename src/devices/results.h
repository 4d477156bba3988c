#pragma once

#include <quarn/unknown.h>

namespace Kestrova::Quarn {

/// What a client's operation answers for done, or for refused.
constexpr Result resultOf(bool done) {
    return done ? kResultOk : kResultFalse;
}

} // namespace Kestrova::Quarn
