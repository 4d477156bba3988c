// What driver discovery reads from a machine: the classic drivers that the registry lists, and the
// module files below "OKSA3". Each input installs a machine of its own in a stand-in machine folder;
// the drivers found must be those that a plain reading of it gives.
#include "fuzz_support.h"

#include "drivers/discovery.h"
#include "platform/files.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>

namespace Kestrova::Quarn::Fuzz {
namespace {

using Kestrova::Fuzz::Input;
namespace fs = std::filesystem;

fs::path machine;

// Folds only A to Z and leaves other bytes alone, so that names differing in case alone count as
// one: "Ab" and "aB" both give "ab".
std::string lowerAscii(std::string text) {
    for (char& unit : text)
        if (unit >= 'A' && unit <= 'Z')
            unit = static_cast<char>(unit - 'A' + 'a');
    return text;
}

/// A text of printable ASCII, without the separators of keys and paths.
std::string takeText(Input& input, size_t maxLength) {
    std::string text;
    // The length is that of the draw, not of the result: a separator is dropped, so drawing "a/b"
    // gives "ab", and the text can come out empty.
    for (size_t length = input.ConsumeIntegralInRange<size_t>(0, maxLength); length > 0; --length) {
        const char unit = input.ConsumeIntegralInRange<char>(' ', '~');
        if (unit != '\\' && unit != '/')
            text.push_back(unit);
    }
    return text;
}

// An empty name, "." or ".." would lead to a folder that exists already or to its parent, not to a
// new entry.
bool isFolderName(const std::string& name) {
    return !name.empty() && name != "." && name != "..";
}

// A key is a folder and a value is a file in it that holds the text. Writing a value again
// replaces its text.
void writeValue(const fs::path& key, const std::string& name, const std::string& text) {
    fs::create_directories(key);
    std::ofstream(key / name, std::ios::binary) << text;
}

using Found = std::tuple<std::u16string, std::string, bool>;

// Widens unit by unit, which is right only for ASCII; the texts drawn here are limited to that.
std::u16string widenAscii(const std::string& text) {
    return {text.begin(), text.end()};
}

/// Installs classic drivers, and answers the drivers that should be found.
std::multiset<Found> installClassicDrivers(Input& input) {
    struct Entry {
        // An optional without a value means that nothing was written, which differs from a value
        // written with empty text.
        std::string key;
        std::optional<std::string> classId, description;
    };
    std::vector<Entry> entries;
    std::set<std::string> keys;
    std::map<std::string, std::string> servers; ///< By the class id's text without case: the file.
    for (int count = input.ConsumeIntegralInRange(0, 6); count > 0; --count) {
        Entry entry{takeText(input, 12), {}, {}};
        // A key already taken in another case is skipped before anything is written, so each entry
        // has a folder of its own.
        if (!isFolderName(entry.key) || !keys.insert(lowerAscii(entry.key)).second)
            continue;
        const fs::path key = machine / "Registry/HKLM/SOFTWARE/OKSA" / entry.key;
        fs::create_directories(key);
        switch (input.ConsumeIntegralInRange(0, 2)) {
        case 0: break;
        case 1:
            // The text has 38 characters with its braces. At most five entries come before this
            // one, so the letter runs from A to F and stays a hexadecimal digit.
            entry.classId = "{" + std::string(8, 'A' + entries.size()) + "-0000-0000-0000-000000000000}";
            break;
        default: entry.classId = takeText(input, 40); break;
        }
        if (entry.classId)
            writeValue(key, "CLSID", *entry.classId);
        if (input.ConsumeBool()) {
            entry.description = takeText(input, 30);
            writeValue(key, "Description", *entry.description);
        }
        // The server is registered by a name in the system folder, which may be missing.
        if (entry.classId && isFolderName(*entry.classId) && input.ConsumeBool()) {
            const std::string file = "server" + std::to_string(input.ConsumeIntegralInRange(0, 3)) + ".dll";
            writeValue(machine / "Registry/HKCR/CLSID" / *entry.classId / "InprocServer32", "@", file);
            // A later entry with the same class id replaces the file here, just as it overwrites
            // the value on disk.
            servers[lowerAscii(*entry.classId)] = file;
        }
        entries.push_back(entry);
    }
    // Drawn apart from the registrations, so a registered server may have no file and a file may
    // have no registration. The files are empty: only their presence counts.
    for (int file = 0; file < 4; ++file)
        if (input.ConsumeBool())
            writeValue(machine / "System", "server" + std::to_string(file) + ".dll", "");

    // Two drivers may share a description; a multiset keeps both, where a set would hide that one
    // was lost.
    std::multiset<Found> expected;
    for (const Entry& entry : entries) {
        if (!entry.classId || entry.classId->size() != 38)
            continue;
        const auto server = servers.find(lowerAscii(*entry.classId));
        if (server == servers.end() || !fs::exists(machine / "System" / server->second))
            continue;
        // The key's name stands in only when no description was written; an empty description
        // stays an empty name.
        const std::string name = entry.description.value_or(entry.key);
        expected.insert({widenAscii(name), name, true});
    }
    return expected;
}

/// Lays out files below the module folder, and answers the paths of those that are libraries.
std::set<std::u16string> installModuleFiles(Input& input, const std::u16string& folder) {
    std::set<std::u16string> expected;
    for (int count = input.ConsumeIntegralInRange(0, 6); count > 0; --count) {
        // The same folders in two spellings: "dab/" to create them, "dab\" for the path that
        // discovery should answer.
        std::string path, windowsPath;
        for (int depth = input.ConsumeIntegralInRange(0, 2); depth > 0; --depth) {
            const std::string name = "d" + takeText(input, 4);
            path += name + "/";
            windowsPath += name + "\\";
        }
        std::string name = takeText(input, 6) + input.PickValueInArray({"", ".dll", ".DLL", ".dl", ".dLl"});
        // Folder names begin with "d" and file names may not, so a file never stands where a later
        // folder has to be created.
        if (!isFolderName(name) || name.starts_with("d"))
            continue;
        fs::create_directories(machine / "CommonFiles/OKSA3" / path);
        std::ofstream(machine / "CommonFiles/OKSA3" / path / name) << "no library";
        // Judged by the finished name, since the drawn text can itself end in ".dll". "a.dLl"
        // counts as a library, while ".dll" alone, with nothing before the dot, does not.
        if (name.size() > 4 && lowerAscii(name).ends_with(".dll"))
            expected.insert(folder + widenAscii(windowsPath + name));
    }
    return expected;
}

} // namespace
} // namespace Kestrova::Quarn::Fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace Kestrova::Quarn::Fuzz;
    std::string folder = (fs::temp_directory_path() / "quarn-fuzz-XXXXXX").string();
    // Replaces the six X's in place, so `folder` holds the real name only after this call.
    if (!mkdtemp(folder.data()))
        std::abort();
    machine = folder;
    setenv("QUARN_MACHINE", folder.c_str(), 1);
    // Registered after `machine` was constructed, so it runs before `machine` is destroyed.
    std::atexit([] { fs::remove_all(machine); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Kestrova;
    using namespace Kestrova::Quarn;
    using namespace Kestrova::Quarn::Fuzz;
    Input input(data, size);
    // Whatever an earlier input installed has to go first, or its drivers would be found again.
    for (const char* part : {"Registry", "System", "CommonFiles"})
        fs::remove_all(machine / part);
    fs::create_directories(machine / "CommonFiles/OKSA3");

    const std::multiset<Found> expected = installClassicDrivers(input);
    std::multiset<Found> found;
    for (const FPtr<OksaDriverInfo>& driver : findClassicDrivers())
        found.insert({driver->getName(), driver->getId(), driver->isClassic()});
    QUARN_FUZZ_CHECK(found == expected);

    const auto folder = Platform::commonProgramFilesFolder();
    QUARN_FUZZ_CHECK(folder.has_value());
    const std::set<std::u16string> libraries = installModuleFiles(input, *folder + u"\\OKSA3\\");
    const std::vector<std::u16string> listed = findModuleFiles();
    // The order of the list is free, but a path listed twice would vanish in the set, so the sizes
    // are compared too.
    QUARN_FUZZ_CHECK(std::set(listed.begin(), listed.end()) == libraries &&
                     listed.size() == libraries.size());
    return 0;
}
