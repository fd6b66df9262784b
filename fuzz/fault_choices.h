#pragma once

// The failures a fuzz input can arm at a fault point: error numbers the engine tells apart,
// EINTR (a call to repeat), and a transfer cut short or moving nothing.

#include "support/fault_points.h"

#include <cerrno>
#include <cstdint>
#include <iterator>
#include <system_error>

namespace vextrel::fuzz {

inline constexpr int kFaults[] = {EIO,
                                  ENOSPC,
                                  EACCES,
                                  EPERM,
                                  static_cast<int>(std::errc::too_many_symbolic_link_levels),
                                  EINTR,
                                  EINVAL,
                                  faults::kShortTransfer,
                                  faults::kNothingTransferred};

// The failure an input byte chooses.
inline int chooseFault(std::uint8_t byte) {
    return kFaults[byte % std::size(kFaults)];
}

} // namespace vextrel::fuzz
