#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <ranges>
#include <span>
#include <string_view>

namespace vextrel {

// Overwrites memory in a way the compiler may not drop.
void secureWipe(void* data, std::size_t size) noexcept;

// Asks for huge pages behind a large buffer not yet written (where the system offers them), so
// that its first write takes a few page faults instead of thousands. Only a hint.
void adviseLargePages(void* data, std::size_t size) noexcept;

// The one way to wipe a buffer that is not a SecureBytes on every way out of a scope, an
// exception included. Given a container (a string, an array, a vector), it wipes what the
// container holds when the scope ends, so a string that grew inside the scope is wiped whole.
class WipeOnExit {
public:
    WipeOnExit(void* data, std::size_t size) noexcept : target_(data), size_(size) {}
    template <std::ranges::contiguous_range Container>
    explicit WipeOnExit(Container& container) noexcept
        : target_(&container), wipeContainer_([](void* c) {
              auto& held = *static_cast<Container*>(c);
              secureWipe(std::ranges::data(held),
                         std::ranges::size(held) * sizeof(std::ranges::range_value_t<Container>));
          }) {}
    ~WipeOnExit() {
        if (wipeContainer_ != nullptr) {
            wipeContainer_(target_);
        } else {
            secureWipe(target_, size_);
        }
    }
    // The contents were handed on (moved into a result): the end of the scope leaves them.
    void release() noexcept {
        target_ = nullptr;
        size_ = 0;
        wipeContainer_ = nullptr;
    }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    void* target_;
    std::size_t size_ = 0;
    void (*wipeContainer_)(void*) = nullptr;
};

// A byte buffer for key material and plain text. Its contents are overwritten with zeros
// whenever they are given up: on destruction, clear(), reallocation, assignment and when
// moved from, so no stale copy of a secret is left behind in freed memory.
class SecureBytes {
public:
    SecureBytes() noexcept = default;
    explicit SecureBytes(std::size_t size);
    SecureBytes(const std::uint8_t* data, std::size_t size);
    explicit SecureBytes(std::span<const std::uint8_t> bytes)
        : SecureBytes(bytes.data(), bytes.size()) {}
    explicit SecureBytes(std::string_view text);
    SecureBytes(std::initializer_list<std::uint8_t> bytes);
    // A buffer the caller overwrites completely before reading it (the cipher streams): skips
    // the zero fill, which costs a measurable share of a stream derivation.
    static SecureBytes uninitialized(std::size_t size);
    ~SecureBytes();

    SecureBytes(const SecureBytes& other);
    SecureBytes& operator=(const SecureBytes& other);
    SecureBytes(SecureBytes&& other) noexcept;
    SecureBytes& operator=(SecureBytes&& other) noexcept;

    std::uint8_t* data() noexcept { return data_; }
    const std::uint8_t* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    std::size_t capacity() const noexcept { return capacity_; }
    bool empty() const noexcept { return size_ == 0; }
    std::uint8_t& operator[](std::size_t i) noexcept { return data_[i]; }
    const std::uint8_t& operator[](std::size_t i) const noexcept { return data_[i]; }
    std::uint8_t* begin() noexcept { return data(); }
    std::uint8_t* end() noexcept { return data() + size_; }
    const std::uint8_t* begin() const noexcept { return data(); }
    const std::uint8_t* end() const noexcept { return data() + size_; }
    std::span<std::uint8_t> span() noexcept { return {data(), size_}; }
    std::span<const std::uint8_t> span() const noexcept { return {data(), size_}; }

    // Zeros the contents and keeps the size.
    void wipe() noexcept;
    // Zeros the contents and releases them.
    void clear() noexcept;
    void reserve(std::size_t capacity);
    // Grows with zero bytes or drops (and zeros) the tail.
    void resize(std::size_t size);
    void append(const std::uint8_t* bytes, std::size_t count);
    void append(std::span<const std::uint8_t> bytes) { append(bytes.data(), bytes.size()); }
    void push_back(std::uint8_t byte) { append(&byte, 1); }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace vextrel
