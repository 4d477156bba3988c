#include "base/uid.h"

#include "platform/debug_output.h"
#include "platform/ids.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Kestrova {
namespace {

/// One number of a text form: the bytes of the id that hold it, lowest first, and where its digits are.
struct Field {
    int firstByte;
    int byteCount;
    int plainPosition;
    int registryPosition;
};

constexpr Field kFields[] = {{0, 4, 0, 1},    {4, 2, 8, 10},   {6, 2, 12, 15},  {8, 1, 16, 20},
                             {9, 1, 18, 22},  {10, 1, 20, 25}, {11, 1, 22, 27}, {12, 1, 24, 29},
                             {13, 1, 26, 31}, {14, 1, 28, 33}, {15, 1, 30, 35}};

struct TextForm {
    const char* pattern;
    int Field::*position;
};

constexpr TextForm kPlainForm{"00000000000000000000000000000000", &Field::plainPosition};
constexpr TextForm kRegistryForm{"{00000000-0000-0000-0000-000000000000}", &Field::registryPosition};

void format(const Uid& id, const TextForm& form, char* out) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    if (!out)
        return;
    std::strcpy(out, form.pattern);
    for (const Field& field : kFields) {
        char* digit = out + field.*form.position;
        for (int index = field.firstByte + field.byteCount - 1; index >= field.firstByte; --index) {
            *digit++ = kDigits[id.bytes[index] >> 4];
            *digit++ = kDigits[id.bytes[index] & 0xF];
        }
    }
}

bool parse(const char* text, const TextForm& form, Uid& id) {
    if (!text || std::strlen(text) != std::strlen(form.pattern))
        return false;
    for (const Field& field : kFields) {
        // On its own, so that the number cannot run on into the next field.
        char digits[2 * sizeof(uint32_t) + 1] = {};
        std::memcpy(digits, text + field.*form.position, 2 * field.byteCount);
        const unsigned long number = std::strtoul(digits, nullptr, 16);
        for (int index = 0; index < field.byteCount; ++index)
            id.bytes[field.firstByte + index] = static_cast<uint8_t>(number >> 8 * index);
    }
    return true;
}

const char* openingOf(int32_t style) {
    switch (style) {
    case FUID::kInlineUid: return "INLINE_UID (";
    case FUID::kDeclareUid: return "DECLARE_UID (";
    case FUID::kConstructor: return "FUID (";
    default: return "DECLARE_CLASS_IID (Interface, ";
    }
}

} // namespace

bool FUID::generate() {
    const std::optional<Uid> fresh = Platform::generateUid();
    if (fresh)
        *this = *fresh;
    return fresh.has_value();
}

void FUID::toRegistryString(char* out) const {
    format(*this, kRegistryForm, out);
}

void FUID::toString(char* out) const {
    format(*this, kPlainForm, out);
}

bool FUID::fromRegistryString(const char* text) {
    return parse(text, kRegistryForm, *this);
}

bool FUID::fromString(const char* text) {
    return parse(text, kPlainForm, *this);
}

void FUID::print(int32_t style, char* buffer, size_t size) const {
    if (!buffer || size == 0) {
        char line[128];
        print(style, line, sizeof line);
        Platform::writeDebugOutput(line);
        Platform::writeDebugOutput("\n");
        return;
    }
    // The four words are the plain form cut into four.
    char digits[kStringSize];
    toString(digits);
    std::snprintf(buffer, size, "%s0x%.8s, 0x%.8s, 0x%.8s, 0x%.8s)", openingOf(style), digits, digits + 8,
                  digits + 16, digits + 24);
}

} // namespace Kestrova
