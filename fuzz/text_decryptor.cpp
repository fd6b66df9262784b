// The text decryptor on any text: it must give one of its documented result lists, never
// crash, never read out of bounds, and always wipe the password hash it was given.
#include "fuzz_support.h"
#include "vextrel/text_engine.h"
#include "vextrel/utf8_text.h"

#include <cstddef>
#include <cstdint>

namespace {

// 4,096-byte streams: a few microseconds to derive, and longer than most bodies a fuzzer
// tries; a longer body ends in the general failure.
constexpr std::size_t kSteps = 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vextrel;
    static const TextEngine engine(kSteps);
    const std::string_view text = charsOf({data, size});
    const TextResult result = fuzz::decryptText(engine, std::string(text));
    FUZZ_CHECK(fuzz::isDecryptorResult(result));
    if (countCharacters(text) < 44) {
        FUZZ_CHECK(result == TextResult{std::string(kSomethingNotRight)});
    }
    if (result.size() == 2) {
        FUZZ_CHECK(isValidUtf8(result[1]));
    }
    return 0;
}
