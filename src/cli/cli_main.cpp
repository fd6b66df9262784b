// vextrel-cli: a thin front on the same engines as the window application, for scripts and
// machines without a desktop. It holds no cipher or format logic of its own.
#include "cli_options.h"
#include "cli_run.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return vextrel::cli::run(args);
}
