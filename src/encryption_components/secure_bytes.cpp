/*
 * Owns a byte buffer that is overwritten before its memory is released, whether by destruction,
 * assignment or growth. Those paths go through wipe, which covers the whole capacity, and resize
 * also clears the tail it cuts off. An empty buffer made here holds a null pointer with size and
 * capacity zero.
 */
#include "secure_bytes.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

namespace vextrel {

void secureWipe(void* data, std::size_t size) noexcept {
    if (data != nullptr && size > 0) {
        // A plain memset just before a release could be optimized away as a dead store;
        // OPENSSL_cleanse is made not to be.
        OPENSSL_cleanse(data, size);
    }
}

SecureBytes::SecureBytes(std::size_t size)
    : data_(size ? new std::uint8_t[size]() : nullptr), size_(size), capacity_(size) {}

SecureBytes::SecureBytes(const std::uint8_t* bytes, std::size_t size) : SecureBytes(size) {
    if (size > 0) {
        std::memcpy(data_.get(), bytes, size);
    }
}

SecureBytes::SecureBytes(std::string_view text)
    : SecureBytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()) {}

SecureBytes::SecureBytes(std::initializer_list<std::uint8_t> bytes) : SecureBytes(bytes.size()) {
    std::copy(bytes.begin(), bytes.end(), data_.get());
}

SecureBytes::~SecureBytes() { clear(); }

SecureBytes::SecureBytes(const SecureBytes& other) : SecureBytes(other.data(), other.size()) {}

SecureBytes& SecureBytes::operator=(const SecureBytes& other) {
    if (this != &other) {
        // The copy is made first, so a failed allocation leaves the old contents in place.
        SecureBytes copy(other);
        *this = std::move(copy);
    }
    return *this;
}

SecureBytes::SecureBytes(SecureBytes&& other) noexcept
    : data_(std::move(other.data_)), size_(other.size_), capacity_(other.capacity_) {
    other.size_ = 0;
    other.capacity_ = 0;
}

SecureBytes& SecureBytes::operator=(SecureBytes&& other) noexcept {
    if (this != &other) {
        clear();
        data_ = std::move(other.data_);
        size_ = other.size_;
        capacity_ = other.capacity_;
        other.size_ = 0;
        other.capacity_ = 0;
    }
    return *this;
}

void SecureBytes::wipe() noexcept { secureWipe(data_.get(), capacity_); }

void SecureBytes::clear() noexcept {
    // Must come first, as it needs both the pointer and the capacity that the next lines drop.
    wipe();
    data_.reset();
    size_ = 0;
    capacity_ = 0;
}

void SecureBytes::reserve(std::size_t capacity) {
    if (capacity <= capacity_) {
        return;
    }
    std::unique_ptr<std::uint8_t[]> grown(new std::uint8_t[capacity]());
    if (size_ > 0) {
        std::memcpy(grown.get(), data_.get(), size_);
    }
    // The old block is wiped once its bytes are copied, because the assignment below frees it.
    wipe();
    data_ = std::move(grown);
    capacity_ = capacity;
}

void SecureBytes::resize(std::size_t size) {
    if (size > capacity_) {
        // Growing by half keeps repeated appends cheap: from capacity 100, a size of 101 reserves
        // 150, and a size of 200 reserves 200.
        reserve(std::max(size, capacity_ + capacity_ / 2));
    }
    if (size < size_) {
        // Clearing the cut tail means that growing again within the capacity shows zeros there,
        // not old bytes.
        secureWipe(data_.get() + size, size_ - size);
    }
    size_ = size;
}

// The source must not lie inside this buffer: growth wipes and frees the old block before the
// copy.
void SecureBytes::append(const std::uint8_t* bytes, std::size_t count) {
    if (count == 0) {
        return;
    }
    const std::size_t old = size_;
    resize(size_ + count);
    std::memcpy(data_.get() + old, bytes, count);
}

} // namespace vextrel
