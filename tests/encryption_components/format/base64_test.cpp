#include "format/base64.h"
#include "hex.h"

#include <gtest/gtest.h>

#include <vector>

namespace vextrel {
namespace {

using test::bytesOf;

struct Vector {
    std::string_view plain;
    std::string_view encoded;
};

// RFC 4648, section 10.
constexpr Vector kRfcVectors[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

TEST(Base64, RfcVectorsBothWays) {
    for (const auto& v : kRfcVectors) {
        SCOPED_TRACE(v.encoded);
        EXPECT_EQ(encodeBase64(bytesOf(v.plain)), v.encoded);
        EXPECT_EQ(base64EncodedLength(v.plain.size()), v.encoded.size());
        const auto decoded = decodeBase64(v.encoded);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), v.plain);
    }
}

TEST(Base64, EveryByteValueAndEveryTailLengthRoundTrips) {
    std::vector<std::uint8_t> bytes(256 + 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(255 - i);
    }
    for (std::size_t n : {256u, 257u, 258u}) {
        const std::span<const std::uint8_t> part(bytes.data(), n);
        const auto decoded = decodeBase64(encodeBase64(part));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_TRUE(std::equal(part.begin(), part.end(), decoded->begin(), decoded->end()));
    }
}

TEST(Base64, RefusesAnythingButStrictPaddedStandardBase64) {
    constexpr std::string_view kRefused[] = {
        "Zg",           // not a multiple of 4
        "Zg=",          // not a multiple of 4
        "Zm9vY",        // not a multiple of 4
        "Zm9v\n",       // line break
        "Zm9v\r\nYmFy", // line break inside
        " Zm9v",        // blank
        "Zm 9v",        // blank inside
        "Zm9-",         // URL-safe alphabet
        "Zm9_",         // URL-safe alphabet
        "Zm9*",         // not in the alphabet
        "Zm9\xc3\xa9",  // non-ASCII
        "====",         // padding only
        "Z===",         // three padding characters
        "Zg=a",         // padding not at the end
        "Zg==Zm9v",     // padding inside
        "Zh==",         // non-zero bits before "=="
        "Zm9=",         // non-zero bits before "="
        std::string_view("Zm9\0", 4),
    };
    for (const auto text : kRefused) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(decodeBase64(text).has_value());
    }
}

} // namespace
} // namespace vextrel
