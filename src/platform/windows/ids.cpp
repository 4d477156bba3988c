/*
 * Makes a new system GUID and copies its bits into a Uid, or answers nullopt.
 */
#include "platform/ids.h"

#include <bit>

#include <objbase.h>

namespace Kestrova::Platform {

std::optional<Uid> generateUid() {
    GUID guid;
    if (FAILED(CoCreateGuid(&guid)))
        return std::nullopt;
    return std::bit_cast<Uid>(guid);
}

} // namespace Kestrova::Platform
