#include "drivers/oksa_driver_list.h"
#include "standins/machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <string_view>

namespace Kestrova::Quarn {
namespace {

/// A pattern that matches `text` and nothing else.
std::string literally(std::string_view text) {
    std::string pattern;
    for (const char c : text) {
        if (std::string_view(".[]{}()\\*+?^$|").find(c) != std::string_view::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

/// Scans, and opens each driver that is listed, as a host does.
void scanAndOpen() {
    OksaDriverList list;
    list.scan();
    for (int32_t index = 0; index < list.count(); ++index)
        list.releaseDriverInstance(list.createDriverInstance(index));
}

// The exception leaves the system's loader locked for every other thread, and nothing can unlock it.
TEST(ModuleLoadingDeathTest, AThrowWhileALibraryLoadsEndsTheProcessWithOneLineThatNamesTheFile) {
    // The dying copy of this process is made here, on this machine. One that ran the test afresh would
    // make a machine of its own, and its abort would leave that behind.
    GTEST_FLAG_SET(death_test_style, "fast");
    const struct {
        const char* library;
        const char* name; ///< Of the module; a classic driver's server is registered by its path.
    } cases[] = {{QUARN_MODULE_THAT_THROWS_WHILE_LOADING, "a.dll"},
                 {QUARN_MODULE_THAT_RAISES_WHILE_LOADING, "a.dll"},
                 {QUARN_MODULE_THAT_THROWS_WHILE_LOADING, "two\nlines.dll"},
                 {QUARN_MODULE_THAT_RAISES_WHILE_LOADING, nullptr}};
    for (const auto& [library, name] : cases) {
        Standin::Machine machine;
        std::string file = library;
        if (name)
            file = machine.installModule(library, name).string();
        else
            machine.installClassic({.server = file});
        // A line break in the file's name is shown as '?', so that the message stays one line.
        std::replace(file.begin(), file.end(), '\n', '?');
        EXPECT_EXIT(scanAndOpen(), testing::KilledBySignal(SIGABRT),
                    "^[^\n]*" + literally(file) + "[^\n]*\n$")
            << library << " as " << (name ? name : "a classic driver's server");
    }
}

} // namespace
} // namespace Kestrova::Quarn
