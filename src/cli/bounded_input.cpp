#include "bounded_input.h"

#include <algorithm>
#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace vextrel::cli {
namespace {

constexpr std::size_t kFirstCapacity = std::size_t{1} << 16;

} // namespace

StandardInput readStandardInput(std::size_t limit) {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    // Unbuffered: the text goes straight into a buffer that wipes itself, with no stray copy
    // in a stdio buffer.
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    const std::size_t most = limit + 1;
    SecureBytes bytes;
    for (;;) {
        if (bytes.size() == most) {
            return {StandardInput::Status::TooLong, {}};
        }
        if (bytes.size() == bytes.capacity()) {
            // Doubling keeps the copies few; SecureBytes wipes each buffer it gives up.
            bytes.reserve(std::min(most, std::max(kFirstCapacity, 2 * bytes.capacity())));
        }
        const std::size_t start = bytes.size();
        bytes.resize(bytes.capacity());
        const std::size_t got = std::fread(bytes.data() + start, 1, bytes.size() - start, stdin);
        bytes.resize(start + got);
        if (got == 0) {
            if (std::ferror(stdin) != 0) {
                return {StandardInput::Status::Failed, {}};
            }
            return {StandardInput::Status::Read, std::move(bytes)};
        }
    }
}

} // namespace vextrel::cli
