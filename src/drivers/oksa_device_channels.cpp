// Reading a driver's channels, naming them and finding them.
#include "drivers/oksa_device.h"

#include "drivers/guarded.h"

#include <cstring>
#include <set>

namespace Kestrova::Quarn {
namespace {

// Compares the 8-bit names exactly, case included, and gives the first match. A null name matches
// nothing.
OksaChannel* findChannel(const OksaDevice::Channels& channels, const char* name) {
    for (const FPtr<OksaChannel>& channel : channels)
        if (name && std::strcmp(channel->getName8(), name) == 0)
            return channel.get();
    return nullptr;
}

// `getChannelInfo` receives nothing but the record, so the number and the direction must be in it
// before the call.
OksaChannelDetails blankDetails(int32_t channel, bool isInput) {
    OksaChannelDetails details{};
    details.info.channel = channel;
    details.info.isInput = isInput;
    return details;
}

} // namespace

OksaChannel* OksaDevice::findInputChannel(const char* name) const {
    return findChannel(inputs, name);
}

OksaChannel* OksaDevice::findOutputChannel(const char* name) const {
    return findChannel(outputs, name);
}

// Both lists are emptied first, so a missing driver or a failed count leaves no channels of an
// earlier build behind. The result says only whether there is a driver, not whether channels were
// found.
bool OksaDevice::buildChannels() {
    inputs.removeAll();
    outputs.removeAll();
    if (!driver)
        return false;

    const std::vector<std::u16string> groupNames = readGroupNames();
    const auto build = [&](Channels& channels, int32_t count, bool isInput) {
        // The count is the driver's word, so it is capped; a negative one gives no turns.
        for (int32_t number = 0; number < std::min(count, kMostChannels); ++number) {
            const FPtr<OksaChannel> channel = createChannel(number, isInput, groupNames);
            // Stops at the first channel that cannot be read instead of skipping it, so a
            // channel's place in the list stays equal to its number.
            if (!channel)
                break;
            channels.add(channel);
        }
        // Inputs and outputs are treated apart, so an input may share its name with an output.
        makeChannelNamesUnique(channels);
    };

    int32_t inputCount = 0;
    int32_t outputCount = 0;
    if (guardedOk([&] { return driver->getChannels(&inputCount, &outputCount); })) {
        build(inputs, inputCount, true);
        build(outputs, outputCount, false);
    }
    return true;
}

std::vector<std::u16string> OksaDevice::readGroupNames() const {
    int32_t count = 0;
    if (!channelDetails || !guardedOk([&] { return channelDetails->getGroupCount(&count); }))
        return {};

    std::vector<std::u16string> names;
    for (int32_t group = 0; group < std::min(count, kMostGroups); ++group) {
        char16_t name[kOksaGroupNameSize] = {};
        const bool named = guardedOk([&] { return channelDetails->getGroupName(group, name); });
        // A group whose name cannot be read still gets an entry, an empty one. Without it the
        // later names would move down, and `groupIndex` would pick the wrong one.
        names.emplace_back(named ? fieldText(name) : u"");
    }
    return names;
}

FPtr<OksaChannel> OksaDevice::createChannel(int32_t channel, bool isInput,
                                            std::span<const std::u16string> groupNames) const {
    OksaChannelDetails details = blankDetails(channel, isInput);
    const char16_t* groupName = nullptr;
    if (channelDetails &&
        guardedOk([&] { return channelDetails->getChannelDetails(channel, isInput, &details); })) {
        // An index outside the list leaves the group name null.
        if (details.groupIndex >= 0 && details.groupIndex < std::ssize(groupNames))
            groupName = groupNames[details.groupIndex].c_str();
    } else {
        // What a failed call has left in the record means nothing.
        details = blankDetails(channel, isInput);
        // Second source: the driver's basic record. If this fails too, the null result ends the
        // build of this direction. `driver` is not tested here because `buildChannels` has done
        // so.
        if (!guardedOk([&] { return driver->getChannelInfo(&details.info); }))
            return {};
    }

    // The wide name is preferred. It is empty when the details came from the basic record, and
    // then the 8-bit name is widened.
    std::u16string name(fieldText(details.wideName));
    if (name.empty())
        name = widen(fieldText(details.info.name));
    const std::string name8(fieldText(details.name8));
    return makeOwned<OksaChannel>(channel, details.info.type, details.validBits, details.info.group,
                                  name.c_str(), name8.c_str(), groupName, details.detailValue);
}

// One duplicate is enough for every channel to be numbered, not just the equal ones. "In", "In",
// "Out" give two distinct names for three channels, so they become "In - 1", "In - 2" and "Out -
// 3".
void OksaDevice::makeChannelNamesUnique(const Channels& channels) {
    // The views point into the channels' own names, so the set must not be read once `appendName`
    // has begun to change them.
    std::set<std::u16string_view> names;
    for (const FPtr<OksaChannel>& channel : channels)
        names.insert(channel->getName());
    if (std::ssize(names) == channels.count())
        return;

    for (int32_t index = 0; index < channels.count(); ++index)
        channels.at(index)->appendName(widen(" - " + std::to_string(index + 1)).c_str());
}

} // namespace Kestrova::Quarn
