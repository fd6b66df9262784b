// The cipher pass beside the check chain: the check sees every byte once, in order, before
// the cipher changes it (encrypting) or after (decrypting), the cipher changes every byte
// once, every slice is handed on once, in order, once it is ciphered (and encrypting, checked),
// and a stop or a failed check leaves nothing working on the chunk.
#include "chunk_pass.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vextrel {
namespace {

// Byte i holds i modulo 256, as the 8-bit counter wraps: byte 300 is 44. A slice read from the
// wrong place thus shows up unless it is off by a multiple of 256.
std::vector<std::uint8_t> counting(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    return bytes;
}

// Runs the pass in both directions, at three sizes, with and without an emit callback. The
// callbacks record what they are given, and the records are compared with the expected bytes after
// the pass returns.
TEST(ChunkPass, TheCheckSeesEveryByteInOrderOnTheRightSideOfTheCipher) {
    for (const bool checkFirst : {true, false}) {
        // Below two threads' worth, one slice and a short one, many slices and a short one.
        for (const std::size_t size :
             {std::size_t{1000}, kPassBesideCheckFrom + 1, std::size_t{3'000'007}}) {
            for (const bool emitting : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << (checkFirst ? "encrypting " : "decrypting ") << size << " bytes"
                             << (emitting ? ", handed on" : ""));
                std::vector<std::uint8_t> chunk = counting(size);
                std::vector<std::uint8_t> seen;
                std::size_t reported = 0;
                // One counter for each byte, starting at zero. Atomic, because the cipher callback
                // may run on more than one thread.
                std::vector<std::atomic<int>> times(size);
                const ChunkWork check = [&](std::size_t from, std::size_t to) {
                    // A range must begin where the last one ended, so a gap, an overlap or a
                    // swapped order fails here. A failed ASSERT leaves just this lambda, and the
                    // pass goes on.
                    ASSERT_EQ(from, seen.size());
                    seen.insert(seen.end(), chunk.begin() + static_cast<std::ptrdiff_t>(from),
                                chunk.begin() + static_cast<std::ptrdiff_t>(to));
                };
                const ChunkWork cipher = [&](std::size_t from, std::size_t to) {
                    for (std::size_t i = from; i < to; ++i) {
                        // XOR with a constant undoes itself, so three passes over a byte would
                        // look like one in the chunk. The counter tells them apart.
                        chunk[i] ^= 0x5a;
                        times[i].fetch_add(1, std::memory_order_relaxed);
                    }
                };
                std::size_t emitted = 0;
                const ChunkWork emit = [&](std::size_t from, std::size_t to) {
                    ASSERT_EQ(from, emitted);
                    for (std::size_t i = from; i < to; ++i) {
                        ASSERT_EQ(times[i].load(), 1) << "handed on before its cipher: " << i;
                    }
                    // Asked for encrypting alone: when decrypting, the check reads the ciphered
                    // bytes afterwards and may lag behind the slice being handed on.
                    if (checkFirst) {
                        ASSERT_GE(seen.size(), to) << "handed on before its check";
                    }
                    emitted = to;
                };
                // The progress callback gets the bytes of a step, not a running total, so the sum
                // must come to size. A null emit means that nothing is handed on.
                passBesideCheck(
                    size, checkFirst, check, cipher, [&](std::size_t bytes) { reported += bytes; },
                    emitting ? &emit : nullptr);

                const std::vector<std::uint8_t> plain = counting(size);
                std::vector<std::uint8_t> ciphered = plain;
                for (auto& b : ciphered) {
                    b ^= 0x5a;
                }
                // seen was copied while the check ran, so it shows which side of the cipher the
                // check was on: plain bytes if it came first, XORed bytes if it came second.
                EXPECT_TRUE(seen == (checkFirst ? plain : ciphered));
                EXPECT_TRUE(chunk == ciphered);
                EXPECT_EQ(reported, size);
                for (std::size_t i = 0; i < size; ++i) {
                    ASSERT_EQ(times[i].load(), 1) << "byte " << i;
                }
                EXPECT_EQ(emitted, emitting ? size : 0);
            }
        }
    }
}

// Six runs: two directions, each stopped from three places. In each, the exception must come out
// of passBesideCheck, and no callback may run after that, since the callbacks refer to the chunk
// and to locals of the caller.
TEST(ChunkPass, AStopLeavesNothingWorkingOnTheChunk) {
    struct Stop {};
    // A request to stop between slices, a slice that cannot be handed on (a full disk), or a
    // check that fails (its digest cannot be had).
    enum class From { between, emit, check };
    for (const bool checkFirst : {true, false}) {
        for (const From from : {From::between, From::emit, From::check}) {
            constexpr const char* kNames[] = {"between slices", "handing on", "the check"};
            SCOPED_TRACE(testing::Message() << (checkFirst ? "encrypting" : "decrypting")
                                            << ", stopped from " << kNames[static_cast<int>(from)]);
            constexpr std::size_t size = 4'000'000;
            std::atomic<int> working{0};
            std::atomic<int> afterReturn{0};
            std::atomic<bool> returned{false};
            std::atomic<int> slices{0};
            // Throws on the third call and on no other. A run calls it from one place alone, so
            // the count is that of its slices there, and work is already under way when the stop
            // comes. The 4,000,000 bytes must therefore give at least three slices.
            const auto third = [&] {
                if (++slices == 3) {
                    throw Stop{};
                }
            };
            const ChunkWork check = [&](std::size_t, std::size_t) {
                if (returned.load()) {
                    afterReturn.fetch_add(1);
                }
                if (from == From::check) {
                    third();
                }
            };
            const ChunkWork cipher = [&](std::size_t, std::size_t) {
                // working stays raised during the sleep, which makes a slice last long enough to
                // be caught if the pass returns while it is still being ciphered.
                working.fetch_add(1);
                if (returned.load()) {
                    afterReturn.fetch_add(1);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                working.fetch_sub(1);
            };
            const ChunkWork emit = [&](std::size_t, std::size_t) {
                if (from == From::emit) {
                    third();
                }
            };
            // The run stopped between slices passes no emit, so a stop is tried both with and
            // without one.
            EXPECT_THROW(passBesideCheck(
                             size, checkFirst, check, cipher,
                             [&](std::size_t) {
                                 if (from == From::between) {
                                     third();
                                 }
                             },
                             from == From::between ? nullptr : &emit),
                         Stop);
            // Set right after the return, so a callback that starts later counts itself in
            // afterReturn. The 20 ms wait below gives a leftover thread time to do so before the
            // count is read.
            returned.store(true);
            EXPECT_EQ(working.load(), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_EQ(afterReturn.load(), 0);
        }
    }
}

} // namespace
} // namespace vextrel
