// Numbers out of texts of either width, against the C library's readers of the same forms.
#include "fuzz_support.h"

#include "base/text/string.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

namespace Kestrova::Fuzz {
namespace {

/// The text from `index` on, where a scan starts.
std::string from(const std::string& text, size_t index) {
    return index < text.size() ? text.substr(index) : std::string();
}

/// What the C library reads at the start of `text`: white space, a sign, then the number.
template <class Number>
std::optional<Number> readInteger(const char* text, bool isSigned, int base) {
    errno = 0;
    char* end = nullptr;
    Number value;
    if (isSigned)
        value = static_cast<Number>(std::strtoll(text, &end, base));
    else
        value = static_cast<Number>(std::strtoull(text, &end, base));
    return end == text ? std::nullopt : std::optional(value);
}

std::optional<double> readFloat(const char* text) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    return end == text ? std::nullopt : std::optional(value);
}

/// The first place from `text` on (or `text` alone) where `read` finds a number.
template <class Read>
auto firstNumber(const std::string& text, bool scanToEnd, Read read) -> decltype(read("")) {
    for (size_t start = 0; start < text.size(); ++start) {
        if (auto value = read(text.c_str() + start))
            return value;
        if (!scanToEnd)
            break;
    }
    return std::nullopt;
}

bool sameDouble(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

/// `view` holds `text`, in either width; `text` is ASCII when the view is wide.
void checkScans(const FStringView& view, const std::string& text, uint32_t index, bool scanToEnd) {
    const std::string rest = from(text, index);
    constexpr int64_t kUnset = 0x5A5A5A5A5A5A5A5A;

    int64_t signed64 = kUnset;
    const auto expected64 =
        firstNumber(rest, scanToEnd, [](const char* at) { return readInteger<int64_t>(at, true, 10); });
    QUARN_FUZZ_CHECK(view.scanInt64(&signed64, index, scanToEnd) == expected64.has_value());
    QUARN_FUZZ_CHECK(signed64 == expected64.value_or(kUnset));

    int32_t signed32 = 7;
    QUARN_FUZZ_CHECK(view.scanInt32(&signed32, index, scanToEnd) == expected64.has_value());
    QUARN_FUZZ_CHECK(signed32 == (expected64 ? static_cast<int32_t>(*expected64) : 7));

    uint64_t unsigned64 = kUnset;
    const auto expectedUnsigned =
        firstNumber(rest, scanToEnd, [](const char* at) { return readInteger<uint64_t>(at, false, 10); });
    QUARN_FUZZ_CHECK(view.scanUInt64(&unsigned64, index, scanToEnd) == expectedUnsigned.has_value());
    QUARN_FUZZ_CHECK(unsigned64 == expectedUnsigned.value_or(kUnset));

    uint8_t hex = 0x5A;
    const auto expectedHex =
        firstNumber(rest, scanToEnd, [](const char* at) { return readInteger<uint64_t>(at, false, 16); });
    QUARN_FUZZ_CHECK(view.scanHex(&hex, index, scanToEnd) == expectedHex.has_value());
    QUARN_FUZZ_CHECK(hex == (expectedHex ? static_cast<uint8_t>(*expectedHex) : 0x5A));

    // The first comma from `index` on stands for a decimal point.
    std::string pointed = rest;
    if (const size_t comma = pointed.find(','); comma != std::string::npos)
        pointed[comma] = '.';
    double real = 0.5;
    const auto expectedReal = firstNumber(pointed, scanToEnd, readFloat);
    QUARN_FUZZ_CHECK(view.scanFloat(&real, index, scanToEnd) == expectedReal.has_value());
    QUARN_FUZZ_CHECK(sameDouble(real, expectedReal.value_or(0.5)));
}

} // namespace
} // namespace Kestrova::Fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Kestrova;
    using namespace Kestrova::Fuzz;
    Input input(data, size);
    const auto index = input.ConsumeIntegralInRange<uint32_t>(0, 40);
    const bool scanToEnd = input.ConsumeBool();
    const std::string bytes = input.ConsumeRemainingBytesAsString();
    // A text ends at its first zero, for the view as for the C library.
    const std::string text(bytes.c_str());

    checkScans(FStringView(text.c_str()), text, index, scanToEnd);

    // A wide text narrows to the same ASCII digits.
    std::u16string wide;
    for (const char unit : text)
        if (static_cast<unsigned char>(unit) < 0x80)
            wide.push_back(static_cast<char16_t>(unit));
    std::string ascii(wide.begin(), wide.end());
    checkScans(FStringView(wide.c_str()), ascii, index, scanToEnd);

    // The digits that end the text.
    const FStringView view(text.c_str());
    const int32_t first = view.getTrailingNumberIndex();
    size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[text.size() - 1 - digits])))
        ++digits;
    QUARN_FUZZ_CHECK(first == (digits ? static_cast<int32_t>(text.size() - digits) : -1));
    if (digits) {
        const auto value = readInteger<int64_t>(text.c_str() + first, true, 10);
        QUARN_FUZZ_CHECK(view.getTrailingNumber(-3) == *value);
    } else {
        QUARN_FUZZ_CHECK(view.getTrailingNumber(-3) == -3);
    }
    return 0;
}
