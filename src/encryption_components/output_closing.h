#pragma once

#include "vextrel/exclusive_output_file.h"

#include <optional>

namespace vextrel {

// Closes an output on a way out that has already failed: the file is released and a further
// failure adds nothing to the line already chosen.
inline void closeAfterFailure(std::optional<OutputStream>& output) noexcept {
    if (output.has_value() && output->close) {
        try {
            output->close();
        } catch (...) {
        }
    }
    output.reset();
}

// Closes an output on the way to a success line; throws if the close fails.
inline void closeForSuccess(std::optional<OutputStream>& output) {
    OutputStream closing = std::move(*output);
    output.reset();
    closing.close();
}

} // namespace vextrel
