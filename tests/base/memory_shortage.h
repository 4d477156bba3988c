#pragma once

namespace Kestrova {

/// While one lives, `malloc` and `realloc` serve this thread only `granted` more times. The linker sends
/// this program's calls of the two through here; keep assertions out of its scope, for they allocate.
class MemoryShortage {
public:
    explicit MemoryShortage(int granted = 0);
    MemoryShortage(const MemoryShortage&) = delete;
    ~MemoryShortage();

    /// Whether a request has been refused.
    bool struck() const { return refused; }
    /// False when this request is to fail.
    bool grant();

private:
    int remaining;
    bool refused = false;
};

} // namespace Kestrova
