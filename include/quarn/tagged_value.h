// A value of one of several kinds, and a store of such values that another component offers.
#pragma once

#include <quarn/unknown.h>

#include <cstddef>
#include <cstdlib>

namespace Kestrova {

/// An integer, a float, a text or a counted object; all zeros is the empty value. This is a plain
/// record: whoever holds one that may own its payload calls `clear` when done with it.
struct FTaggedValue {
    static constexpr uint16_t kInteger = 1;
    static constexpr uint16_t kFloat = 2;
    static constexpr uint16_t kString8 = 4;
    static constexpr uint16_t kObject = 8;
    static constexpr uint16_t kOwner = 16; ///< The text is a block from `malloc`, or the object is counted.
    static constexpr uint16_t kString16 = 32;

    uint16_t flags = 0;
    uint8_t padding[6] = {};
    union {
        int64_t integer = 0;
        double real;
        const char* string8;
        const char16_t* string16;
        IUnknown* object;
    };

    uint16_t kind() const { return static_cast<uint16_t>(flags & ~kOwner); }

    /// Frees or releases a payload that is owned, and leaves the empty value.
    void clear() {
        if (flags == (kOwner | kString8))
            std::free(const_cast<char*>(string8));
        else if (flags == (kOwner | kString16))
            std::free(const_cast<char16_t*>(string16));
        else if (flags == (kOwner | kObject) && object)
            object->release();
        *this = {};
    }

    /// Clears the value, then borrows `text`.
    void setString8(const char* text) {
        clear();
        flags = kString8;
        string8 = text;
    }

    void setString16(const char16_t* text) {
        clear();
        flags = kString16;
        string16 = text;
    }
};
static_assert(sizeof(FTaggedValue) == 16 && offsetof(FTaggedValue, integer) == 8);

/// Tagged values by key. A store is handed over, never queried for, so it has no id of its own.
class IValueAttributes : public IUnknown {
public:
    /// `value` is borrowed until the call returns.
    virtual Result setValue(const char* key, const FTaggedValue* value) = 0;
    virtual void reserved4() {}
    virtual void reserved5() {}
    /// The caller clears `value` afterwards.
    virtual Result getValue(const char* key, FTaggedValue* value) = 0;

protected:
    ~IValueAttributes() = default;
};

} // namespace Kestrova
