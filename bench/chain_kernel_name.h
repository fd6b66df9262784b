#pragma once

#include "vextrel/sha512_chain.h"

namespace vextrel {

// How the benchmarks label a chain kernel.
inline const char* chainKernelName(ChainKernel kernel) noexcept {
    switch (kernel) {
    case ChainKernel::measured:
        return "measured";
    case ChainKernel::twoThreads:
        return "two threads";
    case ChainKernel::paired:
        return "paired vector";
    }
    return "?";
}

} // namespace vextrel
