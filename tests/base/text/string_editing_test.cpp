/*
 * Runs tables of single edits on FString and compares text and width afterwards, where a `u`
 * literal stands for a wide string. Refused edits appear in the tables too, with the same text
 * before and after. A separate test repeats replacements over a long text, where the number of
 * matches is checked as well.
 */
#include "base/text/holds.h"

namespace Kestrova {
namespace {

using namespace std::literals;

// A count of -1 means up to the terminator. With `false`, which says not to stop at one, no length
// is left, so the assignment is refused and the old text stays.
TEST(StringEditing, AssignsAppendsAndInserts) {
    // The leading byte 2 makes `fromPascal` take "ab" of "abc". A view of 1 unit appended with a
    // count of 2 adds 1. Inserting at 2 in "ab" is appending; 3 is past the end and refused.
    expectEdits({
        EDIT(u"old", s.assign8(nullptr), ""),
        EDIT(u"old", EXPECT_FALSE(s.assign8("new", -1, false)), u"old"),
        EDIT(u"old", s.assignChars8('x', 3), "xxx"),
        EDIT("old", s.assignChars16('x', 0), u""),
        EDIT("old", EXPECT_FALSE(s.assignChars16('x', -1)), "old"),
        EDIT(u"old", s.fromPascal(reinterpret_cast<const uint8_t*>("\2abc")), "ab"),
        EDIT("ab", s.append8("cde", 2), "abcd"),
        EDIT("ab", s.append(FStringView("cde", 1), 2), "abc"),
        EDIT("ab", s.appendChars8('c', 3), "abccc"),
        EDIT("ab", s.appendChars8(0, 2), "ab\0\0"sv),
        EDIT(u"", s.appendChars8(0, 1), u""),
        EDIT("ab", s.appendChars16('c', -1), "ab"),
        EDIT(u"ad", s.insertAt16(1, u"bcx", 2), u"abcd"),
        EDIT("ab", s.insertAt(2, "c"), "abc"),
        EDIT("ab", EXPECT_FALSE(s.insertAt(3, u"c")), "ab"),
    });
}

TEST(StringEditing, EndsWideWhenWidthsMixUnlessItAppendsToNothing) {
    // The narrow side is widened, with byte 0x80 becoming '€'. An empty wide string turns narrow
    // on `append8` and on `appendChars8` with a count of 1, but stays wide with a count of 2 and
    // on `insertAt8`. A single zero appended as a wide unit widens "a" without lengthening it.
    expectEdits({
        EDIT("\xE9", s.append16(u"中"), u"é中"),
        EDIT(u"中", s.append8("\xE9"), u"中é"),
        EDIT(u"a", s.appendChars8('\x80', 2), u"a€€"),
        EDIT("a", s.appendChars16(0, 1), u"a"),
        EDIT("ac", s.insertAt16(1, u"b"), u"abc"),
        EDIT("abc", s.replace16(1, 1, u"中"), u"a中c"),
        EDIT(u"abc", s.replace8(1, 1, "xy"), u"axyc"),
        EDIT(u"", s.insertAt8(0, "ab"), u"ab"),
        EDIT(u"", s.appendChars8('a', 2), u"aa"),
        EDIT(u"", s.append8("ab"), "ab"),
        EDIT(u"", s.appendChars8('a', 1), "a"),
    });
}

// `removeSubString` searches again in the joined text: "aabbc" becomes "abc" and then "c". With
// `false` it stops after the first match.
TEST(StringEditing, RemovesAndReplaces) {
    // Counts past the end are cut to what is there, and -1 reaches to the end. A count of 0 or a
    // start at the end changes nothing. A null replacement is refused, while "" deletes.
    expectEdits({
        EDIT(u"abcde", s.remove(0, 3), u"de"),
        EDIT(u"abcde", s.remove(2, -1), u"ab"),
        EDIT("abcde", s.remove(4, INT32_MAX), "abcd"),
        EDIT("abc", s.remove(3, 1).remove(1, 0), "abc"),
        EDIT("abc", s.remove(), ""),
        EDIT("aabbc", EXPECT_TRUE(s.removeSubString(u"ab")), "c"),
        EDIT(u"abab", s.removeSubString("ab", false), u"ab"),
        EDIT("ab", EXPECT_FALSE(s.removeSubString("")), "ab"),
        EDIT("abcd", s.replace8(1, 2, "xyz!", 3), "axyzd"),
        EDIT(u"abcd", s.replace(1, -1, u"x"), u"ax"),
        EDIT("abc", s.replace8(0, 9, ""), ""),
        EDIT("abc", (s.replace8(1, 0, "x"), s.replace8(3, 1, "x")), "abc"),
        EDIT("abc", EXPECT_FALSE(s.replace8(0, 1, nullptr)), "abc"),
        EDIT("aaa", EXPECT_EQ(s.replaceAll8("a", "aa"), 3), "aaaaaa"),
        EDIT(u"aAa", EXPECT_EQ(s.replaceAll8("A", "", true, CompareMode::ignoreCase), 3), u""),
        EDIT("aba", EXPECT_EQ(s.replaceAll16(u"a", u"x", false), 1), u"xba"),
        EDIT("aba", EXPECT_EQ(s.replaceAll16(u"c", u"x") + s.replaceAll8("a", nullptr), 0), "aba"),
    });
}

// Matches are found from the left without overlap: in "abababa" they lie at 0 and 4, which gives
// "XbX". The replacement is not searched, so "a" to "aa" comes to an end. An empty search text
// matches nothing.
TEST(StringEditing, ReplacesEveryMatchOfTheOldTextOnly) {
    expectEdits({
        EDIT("aaaa", EXPECT_EQ(s.replaceAll8("aa", "b"), 2), "bb"),
        EDIT(u"aaa", EXPECT_EQ(s.replaceAll16(u"aa", u"b"), 1), u"ba"),
        EDIT("abababa", EXPECT_EQ(s.replaceAll8("aba", "X"), 2), "XbX"),
        EDIT("ab", EXPECT_EQ(s.replaceAll8("a", "aa"), 1), "aab"),
        EDIT(u"abab", EXPECT_EQ(s.replaceAll8("ab", ""), 2), u""),
        EDIT("ab", EXPECT_EQ(s.replaceAll16(u"ab", u""), 1), u""),
        EDIT("a.b.c", EXPECT_EQ(s.replaceAll8(".", "::"), 2), "a::b::c"),
        EDIT(u"a---b---", EXPECT_EQ(s.replaceAll8("---", "-"), 2), u"a-b-"),
        EDIT("xAbxab", EXPECT_EQ(s.replaceAll8("AB", "-", true, CompareMode::ignoreCase), 2), "x-x-"),
        EDIT("aXaXa", EXPECT_EQ(s.replaceAll8("X", "", false), 1), "aaXa"),
        EDIT("ab", EXPECT_EQ(s.replaceAll16(u"b", u"中"), 1), u"a中"),
        EDIT(u"中b", EXPECT_EQ(s.replaceAll8("b", "\xE9"), 1), u"中é"),
        EDIT("ab", EXPECT_EQ(s.replaceAll8("", "x"), 0), "ab"),
    });
}

TEST(StringEditing, ReplacesInALongTextAsInAShortOne) {
    constexpr int kRepeats = 16'384;
    const auto repeated = [](std::string_view piece) {
        std::string text;
        for (int i = 0; i < kRepeats; ++i)
            text += piece;
        return text;
    };
    // The pieces make the text grow, shrink and keep its length. In the last one "aba" holds a new
    // "ab", so searching replaced text again would count more than kRepeats.
    const struct {
        std::string_view piece, from, to, expectedPiece;
    } cases[] = {{"ab", "a", "xyz", "xyzb"}, {"ab", "b", "", "a"}, {"aab", "ab", "ba", "aba"}};
    for (const auto& [piece, from, to, expectedPiece] : cases) {
        FString text(repeated(piece).c_str());
        EXPECT_EQ(text.replaceAll8(std::string(from).c_str(), std::string(to).c_str()), kRepeats) << from;
        EXPECT_TRUE(holds(text, repeated(expectedPiece).c_str())) << from;
    }
}

// A character without a narrow form must not match '?' in a narrow string, nor be stored as one. A
// zero replacement gives a space in the narrow row and is refused in the wide one.
TEST(StringEditing, ReplacesAndRemovesSetsOfCharacters) {
    expectEdits({
        EDIT(u"a#b#", EXPECT_TRUE(s.replaceChars16(u"#", '\\')), u"a\\b\\"),
        EDIT(u"ab", EXPECT_FALSE(s.replaceChars16(u"#", '\\')), u"ab"),
        EDIT("a-b+", s.replaceChars8("+-", 0), "a b "),
        EDIT(u"aé", s.replaceChars8("\xE9", '\x80'), u"a€"),
        EDIT("a\xE9", s.replaceChars16(u"é", u'€'), "a\x80"),
        EDIT(u"ab", EXPECT_FALSE(s.replaceChars8("a", 0)), u"ab"),
        EDIT("ab", EXPECT_FALSE(s.replaceChars16(u"ab", 'x')), "ab"),
        EDIT("a?", EXPECT_FALSE(s.replaceChars16(u"中", 'x') || s.replaceChars16(u"a", u'中')), "a?"),
        EDIT(u"banana", s.removeChars8("nb"), u"aaa"),
        EDIT("a?\xE9", s.removeChars16(u"中é"), "a?"),
        EDIT("ab", EXPECT_TRUE(s.removeChars8(nullptr)), "ab"),
    });
}

// `trim` works on the ends only, so "a-b" keeps its hyphen, and it answers whether anything went.
// In narrow text the accented bytes do not count as letters: "\xC9t\xE9" is trimmed to "t", while
// the wide "Été" stays whole.
TEST(StringEditing, TrimsAndRemovesClassesOfCharacters) {
    expectEdits({
        EDIT("\t a b\r\n", EXPECT_TRUE(s.trim()), "a b"),
        EDIT(u"   ", EXPECT_TRUE(s.trim()), u""),
        EDIT("a b", EXPECT_FALSE(s.trim()), "a b"),
        EDIT(u"[1a-b2]", s.trim(CharClass::notLetterOrDigit), u"1a-b2"),
        EDIT(u"[1a-b2]", s.trim(CharClass::notLetter), u"a-b"),
        EDIT(" a ", EXPECT_FALSE(s.trim(CharClass{3})), " a "),
        EDIT(u" a\tb ", s.removeCharsOfClass(), u"ab"),
        EDIT("a-1 Z", s.removeCharsOfClass(CharClass::notLetterOrDigit), "a1Z"),
        EDIT("1-2", s.removeCharsOfClass(CharClass::notLetter), ""),
        EDIT(u"«Été»", s.trim(CharClass::notLetter), u"Été"),
        EDIT(u"\u3000中 ", s.trim(), u"中"),
        EDIT(u"Größe 2 – 中", s.removeCharsOfClass(CharClass::notLetterOrDigit), u"Größe2中"),
        EDIT("\xC9t\xE9", s.trim(CharClass::notLetter), "t"),
    });
}

// Setting a unit past the end fills the gap with spaces: index 5 in "abc" gives "abc  x". A zero
// inside the text cuts it there, at index 3 changes nothing, and at index 5 leaves just the two
// spaces.
TEST(StringEditing, SetsSingleUnitsAndCase) {
    expectEdits({
        EDIT(u"abc", s.setChar16(5, 'x'), u"abc  x"),
        EDIT("", s.setChar16(0, u'€'), "\x80"),
        EDIT(u"abc", s.setChar8(1, '\x80'), u"a€c"),
        EDIT("abc", s.setChar8(1, 0), "a"),
        EDIT("abc", s.setChar8(0, 0), ""),
        EDIT("abc", EXPECT_TRUE(s.setChar8(3, 0)), "abc"),
        EDIT("abc", s.setChar8(5, 0), "abc  "),
        EDIT("abc", EXPECT_FALSE(s.setChar16(5, u'中') || s.setChar8(UINT32_MAX, 'x')), "abc"),
        EDIT(u"AÉΩ1", s.toLower(), u"aéω1"),
        EDIT("a\xE9[", s.toUpper(), "A\xC9["),
        EDIT("aB", (s.toUpperAt(0), s.toLowerAt(1), s.toLowerAt(2)), "Ab"),
    });
}

} // namespace
} // namespace Kestrova
