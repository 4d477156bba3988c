// A module library whose factory and drivers answer from the input of a fuzz target, and note what they
// answered. The target reaches it as a host does, by its path and its export; `ScriptedModuleScript`
// gives the shared record below.
#pragma once

#include "fuzz_support.h"

#include <quarn/unknown.h>

#include <string>
#include <string_view>
#include <vector>

namespace Kestrova::Fuzz {

/// One answer about a class, as the factory gave it.
struct ClassAnswer {
    int32_t index;
    Result result;
    bool unicode; ///< Given as a `ClassInfoUnicode` record.
    Uid cid;
    char category[32]; ///< The whole field, as written.
    char16_t name[64]; ///< The whole field, each byte widened in an 8-bit record.
    char name8[64];    ///< The whole field of an 8-bit record.
};

/// What the module answers from, and what it noted. Without input, the factory offers one driver.
struct ModuleScript {
    Input* input = nullptr;
    int32_t counted = 0;
    bool countGiven = false;
    std::vector<ClassAnswer> answers;
    bool threw = false; ///< A class question ended in an exception.
    int32_t liveDrivers = 0;
    bool initRefused = false;
    std::string errorMessage; ///< The whole field, as written.

    /// Answers from `newInput` from now on, and forgets what was noted; keeps the room for it.
    void restart(Input* newInput) {
        std::vector<ClassAnswer> kept = std::move(answers);
        kept.clear();
        *this = {};
        input = newInput;
        answers = std::move(kept);
    }
};

using ScriptFunction = ModuleScript*();
inline constexpr char kScriptFunctionName[] = "ScriptedModuleScript";

#ifdef QUARN_SCRIPTED_MODULE
/// Where the build put the module; the path is ASCII.
inline std::u16string scriptedModulePath() {
    const std::string_view path = QUARN_SCRIPTED_MODULE;
    return {path.begin(), path.end()};
}
#endif

} // namespace Kestrova::Fuzz
