#include "platform/libraries.h"

#include "platform/linux/machine.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace Kestrova::Platform {
namespace {

/// The system declares its loader never to throw, so that a throw from a library's initialisation
/// would end the process without a word about the library. Called through this type, the throw reaches
/// the handler here. The compiler must not see which function it is, or it would take the promise for
/// the call again.
using OpenFunction = void*(const char* path, int mode);
OpenFunction* volatile const openLibrary = &dlopen;

/// The path on one line, whatever characters the file's name holds.
std::string asOneLine(std::string path) {
    for (char& c : path)
        if (c == '\n' || c == '\r')
            c = '?';
    return path;
}

/// The exception has left the system's loader through its initialisation: the loader stays locked for
/// every other thread, and nothing can unlock it, so the next load on another thread would wait for
/// ever. Ending now, with the library's name, is better than a host that hangs later for no reason it
/// could tell.
[[noreturn]] void endAfterThrowWhileLoading(const std::string& path) {
    std::fprintf(stderr,
                 "Quarn: the library %s threw while it loaded, which leaves the loader locked for good\n",
                 asOneLine(path).c_str());
    std::abort();
}

} // namespace

Library* loadLibrary(const std::u16string& path) {
    // To `dlopen`, an empty path is the program itself.
    if (path.empty())
        return nullptr;
    const std::string systemPath = toSystemPath(path);
    try {
        return static_cast<Library*>(openLibrary(systemPath.c_str(), RTLD_NOW | RTLD_LOCAL));
    } catch (...) {
        endAfterThrowWhileLoading(systemPath);
    }
}

void* findExport(Library* library, const char* name) {
    return dlsym(library, name);
}

} // namespace Kestrova::Platform
