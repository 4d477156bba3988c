#include "cpu/detections_x86.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace Kestrova::CPU {
namespace {

using enum Isa;

/// Answers subleaf 0 of the given leaves. Asking for anything else is a failure.
class GivenCpuid : public Cpuid {
public:
    std::map<uint32_t, CpuidResult> answers;

    CpuidResult operator()(const CpuidLeaf& leaf) const override {
        EXPECT_EQ(leaf.subleaf, 0u);
        return answers.at(leaf.leaf);
    }
};

class GivenXgetbv : public Xgetbv {
public:
    uint64_t value = 0;
    mutable bool executed = false;

    uint64_t operator()() const override {
        executed = true;
        return value;
    }
};

struct Processor {
    uint32_t leaf1Ecx = 0, leaf1Edx = 0, leaf7Ebx = 0;
    uint64_t xcr0 = 0;
};

constexpr uint32_t kAll = ~0u;
constexpr uint32_t kXgetbvEnabled = 1 << 27;

IsaSupport detect(const Processor& processor) {
    GivenCpuid cpuid;
    cpuid.answers = {{1, {0, 0, processor.leaf1Ecx, processor.leaf1Edx}}, {7, {0, processor.leaf7Ebx, 0, 0}}};
    GivenXgetbv xgetbv;
    xgetbv.value = processor.xcr0;

    const IsaSupport support = DetectionsX86::create().detectIsas(cpuid, xgetbv);
    EXPECT_TRUE(!xgetbv.executed || processor.leaf1Ecx & kXgetbvEnabled) << "XGETBV would have faulted";
    return support;
}

TEST(IsaDetection, JudgesEachSetByItsOwnBit) {
    const struct {
        Isa isa;
        Processor processor;
    } cases[] = {
        {MMX, {.leaf1Edx = 1 << 23}},   {SSE, {.leaf1Edx = 1 << 25}},
        {SSE2, {.leaf1Edx = 1 << 26}},  {SSE3, {.leaf1Ecx = 1 << 0}},
        {SSSE3, {.leaf1Ecx = 1 << 9}},  {SSE41, {.leaf1Ecx = 1 << 19}},
        {SSE42, {.leaf1Ecx = 1 << 20}}, {AVX, {.leaf1Ecx = 1 << 28}},
        {AVX2, {.leaf7Ebx = 1 << 5}},   {AVX512F, {kXgetbvEnabled, 0, 1 << 16, 0xE6}},
    };
    for (const auto& [isa, processor] : cases)
        EXPECT_EQ(detect(processor), (IsaSupport{{isa}, isa})) << isaName(isa);
}

TEST(IsaDetection, CallsTheHighestSetTheBest) {
    EXPECT_EQ(detect({}), (IsaSupport{{}, UNDEFINED}));
    EXPECT_EQ(detect({kAll, kAll, kAll, 0xE7}),
              (IsaSupport{{MMX, SSE, SSE2, SSE3, SSSE3, SSE41, SSE42, AVX, AVX2, AVX512F}, AVX512F}));
}

TEST(IsaDetection, ReportsAvx512OnlyWhenTheSystemSavesItsRegisters) {
    for (const int missingState : {1, 2, 5, 6, 7})
        EXPECT_EQ(detect({kAll, kAll, kAll, 0xE7u ^ 1u << missingState}).best, AVX2) << missingState;
    EXPECT_EQ(detect({kAll ^ kXgetbvEnabled, kAll, kAll, 0xE7}).best, AVX2);
    EXPECT_EQ(detect({kAll, kAll, kAll ^ 1 << 16, 0xE7}).best, AVX2);
}

TEST(FeatureDetection, NeedsTheTopologyLeafToExistAndToAnswer) {
    const auto detectWith = [](std::map<uint32_t, CpuidResult> answers) {
        GivenCpuid cpuid;
        cpuid.answers = std::move(answers);
        return DetectionsX86::create().detectFeatures(cpuid, GivenXgetbv());
    };
    EXPECT_EQ(detectWith({{0, {11, 0, 0, 0}}, {11, {0, 2, 0, 0}}}),
              std::set{Feature::EXTENDED_TOPOLOGY_ENUM_LEAF});
    EXPECT_TRUE(detectWith({{0, {11, 0, 0, 0}}, {11, {kAll, 0, kAll, kAll}}}).empty());
    EXPECT_TRUE(detectWith({{0, {10, 0, 0, 0}}}).empty());
}

TEST(BrandString, EndsAtTheFirstZeroOrAfter48Characters) {
    const auto read = [](const char(&bytes)[49]) {
        GivenCpuid cpuid;
        for (uint32_t i = 0; i < 3; ++i)
            std::memcpy(&cpuid.answers[0x80000002 + i], bytes + 16 * i, 16);
        return readBrandString(cpuid);
    };
    const char full[] = " A processor whose name fills every single byte.";
    EXPECT_EQ(read(full), full);
    EXPECT_EQ(read("A shorter processor\0and bytes that mean nothing."), "A shorter processor");
}

} // namespace
} // namespace Kestrova::CPU
