// vextrel-cli: a thin front on the same engines as the window application, for scripts and
// machines without a desktop. It holds no cipher or format logic of its own.
#include "cli_run.h"
#include "console_text.h"
#include "vextrel/process_protection.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace {

template <typename Char>
int runArguments(int argc, Char** argv) {
    // Before any password is read: a crash must not leave it, or its hash, in a dump.
    vextrel::keepOutOfCrashDumps();
    vextrel::cli::useBinaryStandardStreams();
    // Whatever runs out (memory for a long input, threads), the run ends with a message and a
    // status a script can read, never with an abort.
    try {
        std::vector<std::string> args;
        for (int i = 1; i < argc; ++i) {
#ifdef _WIN32
            args.push_back(vextrel::cli::utf8FromWide(argv[i]));
#else
            args.emplace_back(argv[i]);
#endif
        }
        return vextrel::cli::run(args);
    } catch (const std::bad_alloc&) {
        std::fputs("vextrel-cli: out of memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vextrel-cli: %s\n", e.what());
    } catch (...) {
        std::fputs("vextrel-cli: unexpected failure\n", stderr);
    }
    return vextrel::cli::kExitEngineFailure;
}

} // namespace

#ifdef _WIN32
// The arguments as the system holds them, UTF-16: the narrow argv of main would hold them in
// the ANSI code page, where most names outside Western Europe cannot be written.
int wmain(int argc, wchar_t** argv) {
    return runArguments(argc, argv);
}
#else
int main(int argc, char** argv) {
    return runArguments(argc, argv);
}
#endif
