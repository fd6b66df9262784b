#pragma once

// The batch target's scenario: what an input's bytes decode into (the mode, the engine's
// options, what goes wrong and the inputs), and the folders set out for it: the inputs written,
// encrypted or damaged, and the write folder's occupants. The byte layout is in batch.cpp.

#include "file_engine_tuning.h"
#include "support/fault_points.h"
#include "vextrel/file_engine.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string_view>
#include <vector>

namespace vextrel::fuzz::batch {

namespace fs = std::filesystem;

enum class Mode { encrypt, decrypt, verify };
enum class Kind { missing, empty, folder, plain, encrypted, damaged, again, oddName };
enum class Disruption {
    none,
    cancel,
    failWrite,
    failFlush,
    failClose,
    grow,
    shrink,
    targetTaken,
    folderMoved,
    systemFault
};

// A call at a fault point that fails (Disruption::systemFault).
struct SystemFault {
    faults::Point point{};
    int fault = 0;
    std::uint64_t writebackStep = 0; // 0: the product's
};

// One input as its two bytes give it.
struct InputSpec {
    std::uint8_t kind;
    std::uint8_t length;
};

struct Scenario {
    Mode mode = Mode::encrypt;
    bool noWriteFolder = false; // the write folder is not there
    bool unknownMode = false;
    bool shortHash = false; // a password hash of another length
    FileEngineOptions options;
    FileEngineTuning tuning;
    Disruption disruption = Disruption::none;
    std::size_t n = 0;
    SystemFault fault;
    bool cancels = false; // the engine is told to stop at its n-th question
    std::vector<InputSpec> specs;
    std::span<const std::uint8_t> source; // what the plain bytes are made of
};

Scenario decodeScenario(const std::uint8_t* data, std::size_t size);

struct Input {
    Kind kind;
    fs::path path;
    std::vector<std::uint8_t> plain; // what an encrypted input decrypts to
    std::string_view entry;          // what a folder-kind input is, in its line
};

// What the write folder held before the batch, or a file that took a name meanwhile: the
// batch must leave each as it found it.
enum class Occupant { file, folder, danglingLink, namedPipe };
struct Precious {
    Occupant kind = Occupant::file;
    std::vector<std::uint8_t> bytes; // a file's
    fs::path leadsTo;                // where a link leads: nothing may appear there
};

// The folders of one run, as set out: "in" holds the inputs, "out" is the write folder.
struct Setting {
    fs::path root;
    fs::path inFolder;
    fs::path outFolder;
    std::vector<Input> inputs;
    std::map<fs::path, Precious> precious;      // by name in the write folder
    std::map<fs::path, fs::path> inputOfTarget; // by the output's final path
};

// A fresh folder for the run, with the scenario's inputs and occupants; setup encrypts the
// inputs that are encrypted files.
Setting setOut(const Scenario& scenario, const FileEngine& setup);

// The name an input's output takes in the write folder.
fs::path targetNameOf(const fs::path& input, Mode mode);

// count bytes: source repeated or, when it is empty, a xorshift sequence from seed.
std::vector<std::uint8_t> patternBytes(std::size_t count, std::span<const std::uint8_t> source,
                                       std::uint32_t seed);

// A regular file's bytes; nothing for anything else or nothing at all.
std::vector<std::uint8_t> contentOf(const fs::path& path);

} // namespace vextrel::fuzz::batch
