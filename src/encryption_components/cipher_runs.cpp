/*
 * Runs the cipher's byte transform over 64 bytes at once, or does nothing where the build has no
 * vector code. Each byte goes through one working table, an XOR with its stream byte and a second
 * table, the two tables being named by the halves of its selector byte. The caller asks
 * vectorCipherRunsAvailable() first, then calls encipherBlocks or decipherBlocks, which share one
 * loop and return how many bytes they did. A tail shorter than 64 bytes is left to the caller.
 */
#include "cipher_runs.h"
#include "tuning.h"

#if (defined(__x86_64__) || defined(_M_X64)) && (defined(__GNUC__) || defined(__clang__))
#define VEXTREL_VECTOR_RUNS 1
#include <immintrin.h>
#else
#define VEXTREL_VECTOR_RUNS 0
#endif

namespace vextrel::detail {

#if VEXTREL_VECTOR_RUNS
namespace {

// The attribute lets just these functions use AVX-512 while the rest of the file is built for the
// default processor. A helper that is always inlined needs a caller with the same target, so
// runBlocks carries it too.
#define VEXTREL_RUNS_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))
#define VEXTREL_RUNS_INLINE                                                                        \
    __attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) inline

constexpr std::size_t kBlock = 64;

// The bytes of v, each looked up in the working table its byte of table (0 to 15) names. Per
// table: the two 128-byte halves by the low seven bits, one or the other by the high bit.
VEXTREL_RUNS_INLINE __m512i substitute(__m512i v, __m512i table, const std::uint8_t* tables) {
    // Bit 7 of each byte, which the permutes below ignore. For the byte 197 the low seven bits are
    // 69, so low holds w[69] and high holds w[128 + 69]; bit 7 is set, so the blend keeps high,
    // which is w[197].
    const __mmask64 upper = _mm512_movepi8_mask(v);
    __m512i result = _mm512_setzero_si512();
    for (int t = 0; t < 16; ++t) {
        const std::uint8_t* w = tables + 256 * t;
        const __m512i low =
            _mm512_permutex2var_epi8(_mm512_loadu_si512(w), v, _mm512_loadu_si512(w + 64));
        const __m512i high =
            _mm512_permutex2var_epi8(_mm512_loadu_si512(w + 128), v, _mm512_loadu_si512(w + 192));
        // Marks the bytes that belong to table t. A table number from 0 to 15 matches in exactly
        // one round, so each result byte is set once; a larger number would leave it zero.
        const __mmask64 mine =
            _mm512_cmpeq_epi8_mask(table, _mm512_set1_epi8(static_cast<char>(t)));
        result = _mm512_mask_mov_epi8(result, mine, _mm512_mask_blend_epi8(upper, low, high));
    }
    return result;
}

// The shift works on 16-bit lanes, so bits of the upper byte slide into the lower one and the mask
// has to remove them. The bytes A7 and 3C form 3CA7, which shifts to 03CA and is masked to 0A and
// 03.
VEXTREL_RUNS_INLINE __m512i highNibbles(__m512i s) {
    return _mm512_and_si512(_mm512_srli_epi16(s, 4), _mm512_set1_epi8(15));
}

VEXTREL_RUNS_INLINE __m512i lowNibbles(__m512i s) {
    return _mm512_and_si512(s, _mm512_set1_epi8(15));
}

// One block each way: out = w[s & 15][w[s >> 4][in] ^ x], and its inverse with the inverse
// tables, in = v[s >> 4][v[s & 15][out] ^ x].
VEXTREL_RUNS_INLINE __m512i encipherBlock(const std::uint8_t* in, const std::uint8_t* selector,
                                          const std::uint8_t* xorBytes, const std::uint8_t* w) {
    const __m512i s = _mm512_loadu_si512(selector);
    const __m512i a = substitute(_mm512_loadu_si512(in), highNibbles(s), w);
    return substitute(_mm512_xor_si512(a, _mm512_loadu_si512(xorBytes)), lowNibbles(s), w);
}

// Undoes the two lookups in reverse order. For a selector byte of 2B, enciphering uses table 2 and
// then table 11, so this uses inverse table 11, the same XOR and then inverse table 2. Each
// inverse must therefore sit at the index of its table.
VEXTREL_RUNS_INLINE __m512i decipherBlock(const std::uint8_t* in, const std::uint8_t* selector,
                                          const std::uint8_t* xorBytes, const std::uint8_t* v) {
    const __m512i s = _mm512_loadu_si512(selector);
    const __m512i b = substitute(_mm512_loadu_si512(in), lowNibbles(s), v);
    return substitute(_mm512_xor_si512(b, _mm512_loadu_si512(xorBytes)), highNibbles(s), v);
}

template <bool Encrypt>
VEXTREL_RUNS_INLINE __m512i block(const std::uint8_t* in, const std::uint8_t* selector,
                                  const std::uint8_t* xorBytes, const std::uint8_t* tables) {
    return Encrypt ? encipherBlock(in, selector, xorBytes, tables)
                   : decipherBlock(in, selector, xorBytes, tables);
}

// Two blocks at a time keep both permute units busy; every block is loaded before its bytes are
// stored, so in and out may be the same buffer.
template <bool Encrypt>
VEXTREL_RUNS_TARGET std::size_t
runBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t count,
          const std::uint8_t* selector, const std::uint8_t* xorBytes, const std::uint8_t* tables) {
    std::size_t i = 0;
    for (; i + 2 * kBlock <= count; i += 2 * kBlock) {
        const __m512i first = block<Encrypt>(in + i, selector + i, xorBytes + i, tables);
        const __m512i second =
            block<Encrypt>(in + i + kBlock, selector + i + kBlock, xorBytes + i + kBlock, tables);
        _mm512_storeu_si512(out + i, first);
        _mm512_storeu_si512(out + i + kBlock, second);
    }
    // At most one whole block is left after the pairs. For a count of 200 the loop does 128 bytes,
    // this step 64, and 192 is returned.
    if (i + kBlock <= count) {
        _mm512_storeu_si512(out + i, block<Encrypt>(in + i, selector + i, xorBytes + i, tables));
        i += kBlock;
    }
    return i;
}

} // namespace

bool vectorCipherRunsAvailable() noexcept {
    // The processor is asked once, but the tuning switch is read on every call.
    static const bool available = __builtin_cpu_supports("avx512f") != 0 &&
                                  __builtin_cpu_supports("avx512bw") != 0 &&
                                  __builtin_cpu_supports("avx512vbmi") != 0;
    return available && tuning().vectorCipherRuns;
}

// Does not check the processor itself: without these instructions the call would fault.
std::size_t encipherBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t count,
                           const std::uint8_t* selector, const std::uint8_t* xorBytes,
                           const std::uint8_t* tables) noexcept {
    return runBlocks<true>(in, out, count, selector, xorBytes, tables);
}

std::size_t decipherBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t count,
                           const std::uint8_t* selector, const std::uint8_t* xorBytes,
                           const std::uint8_t* tables) noexcept {
    return runBlocks<false>(in, out, count, selector, xorBytes, tables);
}

#else

bool vectorCipherRunsAvailable() noexcept {
    return false;
}

std::size_t encipherBlocks(const std::uint8_t*, std::uint8_t*, std::size_t, const std::uint8_t*,
                           const std::uint8_t*, const std::uint8_t*) noexcept {
    // Zero means that no byte was done, so a caller that carries on from the returned count still
    // covers the whole run.
    return 0;
}

std::size_t decipherBlocks(const std::uint8_t*, std::uint8_t*, std::size_t, const std::uint8_t*,
                           const std::uint8_t*, const std::uint8_t*) noexcept {
    return 0;
}

#endif

} // namespace vextrel::detail
