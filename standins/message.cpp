#include "standins/message.h"

#include <ostream>
#include <utility>

namespace Standin {

namespace {

void print(std::ostream& stream, const std::u16string& text) {
    for (const char16_t unit : text)
        stream << (unit < 0x80 ? static_cast<char>(unit) : '?');
}

void print(std::ostream& stream, const auto& value) {
    stream << value;
}

} // namespace

std::ostream& operator<<(std::ostream& stream, const Message& message) {
    stream << message.id;
    for (const auto& [key, attribute] : message.attributes) {
        stream << ' ' << key << '=';
        std::visit([&](const auto& value) { print(stream, value); }, attribute);
    }
    return stream;
}

Result MessageListener::notify(IHostMessage* message) {
    const auto readable = query<IReadableMessage>(message);
    if (!readable)
        return kInvalidArgument;
    handler(readable->content());
    return kResultOk;
}

Result MessageLog::notify(IHostMessage* message) {
    MessageListener keep([this](const Message& content) { messages.lock()->push_back(content); });
    return keep.notify(message);
}

std::vector<Message> MessageLog::take() {
    return std::exchange(*messages.lock(), {});
}

std::vector<std::string> MessageLog::takeIds() {
    std::vector<std::string> ids;
    for (Message& message : take())
        ids.push_back(std::move(message.id));
    return ids;
}

} // namespace Standin
