// Two SHA-512 hash chains at once on one core. A chain step is SHA-512 over a 128-byte message
// (the previous digest and the key), which is two compressions: one of a block that changes
// every step and one of the fixed padding block. A compression is a long run of 64-bit adds,
// rotations and bitwise selections, so carrying the two chains in the two lanes of one 128-bit
// register does both with the instructions of one. With the AVX-512 rotate and three-input
// logic instructions (usable on 128-bit registers with AVX-512VL) that costs about 1.1 scalar
// chains on one core, where two scalar chains take two whole cores.
//
// Fixed inputs are folded in ahead of time: the padding block's round inputs, the key words'
// share of the message schedule, and the first round, which always starts from the initial
// hash value. The message schedule runs on 256-bit registers, two words of both chains at a time.
#include "sha512_pair.h"
#include "tuning.h"

#include "vextrel/secure_bytes.h"

#include <array>
#include <cstring>
#include <utility>

#if (defined(__x86_64__) || defined(_M_X64)) && (defined(__GNUC__) || defined(__clang__))
#define VEXTREL_PAIR_KERNEL 1
#include <immintrin.h>
#else
#define VEXTREL_PAIR_KERNEL 0
#endif

namespace vextrel::detail {

#if VEXTREL_PAIR_KERNEL
namespace {

constexpr std::array<std::uint64_t, 80> kRoundConstants = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc,
    0x3956c25bf348b538, 0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118,
    0xd807aa98a3030242, 0x12835b0145706fbe, 0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2,
    0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235, 0xc19bf174cf692694,
    0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5,
    0x983e5152ee66dfab, 0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4,
    0xc6e00bf33da88fc2, 0xd5a79147930aa725, 0x06ca6351e003826f, 0x142929670a0e6e70,
    0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed, 0x53380d139d95b3df,
    0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30,
    0xd192e819d6ef5218, 0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8,
    0x19a4c116b8d2d0c8, 0x1e376c085141ab53, 0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8,
    0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373, 0x682e6ff3d6b2b8a3,
    0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b,
    0xca273eceea26619c, 0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178,
    0x06f067aa72176fba, 0x0a637dc5a2c898a6, 0x113f9804bef90dae, 0x1b710b35131c471b,
    0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc, 0x431d67c49c100d4c,
    0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817,
};

constexpr std::array<std::uint64_t, 8> kInitialHash = {
    0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
    0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179,
};

constexpr std::size_t kProgressEvery = 4096;

constexpr std::uint64_t rotr(std::uint64_t x, int n) {
    return (x >> n) | (x << (64 - n));
}
constexpr std::uint64_t bigSigma0(std::uint64_t x) {
    return rotr(x, 28) ^ rotr(x, 34) ^ rotr(x, 39);
}
constexpr std::uint64_t bigSigma1(std::uint64_t x) {
    return rotr(x, 14) ^ rotr(x, 18) ^ rotr(x, 41);
}
constexpr std::uint64_t smallSigma0(std::uint64_t x) {
    return rotr(x, 1) ^ rotr(x, 8) ^ (x >> 7);
}
constexpr std::uint64_t smallSigma1(std::uint64_t x) {
    return rotr(x, 19) ^ rotr(x, 61) ^ (x >> 6);
}
constexpr std::uint64_t choose(std::uint64_t e, std::uint64_t f, std::uint64_t g) {
    return (e & f) ^ (~e & g);
}
constexpr std::uint64_t majority(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    return (a & b) ^ (a & c) ^ (b & c);
}

// Round inputs (constant plus message word) of the padding block of a 128-byte message:
// 0x80, zeros, and the bit length 1024 in the last word.
constexpr std::array<std::uint64_t, 80> paddingRoundInputs() {
    std::array<std::uint64_t, 80> w{};
    w[0] = 0x8000000000000000;
    w[15] = 1024;
    for (std::size_t t = 16; t < 80; ++t) {
        w[t] = smallSigma1(w[t - 2]) + w[t - 7] + smallSigma0(w[t - 15]) + w[t - 16];
    }
    for (std::size_t t = 0; t < 80; ++t) {
        w[t] += kRoundConstants[t];
    }
    return w;
}
constexpr std::array<std::uint64_t, 80> kPaddingRoundInputs = paddingRoundInputs();

// The first round of the first block starts from the initial hash value, so all of it but the
// message word is fixed: it leaves e = kFirstE + w0 and a = kFirstA + w0.
constexpr std::uint64_t kFirstT1 = kInitialHash[7] + bigSigma1(kInitialHash[4]) +
                                   choose(kInitialHash[4], kInitialHash[5], kInitialHash[6]) +
                                   kRoundConstants[0];
constexpr std::uint64_t kFirstE = kInitialHash[3] + kFirstT1;
constexpr std::uint64_t kFirstA = kFirstT1 + bigSigma0(kInitialHash[0]) +
                                  majority(kInitialHash[0], kInitialHash[1], kInitialHash[2]);

constexpr bool isKeyWord(int t) {
    return t >= 8 && t < 16;
}

std::uint64_t loadBigEndian(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int k = 0; k < 8; ++k) {
        v = (v << 8) | p[k];
    }
    return v;
}

#define VEXTREL_PAIR_TARGET __attribute__((target("avx512f,avx512vl")))
#define VEXTREL_PAIR_INLINE __attribute__((target("avx512f,avx512vl"), always_inline)) inline

using Lanes = __m128i;

VEXTREL_PAIR_INLINE Lanes add(Lanes a, Lanes b) {
    return _mm_add_epi64(a, b);
}
VEXTREL_PAIR_INLINE Lanes splat(std::uint64_t v) {
    return _mm_set1_epi64x(static_cast<long long>(v));
}
VEXTREL_PAIR_INLINE Lanes xor3(Lanes a, Lanes b, Lanes c) {
    return _mm_ternarylogic_epi64(a, b, c, 0x96);
}
VEXTREL_PAIR_INLINE Lanes bigSigma0(Lanes x) {
    return xor3(_mm_ror_epi64(x, 28), _mm_ror_epi64(x, 34), _mm_ror_epi64(x, 39));
}
VEXTREL_PAIR_INLINE Lanes bigSigma1(Lanes x) {
    return xor3(_mm_ror_epi64(x, 14), _mm_ror_epi64(x, 18), _mm_ror_epi64(x, 41));
}

// Two message words of both chains: word t in the low half, word t + 1 in the high half. The
// schedule works on such pairs, so each of its operations serves two words.
using Pairs = __m256i;

VEXTREL_PAIR_INLINE Pairs add(Pairs a, Pairs b) {
    return _mm256_add_epi64(a, b);
}
VEXTREL_PAIR_INLINE Pairs smallSigma0(Pairs x) {
    return _mm256_ternarylogic_epi64(_mm256_ror_epi64(x, 1), _mm256_ror_epi64(x, 8),
                                     _mm256_srli_epi64(x, 7), 0x96);
}
VEXTREL_PAIR_INLINE Pairs smallSigma1(Pairs x) {
    return _mm256_ternarylogic_epi64(_mm256_ror_epi64(x, 19), _mm256_ror_epi64(x, 61),
                                     _mm256_srli_epi64(x, 6), 0x96);
}
// Words t + 1 and t + 2 from the pairs of words t, t + 1 and t + 2, t + 3.
VEXTREL_PAIR_INLINE Pairs straddle(Pairs low, Pairs high) {
    return _mm256_alignr_epi64(high, low, 2);
}
// Word t (low) and word t + 1 (high), each the same in both chains.
VEXTREL_PAIR_INLINE Pairs pairOf(std::uint64_t low, std::uint64_t high) {
    return _mm256_set_epi64x(static_cast<long long>(high), static_cast<long long>(high),
                             static_cast<long long>(low), static_cast<long long>(low));
}
VEXTREL_PAIR_INLINE Pairs joined(Lanes low, Lanes high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// The truth tables of e ? f : g and of the majority of three bits.
VEXTREL_PAIR_INLINE Lanes choose(Lanes e, Lanes f, Lanes g) {
    return _mm_ternarylogic_epi64(e, f, g, 0xCA);
}
VEXTREL_PAIR_INLINE Lanes majority(Lanes a, Lanes b, Lanes c) {
    return _mm_ternarylogic_epi64(a, b, c, 0xE8);
}

// Values fixed for a whole run, read from memory by the rounds. Fixed values built in registers
// would each cost a 64-bit immediate move and a broadcast, about a tenth of a step's work, so
// they are copied here at the start and the compiler is kept from treating them as constants.
struct FixedInputs {
    Lanes roundConstants[80];
    Lanes paddingRoundInputs[80];
    Lanes initialHash[8];
    // Rounds 1..3 of the first block: the constant plus h, still a word of the initial value.
    Lanes earlyRoundInputs[4];
    Lanes firstE;
    Lanes firstA;
    // Round inputs of rounds 8..15, whose message words are the key.
    Lanes roundInputs[8];
    // Message words 8..15 (the key) as pairs.
    Pairs keyPairs[4];
    // The terms of the pairs of words 16..31 that come from key words alone.
    Pairs scheduleConstants[8];
    // The round constants of words 16..79 as pairs.
    Pairs roundConstantPairs[32];
};

// Whether a term of the schedule that reads the two words from `first` on reads key words only.
constexpr bool keyPair(int first) {
    return isKeyWord(first) && isKeyWord(first + 1);
}
// Whether the pair of words from T has any term made of key words alone.
constexpr bool hasKeyTerm(int t) {
    return keyPair(t - 2) || keyPair(t - 7) || keyPair(t - 15) || keyPair(t - 16);
}
// The ring slot of the pair that holds word t.
constexpr int slot(int t) {
    return (t / 2) & 7;
}

// Round T of a compression, the working variables rotating through s; hk is h plus the round
// input. The order of the adds keeps the slower sigma off the front of the chain of adds.
template <int T>
VEXTREL_PAIR_INLINE void round(Lanes* s, Lanes hk) {
    const Lanes a = s[(0 - T) & 7];
    const Lanes b = s[(1 - T) & 7];
    const Lanes c = s[(2 - T) & 7];
    const Lanes e = s[(4 - T) & 7];
    const Lanes f = s[(5 - T) & 7];
    const Lanes g = s[(6 - T) & 7];
    const Lanes t1 = add(add(hk, choose(e, f, g)), bigSigma1(e));
    s[(3 - T) & 7] = add(s[(3 - T) & 7], t1);
    s[(7 - T) & 7] = add(t1, add(majority(a, b, c), bigSigma0(a)));
}

// Message words T and T + 1 (T even, at least 16) of the first block; y holds the last eight
// pairs, the key's among them until they are replaced.
template <int T>
VEXTREL_PAIR_INLINE Pairs schedulePair(const Pairs* y, const FixedInputs& k) {
    // Pairs without a term of key words alone (22, and 32 on) start from words T - 16, T - 15.
    Pairs sum = hasKeyTerm(T) ? k.scheduleConstants[(T - 16) / 2] : y[slot(T - 16)];
    if constexpr (hasKeyTerm(T) && !keyPair(T - 16)) {
        sum = add(sum, y[slot(T - 16)]);
    }
    if constexpr (!keyPair(T - 7)) {
        sum = add(sum, straddle(y[slot(T - 8)], y[slot(T - 6)]));
    }
    if constexpr (!keyPair(T - 15)) {
        sum = add(sum, smallSigma0(straddle(y[slot(T - 16)], y[slot(T - 14)])));
    }
    if constexpr (!keyPair(T - 2)) {
        sum = add(sum, smallSigma1(y[slot(T - 2)]));
    }
    return sum;
}

template <int T>
VEXTREL_PAIR_INLINE void messageRound(Lanes* s, const Lanes* w, Pairs* y, Pairs& inputs,
                                      const FixedInputs& k) {
    if constexpr (T == 0) {
        s[3] = add(w[0], k.firstE);
        s[7] = add(w[0], k.firstA);
    } else if constexpr (T < 4) {
        // h is still a word of the initial hash value.
        round<T>(s, add(w[T], k.earlyRoundInputs[T]));
    } else if constexpr (T < 8) {
        round<T>(s, add(s[(7 - T) & 7], add(w[T], k.roundConstants[T])));
    } else if constexpr (T < 16) {
        round<T>(s, add(s[(7 - T) & 7], k.roundInputs[T - 8]));
    } else if constexpr (T % 2 == 0) {
        const Pairs words = schedulePair<T>(y, k);
        y[slot(T)] = words;
        inputs = add(words, k.roundConstantPairs[(T - 16) / 2]);
        round<T>(s, add(s[(7 - T) & 7], _mm256_castsi256_si128(inputs)));
    } else {
        round<T>(s, add(s[(7 - T) & 7], _mm256_extracti128_si256(inputs, 1)));
    }
}

template <int T>
VEXTREL_PAIR_INLINE void paddingRound(Lanes* s, const FixedInputs& k) {
    round<T>(s, add(s[(7 - T) & 7], k.paddingRoundInputs[T]));
}

template <int... T>
VEXTREL_PAIR_INLINE void messageRounds(Lanes* s, const Lanes* w, const FixedInputs& k,
                                       std::integer_sequence<int, T...>) {
    Pairs y[8] = {joined(w[0], w[1]), joined(w[2], w[3]), joined(w[4], w[5]), joined(w[6], w[7]),
                  k.keyPairs[0],      k.keyPairs[1],      k.keyPairs[2],      k.keyPairs[3]};
    Pairs inputs;
    (messageRound<T>(s, w, y, inputs, k), ...);
}

template <int... T>
VEXTREL_PAIR_INLINE void paddingRounds(Lanes* s, const FixedInputs& k,
                                       std::integer_sequence<int, T...>) {
    (paddingRound<T>(s, k), ...);
}

// One chain step in both lanes: h becomes SHA-512(h || key).
template <int... I>
VEXTREL_PAIR_INLINE void step(Lanes* h, const FixedInputs& k, std::integer_sequence<int, I...>) {
    Lanes s[8] = {k.initialHash[I]...};
    messageRounds(s, h, k, std::make_integer_sequence<int, 80>{});
    Lanes mid[8] = {add(s[I], k.initialHash[I])...};
    ((s[I] = mid[I]), ...);
    paddingRounds(s, k, std::make_integer_sequence<int, 80>{});
    ((h[I] = add(mid[I], s[I])), ...);
}

// Writes lane 0 of the digest to a and lane 1 to b, each byte-reversed: word 7 first, each
// word least significant byte first. Streams are read only once the chain is done, so aligned
// output goes out with non-temporal stores that skip fetching each line into the cache.
VEXTREL_PAIR_INLINE void storeReversed(const Lanes* h, std::uint8_t* a, std::uint8_t* b,
                                       bool aligned) {
    for (int j = 0; j < 4; ++j) {
        const Lanes low = _mm_unpacklo_epi64(h[7 - 2 * j], h[6 - 2 * j]);
        const Lanes high = _mm_unpackhi_epi64(h[7 - 2 * j], h[6 - 2 * j]);
        auto* pa = reinterpret_cast<Lanes*>(a + 16 * j);
        auto* pb = reinterpret_cast<Lanes*>(b + 16 * j);
        if (aligned) {
            _mm_stream_si128(pa, low);
            _mm_stream_si128(pb, high);
        } else {
            _mm_storeu_si128(pa, low);
            _mm_storeu_si128(pb, high);
        }
    }
}

void storeBigEndian(std::uint64_t v, std::uint8_t* p) {
    for (int k = 7; k >= 0; --k) {
        p[k] = static_cast<std::uint8_t>(v);
        v >>= 8;
    }
}

VEXTREL_PAIR_TARGET void runPair(std::uint8_t* digestA, std::uint8_t* digestB,
                                 const std::array<std::uint64_t, 8>& key, const StepRange& range,
                                 std::uint8_t* outA, std::uint8_t* outB,
                                 const ChainProgress* progress, std::size_t kept) {
    FixedInputs k;
    Lanes h[8];
    const WipeOnExit wipeTerms{&k, sizeof k};
    for (std::size_t t = 0; t < 80; ++t) {
        k.roundConstants[t] = splat(kRoundConstants[t]);
        k.paddingRoundInputs[t] = splat(kPaddingRoundInputs[t]);
    }
    for (std::size_t i = 0; i < 8; ++i) {
        k.initialHash[i] = splat(kInitialHash[i]);
    }
    for (std::size_t t = 1; t < 4; ++t) {
        k.earlyRoundInputs[t] = splat(kRoundConstants[t] + kInitialHash[7 - t]);
    }
    k.firstE = splat(kFirstE);
    k.firstA = splat(kFirstA);
    for (std::size_t t = 8; t < 16; ++t) {
        k.roundInputs[t - 8] = splat(key[t - 8] + kRoundConstants[t]);
    }
    for (std::size_t p = 0; p < 4; ++p) {
        k.keyPairs[p] = pairOf(key[2 * p], key[2 * p + 1]);
    }
    for (std::size_t t = 16; t < 80; t += 2) {
        k.roundConstantPairs[(t - 16) / 2] = pairOf(kRoundConstants[t], kRoundConstants[t + 1]);
    }
    const auto keyWord = [&key](int index) { return key[static_cast<std::size_t>(index - 8)]; };
    for (int t = 16; t < 32; t += 2) {
        std::uint64_t sums[2] = {0, 0};
        for (int j = 0; j < 2; ++j) {
            const int word = t + j;
            if (keyPair(t - 2)) {
                sums[j] += smallSigma1(keyWord(word - 2));
            }
            if (keyPair(t - 7)) {
                sums[j] += keyWord(word - 7);
            }
            if (keyPair(t - 15)) {
                sums[j] += smallSigma0(keyWord(word - 15));
            }
            if (keyPair(t - 16)) {
                sums[j] += keyWord(word - 16);
            }
        }
        k.scheduleConstants[(t - 16) / 2] = pairOf(sums[0], sums[1]);
        secureWipe(sums, sizeof sums);
    }
    // From here on the compiler must read the values from k.
    asm volatile("" : : "r"(&k) : "memory");
    for (int i = 0; i < 8; ++i) {
        h[i] = _mm_set_epi64x(static_cast<long long>(loadBigEndian(digestB + 8 * i)),
                              static_cast<long long>(loadBigEndian(digestA + 8 * i)));
    }
    const bool aligned =
        tuning().streamStores &&
        ((reinterpret_cast<std::uintptr_t>(outA) | reinterpret_cast<std::uintptr_t>(outB)) & 15) ==
            0;
    const std::size_t steps = range.steps;
    for (std::size_t i = range.from; i <= range.to; ++i) {
        step(h, k, std::make_integer_sequence<int, 8>{});
        if (steps - i < kept) {
            const std::size_t at = 64 * (steps - i);
            storeReversed(h, outA + at, outB + at, aligned);
        }
        if (progress != nullptr && i % kProgressEvery == 0) {
            (*progress)(i);
        }
    }
    _mm_sfence();
    for (int i = 0; i < 8; ++i) {
        storeBigEndian(static_cast<std::uint64_t>(_mm_cvtsi128_si64(h[i])), digestA + 8 * i);
        storeBigEndian(static_cast<std::uint64_t>(_mm_extract_epi64(h[i], 1)), digestB + 8 * i);
    }
    secureWipe(h, sizeof h);
}

} // namespace

bool chainPairKernelAvailable() noexcept {
    static const bool available =
        __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512vl") != 0;
    return available;
}

void chainPairKernel(std::uint8_t* digestA, std::uint8_t* digestB, const std::uint8_t* key,
                     const StepRange& range, std::uint8_t* outA, std::uint8_t* outB,
                     const ChainProgress* progress, std::size_t kept) {
    std::array<std::uint64_t, 8> keyWords{};
    const WipeOnExit wipeKey{keyWords.data(), sizeof keyWords};
    for (std::size_t i = 0; i < 8; ++i) {
        keyWords[i] = loadBigEndian(key + 8 * i);
    }
    runPair(digestA, digestB, keyWords, range, outA, outB, progress, kept);
}

#else

bool chainPairKernelAvailable() noexcept {
    return false;
}

void chainPairKernel(std::uint8_t*, std::uint8_t*, const std::uint8_t*, const StepRange&,
                     std::uint8_t*, std::uint8_t*, const ChainProgress*, std::size_t) {}

#endif

} // namespace vextrel::detail
