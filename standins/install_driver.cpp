// Installs the loopback driver on the current machine, or removes it again.

#include "standins/machine.h"

#include <iostream>
#include <string_view>

// The handler covers the whole body, the installer's constructor included. Failures exit with 1, a
// wrong command line with 2.
int main(int argc, char** argv) try {
    const std::string_view action = argc > 1 ? argv[1] : "";
    Standin::Installer installer;
    if (action == "module" && argc == 3) {
        installer.installModule(argv[2]);
    } else if (action == "classic" && argc == 3) {
        // `canonical` throws for a file that does not exist, so a mistyped path is reported before
        // `installClassic` is called.
        installer.installClassic({.server = std::filesystem::canonical(argv[2])});
    } else if (action == "remove" && argc == 2) {
        installer.removeAll();
    } else {
        std::cerr << "usage: install_driver module LIBRARY | classic LIBRARY | remove\n";
        return 2;
    }
    return 0;
} catch (const std::exception& error) {
    std::cerr << "install_driver: " << error.what() << '\n';
    return 1;
}
