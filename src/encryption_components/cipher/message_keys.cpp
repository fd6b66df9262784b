#include "cipher/message_keys.h"

#include "vextrel/sha512_chain.h"

#include <algorithm>

namespace vextrel {

MessageKeys deriveMessageKeys(std::span<const std::uint8_t> passwordHash,
                              std::string_view messageSeed, Direction direction,
                              const KeyDerivation& how) {
    const std::size_t wanted = std::max<std::size_t>(how.streamBytes, 64);
    const std::size_t kept = std::min(how.steps, wanted / 64 + (wanted % 64 != 0 ? 1 : 0));
    MessageKeys keys;
    keys.xorStream = SecureBytes::uninitialized(64 * kept);
    keys.selectorStream = SecureBytes::uninitialized(64 * kept);
    const SecureBytes xorStart = Gearbox::xorStartValue(passwordHash, messageSeed);
    const SecureBytes selectorStart = Gearbox::selectorStartValue(passwordHash, messageSeed);
    const std::size_t total = 2 * how.steps;
    const ChainProgress onSteps = [&how, total](std::size_t done) { (*how.progress)(done, total); };
    TwoChains chains;
    chains.startA = xorStart.span();
    chains.startB = selectorStart.span();
    chains.hash = passwordHash;
    chains.steps = how.steps;
    chains.outA = keys.xorStream.data();
    chains.outB = keys.selectorStream.data();
    chains.kept = kept;
    chains.progress = how.progress != nullptr ? &onSteps : nullptr;
    chains.sideWork = how.sideWork;
    deriveTwoChains(chains);
    keys.tables = Gearbox::chooseWorkingTables(messageSeed, keys.selectorStream.span(),
                                               tableModeOf(direction));
    return keys;
}

} // namespace vextrel
