// The machine is a folder: a registry key is a folder below it, and a value a file.

#include "standins/system.h"

#include "standins/machine.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace Standin {

namespace {

namespace fs = std::filesystem;

constexpr char kMachineVariable[] = "QUARN_MACHINE";

// Reads the variable on each call, so a `MachineClaim` takes effect at once. An empty value counts
// as unset.
fs::path machineFolder() {
    const char* const folder = std::getenv(kMachineVariable);
    if (!folder || !*folder)
        throw std::runtime_error(std::string(kMachineVariable) + " names no folder");
    return fs::absolute(folder);
}

// With the machine at `/m`, the key `A\B` under `classes` becomes `/m/Registry/HKCR/A/B`. A key
// must not begin with a backslash: as an absolute path it would replace the machine folder.
fs::path keyFolder(System::Root root, std::string key) {
    std::ranges::replace(key, '\\', '/');
    return machineFolder() / "Registry" / (root == System::Root::classes ? "HKCR" : "HKLM") / key;
}

} // namespace

fs::path System::commonFilesFolder() {
    return machineFolder() / "CommonFiles";
}

fs::path System::systemFolder() {
    return machineFolder() / "System";
}

void System::createKey(Root root, const std::string& key) {
    fs::create_directories(keyFolder(root, key));
}

// The key must exist already, since opening a file creates no folders. An empty name is stored as
// `@`.
void System::setValue(Root root, const std::string& key, const std::string& name, const std::string& text) {
    const fs::path file = keyFolder(root, key) / (name.empty() ? "@" : name);
    // Without the flush, a failed write could stay unnoticed until the stream's destructor, which
    // reports nothing.
    if (!(std::ofstream(file) << text << std::flush))
        throw std::runtime_error("cannot write " + file.string());
}

void System::removeKey(Root root, const std::string& key) {
    std::error_code ignored;
    fs::remove_all(keyFolder(root, key), ignored);
}

void System::removeKeyIfEmpty(Root root, const std::string& key) {
    std::error_code ignored;
    // Removing a folder fails while it holds a value or a subkey, and that failure is the test for
    // emptiness.
    fs::remove(keyFolder(root, key), ignored);
}

struct MachineClaim::State {
    std::string folder = fs::temp_directory_path() / "quarn-machine-XXXXXX";
    std::optional<std::string> previous;
};

MachineClaim::MachineClaim() : state(std::make_unique<State>()) {
    // `mkdtemp` writes the final name over the X's in place.
    if (!mkdtemp(state->folder.data()))
        throw std::runtime_error("cannot make " + state->folder);
    // Copied before `setenv`, which may invalidate the pointer.
    if (const char* const previous = std::getenv(kMachineVariable))
        state->previous = previous;
    setenv(kMachineVariable, state->folder.c_str(), true);
}

MachineClaim::~MachineClaim() {
    if (state->previous)
        setenv(kMachineVariable, state->previous->c_str(), true);
    else
        unsetenv(kMachineVariable);
    std::error_code ignored;
    fs::remove_all(state->folder, ignored);
}

} // namespace Standin
