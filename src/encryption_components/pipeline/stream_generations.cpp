/*
 * Supplies the XOR and selector bytes for a file's cipher positions and applies them in place. The
 * constructor derives generation 0; encipher and decipher then ask at() for windows, and crossing
 * a generation's end swaps in the next one. That one is derived in the background from the current
 * streams when positionsNeeded_ reaches into it, or on demand at the crossing. The background work
 * writes next_ and reads passwordHash_, so it must be waited for before either is swapped or
 * destroyed.
 */
#include "pipeline/stream_generations.h"

#include "cipher/message_keys.h"
#include "cipher/streams.h"
#include "format/file_format.h"
#include "kernels/sha512_chain.h"

#include <algorithm>
#include <stdexcept>

namespace vextrel {
namespace {

// Thrown from inside a chain to stop a derivation nobody needs any more.
struct DerivationStopped {};

} // namespace

StreamGenerations::StreamGenerations(std::span<const std::uint8_t> passwordHash,
                                     std::string_view messageSeed, Direction direction,
                                     std::size_t steps, std::uint64_t positionsBound,
                                     const ChainSideWork* sideWork,
                                     const std::function<void()>* stopCheck)
    : passwordHash_(passwordHash), steps_(steps),
      usable_(64 * static_cast<std::uint64_t>(steps) - kRenewalSeedSize) {
    // With zero steps usable_ has already wrapped to a huge value, so this must throw before
    // anything uses it.
    if (steps == 0) {
        throw std::invalid_argument("a stream needs at least one step");
    }
    KeyDerivation how;
    how.steps = steps;
    how.sideWork = sideWork;
    const MessageKeysProgress onSteps = [stopCheck](std::size_t, std::size_t) { (*stopCheck)(); };
    how.progress = stopCheck != nullptr ? &onSteps : nullptr;
    // With 1000 steps usable_ is 63968; a bound of 100 positions then asks for 132 stream bytes,
    // the 32 seed bytes included.
    if (positionsBound < usable_) {
        how.streamBytes = kRenewalSeedSize + static_cast<std::size_t>(positionsBound);
    }
    MessageKeys keys = deriveMessageKeys(passwordHash_.span(), messageSeed, direction, how);
    current_.xorStream = std::move(keys.xorStream);
    current_.selectorStream = std::move(keys.selectorStream);
    tables_ = std::move(keys.tables);
}

StreamGenerations::~StreamGenerations() {
    stopBackground();
}

void StreamGenerations::stopBackground() noexcept {
    // The flag is set before the wait, so the chain can stop at its next progress call instead of
    // running to its end. It is never cleared, so no derivation can complete normally after this
    // if it reports progress.
    cancelled_.store(true, std::memory_order_relaxed);
    if (nextDerivation_.valid()) {
        try {
            nextDerivation_.get();
        } catch (...) {
        }
    }
}

void StreamGenerations::setPositionsNeeded(std::uint64_t count) {
    positionsNeeded_ = count;
    // With usable_ at 63968 and generation 0 current, a count of 63968 still fits, while 63969
    // starts generation 1.
    if (positionsNeeded_ > (currentIndex_ + 1) * usable_) {
        startNext();
    }
}

void StreamGenerations::stopIfCancelled() const {
    if (cancelled_.load(std::memory_order_relaxed)) {
        throw DerivationStopped{};
    }
}

// Both kinds of the next generation together; into buffers kept from two generations back, so a
// long file allocates its streams once.
void StreamGenerations::startNext() {
    // A derivation already under way is kept, which lets moveToNext call this without knowing
    // whether one was started ahead.
    if (nextDerivation_.valid()) {
        return;
    }
    const std::size_t length = 64 * steps_;
    for (SecureBytes* buffer : {&next_.xorStream, &next_.selectorStream}) {
        if (buffer->size() != length) {
            *buffer = SecureBytes::uninitialized(length);
        }
    }
    // The start values are computed while the lambda is built, on the calling thread, so the
    // derivation itself has no need to read current_.
    nextDerivation_ =
        BesideCall<void>([this, xorStart = nextGenerationStart(current_.xorStream.span()),
                          selectorStart = nextGenerationStart(current_.selectorStream.span())] {
            const ChainProgress stopCheck = [this](std::size_t) { stopIfCancelled(); };
            StreamRun run;
            run.steps = steps_;
            run.progress = &stopCheck;
            deriveStreamPair({xorStart.span(), next_.xorStream.data(), selectorStart.span(),
                              next_.selectorStream.data()},
                             passwordHash_.span(), run);
        });
}

void StreamGenerations::moveToNext() {
    startNext();
    // The wait must come before the swap, because the derivation writes through pointers into
    // next_. An exception from it leaves current_ and its index as they were.
    nextDerivation_.get();
    std::swap(current_, next_);
    // Advanced before the test below, which then compares against the end of the generation just
    // entered.
    ++currentIndex_;
    if (positionsNeeded_ > (currentIndex_ + 1) * usable_) {
        startNext();
    }
}

// With usable_ at 63968, position 64000 lies in generation 1 at offset 32, so its window starts at
// stream byte 64 and holds 63936 positions. Going back a generation or skipping one throws.
StreamGenerations::Window StreamGenerations::at(std::uint64_t position) {
    const std::uint64_t generation = position / usable_;
    if (generation == currentIndex_ + 1) {
        moveToNext();
    } else if (generation != currentIndex_) {
        throw std::logic_error("stream positions must be used in order");
    }
    const std::uint64_t offset = position % usable_;
    const std::size_t at = kRenewalSeedSize + static_cast<std::size_t>(offset);
    // A generation kept short for a short file ends where that file's positions end.
    const std::size_t kept = current_.xorStream.size();
    if (at >= kept) {
        throw std::logic_error("a stream position beyond the positions the file was said to need");
    }
    return {current_.selectorStream.data() + at, current_.xorStream.data() + at,
            std::min(static_cast<std::size_t>(usable_ - offset), kept - at)};
}

void StreamGenerations::encipher(std::uint8_t* bytes, std::size_t count, std::uint64_t& position) {
    while (count > 0) {
        const Window w = at(position);
        // A window is never empty, so each round makes progress, and a run ends at the
        // generation's end at the latest.
        const std::size_t run = std::min(count, w.count);
        Gearbox::encipherRun(bytes, bytes, run, w.selector, w.xorBytes, tables_);
        bytes += run;
        count -= run;
        position += run;
    }
}

void StreamGenerations::decipher(std::uint8_t* bytes, std::size_t count, std::uint64_t& position) {
    while (count > 0) {
        // Fetched anew each round, since entering the next generation swaps the buffers that an
        // earlier window points into.
        const Window w = at(position);
        const std::size_t run = std::min(count, w.count);
        Gearbox::decipherRun(bytes, bytes, run, w.selector, w.xorBytes, tables_);
        bytes += run;
        count -= run;
        position += run;
    }
}

} // namespace vextrel
