/*
 * Builds audio workers from the thread priority, MMCSS initializer and affinity setup that belong
 * to an audio priority. `create` wraps the callback, so that setup and teardown surround each run,
 * while `createLoop` hands them over as the loop's `begin` and `end`, outside the repeated steps.
 * In both cases the MMCSS part travels in the thread's initializer and is not repeated for each
 * run.
 */
#include "thread/audio_thread_factory.h"

namespace Kestrova::Thread {
namespace {

using Policy = AudioThreadPlatformPolicy;

/// An empty callback stays empty, so that the thread's creation refuses it.
Callback surround(Callback callback, AudioProcessSetup process) {
    if (!callback)
        return nullptr;
    // The context is used in place: copying it for each run would allocate on the audio thread.
    return [callback = std::move(callback), process = std::move(process)]() mutable {
        // Both calls get this one context, because `teardown` reads from it what `setup` stored.
        process.setup(process.context);
        const int64_t result = callback();
        process.teardown(process.context);
        return result;
    };
}

} // namespace

std::unique_ptr<IThread> AudioThreadFactory::create(Configuration config) {
    const Priority priority = toThreadPriority(config.priority);
    const AudioProcessSetup process =
        Policy::createAudioProcessSetup(config.priority, config.constraintsFactory);
    return createThread(priority,
                        {.name = config.name,
                         .callback = surround(config.callback, process),
                         .err = config.err,
                         .initializer = Policy::createThreadInitializer(config.priority, config.threadHook)});
}

std::unique_ptr<IThreadLoop> AudioThreadFactory::createLoop(Configuration config) {
    const Priority priority = toThreadPriority(config.priority);
    const AudioProcessSetup process =
        Policy::createAudioProcessSetup(config.priority, config.constraintsFactory);
    // The loop calls `end` even after a `begin` that answered non-zero; the affinity is then left
    // alone.
    const auto end = [teardown = process.teardown](std::any& context, int64_t beginStatus) {
        if (beginStatus == 0)
            teardown(context);
    };
    return createThreadLoop(
        priority, {.name = config.name,
                   .step = config.callback,
                   .err = config.err,
                   .initializer = Policy::createThreadInitializer(config.priority, config.threadHook),
                   .begin = process.setup,
                   .end = end,
                   .context = process.context});
}

} // namespace Kestrova::Thread
