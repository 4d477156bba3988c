// Formatting: formats of many directives, each with its argument, against the C library's `snprintf`, and
// the UTF-16 formatter against the 8-bit one.
#include "fuzz_support.h"

#include "base/text/format.h"

#include <cstdarg>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

namespace Kestrova::Fuzz {
namespace {

using Argument = std::variant<int, long long, double, std::string>;

/// One directive, written for this library and for the C library, which names a 64-bit size otherwise.
struct Directive {
    std::string ours;
    std::string theirs;
    Argument argument;
};

// Flags, width and precision are drawn before the conversion, so each case must drop the parts it
// cannot use. Both texts are the same except for `I64` against `ll`.
Directive takeDirective(Input& input) {
    std::string flags;
    for (int count = input.ConsumeIntegralInRange(0, 3); count > 0; --count)
        flags += input.PickValueInArray({'-', '+', ' ', '#', '0'});
    std::string width, precision;
    if (input.ConsumeBool())
        width = std::to_string(input.ConsumeIntegralInRange(0, 40));
    if (input.ConsumeBool())
        precision = "." + std::to_string(input.ConsumeIntegralInRange(0, 60));

    const char conversion = input.PickValueInArray(
        {'d', 'i', 'u', 'o', 'x', 'X', 'c', 's', 'e', 'E', 'f', 'F', 'g', 'G', 'a', 'A', '%'});
    const std::string head = "%" + flags + width + precision;
    switch (conversion) {
    // Takes no argument: the 0 only fills the field, and the caller keeps this directive out of
    // its list.
    case '%': return {"%%", "%%", 0};
    case 's': {
        // A zero flag pads a text as the C standard leaves open, and '#' means nothing there.
        std::erase(flags, '0');
        std::erase(flags, '#');
        std::string text = input.ConsumeRandomLengthString(50);
        // Cut at the first zero, where `%s` stops reading.
        text = text.c_str();
        const std::string plain = "%" + flags + width + precision + "s";
        return {plain, plain, text};
    }
    case 'c': {
        std::erase(flags, '0');
        std::erase(flags, '#');
        const std::string plain = "%" + flags + width + "c";
        // A zero character would end the later comparison early, and one above 0x7F would slip
        // past the ASCII test before the UTF-16 comparison, which looks at the format and the
        // texts but not at numbers.
        return {plain, plain, input.ConsumeIntegralInRange(1, 0x7F)};
    }
    case 'd':
    case 'i':
    case 'u':
    case 'o':
    case 'x':
    case 'X':
        switch (input.ConsumeIntegralInRange(0, 4)) {
        case 0: return {head + conversion, head + conversion, input.ConsumeIntegral<int>()};
        // The argument stays a whole int and the directive narrows it: 300 under `%hhd` prints 44.
        case 1: return {head + "hh" + conversion, head + "hh" + conversion, input.ConsumeIntegral<int>()};
        case 2: return {head + "h" + conversion, head + "h" + conversion, input.ConsumeIntegral<int>()};
        case 3:
            return {head + "I64" + conversion, head + "ll" + conversion, input.ConsumeIntegral<long long>()};
        default:
            return {head + "ll" + conversion, head + "ll" + conversion, input.ConsumeIntegral<long long>()};
        }
    default: {
        double value = 0;
        const auto bits = input.ConsumeIntegral<uint64_t>();
        std::memcpy(&value, &bits, sizeof value);
        return {head + conversion, head + conversion, value};
    }
    }
}

/// Calls `format` with the arguments of the directives, in order.
template <class Format>
int callWith(const std::vector<Directive>& directives, Format format) {
    // Up to four arguments of each kind, in the places that the directives name.
    const auto at = [&](size_t index) -> const Argument& {
        static const Argument none = 0;
        // A place without a directive passes an int 0, which nothing reads: a variadic function
        // ignores surplus arguments.
        return index < directives.size() ? directives[index].argument : none;
    };
    const auto pass = [](const Argument& argument) {
        return std::visit(
            [](const auto& value) -> std::variant<int, long long, double, const char*> {
                // A std::string cannot go through `...`, so a pointer into the directive's own
                // text goes instead. That text must stay unchanged until the call returns.
                if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>)
                    return value.c_str();
                else
                    return value;
            },
            argument);
    };
    // A variadic call needs the real type of each argument, since an int and a double are passed
    // differently. Visiting all four together makes a call for each mix: `%d` and `%s` give
    // format(int, const char*, int, int).
    return std::visit([&](auto a, auto b, auto c, auto d) { return format(a, b, c, d); }, pass(at(0)),
                      pass(at(1)), pass(at(2)), pass(at(3)));
}

int32_t formatOurs(char* out, size_t maxLength, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int32_t length = Text::formatInto(out, maxLength, format, arguments);
    va_end(arguments);
    return length;
}

// A `%s` argument must already point to `char16_t` units here, as nothing in a variadic call
// converts it.
int32_t formatOurs16(char16_t* out, size_t maxLength, const char16_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int32_t length = Text::formatInto(out, maxLength, format, arguments);
    va_end(arguments);
    return length;
}

} // namespace
} // namespace Kestrova::Fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Kestrova::Fuzz;
    Input input(data, size);
    const auto room = input.ConsumeIntegralInRange<size_t>(0, 400);

    std::vector<Directive> directives;
    std::string ours, theirs;
    for (int count = input.ConsumeIntegralInRange(1, 4); count > 0; --count) {
        std::string literal = input.ConsumeRandomLengthString(8);
        // A zero would end the format before the directives that follow, and a stray '%' would
        // start a directive without an argument.
        literal = literal.c_str();
        std::erase(literal, '%');
        ours += literal;
        theirs += literal;
        Directive directive = takeDirective(input);
        ours += directive.ours;
        theirs += directive.theirs;
        // Listing "%%" would shift every later argument by one place. At most four directives are
        // listed, as many as `callWith` passes.
        if (directive.ours != "%%")
            directives.push_back(std::move(directive));
    }

    // The longest directive gives about 371 characters: a sign, 309 digits of the largest double,
    // a point and 60 decimals. Four with their literals stay far below 8192. The extra unit in
    // `actual` takes the terminator, and the 0x7F filling shows when none is written.
    std::vector<char> expected(8192), actual(room + 1, '\x7F');
    const int full = callWith(directives, [&](auto... arguments) {
        return std::snprintf(expected.data(), expected.size(), theirs.c_str(), arguments...);
    });
    QUARN_FUZZ_CHECK(full >= 0 && static_cast<size_t>(full) < expected.size());
    const int32_t length = callWith(directives, [&](auto... arguments) {
        return formatOurs(actual.data(), room, ours.c_str(), arguments...);
    });
    // `snprintf` returns the full length even when it cuts, while ours must return what it kept: a
    // full 12 with room for 5 gives 5.
    const size_t kept = std::min<size_t>(full, room);
    QUARN_FUZZ_CHECK(length == static_cast<int32_t>(kept));
    // The left side reads up to the terminator, so a missing or misplaced one fails here too.
    QUARN_FUZZ_CHECK(std::string(actual.data()) == std::string(expected.data(), kept));

    // The same directives in UTF-16, with their texts in UTF-16 too, give the same units.
    std::u16string wideFormat(ours.begin(), ours.end());
    std::vector<std::u16string> wideTexts;
    std::vector<char16_t> wide(room + 1);
    const int32_t wideLength = callWith(directives, [&](auto... arguments) {
        const auto widen = [&](auto argument) {
            if constexpr (std::is_same_v<decltype(argument), const char*>) {
                std::u16string text;
                // Through uint8_t, since a signed char would turn 0xE9 into 0xFFE9 instead of
                // 0x00E9.
                for (const char* unit = argument; *unit; ++unit)
                    text.push_back(static_cast<uint8_t>(*unit));
                return wideTexts.emplace_back(std::move(text)).c_str();
            } else {
                return argument;
            }
        };
        // Short texts may sit inside the string objects, so a reallocation would leave earlier
        // pointers dangling. One call adds at most four.
        wideTexts.reserve(4);
        return formatOurs16(wide.data(), room, wideFormat.c_str(), widen(arguments)...);
    });
    // A text with bytes beyond ASCII is in the ANSI code page, where the wide one has Latin-1.
    if (std::all_of(theirs.begin(), theirs.end(),
                    [](char unit) { return static_cast<uint8_t>(unit) < 0x80; }) &&
        std::all_of(directives.begin(), directives.end(), [](const Directive& directive) {
            const auto* text = std::get_if<std::string>(&directive.argument);
            return !text || std::all_of(text->begin(), text->end(),
                                        [](char unit) { return static_cast<uint8_t>(unit) < 0x80; });
        })) {
        QUARN_FUZZ_CHECK(wideLength == length);
        QUARN_FUZZ_CHECK(std::u16string(wide.data()) == std::u16string(actual.data(), actual.data() + kept));
    }
    return 0;
}
