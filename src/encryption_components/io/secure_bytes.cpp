#include "vextrel/secure_bytes.h"
#include "support/tuning.h"

#include "support/fault_points.h"
#include "support/platform.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vextrel {
namespace {

// Strings this long (a large ciphertext or plain text) are advised into huge pages where they
// lie (adviseLargePages).
constexpr std::size_t kHugeThreshold = std::size_t{4} << 20;
constexpr std::size_t kHugeAlignment = std::size_t{2} << 20;

#if defined(__linux__)
// Buffers from this size on get a mapping of their own in whole huge pages: streams, file
// chunks and kept stream pieces. A first write to a 4 kB page costs a page fault, which on some
// virtual machines takes over 10 us (a fresh 1 MiB buffer: 3-4 ms); one huge page costs about
// as much as ten of them and covers 2 MiB. Where the system has no huge page to give, the
// mapping falls back to small pages and costs what malloc's would.
constexpr std::size_t kMappedFrom = std::size_t{256} << 10;

std::size_t mappedLength(std::size_t size) {
    return (size + kHugeAlignment - 1) & ~(kHugeAlignment - 1);
}

std::uint8_t* mapBytes(std::size_t size) {
    const std::size_t length = mappedLength(size);
    if (length < size || length + kHugeAlignment < length) {
        throw std::bad_alloc();
    }
    // One huge page more than needed, to cut an aligned run of huge pages out of it.
    void* raw = faults::injected(faults::Point::allocate) != 0
                    ? MAP_FAILED
                    : mmap(nullptr, length + kHugeAlignment, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        throw std::bad_alloc();
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (begin + kHugeAlignment - 1) & ~(kHugeAlignment - 1);
    const std::uintptr_t end = begin + length + kHugeAlignment;
    if (aligned > begin) {
        munmap(raw, aligned - begin);
    }
    if (end > aligned + length) {
        munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    }
    madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<std::uint8_t*>(aligned);
}
#endif

std::uint8_t* allocateBytes(std::size_t size) {
    if (size == 0) {
        return nullptr;
    }
#if defined(__linux__)
    if (size >= kMappedFrom && tuning().hugePages) {
        return mapBytes(size);
    }
#endif
    void* p = faults::injected(faults::Point::allocate) != 0 ? nullptr : std::malloc(size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return static_cast<std::uint8_t*>(p);
}

// Gives back what allocateBytes(capacity) returned.
void releaseBytes(std::uint8_t* data, std::size_t capacity) noexcept {
#if defined(__linux__)
    if (data != nullptr && capacity >= kMappedFrom && tuning().hugePages) {
        munmap(data, mappedLength(capacity));
        return;
    }
#endif
    (void)capacity;
    std::free(data);
}

} // namespace

void adviseLargePages(void* data, std::size_t size) noexcept {
#if defined(__linux__)
    if (size < kHugeThreshold || !tuning().hugePages) {
        return;
    }
    // Only whole huge pages inside the buffer: the advice applies to whole pages, and the
    // partial ones at either end may be shared with other allocations.
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kHugeAlignment - 1) & ~(kHugeAlignment - 1);
    const std::uintptr_t last = (begin + size) & ~(kHugeAlignment - 1);
    if (first < last) {
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#else
    (void)data;
    (void)size;
#endif
}

void secureWipe(void* data, std::size_t size) noexcept {
    if (data != nullptr && size > 0) {
        OPENSSL_cleanse(data, size);
    }
}

SecureBytes SecureBytes::uninitialized(std::size_t size) {
    SecureBytes b;
    b.data_ = allocateBytes(size);
    b.size_ = size;
    b.capacity_ = size;
    return b;
}

SecureBytes::SecureBytes(std::size_t size) : SecureBytes(uninitialized(size)) {
    if (size > 0) {
        std::memset(data_, 0, size);
    }
}

SecureBytes::SecureBytes(const std::uint8_t* bytes, std::size_t size)
    : SecureBytes(uninitialized(size)) {
    if (size > 0) {
        std::memcpy(data_, bytes, size);
    }
}

SecureBytes::SecureBytes(std::string_view text)
    : SecureBytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()) {}

SecureBytes::SecureBytes(std::initializer_list<std::uint8_t> bytes)
    : SecureBytes(uninitialized(bytes.size())) {
    std::copy(bytes.begin(), bytes.end(), data_);
}

SecureBytes::~SecureBytes() {
    clear();
}

SecureBytes::SecureBytes(const SecureBytes& other) : SecureBytes(other.data(), other.size()) {}

SecureBytes& SecureBytes::operator=(const SecureBytes& other) {
    if (this != &other) {
        SecureBytes copy(other);
        *this = std::move(copy);
    }
    return *this;
}

SecureBytes::SecureBytes(SecureBytes&& other) noexcept
    : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
    other.data_ = nullptr;
    other.size_ = 0;
    other.capacity_ = 0;
}

SecureBytes& SecureBytes::operator=(SecureBytes&& other) noexcept {
    if (this != &other) {
        clear();
        data_ = other.data_;
        size_ = other.size_;
        capacity_ = other.capacity_;
        other.data_ = nullptr;
        other.size_ = 0;
        other.capacity_ = 0;
    }
    return *this;
}

void SecureBytes::wipe() noexcept {
    secureWipe(data_, capacity_);
}

void SecureBytes::clear() noexcept {
    wipe();
    releaseBytes(data_, capacity_);
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
}

void SecureBytes::reserve(std::size_t capacity) {
    if (capacity <= capacity_) {
        return;
    }
    // The room past the size is left as it comes: resize zeros what it brings into the size.
    // A buffer locked right after reserving (a password line) is then populated by the lock in
    // one call, where a zero fill here would fault each page in on its own.
    std::uint8_t* grown = allocateBytes(capacity);
    if (size_ > 0) {
        std::memcpy(grown, data_, size_);
    }
    wipe();
    releaseBytes(data_, capacity_);
    data_ = grown;
    capacity_ = capacity;
}

void SecureBytes::resize(std::size_t size) {
    if (size > capacity_) {
        reserve(std::max(size, capacity_ + capacity_ / 2));
    }
    if (size > size_) {
        std::memset(data_ + size_, 0, size - size_);
    } else if (size < size_) {
        secureWipe(data_ + size, size_ - size);
    }
    size_ = size;
}

void SecureBytes::append(const std::uint8_t* bytes, std::size_t count) {
    if (count == 0) {
        return;
    }
    if (size_ + count > capacity_) {
        reserve(std::max(size_ + count, capacity_ + capacity_ / 2));
    }
    std::memcpy(data_ + size_, bytes, count);
    size_ += count;
}

} // namespace vextrel
