// The ground that every boundary interface stands on: ids, result codes and `IUnknown`.
//
// Hosts and drivers come from other compilers, so an interface here is nothing but a table of
// operations in the order of their declaration. It has no virtual destructor and no overloads, and
// returns no record by value. A slot that nobody calls is named `reservedN` after its position,
// counting `queryInterface` as 0.
#pragma once

#include <cstdint>

namespace Kestrova {

/// A 16-byte interface or class id, in the byte order of a COM GUID.
struct Uid {
    uint8_t bytes[16];

    /// The id whose text form, read as 32 digits, is these four words one after the other.
    static constexpr Uid fromWords(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        const auto byte = [](uint32_t word, int index) { return static_cast<uint8_t>(word >> 8 * index); };
        return {{byte(a, 0), byte(a, 1), byte(a, 2), byte(a, 3), byte(b, 2), byte(b, 3), byte(b, 0),
                 byte(b, 1), byte(c, 3), byte(c, 2), byte(c, 1), byte(c, 0), byte(d, 3), byte(d, 2),
                 byte(d, 1), byte(d, 0)}};
    }

    friend constexpr bool operator==(const Uid&, const Uid&) = default;
};
static_assert(sizeof(Uid) == 16 && alignof(Uid) == 1);

/// What an operation answers, unless it says otherwise. The error codes are those of COM.
using Result = int32_t;

inline constexpr Result kResultOk = 0;    ///< Done, or yes.
inline constexpr Result kResultFalse = 1; ///< Refused, or no.
inline constexpr Result kNotImplemented = static_cast<Result>(0x80004001);
inline constexpr Result kNoInterface = static_cast<Result>(0x80004002);
inline constexpr Result kFailure = static_cast<Result>(0x80004005);
inline constexpr Result kInvalidArgument = static_cast<Result>(0x80070057);

/// The first three slots of every interface. Any thread may call them.
class IUnknown {
public:
    static constexpr Uid iid = Uid::fromWords(0x00000000, 0x00000000, 0xC0000000, 0x00000046);

    /// Stores the interface `id` of this object in `*obj`, with one reference for the caller, or
    /// stores null and answers `kNoInterface`. A null argument answers `kInvalidArgument`.
    virtual Result queryInterface(const Uid* id, void** obj) = 0;
    /// Answers the new reference count.
    virtual uint32_t addRef() = 0;
    /// Answers the new reference count; at 0 the object is gone.
    virtual uint32_t release() = 0;

protected:
    ~IUnknown() = default;
};

} // namespace Kestrova
