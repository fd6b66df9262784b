// The check chain takes OpenSSL's low-level SHA-256 (deprecated in OpenSSL 3, still present and
// fully supported; see sha512_chain.cpp): the same SHA-256 code as the generic digest
// interface, without the set-up of OpenSSL's providers that interface needs on first use.
#define OPENSSL_API_COMPAT 0x10101000L
#include "cipher/check_chain.h"

#include "support/fault_points.h"
#include "vextrel/messages.h"
#include "vextrel/secure_bytes.h"

#include <stdexcept>
#include <string>

namespace vextrel {
namespace {

using faults::Point;

void check(int rc) {
    if (!faults::succeeded(Point::digest, rc == 1)) {
        throw std::runtime_error(std::string(kReasonSha256Failed));
    }
}

} // namespace

CheckChain::CheckChain(std::span<const std::uint8_t> chainSeed) {
    try {
        check(SHA256_Init(&ctx_));
        check(SHA256_Update(&ctx_, chainSeed.data(), chainSeed.size()));
        check(SHA256_Final(value_.data(), &ctx_));
        openBlock();
    } catch (...) {
        secureWipe(&ctx_, sizeof ctx_);
        secureWipe(value_.data(), value_.size());
        throw;
    }
}

CheckChain::CheckChain(const LeadIn& leadIn) : CheckChain(leadIn.chainSeed) {
    absorb(leadIn.block);
    closeBlock();
}

CheckChain::~CheckChain() {
    secureWipe(&ctx_, sizeof ctx_);
    secureWipe(value_.data(), value_.size());
}

void CheckChain::openBlock() {
    check(SHA256_Init(&ctx_));
    check(SHA256_Update(&ctx_, value_.data(), value_.size()));
    openBlockSize_ = 0;
}

void CheckChain::absorb(const std::uint8_t* bytes, std::size_t count) {
    if (count == 0) {
        return;
    }
    check(SHA256_Update(&ctx_, bytes, count));
    openBlockSize_ += count;
}

void CheckChain::closeBlock() {
    check(SHA256_Final(value_.data(), &ctx_));
    openBlock();
}

CheckValue CheckChain::finish() {
    check(SHA256_Final(value_.data(), &ctx_));
    const CheckValue result = value_;
    openBlock();
    return result;
}

} // namespace vextrel
