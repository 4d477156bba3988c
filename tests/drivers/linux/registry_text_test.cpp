/*
 * Registers classic drivers whose descriptions are broken UTF-8, scans them, and checks that each
 * is still listed, with a readable name and an id by which it can be found.
 */
#include "drivers/oksa_driver_list.h"
#include "standins/machine.h"

#include <gtest/gtest.h>

#include <string>

namespace Kestrova::Quarn {
namespace {

using namespace std::literals;

// The registry of this system keeps its texts in UTF-8 files, which may hold any bytes.
TEST(RegistryText, KeepsWhatCanBeReadOfABrokenDescription) {
    // A sequence that is merely cut short gives one U+FFFD (E2 82), while bytes that can never
    // form a character give one each: overlong forms (C0 80), surrogates (ED A0 80) and values
    // above U+10FFFF (F4 90 80 80). In the id, U+FFFD becomes '?' and the euro sign the single
    // byte 80.
    const struct {
        std::string_view bytes;
        std::u16string_view name;
        std::string_view id;
    } cases[] = {
        {"Caf\xE9", u"Caf\uFFFD", "Caf?"},
        {"T\xC3\xB6ne \xFF!", u"T\u00F6ne \uFFFD!", "T\xF6ne ?!"},
        {"A\xE2\x82 B", u"A\uFFFD B", "A? B"},
        {"C\xF0\x9F\x8E", u"C\uFFFD", "C?"},
        {"D\xC0\x80", u"D\uFFFD\uFFFD", "D??"},
        {"E\xED\xA0\x80", u"E\uFFFD\uFFFD\uFFFD", "E???"},
        {"F\xF4\x90\x80\x80", u"F\uFFFD\uFFFD\uFFFD\uFFFD", "F????"},
        {"G\xE0\x80\xAF.", u"G\uFFFD\uFFFD\uFFFD.", "G???."},
        {"H\x80\xBF\xE0\xA0", u"H\uFFFD\uFFFD\uFFFD", "H???"},
        {"I\xF8\xE2\x82\xAC", u"I\uFFFD\u20AC", "I?\x80"},
    };
    Standin::Machine machine;
    // Each driver needs its own key and class id. Adding 10 keeps the number at two digits, so the
    // id's first group has its eight.
    for (size_t index = 0; index < std::size(cases); ++index)
        machine.installClassic(
            {.server = QUARN_LOOPBACK_FILE,
             .key = "Driver" + std::to_string(index),
             .description = std::string(cases[index].bytes),
             .classId = "{" + std::to_string(index + 10) + "000000-0000-0000-0000-00000000000F}"});
    OksaDriverList list;
    list.scan();

    ASSERT_EQ(list.count(), static_cast<int32_t>(std::size(cases)));
    for (const auto& [bytes, name, id] : cases) {
        // Looked up by id, so the order of the list does not matter.
        const int32_t index = list.findDriver(std::string(id).c_str());
        ASSERT_NE(index, -1) << testing::PrintToString(bytes);
        EXPECT_EQ(std::u16string(list.getDriverName(index)), name) << testing::PrintToString(bytes);
    }
}

} // namespace
} // namespace Kestrova::Quarn
