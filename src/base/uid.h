#pragma once

#include <quarn/unknown.h>

#include <cstddef>

namespace Kestrova {

/// A `Uid` that can be generated, written as text and read from text. All zero at first.
///
/// The registry form is "{00000000-0000-0000-C000-000000000046}", and the plain form the same 32
/// digits alone. Digits are written in upper case and read in either.
class FUID : public Uid {
public:
    /// The sizes of the two forms, with their terminators.
    static constexpr size_t kRegistryStringSize = 39;
    static constexpr size_t kStringSize = 33;

    /// The source texts that `print` writes. Any other value is taken for the last.
    enum PrintStyle : int32_t { kInlineUid, kDeclareUid, kConstructor, kDeclareClassIid };

    constexpr FUID() : Uid{} {}
    constexpr FUID(const Uid& id) : Uid(id) {}

    /// Becomes a new random id. False, and unchanged, when the system refuses.
    bool generate();
    /// Whether any byte is not zero.
    constexpr bool isValid() const { return *this != Uid{}; }

    /// These write `kRegistryStringSize` and `kStringSize` bytes, or nothing when `out` is null.
    void toRegistryString(char* out) const;
    void toString(char* out) const;

    /// These are false, and change nothing, only for null or a text of the wrong length. Separators
    /// are not looked at, and a field ends at its first character that is no part of a number.
    bool fromRegistryString(const char* text);
    bool fromString(const char* text);

    /// Writes the id's four words as source text, cut to fit `size` bytes with the terminator.
    /// Without a buffer the text goes to the debugger as a line.
    void print(int32_t style, char* buffer = nullptr, size_t size = 0) const;
};

} // namespace Kestrova
