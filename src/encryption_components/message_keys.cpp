/*
 * Runs the two key chains of one message side by side and gathers their results in a MessageKeys.
 * The selector chain goes to an async task, the XOR chain stays on the calling thread, and the two
 * share one atomic step counter so that progress is reported from the calling thread alone.
 */
#include "message_keys.h"

#include <atomic>
#include <future>

namespace vextrel {

MessageKeys deriveMessageKeys(const Gearbox& gearbox, std::span<const std::uint8_t> passwordHash,
                              std::string_view messageSeed, std::string_view tableMode,
                              std::size_t steps, const MessageKeysProgress* progress) {
    // Relaxed order is enough, as the count feeds progress reports only; the selector's data is
    // handed over by get.
    std::atomic<std::size_t> selectorSteps{0};
    const ChainProgress selectorProgress = [&selectorSteps](std::size_t done) {
        selectorSteps.store(done, std::memory_order_relaxed);
    };
    // With steps 10000, a call at XOR step 4096 while the selector count stands at 8192 reports
    // 12288 of 20000.
    const ChainProgress xorProgress = [&selectorSteps, progress, steps](std::size_t done) {
        (*progress)(done + selectorSteps.load(std::memory_order_relaxed), 2 * steps);
    };
    // If the XOR chain throws, the future's destructor still waits for the selector chain, so
    // nothing outlives the hash or the counters it reads.
    auto selector = std::async(std::launch::async, [&] {
        return gearbox.makeInitialCipherSubTableData(passwordHash, messageSeed, tableMode, steps,
                                                     progress ? &selectorProgress : nullptr);
    });
    MessageKeys keys;
    keys.xorStream = gearbox.makeInitialCipherXorData(passwordHash, messageSeed, steps,
                                                      progress ? &xorProgress : nullptr);
    SubTableData sub = selector.get();
    keys.selectorStream = std::move(sub.selectorStream);
    keys.tables = std::move(sub.tables);
    return keys;
}

} // namespace vextrel
