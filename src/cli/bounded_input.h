#pragma once

#include "vextrel/secure_bytes.h"

#include <cstddef>

namespace vextrel::cli {

struct StandardInput {
    enum class Status { Read, TooLong, Failed };
    Status status = Status::Failed;
    SecureBytes bytes; // all of standard input when Read; nothing otherwise
};

// Reads standard input to its end, but never more than limit + 1 bytes: when that byte
// arrives, the input is refused as TooLong and nothing further is read. Memory grows with
// what was read, not with the limit.
StandardInput readStandardInput(std::size_t limit);

} // namespace vextrel::cli
