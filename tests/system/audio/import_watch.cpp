/*
 * Puts a detour in place of each watched import, which reports the call to one observer and then
 * forwards it to the real function. One index links a watched name, its detour and its original.
 * The observer and the originals are shared by the whole file, so a second watch would overwrite
 * those of the first.
 */
#include "system/audio/import_watch.h"

#include <tuple>

namespace Kestrova::Quarn {
namespace {

using Word = uintptr_t;
using Function = Word(Word, Word, Word, Word, Word, Word, Word);

constexpr std::size_t kMaxWatched = 24;

std::function<void(SystemCall)> observe;
std::array<Function*, kMaxWatched> originals;

/// A function ignores the arguments that it does not have, so this one shape stands in for all.
template <std::size_t index>
Word detour(Word a, Word b, Word c, Word d, Word e, Word f, Word g) {
    const Imports::Arguments arguments{a, b, c, d, e, f, g};
    const std::optional<SystemCall> call = Imports::watched()[index].classify(arguments);
    if (call)
        observe(*call);
    const Word result = std::apply(originals[index], arguments);
    if (call == SystemCall::wake)
        observe(SystemCall::woke);
    return result;
}

constexpr auto kDetours = []<std::size_t... index>(std::index_sequence<index...>) {
    return std::array<Function*, kMaxWatched>{detour<index>...};
}
(std::make_index_sequence<kMaxWatched>());

} // namespace

ImportWatch::ImportWatch(std::function<void(SystemCall)> observer) {
    observe = std::move(observer);
    for (std::size_t index = 0; index < Imports::watched().size(); ++index)
        for (const auto& [address, function] : Imports::find(Imports::watched()[index].name)) {
            // Stored before the entry is overwritten, since the detour calls through it. More than
            // `kMaxWatched` names make `at` throw.
            originals.at(index) = reinterpret_cast<Function*>(function);
            formerEntries.emplace_back(address, *address);
            Imports::overwrite(address, reinterpret_cast<void*>(kDetours.at(index)));
        }
}

ImportWatch::~ImportWatch() {
    for (const auto& [address, function] : formerEntries)
        Imports::overwrite(address, function);
    // Cleared last, because a detour that is still reachable would throw on an empty observer.
    observe = nullptr;
}

} // namespace Kestrova::Quarn
