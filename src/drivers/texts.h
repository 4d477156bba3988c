// Texts that come from outside the library, and texts that are handed out of it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace Kestrova::Quarn {

/// The text in a record's field: up to its terminator, or the whole field when it has none.
template <class Unit, std::size_t size>
std::basic_string_view<Unit> fieldText(const Unit (&field)[size]) {
    return {field, std::find(field, field + size, Unit{})};
}

/// These convert from and to the ANSI code page. A text that cannot be converted comes out empty.
std::u16string widen(std::string_view text);
std::string narrow(std::u16string_view text);

/// One text in both widths. Reading an `FString` in its other width converts it and frees the old
/// block; reading this changes nothing, so pointers stay valid and any thread may read.
class DualText {
public:
    DualText() = default;
    explicit DualText(std::string_view text) : narrowText(text), wideText(widen(text)) {}

    const char* text8() const { return narrowText.c_str(); }
    const char16_t* text16() const { return wideText.c_str(); }

private:
    std::string narrowText;
    std::u16string wideText;
};

} // namespace Kestrova::Quarn
