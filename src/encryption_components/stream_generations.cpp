/*
 * Serves a selector stream and an XOR stream as numbered generations, so that data of any length
 * can be enciphered while only two generations are held in memory. Each generation holds 64 bytes
 * per step; its first kRenewalSeedSize bytes seed the next one and the rest serve positions. The
 * constructor derives generation 0, and later ones are derived in the background into next_, then
 * swapped with current_. Callers announce their length through setPositionsNeeded, then pass
 * rising positions to encipher or decipher, which fetch their windows through at.
 */
#include "stream_generations.h"

#include "file_format.h"
#include "vextrel/sha512_chain.h"

#include <algorithm>
#include <stdexcept>

namespace vextrel {
namespace {

// Thrown from inside a chain to stop a derivation nobody needs any more.
struct DerivationStopped {};

} // namespace

StreamGenerations::StreamGenerations(const Gearbox& gearbox,
                                     std::span<const std::uint8_t> passwordHash,
                                     std::string_view messageSeed, std::string_view tableMode,
                                     std::size_t steps, bool pairedChains)
    : gearbox_(gearbox), passwordHash_(passwordHash), steps_(steps),
      pairedChains_(pairedChains && passwordHash.size() == kPasswordHashSize &&
                    chainPairAvailable()),
      usable_(64 * static_cast<std::uint64_t>(steps) - kRenewalSeedSize) {
    if (steps == 0) {
        throw std::invalid_argument("a stream needs at least one step");
    }
    // Declared before the future: a future from std::async waits for its task when destroyed, so
    // stopCheck and the captured arguments outlive the selector thread even when this constructor
    // throws.
    const ChainProgress stopCheck = [this](std::size_t) { stopIfCancelled(); };
    auto selector = std::async(std::launch::async, [&] {
        return gearbox_.makeInitialCipherSubTableData(passwordHash_.span(), messageSeed, tableMode,
                                                      steps_, &stopCheck);
    });
    try {
        current_.xorStream =
            gearbox_.makeInitialCipherXorData(passwordHash_.span(), messageSeed, steps_);
    } catch (...) {
        // The selector thread is joined on the way out; it need not finish its chain first.
        cancelled_.store(true, std::memory_order_relaxed);
        throw;
    }
    SubTableData sub = selector.get();
    current_.selectorStream = std::move(sub.selectorStream);
    tables_ = std::move(sub.tables);
}

StreamGenerations::~StreamGenerations() {
    stopBackground();
}

// The tasks write into next_ and read members through this, so they must have ended before any
// member is destroyed. Setting the flag makes each throw at its next progress call; get() waits
// for that and the exception is dropped here. Relaxed order is enough because the flag publishes
// no other data.
void StreamGenerations::stopBackground() noexcept {
    cancelled_.store(true, std::memory_order_relaxed);
    for (auto* f : {&nextXor_, &nextSelector_}) {
        if (f->valid()) {
            try {
                f->get();
            } catch (...) {
            }
        }
    }
}

// Gives a head start only: moveToNext starts a derivation itself if none is running. In generation
// 0 a count equal to usable_ starts nothing, while usable_ + 1 does.
void StreamGenerations::setPositionsNeeded(std::uint64_t count) {
    positionsNeeded_ = count;
    if (positionsNeeded_ > (currentIndex_ + 1) * usable_) {
        startNext();
    }
}

void StreamGenerations::stopIfCancelled() const {
    if (cancelled_.load(std::memory_order_relaxed)) {
        throw DerivationStopped{};
    }
}

// A subsequent stream is the chain over its start value; deriving it straight into a buffer
// kept from two generations back gives the same bytes as makeSubsequentCipherData.
void StreamGenerations::startNext() {
    // A valid nextXor_ means the next generation is already under way, so repeated calls do
    // nothing. get() in moveToNext makes it invalid again, which permits the following start.
    if (nextXor_.valid()) {
        return;
    }
    const std::size_t length = 64 * steps_;
    for (SecureBytes* buffer : {&next_.xorStream, &next_.selectorStream}) {
        if (buffer->size() != length) {
            *buffer = SecureBytes::uninitialized(length);
        }
    }
    SecureBytes xorSeed(current_.xorStream.data(), kRenewalSeedSize);
    SecureBytes selectorSeed(current_.selectorStream.data(), kRenewalSeedSize);
    // One task derives both chains here, so nextSelector_ stays invalid and nextXor_ stands for
    // the pair.
    if (pairedChains_) {
        nextXor_ = std::async(std::launch::async, &StreamGenerations::derivePaired, this,
                              std::move(xorSeed), std::move(selectorSeed));
        return;
    }
    auto derive = [this](SecureBytes renewalSeed, std::uint8_t* out) {
        const ChainProgress stopCheck = [this](std::size_t) { stopIfCancelled(); };
        deriveReversedChain(renewalSeed.span(), passwordHash_.span(), steps_, out, &stopCheck);
    };
    nextXor_ = std::async(std::launch::async, derive, std::move(xorSeed), next_.xorStream.data());
    nextSelector_ = std::async(std::launch::async, derive, std::move(selectorSeed),
                               next_.selectorStream.data());
}

void StreamGenerations::derivePaired(SecureBytes xorStart, SecureBytes selectorStart) {
    const ChainProgress stopCheck = [this](std::size_t) { stopIfCancelled(); };
    if (!deriveReversedChainPair(xorStart.span(), selectorStart.span(), passwordHash_.span(),
                                 steps_, next_.xorStream.data(), next_.selectorStream.data(),
                                 &stopCheck)) {
        throw std::logic_error("paired chains are not available");
    }
}

void StreamGenerations::moveToNext() {
    startNext();
    nextXor_.get();
    if (nextSelector_.valid()) {
        nextSelector_.get();
    }
    // The swap comes only after both derivations have ended. The used-up buffers become next_ and
    // may be overwritten at once by the startNext below, so pointers into the old generation must
    // no longer be in use.
    std::swap(current_, next_);
    ++currentIndex_;
    if (positionsNeeded_ > (currentIndex_ + 1) * usable_) {
        startNext();
    }
}

// Only the current generation or the one right after it can be served; going back or skipping one
// throws. Were usable_ 1000, position 2500 would lie in generation 2 at offset 500, with 500 bytes
// left in its window. The window stays good until a later call moves on.
StreamGenerations::Window StreamGenerations::at(std::uint64_t position) {
    const std::uint64_t generation = position / usable_;
    if (generation == currentIndex_ + 1) {
        moveToNext();
    } else if (generation != currentIndex_) {
        throw std::logic_error("stream positions must be used in order");
    }
    const std::uint64_t offset = position % usable_;
    const std::size_t at = kRenewalSeedSize + static_cast<std::size_t>(offset);
    return {current_.selectorStream.data() + at, current_.xorStream.data() + at,
            static_cast<std::size_t>(usable_ - offset)};
}

// Works in place, cutting the run wherever a generation ends. A call that ends exactly on that
// boundary leaves the move to the next call that has bytes.
void StreamGenerations::encipher(std::uint8_t* bytes, std::size_t count, std::uint64_t& position) {
    while (count > 0) {
        const Window w = at(position);
        const std::size_t run = std::min(count, w.count);
        Gearbox::encipherRun(bytes, bytes, run, w.selector, w.xorBytes, tables_);
        bytes += run;
        count -= run;
        position += run;
    }
}

// Takes the same windows as encipher for the same positions. Since at refuses earlier generations,
// one object cannot encipher across a generation change and then decipher from the start.
void StreamGenerations::decipher(std::uint8_t* bytes, std::size_t count, std::uint64_t& position) {
    while (count > 0) {
        const Window w = at(position);
        const std::size_t run = std::min(count, w.count);
        Gearbox::decipherRun(bytes, bytes, run, w.selector, w.xorBytes, tables_);
        bytes += run;
        count -= run;
        position += run;
    }
}

} // namespace vextrel
