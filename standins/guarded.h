#pragma once

#include <mutex>

namespace Standin {

/// A value that can only be reached with its lock held.
template <class Value>
class Guarded {
public:
    /// Holds the lock for as long as it lives.
    class Access {
    public:
        explicit Access(Guarded& guarded) : guard(guarded.mutex), value(guarded.value) {}
        Value* operator->() const { return &value; }
        Value& operator*() const { return value; }

    private:
        const std::lock_guard<std::mutex> guard;
        Value& value;
    };

    Access lock() { return Access(*this); }

private:
    std::mutex mutex;
    Value value;
};

} // namespace Standin
