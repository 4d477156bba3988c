/*
 * Checks how FString is built, copied, converted and resized, and how it behaves when an argument
 * lies in its own block. The last tests ration memory: they repeat an edit with 0, 1, 2 and more
 * allocations granted until none fails. After each round the string must hold the old text or the
 * finished one, and where the edit answers, the answer must tell which.
 */
#include "base/memory_shortage.h"
#include "base/text/holds.h"

#include <quarn/tagged_value.h>

#include <cstdlib>
#include <cstring>

namespace Kestrova {
namespace {

using namespace std::literals;

TEST(String, IsBuiltInTheWidthOfItsText) {
    // A default string is wide, one from a null `const char*` is narrow. A count stops at a zero
    // unit unless `false` follows, so "a\0b" gives "a" or all three bytes. With a code page the
    // count is in bytes: 3 of "\xC3\xA9xy" are "éx".
    const struct {
        FString string;
        FStringView expected;
    } cases[] = {{FString(), u""},
                 {FString(static_cast<const char*>(nullptr)), ""},
                 {FString(u"abc", 2), u"ab"},
                 {FString("ab", 9), "ab"},
                 {FString("a\0b", 3), "a"},
                 {FString("a\0b", 3, false), "a\0b"sv},
                 {FString(FStringView(u"abc", 2)), u"ab"},
                 {FString(FString("abc"), 1), "a"},
                 {FString("\xC3\xA9", kUtf8CodePage, -1, true), u"é"},
                 {FString("\xC3\xA9xy", kUtf8CodePage, 3, true), u"éx"},
                 {FString("", kUtf8CodePage, -1, true), ""},
                 {FString("ab", kUtf8CodePage, 0, false), u""}};
    for (const auto& [string, expected] : cases)
        EXPECT_TRUE(holds(string, expected));
}

TEST(String, CopiesAndMoves) {
    FString original("abc");
    FString copy;
    copy = original;
    // Changes the original only, so the copy must not follow.
    original.toUpper();
    EXPECT_TRUE(holds(copy, "abc"));

    const void* const block = original.ptr();
    FString moved(std::move(original));
    copy = std::move(moved);
    // Both moves passed on the same block, with no new one made.
    EXPECT_EQ(copy.ptr(), block);

    FString taker;
    EXPECT_TRUE(holds(taker.take(copy), "ABC"));
    EXPECT_TRUE(holds(copy, ""));
}

TEST(String, ConvertsItselfWhenReadWhileAViewDoesNot) {
    // Even a const string is converted in place by `text()` or a getter of the other width. The
    // views do not convert: `view16()` of a narrow string is empty.
    const FString string("\xE9t\xE9");
    EXPECT_TRUE(string.view16().empty());
    EXPECT_EQ(string.text(), u"été"sv);
    EXPECT_TRUE(holds(string, u"été"));
    EXPECT_EQ(string.getChar8(1), 't');
    EXPECT_TRUE(holds(string, "\xE9t\xE9"));
    // Index 3 is the end and reads as 0, yet the string has become wide.
    EXPECT_EQ(string.getChar16(3), 0);
    EXPECT_TRUE(string.isWide());

    // The view covers 3 of the 4 bytes, so index 3 reads as 0 although 'd' lies there. Asked for
    // wide text, it has none to give.
    const FStringView view("abcd", 3);
    EXPECT_EQ(view.text(), u""sv);
    EXPECT_EQ(view.getChar16(0), 0);
    EXPECT_EQ(view.getChar8(2), 'c');
    EXPECT_EQ(view.getChar8(3), 0);
}

// `ensureNarrow` leaves a narrow string alone whatever the code page, while `toMultiByte` encodes
// it anew: 0xE9 becomes C3 A9 in UTF-8.
TEST(String, ChangesWidth) {
    // `toWideString` ignores its argument if the string is already wide, and still answers true. A
    // failed `ensureWide` or `toMultiByte` keeps the text, but a failed `fromUtf8` leaves it empty
    // and narrow.
    expectEdits({
        EDIT(u"", s.text8(), u""),
        EDIT("", s.text16(), ""),
        EDIT(u"a中", s.text8(), "a?"),
        EDIT(u"", s.ensureNarrow(), u""),
        EDIT(u"", s.toMultiByte(), ""),
        EDIT("\xE9", s.ensureNarrow(kUtf8CodePage), "\xE9"),
        EDIT("\xE9", s.toMultiByte(kUtf8CodePage), "\xC3\xA9"),
        EDIT(u"a", EXPECT_FALSE(s.toMultiByte(12345)), u"a"),
        EDIT("\xC3", EXPECT_FALSE(s.ensureWide(kUtf8CodePage)), "\xC3"),
        EDIT(u"old", EXPECT_TRUE(s.toWideString("new", 3)), u"old"),
        EDIT("old", s.toWideString("new", 2), u"ne"),
        EDIT("old", s.toWideString(nullptr, 3), u""),
        EDIT("old", s.toWideString("", 0), u""),
        EDIT("old", EXPECT_FALSE(s.toWideString("\0a", 2)), "old"),
        EDIT(u"old", EXPECT_TRUE(s.fromUtf8("\xC3\xA9")), u"é"),
        EDIT(u"old", EXPECT_FALSE(s.fromUtf8("\xC3")), ""),
        EDIT(u"e\u0301!", EXPECT_TRUE(s.normalize()), u"é!"),
        EDIT(u"e\u0301", EXPECT_FALSE(s.normalize(NormalForm{1})), u"e\u0301"),
        EDIT("e", EXPECT_FALSE(s.normalize()), "e"),
    });
}

TEST(String, ConvertsIntoBuffers) {
    char16_t units[3] = u"xx";
    EXPECT_EQ(FString::multiByteToWide(units, "", 3), 0);
    EXPECT_EQ(units[0], 0);
    // Without a buffer the answer is the size needed, terminator included: 4 for "abc". A buffer
    // of 3 is then too small and gives 0.
    EXPECT_EQ(FString::multiByteToWide(nullptr, "abc", 0), 4);
    EXPECT_EQ(FString::multiByteToWide(units, "abc", 3), 0);
    EXPECT_EQ(FString::multiByteToWide(units, "a\x80", 3), 3);
    EXPECT_EQ(units, u"a€"sv);

    char bytes[3];
    // Two bytes for the letter and one for the terminator.
    EXPECT_EQ(FString::wideToMultiByte(bytes, u"é", 3, kUtf8CodePage), 3);
    EXPECT_STREQ(bytes, "\xC3\xA9");
}

// Blocks passed to `take` come from `malloc` or `calloc`, as the string becomes their owner. Six
// bytes are two wide units and a terminator.
TEST(String, ManagesItsBlock) {
    // Growing with the fill flag adds spaces; without it "abc" stays "abc". `updateLength` counts
    // up to the first zero again, so "a\0b" shrinks to "a".
    expectEdits({
        EDIT(u"ab", (s.resize(4, true, true), s.updateLength()), u"ab  "),
        EDIT("abc", s.resize(5, false), "abc"),
        EDIT("abc", s.resize(1, false), "a"),
        EDIT("abc", s.resize(0, true), u""),
        EDIT("abc", EXPECT_FALSE(s.resize(FString::kMaxLength + 1, true)), "abc"),
        EDIT("", (s.assign8("a\0b", 3, false), s.updateLength()), "a"),
        EDIT("", (s.assign8("\0b", 2, false), s.updateLength()), ""),
        EDIT("old", s.take(std::memcpy(std::malloc(6), u"ab", 6), true), u"ab"),
        EDIT("old", s.take(std::calloc(1, 2), true), u""),
        EDIT(u"old", s.take(nullptr, false), ""),
    });
}

// The edit may move or overwrite the block while its argument still points there. Replacing "b" by
// the whole "abab" must use the old text for both matches: "a" + "abab" + "a" + "abab".
TEST(String, TakesArgumentsFromItsOwnBlock) {
    expectEdits({
        EDIT("abc", s.take(s), "abc"),
        EDIT("abc", s.take(const_cast<void*>(s.ptr()), false), "abc"),
        EDIT("abc", s.assign(s, 1), "abc"),
        EDIT("abc", s.assign8(s.text8(), 1, false), "abc"),
        EDIT(u"abc", s.append(s), u"abc"),
        EDIT("abc", s.assign8(s.text8() + 1), "bc"),
        EDIT(u"abc", s.append16(s.text16() + 1), u"abcbc"),
        EDIT("abc", s.insertAt(1, s), "aabcbc"),
        EDIT(u"abcd", s.replace16(0, 3, s.text16() + 2), u"cdd"),
        EDIT("abab", s.replaceAll8(s.text8() + 3, s.text8()), "aababaabab"),
        EDIT("abcabc", s.removeSubString(FStringView(s.text8(), 2)), "cc"),
        EDIT("abc", s.replaceChars8(s.text8(), '-'), "---"),
        EDIT("abcab", s.removeChars8(s.text8() + 3), "c"),
        EDIT("abc", s.extract(s, 0, 2), "ab"),
        EDIT("\xC3\xA9", s.fromUtf8(s.text8()), u"é"),
        EDIT("ab", s.printf8("%s-%s", s.text8(), s.text8()), "ab-ab"),
    });
}

/// Lets the first allocation of the edit fail, then the second, and so on until it needs no more.
void expectAllOrNothing(const EditCase& c) {
    for (int granted = 0;; ++granted) {
        FString string(c.before);
        const bool struck = [&] {
            // Lives only inside the lambda, so that the checks and their messages can allocate
            // again.
            const MemoryShortage shortage(granted);
            c.edit(string);
            return shortage.struck();
        }();
        // With a failed allocation the old text is as good as the new one, since an edit may do
        // without the memory it missed. A mixture of the two is not accepted.
        EXPECT_TRUE(holds(string, c.after) || (struck && holds(string, c.before)))
            << c.name << " left " << describe(string) << " after " << granted;
        if (!struck) {
            // An edit that got through with no allocation granted would prove nothing about a
            // shortage.
            EXPECT_GT(granted, 0) << c.name;
            return;
        }
    }
}

TEST(String, IsEditedWhollyOrNotAtAllWhenMemoryRunsOut) {
    for (const EditCase& c : {
             EDIT("ab", s.assign16(u"cd"), u"cd"),
             EDIT("ab", s.text16(), u"ab"),
             EDIT("ab", s.append16(u"cd"), u"abcd"),
             EDIT(u"ab", s.insertAt8(1, "cd"), u"acdb"),
             EDIT("ab", s.appendChars16('c', 2), u"abcc"),
             EDIT("abcd", s.remove(1, 2), "ad"),
             EDIT("abab", s.removeSubString(u"b"), "aa"),
             EDIT("abab", s.replaceAll16(u"b", u"cc"), u"accacc"),
             EDIT("ab", s.setChar8(3, 'c'), "ab c"),
             EDIT("a_1", s.incrementTrailingNumber(2, '_'), u"a_02"),
             EDIT(u"1.50", s.fromDouble(3, 0.5), u"0.5"),
         })
        expectAllOrNothing(c);
}

/// An edit that answers whether it took place.
struct AnsweringEdit {
    const char* name;
    FStringView before;
    bool (*edit)(FString&);
    FStringView after;
};

// Like EDIT, but the lambda returns what the call answers, so `call` must be an expression that
// converts to bool.
#define ANSWERING_EDIT(before, call, after)                                                                  \
    (AnsweringEdit{#call, before, [](FString& s) { return call; }, after})

TEST(String, AnswersTrueOnlyForAnEditThatTookPlace) {
    for (const auto& [name, before, edit, after] : {
             ANSWERING_EDIT("ab", s.assign8("cd", 1), "c"),
             ANSWERING_EDIT("ab", s.ensureWide(), u"ab"),
             ANSWERING_EDIT(u"ab", s.toMultiByte(kUtf8CodePage), "ab"),
             ANSWERING_EDIT(u"e\u0301", s.normalize(), u"é"),
             ANSWERING_EDIT("ab", s.append16(u"cd"), u"abcd"),
             ANSWERING_EDIT("ab", s.appendChars8('c', 2), "abcc"),
             ANSWERING_EDIT("abab", s.removeSubString("b"), "aa"),
             ANSWERING_EDIT("abab", s.replaceAll8("b", "cc") == 2, "accacc"),
             ANSWERING_EDIT(u"ab", s.replaceChars8("a", '-'), u"-b"),
             ANSWERING_EDIT("ab", s.setChar16(3, u'c'), "ab c"),
             ANSWERING_EDIT("a_1", s.incrementTrailingNumber(2, '_'), u"a_02"),
             ANSWERING_EDIT("ab", s.fromTaggedValue({.flags = FTaggedValue::kInteger, .integer = -5}), "-5"),
             ANSWERING_EDIT(u"ab", s.fromTaggedValue({.flags = FTaggedValue::kFloat, .real = 0.5}), u"0.5"),
             ANSWERING_EDIT("ab", s.fromTaggedValue({.flags = FTaggedValue::kString16, .string16 = u"c"}),
                            u"c"),
         }) {
        for (int granted = 0;; ++granted) {
            FString string(before);
            bool answer = false;
            // A function pointer of its own: clang 14 captures no structured binding.
            const auto change = edit;
            const bool struck = [&] {
                const MemoryShortage shortage(granted);
                answer = change(string);
                // Must be asked before the lambda ends, as `shortage` is gone afterwards.
                return shortage.struck();
            }();
            // Stricter than `expectAllOrNothing`: the answer decides which of the two texts must
            // be there, so a false answer with the new text fails as well.
            EXPECT_TRUE(holds(string, answer ? after : before)) << name << " left " << describe(string);
            if (!struck) {
                // With all the memory it asked for, the edit has no reason left to answer false.
                EXPECT_TRUE(answer) << name;
                break;
            }
        }
    }
}

} // namespace
} // namespace Kestrova
