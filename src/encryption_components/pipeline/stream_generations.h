#pragma once

#include "kernels/sha512_chain.h"
#include "threads/partner_thread.h"
#include "vextrel/gearbox.h"
#include "vextrel/secure_bytes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace vextrel {

// The XOR and selector streams of one file, generation by generation. With U the stream bytes
// per generation that encipher something (all but the first 32), cipher position p uses
// generation p / U of both streams at byte 32 + p % U; generation g + 1 of each stream is
// derived from the first 32 bytes of its generation g.
//
// The chains are the floor of a file's cost. Both kinds of a generation are derived together,
// on two threads.
// Generation 0 is derived while nothing else runs; generation g + 1 in the background while
// generation g is in use. Only generations that cipher positions below positionsNeeded() fall
// into are derived, and a file that ends inside generation 0 keeps only the stream bytes its
// positions read.
class StreamGenerations {
public:
    // Derives generation 0 of both streams and chooses the working tables for the direction.
    // positionsBound: no more cipher positions than this will be asked for (a file's length
    // tells); generation 0 then keeps only the stream bytes they read. sideWork, if given, is
    // done while one chain of generation 0 waits for the other (see TwoChains). stopCheck, if
    // given, is called every few thousand steps of generation 0 on the calling thread, and may
    // throw to stop it: a stop request is seen during the derivation too.
    StreamGenerations(std::span<const std::uint8_t> passwordHash, std::string_view messageSeed,
                      Direction direction, std::size_t steps,
                      std::uint64_t positionsBound = kUnboundedPositions,
                      const ChainSideWork* sideWork = nullptr,
                      const std::function<void()>* stopCheck = nullptr);

    static constexpr std::uint64_t kUnboundedPositions = ~std::uint64_t{0};
    // Stops and waits for any derivation still running.
    ~StreamGenerations();
    StreamGenerations(const StreamGenerations&) = delete;
    StreamGenerations& operator=(const StreamGenerations&) = delete;

    // How many cipher positions the file needs in all; a later generation is derived ahead of
    // time only when some of them fall into it.
    void setPositionsNeeded(std::uint64_t count);

    struct Window {
        const std::uint8_t* selector;
        const std::uint8_t* xorBytes;
        std::size_t count; // positions left in this generation from the one asked for
    };
    // The stream bytes from cipher position p to the end of its generation. Positions are
    // asked for in increasing order; a position in the next generation moves to it.
    Window at(std::uint64_t position);

    // Enciphers or deciphers count bytes in place at successive positions from position,
    // across generation ends; position is advanced past them.
    void encipher(std::uint8_t* bytes, std::size_t count, std::uint64_t& position);
    void decipher(std::uint8_t* bytes, std::size_t count, std::uint64_t& position);

private:
    struct Generation {
        SecureBytes xorStream;
        SecureBytes selectorStream;
    };
    void startNext();
    void moveToNext();
    void stopBackground() noexcept;
    void stopIfCancelled() const;

    SecureBytes passwordHash_;
    std::size_t steps_;
    std::uint64_t usable_;
    WorkingTables tables_;
    Generation current_;
    // The generation being derived; it reuses the buffers of the one before last, so a long
    // file allocates its streams once.
    Generation next_;
    std::uint64_t currentIndex_ = 0;
    std::uint64_t positionsNeeded_ = 0;
    // The derivation of the next generation, both kinds.
    BesideCall<void> nextDerivation_;
    std::atomic<bool> cancelled_{false};
};

} // namespace vextrel
