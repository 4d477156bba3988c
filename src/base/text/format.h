// The language of `printf`, for both widths, with the same answers on every system and in every locale.
//
// It has the standard flags, widths, precisions and conversions but for "%n", and Windows' additions:
//   - "%s" and "%c" take the width of the format, "%S" and "%C" the other one. The size "h" makes the
//     argument 8-bit, and "l" or "w" UTF-16. A null text prints as "(null)".
//   - "I64", "I32" and "I" (the size of a pointer) are sizes of integers.
//   - "%p" is 16 upper-case hexadecimal digits.
// A `long double` is printed as a `double`, and a float with no more than 1,100 decimals.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace Kestrova::Text {

/// Writes at most `maxLength` units of the result and a terminator. Answers the number of units written,
/// or -1 when the format is faulty or an argument cannot be converted to its width.
int32_t formatInto(char* out, size_t maxLength, const char* format, va_list arguments);
int32_t formatInto(char16_t* out, size_t maxLength, const char16_t* format, va_list arguments);

} // namespace Kestrova::Text
