#include "vextrel/process_protection.h"

#include "support/platform.h"

namespace vextrel {

void keepOutOfCrashDumps() noexcept {
#ifdef _WIN32
    // SEM_NOGPFAULTERRORBOX: a crash does not invoke Windows Error Reporting, so neither its
    // dialog nor a LocalDumps minidump sees the process memory. WerAddExcludedApplication
    // would do the same through a registry entry that outlives the process; this program
    // writes no state of its own. SEM_FAILCRITICALERRORS keeps error boxes from holding a
    // process with key material alive.
    SetErrorMode(GetErrorMode() | SEM_NOGPFAULTERRORBOX | SEM_FAILCRITICALERRORS);
#else
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
#if defined(__linux__)
    // The core_pattern may hand a dump to a helper (systemd-coredump, apport) regardless of
    // RLIMIT_CORE; a non-dumpable process is never dumped.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
#endif
}

void lockInMemory(const void* data, std::size_t size) noexcept {
    if (data == nullptr || size == 0) {
        return;
    }
#ifdef _WIN32
    VirtualLock(const_cast<void*>(data), size);
#else
    mlock(data, size);
#endif
}

} // namespace vextrel
