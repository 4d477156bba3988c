#include "platform/ids.h"

#include <unistd.h>

namespace Kestrova::Platform {

std::optional<Uid> generateUid() {
    Uid id;
    if (getentropy(id.bytes, sizeof id.bytes) != 0)
        return std::nullopt;
    // The version and variant bits of a random GUID.
    id.bytes[7] = (id.bytes[7] & 0x0F) | 0x40;
    id.bytes[8] = (id.bytes[8] & 0x3F) | 0x80;
    return id;
}

} // namespace Kestrova::Platform
