/*
 * Runs a SHA-256 chain over the plain bytes of a message, with one OpenSSL digest context reused
 * for every block. The constructor hashes the seed into the first value; each block's digest then
 * starts from the current value, takes the absorbed bytes and replaces the value when it closes.
 * Closing or finishing reopens a block at once, so a digest is under way between calls.
 */
#include "check_chain.h"

#include "fault_points.h"
#include "vextrel/secure_bytes.h"

#include <openssl/evp.h>

#include <new>
#include <stdexcept>

namespace vextrel {
namespace {

using faults::Point;

const EVP_MD* sha256() {
    // Fetched once: an implicit fetch on every init costs a lookup per block.
    static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    if (!faults::succeeded(Point::digest, md != nullptr)) {
        throw std::runtime_error("SHA-256 is unavailable");
    }
    return md;
}

void check(int rc) {
    if (!faults::succeeded(Point::digest, rc == 1)) {
        throw std::runtime_error("SHA-256 failed");
    }
}

} // namespace

CheckChain::CheckChain(std::span<const std::uint8_t> chainSeed)
    : ctx_(faults::succeeded(Point::digest, true) ? EVP_MD_CTX_new() : nullptr) {
    if (ctx_ == nullptr) {
        throw std::bad_alloc();
    }
    try {
        check(EVP_DigestInit_ex(ctx_, sha256(), nullptr));
        check(EVP_DigestUpdate(ctx_, chainSeed.data(), chainSeed.size()));
        check(EVP_DigestFinal_ex(ctx_, value_.data(), nullptr));
        openBlock();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the context is
        // freed here.
        EVP_MD_CTX_free(ctx_);
        throw;
    }
}

CheckChain::~CheckChain() {
    EVP_MD_CTX_free(ctx_);
    secureWipe(value_.data(), value_.size());
}

void CheckChain::openBlock() {
    check(EVP_DigestInit_ex(ctx_, sha256(), nullptr));
    check(EVP_DigestUpdate(ctx_, value_.data(), value_.size()));
    openBlockSize_ = 0;
}

void CheckChain::absorb(const std::uint8_t* bytes, std::size_t count) {
    if (count == 0) {
        return;
    }
    check(EVP_DigestUpdate(ctx_, bytes, count));
    openBlockSize_ += count;
}

void CheckChain::closeBlock() {
    check(EVP_DigestFinal_ex(ctx_, value_.data(), nullptr));
    openBlock();
}

CheckValue CheckChain::finish() {
    // An empty open block still counts: straight after construction this gives
    // SHA-256(SHA-256(seed)), not the stored value.
    check(EVP_DigestFinal_ex(ctx_, value_.data(), nullptr));
    const CheckValue result = value_;
    openBlock();
    return result;
}

} // namespace vextrel
