#pragma once

// The file helpers every suite shares: a temporary folder of a test's own, and whole-file reads
// and writes.

#include "portable_files.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vextrel::test {

// A fresh, empty folder of its own under the system's temporary folder, removed with all it
// holds when the object goes.
class TempFolder {
public:
    explicit TempFolder(std::string_view prefix = "vextrel-test")
        : path_(makeTemporaryFolder(std::string(prefix) + "-")) {}
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The whole file as bytes (Bytes is std::string or std::vector<std::uint8_t>); empty when it
// cannot be opened, so a missing file shows as a difference from what the test expected.
template <typename Bytes = std::vector<std::uint8_t>>
Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string readFileText(const std::filesystem::path& path) {
    return readFile<std::string>(path);
}

// Writes the whole file, replacing what was there.
inline void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write test file " + path.string());
    }
}

} // namespace vextrel::test
