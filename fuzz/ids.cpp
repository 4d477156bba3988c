// Ids from text: both text forms, against the rule that each field is read on its own as "%x" reads it.
#include "fuzz_support.h"

#include "base/uid.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace Kestrova::Fuzz {
namespace {

/// The bytes of an id as the fields of a text form give them, read one by one with the C library.
Uid parsedByFields(const std::string& text, bool registryForm) {
    const int firstPositions[] = {registryForm ? 1 : 0, registryForm ? 10 : 8, registryForm ? 15 : 12};
    int pairPosition = registryForm ? 20 : 16;
    const auto field = [&](int position, int digits) { return text.substr(position, digits); };

    Uid id{};
    unsigned int first = 0;
    unsigned short second = 0, third = 0;
    std::sscanf(field(firstPositions[0], 8).c_str(), "%x", &first);
    std::sscanf(field(firstPositions[1], 4).c_str(), "%hx", &second);
    std::sscanf(field(firstPositions[2], 4).c_str(), "%hx", &third);
    for (int byte = 0; byte < 4; ++byte)
        id.bytes[byte] = static_cast<uint8_t>(first >> 8 * byte);
    for (int byte = 0; byte < 2; ++byte) {
        id.bytes[4 + byte] = static_cast<uint8_t>(second >> 8 * byte);
        id.bytes[6 + byte] = static_cast<uint8_t>(third >> 8 * byte);
    }
    for (int byte = 8; byte < 16; ++byte) {
        unsigned int pair = 0;
        std::sscanf(field(pairPosition, 2).c_str(), "%2x", &pair);
        id.bytes[byte] = static_cast<uint8_t>(pair);
        pairPosition += byte == 9 && registryForm ? 3 : 2;
    }
    return id;
}

void checkForm(const std::string& text, bool registryForm) {
    const Uid before = Uid::fromWords(0x01234567, 0x89ABCDEF, 0x02468ACE, 0x13579BDF);
    FUID id(before);
    const bool parsed = registryForm ? id.fromRegistryString(text.c_str()) : id.fromString(text.c_str());
    const size_t length = std::strlen(text.c_str());
    QUARN_FUZZ_CHECK(parsed == (length == (registryForm ? 38u : 32u)));
    if (!parsed) {
        QUARN_FUZZ_CHECK(id == before);
        return;
    }
    QUARN_FUZZ_CHECK(id == parsedByFields(text, registryForm));

    // Whatever was read comes back the same when written and read again.
    char written[FUID::kRegistryStringSize] = {};
    registryForm ? id.toRegistryString(written) : id.toString(written);
    QUARN_FUZZ_CHECK(std::strlen(written) == length);
    FUID again;
    QUARN_FUZZ_CHECK(registryForm ? again.fromRegistryString(written) : again.fromString(written));
    QUARN_FUZZ_CHECK(again == id);
}

} // namespace
} // namespace Kestrova::Fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Kestrova::Fuzz;
    Input input(data, size);
    const bool registryForm = input.ConsumeBool();
    const std::string text = input.ConsumeRemainingBytesAsString();
    checkForm(text, registryForm);

    // Any 16 bytes make an id whose text forms read back as that id, in upper case.
    if (size >= 16) {
        Kestrova::FUID id;
        std::memcpy(id.bytes, data, 16);
        char registry[Kestrova::FUID::kRegistryStringSize], plain[Kestrova::FUID::kStringSize];
        id.toRegistryString(registry);
        id.toString(plain);
        for (const char* digit = plain; *digit; ++digit)
            QUARN_FUZZ_CHECK((*digit >= '0' && *digit <= '9') || (*digit >= 'A' && *digit <= 'F'));
        checkForm(registry, true);
        checkForm(plain, false);
    }
    return 0;
}
