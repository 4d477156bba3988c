// What the library asks of its host.
//
// The host passes a context object to `IPluginComponent::initialize`. The context answers
// `IHostObjectFactory`, `ISystemHandleProvider` and `IHostIdentity`, and every other service is made
// by that factory. The library calls them on the host's own threads and on its timer thread, never on
// an audio thread, and ignores the result of an operation that is declared without one.
#pragma once

#include <quarn/unknown.h>

#include <cstddef>
#include <cstdint>

namespace Kestrova {

/// Makes the host's services and messages.
class IHostObjectFactory : public IUnknown {
public:
    static constexpr Uid iid = Uid::fromWords(0xEEC89683, 0x80DB4336, 0x9177273E, 0x138A763B);

    /// Stores an object with the interface `id` in `*obj`, with one reference for the caller. Asked
    /// for `IHostTimerService`, `IComponentLoader`, `IHostMessage`, `IHostAttributeMessage` and
    /// `IHostMessageDispatcher`.
    virtual Result createObject(const Uid* id, void** obj) = 0;

protected:
    ~IHostObjectFactory() = default;
};

/// Knows the handle that drivers are initialised with.
class ISystemHandleProvider : public IUnknown {
public:
    static constexpr Uid iid = Uid::fromWords(0xCC0B7716, 0x362B4EE5, 0x89EE5F41, 0x5458463F);

    virtual void reserved3() {}
    virtual void reserved4() {}
    virtual void reserved5() {}
    virtual void reserved6() {}
    /// Stores the handle for `IOksaDriver::init`; it stays the host's. No driver opens without it.
    virtual Result getSystemHandle(void** handle) = 0;

protected:
    ~ISystemHandleProvider() = default;
};

/// Says who a host is. The library, as the host of driver modules, has one too. The texts belong to
/// the object and last as long as it does.
class IHostIdentity : public IUnknown {
public:
    static constexpr Uid iid = Uid::fromWords(0x97E507DA, 0xE5594EEA, 0xA5AC4042, 0xE458F2B4);
    static constexpr std::size_t kInfoSize = 4096;

    virtual const char16_t* getName() = 0;
    virtual const char16_t* getInfoText() = 0;
    virtual const char16_t* getExtraText() = 0;
    /// May fill the caller's `kInfoSize` zeroed bytes. The library reads neither them nor the result.
    virtual Result getInfo(void* buffer) = 0;
    virtual int32_t getValue() = 0;

protected:
    ~IHostIdentity() = default;
};

// The timer

/// Implemented by the library: the work that it keeps off the audio threads.
class ITimerListener : public IUnknown {
public:
    static constexpr Uid iid = Uid::fromWords(0xD70BBB58, 0xC80545B8, 0xAB826418, 0x0B673A84);

    /// Called periodically on the host's timer thread.
    virtual void onTimer() = 0;

protected:
    ~ITimerListener() = default;
};

/// The host's timer. The library adds and removes listeners on any of the host's threads, also from
/// inside `onTimer`.
class IHostTimerService : public IUnknown {
public:
    static constexpr Uid iid = Uid::fromWords(0x9E871847, 0xF1AB4776, 0xA06C6F94, 0x5D7FDD4D);

    virtual void reserved3() {}
    /// Calls `listener` from now on. The host need not hold a reference to it.
    virtual void addListener(ITimerListener* listener) = 0;
    /// Ends the calls. It may wait while another thread is inside `listener`.
    virtual void removeListener(ITimerListener* listener) = 0;
    virtual void reserved6() {}
    virtual void reserved7() {}
    virtual void reserved8() {}
    virtual void reserved9() {}
    virtual void reserved10() {}
    virtual void reserved11() {}
    virtual void reserved12() {}
    virtual void reserved13() {}
    /// A clock that may wrap: only differences mean something. Any thread.
    virtual uint32_t getMilliseconds() = 0;

protected:
    ~IHostTimerService() = default;
};

// Components

/// Creates objects of the classes that the host knows, the library's own among them.
class IComponentLoader : public IUnknown {
public:
    static constexpr Uid iid = Uid::fromWords(0x7EA3DDA1, 0x07904977, 0x97A48588, 0xC1B71185);

    virtual void reserved3() {}
    virtual void reserved4() {}
    /// Answers the component, not yet initialised and with one reference for the caller, or null.
    virtual IUnknown* loadComponent(const char* category, const char* name) = 0;
    /// Takes over the caller's reference. It is also given objects that it did not load.
    virtual void unloadComponent(IUnknown* component) = 0;

protected:
    ~IComponentLoader() = default;
};

// Messages

/// A message that is only an id. The library fills messages and never reads them: how a client does
/// so is between it and its host. Every text is borrowed for the call.
class IHostMessage : public IUnknown {
public:
    static constexpr Uid iid = Uid::fromWords(0x9B3554AA, 0x04E94449, 0x9034D05B, 0x61F454F0);

    virtual void reserved3() {}
    virtual void reserved4() {}
    virtual void setId(const char* id) = 0;

protected:
    ~IHostMessage() = default;
};

// NOLINTBEGIN(bugprone-virtual-near-miss): reserved slots differ only in their numbers.
/// A message with named values.
class IHostAttributeMessage : public IHostMessage {
public:
    static constexpr Uid iid = Uid::fromWords(0xBA8586DE, 0xFC4A4737, 0x9BAD0542, 0xC8E6B953);

    virtual void setInt(const char* key, int64_t value) = 0;
    virtual void reserved7() {}
    virtual void reserved8() {}
    virtual void reserved9() {}
    virtual void reserved10() {}
    virtual void reserved11() {}
    /// Keeps the address alone: no reference comes with it.
    virtual void setPointer(const char* key, void* value) = 0;
    virtual void reserved13() {}
    virtual void reserved14() {}
    virtual void reserved15() {}
    virtual void setString(const char* key, const char16_t* value) = 0;

protected:
    ~IHostAttributeMessage() = default;
};
// NOLINTEND(bugprone-virtual-near-miss)

/// Implemented by the client. The library keeps it without a reference and asks it for no id.
class IMessageListener : public IUnknown {
public:
    /// Called on the timer thread, or on the host thread whose call raised the message. `message` is
    /// borrowed: a listener that keeps it adds a reference. The result changes nothing.
    virtual Result notify(IHostMessage* message) = 0;

protected:
    ~IMessageListener() = default;
};

/// Delivers a message at a time and on a thread of the host's choice.
class IHostMessageDispatcher : public IUnknown {
public:
    static constexpr Uid iid = Uid::fromWords(0xC3BB1A7E, 0x4A0042AB, 0x95143F8E, 0x6042499D);

    /// Takes over the caller's reference to `message`; `listener` comes without one.
    virtual void dispatch(IMessageListener* listener, IHostMessage* message) = 0;

protected:
    ~IHostMessageDispatcher() = default;
};

// What a buffered streamer asks of its context, besides `IHostTimerService`. All are optional.

class IByteStream;

/// Names the place of a stream.
class IHostLocation : public IUnknown {
public:
    static constexpr Uid iid = Uid::fromWords(0x0AF38EA1, 0x40F24B14, 0x965BF97C, 0xA4FF94D1);

    virtual void reserved3() {}
    /// What `location` points to is the host's business; `reserved` is null.
    virtual void setLocation(const void* location, const void* reserved) = 0;

protected:
    ~IHostLocation() = default;
};

/// Opens and closes streams, on the thread that makes or destroys the streamer.
class IHostStreamOpener : public IUnknown {
public:
    static constexpr Uid iid = Uid::fromWords(0xD42DB561, 0xB599449C, 0xB01C8D1C, 0x0BD679D8);
    /// The mode that a buffered streamer asks for.
    static constexpr int32_t kStreamerMode = 2;

    /// Stores a stream that the caller gives back with `closeStream`.
    virtual Result openStream(IHostLocation* location, int32_t mode, IByteStream** stream) = 0;
    virtual void reserved4() {}
    virtual void closeStream(IByteStream* stream) = 0;

protected:
    ~IHostStreamOpener() = default;
};

/// A queue of bytes that one thread may write while another reads it.
class IHostRingBuffer : public IUnknown {
public:
    static constexpr Uid iid = Uid::fromWords(0xEE4CA84A, 0xA1E24609, 0x80F9A499, 0x1415CC26);

    virtual void setSize(int32_t bytes) = 0;
    virtual void reserved4() {}
    virtual void reserved5() {}
    virtual int32_t getBytesWaiting() = 0;
    /// Never blocks; answers how many bytes it took in.
    virtual int32_t write(const void* buffer, int32_t size) = 0;
    /// Takes out `size` of the bytes that are waiting.
    virtual void read(void* buffer, int32_t size) = 0;

protected:
    ~IHostRingBuffer() = default;
};

// Instrumentation, an optional component of the host.

inline constexpr char kInstrumentationCategory[] = "Service";
inline constexpr char kInstrumentationName[] = "Instrumentation";

/// The host's instrumentation. It is not counted, and the library never destroys it.
class IInstrumentationObject {
public:
    /// The place of the host's destructor.
    virtual void reserved0() {}
    /// Stores a value in `*value` and answers `value`.
    virtual int64_t* getValue(int64_t* value) = 0;
    virtual int64_t reserved2() { return 0; }
    virtual int64_t reserved3() { return 0; }
    virtual int64_t reserved4() { return 0; }
    virtual int64_t reserved5() { return 0; }
    virtual int64_t reserved6() { return 0; }
    virtual int64_t reserved7() { return 0; }

protected:
    ~IInstrumentationObject() = default;
};

/// Hands out instrumentation objects. It is not counted.
class IInstrumentationProvider {
public:
    virtual void reserved0() {}
    virtual void reserved1() {}
    /// The library passes an empty name. The object must outlive the component that it came from.
    virtual IInstrumentationObject* getObject(const char* name) = 0;

protected:
    ~IInstrumentationProvider() = default;
};

/// What the instrumentation component answers. Called on one host thread, during set-up.
class IInstrumentation : public IUnknown {
public:
    static constexpr Uid iid = Uid::fromWords(0xFC31820F, 0x158E4C70, 0xA40193D0, 0xA349C6E9);

    /// The provider stays the component's.
    virtual IInstrumentationProvider* getProvider() = 0;
    /// Called before `getProvider`, with a value of 0.
    virtual void prepare(int32_t* value) = 0;

protected:
    ~IInstrumentation() = default;
};

} // namespace Kestrova
