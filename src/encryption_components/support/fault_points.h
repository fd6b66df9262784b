#pragma once

// Fault points: the places where the engine meets the operating system, OpenSSL and the
// allocator. In the library the tests and fuzz targets link (built with VEXTREL_FAULT_POINTS), a
// test can make the N-th call at one point fail with an error number of its choosing, or move
// fewer bytes than asked, to reach the engine's failure paths. In every other build each check
// below is a constant zero and compiles away: the product's calls are the system's own.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <system_error>

namespace vextrel::faults {

enum class Point : std::uint8_t {
    openFolder,   // opening the write folder
    inspect,      // the status of an opened folder or input file (POSIX)
    lookUp,       // looking a name up in the write folder
    openInput,    // opening an input file
    readInput,    // each read (or seek) of an input file
    writeOutput,  // each write to an output file
    flushOutput,  // putting an output's bytes on the device
    closeOutput,  // closing an output file
    publish,      // renaming an output to its final name without replacing
    link,         // the second way to publish: a link under the final name (POSIX)
    remove,       // removing a temporary name
    allocate,     // secure memory
    digest,       // OpenSSL SHA-256 and SHA-512 calls
    random,       // the secure random source
    createOutput, // creating an output file under its temporary name
    flushFolder,  // putting the write folder's new entry on the device (POSIX)
};
inline constexpr std::size_t kPointCount = 16;

// What a faulting call does besides failing with an error number: moves half the bytes it was
// asked for (a short write or read), or none (a write that makes no progress, a read that meets
// the end of the file).
inline constexpr int kShortTransfer = -1;
inline constexpr int kNothingTransferred = -2;

// The error number a fault gives a call that moves no bytes.
constexpr int errorOf(int fault) noexcept {
    return fault > 0 ? fault : EIO;
}

#ifdef VEXTREL_FAULT_POINTS

// The nth call from now at point (1 the next one) gives fault: an error number or one of the
// kinds above. It fires once; arming again replaces it.
void arm(Point point, std::uint64_t nth, int fault) noexcept;
void disarm() noexcept;
// Whether the armed fault has fired.
bool fired() noexcept;
// Called at the point: 0 lets the call go ahead, anything else is the fault it gives.
int injected(Point point) noexcept;
// The writeback step of an output file: a test may shrink it (0 restores the product's), so
// that small files take the writeback path.
void setWritebackStep(std::uint64_t bytes) noexcept;
std::uint64_t writebackStep(std::uint64_t product) noexcept;

#else

constexpr int injected(Point) noexcept {
    return 0;
}
constexpr std::uint64_t writebackStep(std::uint64_t product) noexcept {
    return product;
}

#endif

// For a call that moves count bytes: the error number it fails with, or 0 and count cut to what
// the call may move.
inline int injectedTransfer(Point point, std::size_t& count) noexcept {
    const int fault = injected(point);
    if (fault == kShortTransfer) {
        count = count > 1 ? count / 2 : count;
        return 0;
    }
    if (fault == kNothingTransferred) {
        count = 0;
        return 0;
    }
    return fault;
}

// The system call, unless a fault is armed at point: then it fails as a POSIX call would, with
// the fault's error number in errno and -1 returned.
template <typename Call>
auto callUnlessInjected(Point point, Call call) -> decltype(call()) {
    if (const int fault = injected(point); fault != 0) {
        errno = errorOf(fault);
        return -1;
    }
    return call();
}

// A fault armed at point fails the call as the system would: with its error number.
inline void failIfInjected(Point point, const char* what) {
    if (const int fault = injected(point); fault != 0) {
        throw std::system_error(errorOf(fault), std::generic_category(), what);
    }
}

// Whether a call that says ok succeeded: a fault armed at point makes it a failure.
inline bool succeeded(Point point, bool ok) noexcept {
    return ok && injected(point) == 0;
}

} // namespace vextrel::faults
