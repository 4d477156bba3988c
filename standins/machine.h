// Installing drivers where the library looks for them.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Standin {

/// The registry entries of a classic driver. Leave one out, or spoil it, for a broken installation.
/// Texts are UTF-8.
struct ClassicDriver {
    /// The file that the class is registered with, as it is given; it is not copied.
    std::optional<std::filesystem::path> server;
    /// Below "SOFTWARE\OKSA". It is the driver's id and name when there is no description.
    std::string key = "QuarnLoopback";
    std::optional<std::string> description = "Quarn Loopback (classic)";
    std::optional<std::string> classId = "{D1A74F30-8E5B-4A96-B2C4-60F3E97A1B5D}";
};

/// Installs drivers on the current machine: on Windows the real one, on Linux the folder that
/// `QUARN_MACHINE` names. A failure throws `std::runtime_error`.
///
/// It keeps a journal on that machine, so `removeAll` undoes the work of earlier processes too, and
/// touches nothing that another installer put there.
class Installer {
public:
    Installer();

    /// Copies `library` to `name` in a new folder below the module folder, and answers the copy's
    /// path. `name` may lead through subfolders.
    std::filesystem::path installModule(const std::filesystem::path& library,
                                        const std::filesystem::path& name = "loopback.dll");
    /// Likewise for a file that is no library.
    std::filesystem::path writeModuleFile(const std::filesystem::path& name, std::string_view content);
    /// Installs `library` as `name` for this installer, as the one file of the whole process: the system's
    /// loader takes each such install for the library that it loaded first. So the process loads
    /// `library` once, however many installers come and go, and the library keeps its state from one to
    /// the next. `removeAll` removes the install with the rest. Installed again by the same installer, it
    /// is the same file. `library` must be the same whenever `name` is.
    ///
    /// The loader knows a module by its path on Windows, so there it is a copy at one path for the
    /// process, made again once a removal has moved the loaded file out of the way; the next process's
    /// `removeAll` deletes the loaded one. On Linux the loader knows a library by its file, and each
    /// machine is a folder of its own: there it is a symbolic link to `library` itself, which must stay
    /// as it is while the process runs, and whose state is then that of every other load of `library`.
    std::filesystem::path installSharedModule(const std::filesystem::path& library,
                                              const std::filesystem::path& name = "loopback.dll");
    /// Copies `library` into the system folder, for a classic driver that is registered by name alone.
    std::filesystem::path installSystemFile(const std::filesystem::path& library,
                                            const std::filesystem::path& name);

    void installClassic(const ClassicDriver& driver);
    void removeClassic(const ClassicDriver& driver);

    void removeAll();

private:
    std::filesystem::path newModulePath(const std::filesystem::path& name);

    /// A module stays loaded once it was found, and a later file of the same path would be taken for it.
    const std::string folderName;
};

/// Keeps other machines away while it lives.
class MachineClaim {
public:
    MachineClaim();
    ~MachineClaim();

private:
    struct State;
    const std::unique_ptr<State> state;
};

/// A machine of one's own, without drivers at first and again at the end. One at a time in a process.
///
/// On Linux it is a temporary folder, which `QUARN_MACHINE` names meanwhile. Windows has only one
/// machine, so there it waits until no other process has a `Machine`.
class Machine : MachineClaim, public Installer {
public:
    Machine() { removeAll(); }
    ~Machine() { removeAll(); }
};

} // namespace Standin
