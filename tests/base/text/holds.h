/*
 * Compares an FString with an expected text, width included, and runs tables of edits, each on a
 * fresh string built from its `before` text. A failure names the call and the text it worked on.
 */
#pragma once

#include "base/text/string.h"

#include <gtest/gtest.h>

namespace Kestrova {

inline testing::Message describe(const FStringView& text) {
    return testing::Message() << (text.isWide() ? testing::PrintToString(std::u16string(text.view16()))
                                                : testing::PrintToString(text.view8()));
}

/// Whether `string` has the width and the units of `expected`, a terminator, and no block when empty.
inline testing::AssertionResult holds(const FString& string, const FStringView& expected) {
    const uint32_t end = string.length();
    if (string.isWide() != expected.isWide() || string.view8() != expected.view8() ||
        string.view16() != expected.view16())
        return testing::AssertionFailure() << describe(string) << " is not " << describe(expected);
    // Asks for the text in the width the string already has, as the other accessor would convert
    // it during the check.
    if (string.isWide() ? string.text16()[end] != 0 : string.text8()[end] != 0)
        return testing::AssertionFailure() << "no terminator";
    if (string.isEmpty() != (string.ptr() == nullptr))
        return testing::AssertionFailure() << "the block does not go with the length";
    return testing::AssertionSuccess();
}

/// What an edit makes of a string.
struct EditCase {
    const char* name;
    FStringView before;
    void (*edit)(FString&);
    FStringView after;
};

// `#call` gives the name. The lambda captures nothing, so that it converts to a function pointer;
// hence `call` may use `s` but no local variables. Commas outside parentheses would split the
// argument.
#define EDIT(before, call, after) (EditCase{#call, before, [](FString& s) { call; }, after})

inline void expectEdits(std::initializer_list<EditCase> cases) {
    for (const auto& [name, before, edit, after] : cases) {
        FString string(before);
        edit(string);
        EXPECT_TRUE(holds(string, after)) << name << " on " << describe(before);
    }
}

} // namespace Kestrova
