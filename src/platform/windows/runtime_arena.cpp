// The statically linked C++ runtime sets aside an arena as the library loads, from which it takes the
// exceptions that it throws while the heap refuses, and it never gives the arena back: a host that loads
// and unloads the library again and again, as a scan for plug-ins does, would lose 73 KiB each time. So
// the library's last destructor hands it back, with the runtime's own call for that.
//
// The runtime cannot throw under a memory shortage after that, which is why it comes last: every other
// destructor has run, and nothing of the library throws after it. The next load of the library sets aside
// an arena of its own. At the end of the process it frees the arena as any destructor frees its memory.

// NOLINTNEXTLINE(bugprone-reserved-identifier): the runtime's name.
namespace __gnu_cxx {
void __freeres();
} // namespace __gnu_cxx

/// Constructed before the library's other objects, and so destroyed after them; only the release of the
/// thread-storage index (emulated_tls.cpp) is made as early, and the two may end in either order. Its
/// name is known to the linker, which would otherwise leave this file out: nothing calls into it.
struct QuarnRuntimeArenaRelease {
    ~QuarnRuntimeArenaRelease() { __gnu_cxx::__freeres(); }
};
[[gnu::init_priority(101)]] QuarnRuntimeArenaRelease quarnRuntimeArenaRelease;
