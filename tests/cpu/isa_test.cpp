#include "cpu/isa.h"

#include "cpu/format_string.h"
#include "cpu/thrown_text.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Kestrova::CPU {
namespace {

TEST(Names, MapEveryIdBothWays) {
    uint64_t id = 0;
    for (const char* name : {"UNDEFINED", "GEN", "MMX", "SSE", "SSE2", "SSE3", "SSSE3", "SSE41", "SSE42",
                             "AVX", "AVX2", "AVX512F", "A32", "A64"}) {
        EXPECT_EQ(isaName(Isa{id}), name);
        EXPECT_EQ(isaFromName(name), Isa{id++});
    }
    id = 0;
    for (const char* name : {"UNDEFINED", "EXTENDED_TOPOLOGY_ENUM_LEAF", "AArch32", "AArch64", "NEON"}) {
        EXPECT_EQ(featureName(Feature{id}), name);
        EXPECT_EQ(featureFromName(name), Feature{id++});
    }
}

TEST(Names, SayWhatHasNoMapping) {
    const auto failure = [](auto lookup) { return thrownText<std::runtime_error>(lookup); };
    EXPECT_EQ(failure([] { isaName(Isa{14}); }), "no mapping for 14");
    EXPECT_EQ(failure([] { isaName(Isa{0x1'FFFF'FFFE}); }), "no mapping for -2");
    EXPECT_EQ(failure([] { featureName(Feature{5}); }), "no mapping for 5");
    EXPECT_EQ(failure([] { featureFromName("SSE"); }), "no mapping for SSE");
    for (const std::string name : {"avx512f", "AVX512", "SSE ", "", "%s"})
        EXPECT_EQ(failure([&] { isaFromName(name.c_str()); }), "no mapping for " + name);
}

TEST(FormatString, FormatsAndCutsALongText) {
    EXPECT_EQ(formatString("%s is %i", "SSE2", 4), "SSE2 is 4");
    EXPECT_EQ(formatString("%s", std::string(5000, 'x').c_str()), std::string(4095, 'x'));
}

} // namespace
} // namespace Kestrova::CPU
