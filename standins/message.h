// How a client of the stand-in host reads its messages.
#pragma once

#include "standins/guarded.h"
#include "standins/object.h"

#include <quarn/host.h>

#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Standin {

/// What a message says.
struct Message {
    std::string id;
    std::map<std::string, std::variant<int64_t, void*, std::u16string>> attributes = {};
    bool dispatched = false; ///< It came through the host's dispatcher.

    /// The attribute `key`, when there is one of that type: `message.get<int64_t>("deviceIndex")`.
    template <class Value>
    std::optional<Value> get(const std::string& key) const {
        const auto found = attributes.find(key);
        const Value* value = found == attributes.end() ? nullptr : std::get_if<Value>(&found->second);
        return value ? std::optional(*value) : std::nullopt;
    }

    friend bool operator==(const Message&, const Message&) = default;
};

/// Writes the id and each attribute as `key=value`.
std::ostream& operator<<(std::ostream& stream, const Message& message);

/// What every message of the stand-in host answers, besides what the library asks of it.
class IReadableMessage : public Kestrova::IUnknown {
public:
    static constexpr Uid iid = Uid::fromWords(0x3E0D5B71, 0x84C94F2A, 0x9B6E17D3, 0x52A8C0F4);

    virtual Message& content() = 0;

protected:
    ~IReadableMessage() = default;
};

/// Hands each message to a function, on the thread that sends it.
class MessageListener final : public Uncounted<IMessageListener> {
public:
    explicit MessageListener(std::function<void(const Message&)> handler) : handler(std::move(handler)) {}

    Result notify(IHostMessage* message) override;

private:
    const std::function<void(const Message&)> handler;
};

/// Keeps messages until they are taken. Any thread may send and take.
class MessageLog final : public Uncounted<IMessageListener> {
public:
    Result notify(IHostMessage* message) override;

    /// The messages that came since the last taking, oldest first.
    std::vector<Message> take();
    std::vector<std::string> takeIds();

private:
    Guarded<std::vector<Message>> messages;
};

} // namespace Standin
