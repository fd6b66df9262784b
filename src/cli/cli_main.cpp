// vextrel-cli: a thin front on the same engines as the window application, for scripts and
// machines without a desktop. It holds no cipher or format logic of its own.
#include "cli_run.h"
#include "vextrel/process_protection.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // Before any password is read: a crash must not leave it, or its hash, in a dump.
    vextrel::keepOutOfCrashDumps();
    // Whatever runs out (memory for a long input, threads), the run ends with a message and a
    // status a script can read, never with an abort.
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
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
