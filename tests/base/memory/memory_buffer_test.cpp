#include "base/memory/memory_buffer.h"

#include "base/memory_shortage.h"

#include <gtest/gtest.h>

namespace Kestrova {
namespace {

using namespace std::literals;

std::string_view filled(const FMemoryBuffer& buffer) {
    return {reinterpret_cast<const char*>(buffer.getData()), buffer.getFillSize()};
}

/// What an operation answers, and leaves in use, on a buffer that is full with "1234".
struct Case {
    const char* name;
    bool (*operation)(FMemoryBuffer&);
    bool answer;
    std::string_view after;
};

#define ANSWERS(answer, call, after)                                                                         \
    (Case{#call, [](FMemoryBuffer& b) -> bool { return call; }, answer, after##sv})
#define DONE(call, after) ANSWERS(true, call, after)
#define FAILS(call, after) ANSWERS(false, call, after)
#define REFUSED(call) FAILS(call, "1234")

void expectCases(std::initializer_list<Case> cases) {
    for (const auto& [name, operation, answer, after] : cases) {
        FMemoryBuffer buffer("1234", 4);
        EXPECT_EQ(operation(buffer), answer) << name;
        EXPECT_EQ(filled(buffer), after) << name;
    }
}

TEST(MemoryBuffer, GrowsInWholeSteps) {
    FMemoryBuffer buffer;
    for (const uint32_t expected : {4096, 8192}) {
        buffer.put8(1);
        EXPECT_EQ(buffer.getSize(), expected);
        buffer.insertSpaceAtFront(4095);
        EXPECT_EQ(buffer.getSize(), expected);
    }
    buffer.setGrowDelta(1000);
    buffer.put8(1);
    EXPECT_EQ(buffer.getSize(), 9000u);
    buffer.compact();
    EXPECT_EQ(buffer.getSize(), 8193u);
    buffer.setGrowDelta(0);
    buffer.put8(1);
    EXPECT_EQ(buffer.getSize(), 12288u);
}

TEST(MemoryBuffer, AddsMovesAndRemovesBytes) {
    expectCases({
        DONE(b.put16(0x6261) && b.putText8("c") && b.putText16(u"d"), "1234abcd\0"),
        DONE(b.prepend16(0x6463) && b.prependText16(u"b") && b.prepend8('a'), "ab\0cd1234"),
        DONE(b.putString(FString("a")) && b.putString(FStringView(u"bc", 1)), "1234a\0\0\0b\0\0\0"),
        DONE(b.putString(FStringView("abc", 2)), "1234a\0b\0\0\0"),
        DONE(b.insertSpace(1, 2), "123234"),
        DONE(b.insertSpace(1, -2), "14"),
        DONE(b.insertSpaceAtFront(-3), "4"),
        DONE(b.setSize(2), "12"),
        DONE(b.copyWithin(0, 1, 3), "1123"),
        DONE(b.copyWithin(0, 3, 4) && b.getSize() == 7, "1231"),
        DONE((b.shift(2, '-'), true), "--12"),
        DONE((b.shift(-1, '-'), b.shift(0, '+'), true), "234-"),
        DONE((b.shift(INT32_MIN, '-'), true), "----"),
        DONE((b.shift(4, '-'), true), "----"),
    });
}

TEST(MemoryBuffer, RefusesOverflowsAndRangesOutside) {
    expectCases({
        REFUSED(b.put(nullptr, 1) || b.putText8(nullptr) || b.prependText8("")),
        REFUSED(b.put("", UINT32_MAX - 3)),
        REFUSED(b.put(b.getData() + 2, 3)),
        REFUSED(b.grow(UINT32_MAX)),
        REFUSED(b.insertSpace(3, -2) || b.insertSpace(UINT32_MAX, -2)),
        REFUSED(b.insertSpaceAtFront(-4) || b.insertSpaceAtFront(INT32_MIN)),
        REFUSED(b.copyWithin(2, 0, 3) || b.copyWithin(0, 1, 0)),
        REFUSED(b.copyWithin(UINT32_MAX, 0, 2) || b.copyWithin(0, UINT32_MAX, 2)),
    });
}

TEST(MemoryBuffer, TakesArgumentsFromItself) {
    expectCases({
        DONE((b.take(b), b.assign(b)), "1234"),
        DONE(b.put(b.getData() + 1, 3), "1234234"),
        DONE(b.put8(0) && b.prependText8(filled(b).data() + 2), "341234\0"),
        DONE(b.put8(0) && b.fromHexString(filled(b).data()), "\x12\x34"),
    });
}

TEST(MemoryBuffer, KeepsItsContentsWhenMemoryRunsOut) {
    static const FMemoryBuffer larger(8, 0);
    expectCases({
        REFUSED((MemoryShortage(), b.setSize(2) || b.setSize(8) || b.assign(larger))),
        REFUSED((MemoryShortage(), b.put8(1) || b.prependText8("a") || b.insertSpace(1, 1))),
        REFUSED((MemoryShortage(), b.copyWithin(0, 2, 4) || b.fromHexString("00") || b.toWideString())),
        REFUSED(b.grow(5) && (MemoryShortage(), b.compact())),
        FAILS((MemoryShortage(1), b.toWideString()), "1234\0"),
    });
}

TEST(MemoryBuffer, CopiesComparesAndReadsTheWholeBlock) {
    FMemoryBuffer buffer(4, 'x');
    buffer.put8('a');
    FMemoryBuffer copy(buffer);
    EXPECT_EQ(filled(copy), "a");
    EXPECT_TRUE(copy.equals(FMemoryBuffer("axxx", 4)));
    EXPECT_FALSE(copy.equals(FMemoryBuffer("axxy", 4)) || copy.equals(FMemoryBuffer("a", 1)));

    char rest[8] = {};
    EXPECT_EQ(buffer.get(rest, sizeof rest), 3u);
    EXPECT_STREQ(rest, "xxx");
    copy.take(buffer);
    EXPECT_EQ(filled(copy), "axxx");
    EXPECT_EQ(buffer.getSize() + buffer.getFillSize(), 0u);

    FString hex;
    EXPECT_FALSE(buffer.toHexString(hex));
    EXPECT_TRUE(FMemoryBuffer(2, 0x0F).toHexString(hex));
    EXPECT_EQ(hex.view8(), "0F0F");
}

TEST(MemoryBuffer, ConvertsHexadecimalAndText) {
    expectCases({
        DONE(b.fromHexString("0aFF"), "\x0A\xFF"),
        FAILS(b.fromHexString("abc"), ""),
        FAILS(b.fromHexString("000g") || b.fromHexString("-1") || b.fromHexString(nullptr), ""),
        DONE(b.fromHexString("4180") && b.toWideString() && b.getSize() == 6, "A\0\xAC\x20"),
        DONE(b.fromHexString("4100E9000000") && b.toMultiByteString(kUtf8CodePage), "A\xC3\xA9"),
        FAILS(b.fromHexString("C3") && b.toWideString(kUtf8CodePage), "\xC3\0"),
        FAILS(b.fromHexString("2D4E2D4E") && b.toMultiByteString(kUtf8CodePage), "-N-N\0\0"),
        FAILS(b.setSize(3) && b.toMultiByteString(), "123"),
    });
}

} // namespace
} // namespace Kestrova
