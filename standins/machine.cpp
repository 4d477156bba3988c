#include "standins/machine.h"

#include "standins/system.h"

#include <chrono>
#include <fstream>
#include <vector>

namespace Standin {

namespace {

namespace fs = std::filesystem;
using System::Root;

const std::string kDriversKey = "SOFTWARE\\OKSA";

std::string keyOf(const ClassicDriver& driver) {
    return kDriversKey + '\\' + driver.key;
}

std::string classKeyOf(const ClassicDriver& driver) {
    return "CLSID\\" + *driver.classId;
}

std::string toUtf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

fs::path fromUtf8(const std::string& text) {
    return std::u8string(text.begin(), text.end());
}

std::string uniqueName() {
    return "standin-" + std::to_string(std::chrono::system_clock::now().time_since_epoch().count());
}

fs::path moduleFolder() {
    return System::commonFilesFolder() / "OKSA3";
}

/// Where the journal is, and the files that could not be deleted yet.
fs::path ownFolder() {
    return System::commonFilesFolder() / "Quarn stand-ins";
}

fs::path journalFile() {
    return ownFolder() / "journal";
}

/// The first character of a line of the journal. The rest of the line names the thing.
enum Kind : char { kFile = 'F', kMachineKey = 'M', kClassKey = 'C' };

void write(const fs::path& file, std::string_view content, std::ios::openmode mode = {}) {
    fs::create_directories(file.parent_path());
    if (!(std::ofstream(file, std::ios::binary | mode) << content << std::flush))
        throw std::runtime_error("cannot write " + toUtf8(file));
}

/// Comes before the deed, so that the journal is whole whenever the process dies.
void note(Kind kind, const std::string& name) {
    write(journalFile(), static_cast<char>(kind) + name + '\n', std::ios::app);
}

/// Windows does not delete a library that is loaded, but it lets it be moved out of the way.
void removeFile(const fs::path& file) {
    std::error_code error;
    if (fs::remove(file, error); error)
        fs::rename(file, ownFolder() / uniqueName(), error);
    for (fs::path folder = file.parent_path(); folder.native().starts_with(moduleFolder().native());
         folder = folder.parent_path())
        fs::remove(folder, error); // Only an empty one goes.
}

void undo(Kind kind, const std::string& name) {
    if (kind == kFile)
        removeFile(fromUtf8(name));
    else
        System::removeKey(kind == kClassKey ? Root::classes : Root::localMachine, name);
}

} // namespace

Installer::Installer() : folderName(uniqueName()) {}

fs::path Installer::newModulePath(const fs::path& name) {
    const fs::path file = (moduleFolder() / folderName / name).make_preferred();
    note(kFile, toUtf8(file));
    fs::create_directories(file.parent_path());
    return file;
}

fs::path Installer::installModule(const fs::path& library, const fs::path& name) {
    const fs::path file = newModulePath(name);
    fs::copy_file(library, file);
    return file;
}

#ifdef _WIN32
fs::path Installer::installSharedModule(const fs::path& library, const fs::path& name) {
    static const std::string sharedFolderName = uniqueName();
    const fs::path file = (moduleFolder() / sharedFolderName / name).make_preferred();
    // The loader takes this fresh copy for the one that it loaded from here first, wherever that is now.
    if (!fs::exists(file)) {
        note(kFile, toUtf8(file));
        fs::create_directories(file.parent_path());
        fs::copy_file(library, file);
    }
    return file;
}
#else
fs::path Installer::installSharedModule(const fs::path& library, const fs::path& name) {
    const fs::path file = newModulePath(name);
    if (!fs::is_symlink(file)) // Else this installer has it already.
        fs::create_symlink(fs::absolute(library), file);
    return file;
}
#endif

fs::path Installer::writeModuleFile(const fs::path& name, std::string_view content) {
    const fs::path file = newModulePath(name);
    write(file, content);
    return file;
}

fs::path Installer::installSystemFile(const fs::path& library, const fs::path& name) {
    const fs::path file = System::systemFolder() / name;
    if (fs::exists(file))
        throw std::runtime_error(toUtf8(file) + " is there already");
    note(kFile, toUtf8(file));
    fs::create_directories(file.parent_path());
    fs::copy_file(library, file);
    return file;
}

void Installer::installClassic(const ClassicDriver& driver) {
    const std::string key = keyOf(driver);
    note(kMachineKey, key);
    System::createKey(Root::localMachine, key);
    if (driver.description)
        System::setValue(Root::localMachine, key, "Description", *driver.description);
    if (driver.classId)
        System::setValue(Root::localMachine, key, "CLSID", *driver.classId);

    if (driver.classId && driver.server) {
        const std::string serverKey = classKeyOf(driver) + "\\InprocServer32";
        note(kClassKey, classKeyOf(driver));
        System::createKey(Root::classes, serverKey);
        System::setValue(Root::classes, serverKey, "", toUtf8(fs::path(*driver.server).make_preferred()));
        // The strictest model: a host must create the driver in an apartment that can hold it.
        System::setValue(Root::classes, serverKey, "ThreadingModel", "Apartment");
    }
}

void Installer::removeClassic(const ClassicDriver& driver) {
    System::removeKey(Root::localMachine, keyOf(driver));
    if (driver.classId && driver.server)
        System::removeKey(Root::classes, classKeyOf(driver));
}

void Installer::removeAll() {
    std::ifstream journal(journalFile(), std::ios::binary);
    for (std::string line; std::getline(journal, line);) {
        if (line.size() > 1)
            undo(static_cast<Kind>(line[0]), line.substr(1));
    }
    journal.close();
    System::removeKeyIfEmpty(Root::localMachine, kDriversKey);

    // A library that is still loaded stays, until a later process comes by.
    std::error_code error;
    for (const fs::path& file : std::vector<fs::path>(fs::directory_iterator(ownFolder(), error), {}))
        fs::remove(file, error);
    fs::remove(ownFolder(), error);
}

} // namespace Standin
