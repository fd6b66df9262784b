#include "chunk_pass.h"
#include "tuning.h"

#include "file_format.h"
#include "partner_thread.h"
#include "spin_wait.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <memory>

namespace vextrel {
namespace {

// Without the helper, a range is taken in runs of this many bytes.
constexpr std::size_t kSerialRun = std::size_t{256} << 10;

// Small enough that the thread behind follows closely, large enough that the hand-over costs
// nothing against the slice's work (64 kB: some 60 us of cipher pass).
constexpr std::size_t kSlice = std::size_t{64} << 10;
// Past any slice: no claim succeeds any more.
constexpr std::size_t kClosed = std::numeric_limits<std::size_t>::max() / 2;

// What both threads share. The helper holds it too, so it may outlive the call: once claims
// and the check's turn are closed the helper touches nothing else; `cipher` is only called for
// a claimed slice, and `check` (deciphering) only under the turn.
struct Pass {
    Pass(std::size_t bytes, bool checkBeforeCipher, const ChunkWork& work,
         const ChunkWork& checkWork)
        : size(bytes), slices((bytes + kSlice - 1) / kSlice), checkFirst(checkBeforeCipher),
          cipher(&work), check(&checkWork),
          ciphered(std::make_unique<std::atomic<bool>[]>(slices)) {}

    // Who may check the next slice, deciphering: one thread at a time, and no one once the
    // pass has settled.
    enum CheckTurn : int { free, held, closed };

    std::size_t size;
    std::size_t slices;
    bool checkFirst;
    const ChunkWork* cipher;
    const ChunkWork* check; // deciphering: called only while holding the turn
    std::unique_ptr<std::atomic<bool>[]> ciphered;
    std::atomic<std::size_t> nextClaim{0};
    std::atomic<std::size_t> checked{0};  // slices the check is done with
    std::atomic<std::size_t> finished{0}; // slices ciphered, or given up after a stop
    std::atomic<bool> stopped{false};
    std::atomic<int> checkTurn{free};
    std::exception_ptr checkFailure; // written by the check's holder, read after settle

    std::size_t claim() { return nextClaim.fetch_add(1, std::memory_order_relaxed); }

    // Ciphers claimed slice k, once its turn has come; false if the pass stopped first.
    bool cipherSlice(std::size_t k) {
        if (checkFirst) {
            while (checked.load(std::memory_order_acquire) <= k) {
                if (stopped.load(std::memory_order_acquire)) {
                    finished.fetch_add(1, std::memory_order_release);
                    return false;
                }
                spinPause();
            }
        }
        (*cipher)(k * kSlice, std::min(size, (k + 1) * kSlice));
        ciphered[k].store(true, std::memory_order_release);
        finished.fetch_add(1, std::memory_order_release);
        return true;
    }

    // Deciphering: checks the next slice if it is deciphered and no one else is checking;
    // false if it did not. A check that throws stops the pass; its exception is kept for the
    // calling thread.
    bool checkNext() {
        const std::size_t k = checked.load(std::memory_order_acquire);
        if (k >= slices || !ciphered[k].load(std::memory_order_acquire)) {
            return false;
        }
        int expected = free;
        if (!checkTurn.compare_exchange_strong(expected, held, std::memory_order_acq_rel)) {
            return false;
        }
        // Under the turn the count cannot move; the slice seen above may have been checked
        // by the one who held it last.
        const std::size_t next = checked.load(std::memory_order_acquire);
        bool done = false;
        if (next < slices && ciphered[next].load(std::memory_order_acquire) &&
            !stopped.load(std::memory_order_acquire)) {
            try {
                (*check)(next * kSlice, std::min(size, (next + 1) * kSlice));
                checked.store(next + 1, std::memory_order_release);
                done = true;
            } catch (...) {
                checkFailure = std::current_exception();
                stopped.store(true, std::memory_order_release);
            }
        }
        checkTurn.store(free, std::memory_order_release);
        return done;
    }

    void helper() {
        if (checkFirst) {
            for (std::size_t k = claim(); k < slices; k = claim()) {
                if (!cipherSlice(k)) {
                    return;
                }
            }
            return;
        }
        // Deciphering, the helper also takes the check, slice by slice behind the cipher,
        // while the calling thread writes what is deciphered.
        for (;;) {
            if (checkNext()) {
                continue;
            }
            if (const std::size_t k = claim(); k < slices) {
                cipherSlice(k);
                continue;
            }
            if (checkTurn.load(std::memory_order_acquire) == closed ||
                stopped.load(std::memory_order_acquire) ||
                checked.load(std::memory_order_acquire) >= slices) {
                return;
            }
            spinPause();
        }
    }

    // Closes the claims and the check and waits for every claimed slice, and a check under
    // way, to be done with.
    void settle() {
        const std::size_t claimed =
            std::min(nextClaim.exchange(kClosed, std::memory_order_acq_rel), slices);
        while (finished.load(std::memory_order_acquire) < claimed) {
            spinPause();
        }
        for (int expected = free;
             !checkTurn.compare_exchange_weak(expected, closed, std::memory_order_acq_rel);
             expected = free) {
            spinPause();
        }
    }
};

void checkThenCipher(Pass& pass, const ChunkWork& check,
                     const std::function<void(std::size_t)>& between, const ChunkWork* emit) {
    for (std::size_t k = 0; k < pass.slices; ++k) {
        const std::size_t from = k * kSlice;
        const std::size_t to = std::min(pass.size, from + kSlice);
        check(from, to);
        pass.checked.store(k + 1, std::memory_order_release);
        between(to - from);
    }
    // Then slices the helper has not taken are ciphered here, and with emit each slice is
    // handed on as soon as it and all before it are ciphered.
    std::size_t emitted = 0;
    for (;;) {
        if (emit != nullptr) {
            while (emitted < pass.slices &&
                   pass.ciphered[emitted].load(std::memory_order_acquire)) {
                const std::size_t from = emitted * kSlice;
                (*emit)(from, std::min(pass.size, from + kSlice));
                ++emitted;
            }
            if (emitted == pass.slices) {
                return;
            }
        }
        if (const std::size_t k = pass.claim(); k < pass.slices) {
            pass.cipherSlice(k);
        } else if (emit == nullptr) {
            return;
        } else {
            spinPause();
        }
    }
}

// Deciphering: each slice is handed on as soon as it and all before it are deciphered; the
// check follows on whichever thread has the time (the helper, mostly), and this thread
// finishes it if the helper does not.
void cipherThenCheck(Pass& pass, const std::function<void(std::size_t)>& between,
                     const ChunkWork* emit) {
    for (std::size_t k = 0; k < pass.slices; ++k) {
        // Slices up to k are deciphered here unless the helper has them.
        while (!pass.ciphered[k].load(std::memory_order_acquire)) {
            if (pass.nextClaim.load(std::memory_order_relaxed) <= k) {
                const std::size_t mine = pass.claim();
                if (mine < pass.slices) {
                    pass.cipherSlice(mine);
                }
            } else if (!pass.checkNext()) {
                spinPause();
            }
        }
        if (pass.stopped.load(std::memory_order_acquire)) {
            return;
        }
        const std::size_t from = k * kSlice;
        const std::size_t to = std::min(pass.size, from + kSlice);
        if (emit != nullptr) {
            (*emit)(from, to);
        }
        between(to - from);
    }
    while (pass.checked.load(std::memory_order_acquire) < pass.slices &&
           !pass.stopped.load(std::memory_order_acquire)) {
        if (!pass.checkNext()) {
            spinPause();
        }
    }
}

} // namespace

void absorbBody(const BodyCheck& check, const std::uint8_t* bytes, std::size_t count) {
    CheckChain& chain = check.chain;
    while (count > 0) {
        std::size_t run = count;
        if (chain.openBlockSize() < check.blockSize) {
            run = static_cast<std::size_t>(
                std::min<std::uint64_t>(run, check.blockSize - chain.openBlockSize()));
        }
        chain.absorb(bytes, run);
        bytes += run;
        count -= run;
        check.bodyDone += run;
        if (chain.openBlockSize() == check.blockSize &&
            checkBlockCloses(check.plainLength, check.bodyDone)) {
            chain.closeBlock();
        }
    }
}

void passBody(StreamGenerations& streams, Direction direction, std::uint8_t* bytes,
              std::size_t count, std::uint64_t& position, const BodyCheck& check,
              const std::function<void(std::size_t)>& between, std::size_t checked,
              const ChunkWork* emit) {
    const bool encrypting = direction == Direction::encrypt;
    checked = std::min(checked, count);
    // Bytes [from, to), less those the check has had already.
    const auto absorbRest = [&](std::size_t from, std::size_t to) {
        from = std::max(from, checked);
        if (from < to) {
            absorbBody(check, bytes + from, to - from);
        }
    };
    if (count >= kPassBesideCheckFrom && tuning().passBesideCheck && streams.lastGeneration() &&
        streams.within(position, count)) {
        // Nothing is derived in the background: the other core takes part of the pass.
        const std::uint64_t start = position;
        const ChunkWork absorb = absorbRest;
        const ChunkWork cipher = [&](std::size_t from, std::size_t to) {
            if (encrypting) {
                streams.encipherWithin(bytes + from, to - from, start + from);
            } else {
                streams.decipherWithin(bytes + from, to - from, start + from);
            }
        };
        passBesideCheck(count, encrypting, absorb, cipher, between, emit);
        position += count;
        return;
    }
    for (std::size_t i = 0; i < count;) {
        const std::size_t run = std::min(count - i, kSerialRun);
        if (encrypting) {
            absorbRest(i, i + run);
            streams.encipher(bytes + i, run, position);
        } else {
            streams.decipher(bytes + i, run, position);
            absorbRest(i, i + run);
        }
        if (emit != nullptr) {
            (*emit)(i, i + run);
        }
        i += run;
        between(run);
    }
}

void passBesideCheck(std::size_t size, bool checkFirst, const ChunkWork& check,
                     const ChunkWork& cipher, const std::function<void(std::size_t)>& between,
                     const ChunkWork* emit) {
    const auto pass = std::make_shared<Pass>(size, checkFirst, cipher, check);
    if (size >= kPassBesideCheckFrom) {
        PartnerThread([pass] { pass->helper(); }).detach();
    }
    try {
        if (checkFirst) {
            checkThenCipher(*pass, check, between, emit);
        } else {
            cipherThenCheck(*pass, between, emit);
        }
    } catch (...) {
        pass->stopped.store(true, std::memory_order_release);
        pass->settle();
        throw;
    }
    pass->settle();
    if (pass->checkFailure) {
        std::rethrow_exception(pass->checkFailure);
    }
}

} // namespace vextrel
