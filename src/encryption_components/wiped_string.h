#pragma once

#include "vextrel/secure_bytes.h"

#include <string>

namespace vextrel {

// Overwrites the characters of a string holding key material (a message seed, a padding
// text) when the scope that made it ends, on every way out.
class WipedString {
public:
    explicit WipedString(std::string& text) noexcept : text_(text) {}
    ~WipedString() { secureWipe(text_.data(), text_.size()); }
    WipedString(const WipedString&) = delete;
    WipedString& operator=(const WipedString&) = delete;

private:
    std::string& text_;
};

} // namespace vextrel
