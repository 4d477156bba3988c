#include "standins/system.h"

#include "standins/machine.h"

#include <windows.h>

#include <shlobj.h>

namespace Standin {

namespace {

namespace fs = std::filesystem;

std::wstring widen(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end())).native();
}

HKEY handleOf(System::Root root) {
    return root == System::Root::classes ? HKEY_CLASSES_ROOT : HKEY_LOCAL_MACHINE;
}

void checkWritten(LSTATUS status, const std::string& key) {
    if (status != ERROR_SUCCESS)
        throw std::runtime_error("cannot write the registry key " + key + ": error " +
                                 std::to_string(status));
}

fs::path specialFolder(int id) {
    wchar_t folder[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, folder)))
        throw std::runtime_error("the shell does not know the folder " + std::to_string(id));
    return folder;
}

} // namespace

fs::path System::commonFilesFolder() {
    return specialFolder(CSIDL_PROGRAM_FILES_COMMON);
}

fs::path System::systemFolder() {
    return specialFolder(CSIDL_SYSTEM);
}

void System::createKey(Root root, const std::string& key) {
    HKEY created = nullptr;
    checkWritten(RegCreateKeyW(handleOf(root), widen(key).c_str(), &created), key);
    RegCloseKey(created);
}

void System::setValue(Root root, const std::string& key, const std::string& name, const std::string& text) {
    const std::wstring data = widen(text);
    const auto bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
    checkWritten(
        RegSetKeyValueW(handleOf(root), widen(key).c_str(), widen(name).c_str(), REG_SZ, data.c_str(), bytes),
        key);
}

void System::removeKey(Root root, const std::string& key) {
    RegDeleteTreeW(handleOf(root), widen(key).c_str());
}

void System::removeKeyIfEmpty(Root root, const std::string& key) {
    RegDeleteKeyW(handleOf(root), widen(key).c_str());
}

struct MachineClaim::State {
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, L"QuarnStandinMachine");
};

MachineClaim::MachineClaim() : state(std::make_unique<State>()) {
    // The wait also ends when the holder dies, and its journal then says what it left behind.
    if (!state->mutex || WaitForSingleObject(state->mutex, INFINITE) == WAIT_FAILED)
        throw std::runtime_error("cannot claim the machine");
}

MachineClaim::~MachineClaim() {
    ReleaseMutex(state->mutex);
    CloseHandle(state->mutex);
}

} // namespace Standin
