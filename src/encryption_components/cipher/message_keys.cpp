/*
 * Derives the two streams of a message from the password hash and seed, then picks its working
 * tables. The tables come last because they depend on the head of the finished selector stream.
 */
#include "cipher/message_keys.h"

#include "cipher/streams.h"

#include <algorithm>

namespace vextrel {

MessageKeys deriveMessageKeys(std::span<const std::uint8_t> passwordHash,
                              std::string_view messageSeed, Direction direction,
                              const KeyDerivation& how) {
    const std::size_t wanted = std::max<std::size_t>(how.streamBytes, 64);
    // Whole digests, rounded up: 100 bytes wanted keep 2 digests (128 bytes), 10 bytes are raised
    // to 64 and keep 1. Dividing before rounding keeps kWholeStreams from overflowing, and the
    // chain's length caps it.
    const std::size_t kept = std::min(how.steps, wanted / 64 + (wanted % 64 != 0 ? 1 : 0));
    MessageKeys keys;
    keys.xorStream = SecureBytes::uninitialized(64 * kept);
    keys.selectorStream = SecureBytes::uninitialized(64 * kept);
    const SecureBytes xorStart = xorStreamStart(passwordHash, messageSeed);
    const SecureBytes selectorStart = selectorStreamStart(passwordHash, messageSeed);
    const std::size_t total = 2 * how.steps;
    const ChainProgress onSteps = [&how, total](std::size_t done) { (*how.progress)(done, total); };
    StreamRun run;
    run.steps = how.steps;
    run.kept = kept;
    run.progress = how.progress != nullptr ? &onSteps : nullptr;
    deriveStreamPair(
        {xorStart.span(), keys.xorStream.data(), selectorStart.span(), keys.selectorStream.data()},
        passwordHash, run, how.sideWork);
    keys.tables =
        chooseWorkingTables(messageSeed, keys.selectorStream.span(), tableModeOf(direction));
    return keys;
}

} // namespace vextrel
