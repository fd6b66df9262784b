// One engine run as a whole process, with chosen speed-ups turned off, for the A/B table of
// make bench (scripts/bench-mechanisms). Not part of the product.
//
//   vextrel_ab_driver [--without NAME]... text BYTES
//   vextrel_ab_driver [--without NAME]... encrypt|decrypt WRITE_FOLDER FILE
//
// NAME is one of the switches of tuning.h, spelled as below.
#include "support/tuning.h"
#include "vextrel/file_engine.h"
#include "vextrel/gearbox.h"
#include "vextrel/text_engine.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

namespace {

int usage() {
    std::fputs("usage: vextrel_ab_driver [--without NAME]... text BYTES\n"
               "       vextrel_ab_driver [--without NAME]... encrypt|decrypt FOLDER FILE\n",
               stderr);
    return 2;
}

// Maps each spelling to a pointer to the matching Tuning member; an unknown name returns false and
// leaves t as it was.
bool turnOff(vextrel::Tuning& t, std::string_view name) {
    const std::map<std::string_view, bool vextrel::Tuning::*> switches = {
        {"chain-trades", &vextrel::Tuning::chainTrades},
        {"huge-pages", &vextrel::Tuning::hugePages},
        {"writeback-kicks", &vextrel::Tuning::writebackKicks},
    };
    const auto found = switches.find(name);
    if (found == switches.end()) {
        return false;
    }
    t.*(found->second) = false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    vextrel::Tuning switches;
    int i = 1;
    // The i + 1 < argc test ensures a name follows, so a trailing --without is left as the command
    // and ends in usage().
    for (; i + 1 < argc && std::string_view(argv[i]) == "--without"; i += 2) {
        if (!turnOff(switches, argv[i + 1])) {
            std::fprintf(stderr, "vextrel_ab_driver: no switch %s\n", argv[i + 1]);
            return 2;
        }
    }
    // Set before the first Gearbox or engine call, so the whole run works under one set of
    // switches.
    vextrel::setTuning(switches);
    if (i >= argc) {
        return usage();
    }
    const std::string_view command = argv[i];
    // The fixed password gives separate encrypt and decrypt processes the same hash. Whichever
    // branch runs moves it out, and both return.
    vextrel::SecureBytes hash =
        vextrel::Gearbox().basicPasswordHash(std::string_view("bench password"));
    if (command == "text" && i + 2 == argc) {
        // Text that is not a number parses as 0 and gives an empty message.
        std::string text(static_cast<std::size_t>(std::strtoull(argv[i + 1], nullptr, 10)), 'a');
        for (std::size_t k = 0; k < text.size(); ++k) {
            // Repeats a to z: k = 27 gives 'b'.
            text[k] = static_cast<char>('a' + k % 26);
        }
        vextrel::TextArguments arguments{std::move(hash), std::move(text)};
        const vextrel::TextResult result = vextrel::TextEngine().textEncryptor(arguments);
        return result.size() == 2 ? 0 : 1;
    }
    if ((command == "encrypt" || command == "decrypt") && i + 3 == argc) {
        vextrel::FileEngineOptions options;
        // No pause, so the timed process spends none of its life waiting between files.
        options.pauseBetweenFiles = std::chrono::milliseconds(0);
        vextrel::FileBatchArguments arguments{
            std::move(hash), argv[i + 1], {argv[i + 2]}, std::string(command)};
        const std::vector<std::string> lines = vextrel::FileEngine(options).manager(arguments);
        // One file must yield exactly one line; a leading '*' counts as failure and exits with 1,
        // while usage errors exit with 2.
        return lines.size() == 1 && !lines[0].starts_with('*') ? 0 : 1;
    }
    return usage();
}
