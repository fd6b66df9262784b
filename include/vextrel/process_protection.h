#pragma once

#include <cstddef>

namespace vextrel {

// Keeps the password hash, the streams and plain text out of a crash dump: on Linux the
// process is made non-dumpable (which also keeps other processes of the same user from
// attaching to it or reading its memory through /proc) and its core-file limit is set to 0;
// on Windows, Windows Error Reporting is not invoked for a crash, so it writes no dump.
// Called first thing in main() by both fronts. Nothing is persisted: the settings end with
// the process.
void keepOutOfCrashDumps() noexcept;

// Asks the system to keep these bytes out of swap (mlock, VirtualLock). Best effort: where
// the system refuses (a low RLIMIT_MEMLOCK, a small working set) the bytes simply stay
// unlocked. The pages stay locked until the process ends.
void lockInMemory(const void* data, std::size_t size) noexcept;

} // namespace vextrel
