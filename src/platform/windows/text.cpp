#include "platform/text.h"

#include <algorithm>
#include <climits>

#include <windows.h>

namespace Kestrova::Platform {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

/// The system counts in `int`. It refuses a text of length 0, which stands in for one that is too long.
template <class Unit>
int lengthOf(std::basic_string_view<Unit> text) {
    return text.size() <= INT_MAX ? static_cast<int>(text.size()) : 0;
}

template <class Unit>
int roomOf(std::span<Unit> out) {
    return static_cast<int>(std::min<size_t>(out.size(), INT_MAX));
}

const wchar_t* native(std::u16string_view text) {
    return reinterpret_cast<const wchar_t*>(text.data());
}

wchar_t* native(std::span<char16_t> out) {
    return reinterpret_cast<wchar_t*>(out.data());
}

template <class Native, class Unit, class Map>
Unit mapCase(Unit character, Map map) {
    Native text[] = {static_cast<Native>(character), 0};
    map(text);
    return static_cast<Unit>(text[0]);
}

} // namespace

size_t multiByteToWide(uint32_t codePage, std::string_view text, std::span<char16_t> out) {
    const auto convert = [&](std::span<char16_t> room) -> size_t {
        return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), lengthOf(text), native(room),
                                   roomOf(room));
    };
    // Wine reports success when the room ends inside the last surrogate pair, so measure first.
    const size_t count = convert({});
    if (out.empty())
        return count;
    return count <= out.size() ? convert(out) : 0;
}

size_t wideToMultiByte(uint32_t codePage, std::u16string_view text, std::span<char> out) {
    const auto convert = [&](DWORD flags) {
        return WideCharToMultiByte(codePage, flags, native(text), lengthOf(text), out.data(), roomOf(out),
                                   nullptr, nullptr);
    };
    // UTF-8 and a few other code pages have no look-alikes, and refuse the flag that bars them.
    const int count = convert(WC_NO_BEST_FIT_CHARS);
    return count == 0 && GetLastError() == ERROR_INVALID_FLAGS ? convert(0) : count;
}

size_t compose(std::u16string_view text, std::span<char16_t> out) {
    return FoldStringW(MAP_PRECOMPOSED, native(text), lengthOf(text), native(out), roomOf(out));
}

char toLower(char character) {
    return mapCase<char>(character, CharLowerA);
}

char toUpper(char character) {
    return mapCase<char>(character, CharUpperA);
}

char16_t toLower(char16_t character) {
    return mapCase<wchar_t>(character, CharLowerW);
}

char16_t toUpper(char16_t character) {
    return mapCase<wchar_t>(character, CharUpperW);
}

CharacterKind kindOf(char16_t character) {
    const wchar_t unit = character;
    WORD types = 0;
    GetStringTypeW(CT_CTYPE1, &unit, 1, &types);
    if (types & C1_DIGIT)
        return CharacterKind::digit;
    if (types & C1_ALPHA)
        return CharacterKind::letter;
    return types & C1_SPACE ? CharacterKind::whiteSpace : CharacterKind::other;
}

} // namespace Kestrova::Platform
