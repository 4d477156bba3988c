// The system's code pages, composition, case mapping and character kinds. Any thread may call these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace Kestrova::Platform {

/// The process's ANSI code page. On Linux that is Windows-1252, the only one there beside UTF-8.
inline constexpr uint32_t kAnsiCodePage = 0;
inline constexpr uint32_t kUtf8CodePage = 65001;

// The next three work on all of `text`, zero units included, and add no terminator. They answer the
// number of units of the result, and only measure it when `out` is empty. They answer 0 for an empty
// text, an unknown code page or an `out` that is too small; `out` may have been written to then.

/// Fails on bytes that are not valid in the code page.
size_t multiByteToWide(uint32_t codePage, std::string_view text, std::span<char16_t> out);
/// A unit that the code page cannot hold becomes its default character, never a look-alike.
size_t wideToMultiByte(uint32_t codePage, std::u16string_view text, std::span<char> out);
/// Joins letters with the combining marks that follow them. On Linux: the Latin letters.
size_t compose(std::u16string_view text, std::span<char16_t> out);

/// The other case of one character, or the character itself. A `char` is in the ANSI code page.
char toLower(char character);
char toUpper(char character);
char16_t toLower(char16_t character);
char16_t toUpper(char16_t character);

enum class CharacterKind { letter, digit, whiteSpace, other };

/// In any script, whichever locale the host has chosen. The systems agree on letters, but not on every
/// mark, foreign digit or no-break space.
CharacterKind kindOf(char16_t character);

} // namespace Kestrova::Platform
