#include "base/uid.h"

#include <gtest/gtest.h>

#include <string>

namespace Kestrova {
namespace {

constexpr FUID kSample =
    Uid{{0xAE, 0x7A, 0x2B, 0xF5, 0x72, 0xDE, 0x6D, 0x41, 0x8A, 0xF1, 0x8B, 0xCE, 0x9D, 0xD7, 0xBD, 0x05}};
static_assert(kSample == Uid::fromWords(0xF52B7AAE, 0xDE72416D, 0x8AF18BCE, 0x9DD7BD05));

std::string plainForm(const FUID& id) {
    char text[FUID::kStringSize];
    id.toString(text);
    return text;
}

TEST(Uid, WritesBothTextForms) {
    char text[FUID::kRegistryStringSize];
    kSample.toRegistryString(text);
    EXPECT_STREQ(text, "{F52B7AAE-DE72-416D-8AF1-8BCE9DD7BD05}");
    EXPECT_EQ(plainForm(kSample), "F52B7AAEDE72416D8AF18BCE9DD7BD05");
    kSample.toString(nullptr);
}

TEST(Uid, ReadsAnyTextOfTheRightLengthFieldByField) {
    constexpr auto registry = &FUID::fromRegistryString;
    constexpr auto plain = &FUID::fromString;
    const struct {
        bool (FUID::*read)(const char*);
        const char* text;
        const char* expected; ///< Null when the text is refused.
    } cases[] = {
        {registry, "{01234567-89ab-CDEF-fedc-BA9876543210}", "0123456789ABCDEFFEDCBA9876543210"},
        {registry, "F01234567F89ABFCDEFFFEDCFBA9876543210F", "0123456789ABCDEFFEDCBA9876543210"},
        {registry, "{12zz5678-zzAB-CDEz-Fzzc-BA9876543210}", "0000001200000CDE0F00BA9876543210"},
        {plain, "0123456789abCDEFfedcBA9876543210", "0123456789ABCDEFFEDCBA9876543210"},
        {plain, "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz", "00000000000000000000000000000000"},
        {registry, "{01234567-89AB-CDEF-FEDC-BA9876543210", nullptr},
        {registry, "{01234567-89AB-CDEF-FEDC-BA9876543210}}", nullptr},
        {plain, "{01234567-89AB-CDEF-FEDC-BA9876543210}", nullptr},
        {registry, "", nullptr},
        {plain, nullptr, nullptr},
    };
    for (const auto& [read, text, expected] : cases) {
        FUID id = kSample;
        EXPECT_EQ((id.*read)(text), expected != nullptr) << text;
        EXPECT_EQ(plainForm(id), expected ? expected : plainForm(kSample)) << text;
    }
}

TEST(Uid, GeneratesANewOneEachTime) {
    FUID one, other;
    EXPECT_FALSE(one.isValid());
    ASSERT_TRUE(one.generate() && other.generate());
    EXPECT_TRUE(one.isValid());
    EXPECT_NE(one, other);
}

TEST(Uid, PrintsItsWordsAsSourceText) {
    const std::pair<int32_t, std::string> openings[] = {{0, "INLINE_UID ("},
                                                        {1, "DECLARE_UID ("},
                                                        {2, "FUID ("},
                                                        {3, "DECLARE_CLASS_IID (Interface, "},
                                                        {-1, "DECLARE_CLASS_IID (Interface, "}};
    char text[128];
    for (const auto& [style, opening] : openings) {
        kSample.print(style, text, sizeof text);
        EXPECT_EQ(text, opening + "0xF52B7AAE, 0xDE72416D, 0x8AF18BCE, 0x9DD7BD05)");
    }
    kSample.print(FUID::kConstructor, text, 10);
    EXPECT_STREQ(text, "FUID (0xF");
}

} // namespace
} // namespace Kestrova
