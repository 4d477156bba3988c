// The two interfaces through which text crosses the boundary. 8-bit text is in the process's ANSI
// code page, and every text is terminated. An object is used by one thread at a time.
#pragma once

#include <quarn/unknown.h>

namespace Kestrova {

/// Implemented by a caller: the place into which the callee writes a text.
class IStringResult : public IUnknown {
public:
    static constexpr Uid iid = Uid::fromWords(0x550798BC, 0x872049DB, 0x84920A15, 0x3B50B7A8);

    /// `text` is borrowed until the call returns. Null means the empty text.
    virtual void setText(const char* text) = 0;

protected:
    ~IStringResult() = default;
};

/// A text that can be read and written as 8-bit units or as UTF-16.
class IStringValue : public IUnknown {
public:
    static constexpr Uid iid = Uid::fromWords(0xF99DB7A3, 0x0FC14821, 0x800B0CF9, 0x8E348EDF);

    /// The setters copy `text`. Null means the empty text.
    virtual void setText8(const char* text) = 0;
    virtual void setText16(const char16_t* text) = 0;
    /// The getters convert the value to the width that is asked for. The text is never null, and is
    /// valid until the value is written or asked for the other width.
    virtual const char* getText8() = 0;
    virtual const char16_t* getText16() = 0;
    /// Adopts `buffer`: null, or a text in a block from the `malloc` that this object frees with.
    virtual void take(void* buffer, bool wide) = 0;
    /// Whether the value is held as UTF-16 at the moment.
    virtual bool isWide() const = 0;

protected:
    ~IStringValue() = default;
};

} // namespace Kestrova
