// The batch layer: manager() and verifier() over one to three inputs of every kind, with a
// progress observer, a cancel, a failing output, an input that changes under the engine, a
// target that appears while its output is written, a write folder moved away, or a system,
// OpenSSL or allocation call that fails (a fault point of the engine). Whatever
// happens, every line is one the input allows, progress never goes back or past its total,
// and the folders hold only what the lines report: nothing overwritten or written through a
// link, no unfinished output but one its line names, every output reported written there,
// complete and its owner's alone.
//
//   byte 0   bits 0-1: encrypt, decrypt, verify, decrypt; bit 2 is not read;
//            bits 3-4: one, two or three inputs; bits 5-7: 5 a write folder that is not there,
//            6 an unknown mode, 7 a password hash of another length
//   byte 1   chunk size, 344 + 4 b; byte 2: check-block size, 1 + 3 b
//   byte 3   what goes wrong (% 10): nothing, a cancel at the N-th time the engine asks, the
//            N-th write fails, the (N % 4)-th output's close fails before or after its flush,
//            the input of the (N % 3)-th output grows or shrinks (or, from N = 128, is replaced
//            by another file) before its (N / 3 % 4)-th write, a file takes the (N % 3)-th
//            output's name, the write folder moves away when the (N % 3)-th output is created,
//            or the (N + 1)-th call at a fault point fails
//   byte 4   N
//   for a failing call only, two bytes: the fault point (bits 0-3; bits 4-7, when not 0,
//            shrink the output's writeback step to 512 times them); the fault (bits 0-6, % 9:
//            EIO, ENOSPC, EACCES, EPERM, ELOOP, EINTR, EINVAL, a short transfer, nothing
//            transferred); bit 7: the first call at the point fails instead, and a cancel
//            comes at the N-th time the engine asks
//   per input, two bytes: the kind (bits 0-2: missing, empty, a folder, plain bytes, an
//            encrypted file, a damaged one, the previous input again, an odd name), a name with
//            ".vextrel" (bit 3), its target name already taken (bit 4) by a file, a folder, a
//            link that leads nowhere or a named pipe (bits 6-7), its first temporary name left
//            by an earlier run (bit 5); the length, 1 + 8 b
//            (for a folder: a named pipe instead when b is odd; for an odd name: "..vextrel",
//            "...vextrel", or a name of 200 to 263 bytes, 180 to 211 on Windows)
//            (links and named pipes only where the system makes them; a file elsewhere)
//   rest     the plain bytes
#include "fault_choices.h"
#include "file_engine_tuning.h"
#include "file_lines.h"
#include "fuzz_support.h"
#include "support/fault_points.h"
#include "test_files.h"
#include "vextrel/file_engine.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using namespace vextrel;
namespace fs = std::filesystem;

constexpr std::size_t kSteps = 16;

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

struct Input {
    Kind kind;
    fs::path path;
    std::vector<std::uint8_t> plain; // what an encrypted input decrypts to
    std::string_view entry;          // what a folder-kind input is, in its line
};

// A named pipe at path; false where the system has none.
bool makeNamedPipe(const fs::path& path) {
#ifdef _WIN32
    (void)path;
    return false;
#else
    return ::mkfifo(path.c_str(), S_IRUSR | S_IWUSR) == 0;
#endif
}

// What the write folder held before the batch, or a file that took a name meanwhile: the
// batch must leave each as it found it.
enum class Occupant { file, folder, danglingLink, namedPipe };
struct Precious {
    Occupant kind = Occupant::file;
    std::vector<std::uint8_t> bytes; // a file's
    fs::path leadsTo;                // where a link leads: nothing may appear there
};

// Puts the occupant at path; a file takes the place of a link or a pipe the system will not
// make.
Precious occupy(const fs::path& path, Occupant kind, std::vector<std::uint8_t> bytes,
                const fs::path& leadsTo) {
    Precious p{kind, {}, {}};
    switch (kind) {
    case Occupant::folder:
        fs::create_directory(path);
        return p;
    case Occupant::danglingLink:
#ifdef _WIN32
        // mingw's std::filesystem cannot read a link back: a file stands in.
        (void)leadsTo;
#else
        if (test::makeSymlink(leadsTo, path)) {
            p.leadsTo = leadsTo;
            return p;
        }
#endif
        break;
    case Occupant::namedPipe:
        if (makeNamedPipe(path)) {
            return p;
        }
        break;
    case Occupant::file:
        break;
    }
    test::writeFile(path, bytes);
    return {Occupant::file, std::move(bytes), {}};
}

bool untouched(const fs::path& path, const Precious& p) {
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(path, ec).type();
    switch (p.kind) {
    case Occupant::folder:
        return type == fs::file_type::directory && fs::is_empty(path, ec);
    case Occupant::danglingLink:
        return type == fs::file_type::symlink && fs::read_symlink(path, ec) == p.leadsTo &&
               !fs::exists(fs::symlink_status(p.leadsTo, ec));
    case Occupant::namedPipe:
        return type == fs::file_type::fifo;
    case Occupant::file:
        break;
    }
    return type == fs::file_type::regular && test::readFile(path) == p.bytes;
}

std::string shown(const fs::path& path) {
    std::string line = FileEngine::displayPath(path);
#ifdef _WIN32
    std::replace(line.begin(), line.end(), '/', '\\');
#endif
    return line;
}

std::vector<std::uint8_t> patternBytes(std::size_t count, std::span<const std::uint8_t> source,
                                       std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(count);
    std::uint32_t x = 2463534242u ^ seed;
    for (std::size_t i = 0; i < count; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = source.empty() ? static_cast<std::uint8_t>(x) : source[i % source.size()];
    }
    return bytes;
}

std::vector<std::uint8_t> contentOf(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) ? test::readFile(path) : std::vector<std::uint8_t>{};
}

enum class Change { grow, shrink, replace };

// Appends a byte, cuts the file to half, or puts a copy in its place; false where the system
// refuses (Windows, while the engine holds the file).
bool changeFile(const fs::path& path, Change change) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) {
        return false;
    }
    if (change == Change::replace) {
        fs::path copy = path;
        copy += ".copy";
        fs::copy_file(path, copy, ec);
        if (!ec) {
            fs::rename(copy, path, ec);
        }
        return !ec;
    }
    if (change == Change::grow) {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out.put('+');
        out.flush();
        return static_cast<bool>(out);
    }
    fs::resize_file(path, size / 2, ec);
    return !ec;
}

// What the fault-injecting wrapper saw, per final path of an output.
struct OutputLog {
    std::map<fs::path, std::vector<std::uint8_t>> inputAtCreation;
    std::set<fs::path> faulted;
    std::set<fs::path> inputChanged;
    std::set<fs::path> changedInputs;                    // by input path
    std::map<fs::path, std::vector<std::uint8_t>> taken; // files that took a final name
    std::optional<fs::path> folderMovedDuring;
};

OutputWrapper wrapper(Disruption disruption, std::size_t n, const fs::path& movedTo,
                      const std::map<fs::path, fs::path>& inputOfTarget,
                      const std::shared_ptr<OutputLog>& log) {
    auto outputs = std::make_shared<std::size_t>(0);
    auto writes = std::make_shared<std::size_t>(0);
    return [=](const fs::path& target, OutputStream real) {
        const std::size_t index = (*outputs)++;
        const fs::path input = inputOfTarget.at(target);
        log->inputAtCreation[target] = contentOf(input);
        if (disruption == Disruption::targetTaken && index == n % 3) {
            const std::vector<std::uint8_t> bytes = patternBytes(7, {}, 7);
            test::writeFile(target, bytes);
            log->taken[target] = bytes;
        }
        std::error_code ec;
        if (disruption == Disruption::folderMoved && index == n % 3) {
            fs::rename(target.parent_path(), movedTo, ec);
            if (!ec) {
                fs::create_directory(target.parent_path());
                log->folderMovedDuring = target;
            }
        }
        auto ownWrites = std::make_shared<std::size_t>(0);
        OutputStream wrapped;
        wrapped.write = [=](std::span<const std::uint8_t> bytes) {
            const std::size_t mine = (*ownWrites)++;
            if (disruption == Disruption::failWrite && ++*writes == n) {
                log->faulted.insert(target);
                throw std::system_error(std::make_error_code(std::errc::no_space_on_device));
            }
            if ((disruption == Disruption::grow || disruption == Disruption::shrink) &&
                index == n % 3 && mine == n / 3 % 4 &&
                changeFile(input, disruption == Disruption::grow ? Change::grow
                                  : n < 128                      ? Change::shrink
                                                                 : Change::replace)) {
                log->inputChanged.insert(target);
                log->changedInputs.insert(input);
            }
            real.write(bytes);
        };
        wrapped.close = [=] {
            const bool failing = index == n % 4 && (disruption == Disruption::failFlush ||
                                                    disruption == Disruption::failClose);
            if (failing && disruption == Disruption::failFlush) {
                log->faulted.insert(target);
                throw std::system_error(std::make_error_code(std::errc::io_error));
            }
            real.close();
            if (failing) {
                log->faulted.insert(target);
                throw std::system_error(std::make_error_code(std::errc::io_error));
            }
        };
        return wrapped;
    };
}

fs::path targetNameOf(const fs::path& input, Mode mode) {
    if (mode == Mode::encrypt) {
        fs::path name = input.filename();
        name += ".vextrel";
        return name;
    }
    return input.filename().stem();
}

bool endsWithExtension(const fs::path& path) {
    return FileEngine::displayPath(path).ends_with(".vextrel");
}

// The line an input gets when it is refused before any output exists, or empty.
std::string refusal(const Input& in, Mode mode) {
    const std::string s = shown(in.path);
    std::error_code ec;
    const bool file = fs::is_regular_file(in.path, ec);
    // Something at the path that is not a file is named for what it is, in either direction.
    if (in.kind == Kind::folder) {
        return std::string(kNotARegularFileLead) + std::string(in.entry) + "): " + s;
    }
    if (mode == Mode::encrypt) {
        if (!file) {
            return "*Input file not found: " + s;
        }
        if (fs::file_size(in.path) == 0) {
            return "*File is empty, cannot be encrypted: " + s;
        }
        if (endsWithExtension(in.path)) {
            return "*Encrypt target file already has the .vextrel extension, " + s +
                   " is skipped.  Not encrypted again.";
        }
        return {};
    }
    if (!file) {
        return "*File not found: " + s;
    }
    if (!endsWithExtension(in.path)) {
        return "*File does not have the .vextrel extension, " + s + " is skipped.";
    }
    const fs::path stem = in.path.filename().stem();
    if (stem == "." || stem == "..") {
        return "*Decrypt target would be the write directory or its parent, " + s + " is skipped.";
    }
    if (fs::file_size(in.path) == 0) {
        return "*File is empty and cannot be decrypted: " + s + ".";
    }
    return {};
}

struct Run {
    Mode mode;
    Disruption disruption;
    std::size_t n;
    FileEngineOptions options;
    FileEngineTuning tuning;
    std::vector<Input> inputs;
};

// "..vextrel", "...vextrel", or a long name of UTF-8 characters that may be too long for the
// file system; its temporary name has to be cut.
fs::path oddName(std::size_t i, std::uint8_t length, bool extension) {
    if (length % 4 == 0) {
        return "..vextrel";
    }
    if (length % 4 == 1) {
        return "...vextrel";
    }
    std::string name = "in" + std::to_string(i);
#ifdef _WIN32
    // Windows allows 255 UTF-16 units in a name, but wine keeps names as UTF-8 on a Linux file
    // system, where 255 bytes is the limit: names that both take, temporary names included.
    const std::size_t bytes = 180 + length % 32;
#else
    const std::size_t bytes = 200 + length % 64;
#endif
    while (name.size() + 2 + 4 <= bytes) {
        name += "\xc3\xa9";
    }
    name += std::string(bytes - 4 - name.size(), 'e') + ".dat";
    if (extension) {
        name += ".vextrel";
    }
    return fs::path(std::u8string(name.begin(), name.end()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };

    const std::uint8_t flags = next();
    static constexpr Mode kModes[] = {Mode::encrypt, Mode::decrypt, Mode::verify, Mode::decrypt};
    Run run;
    run.mode = kModes[flags % 4];
    const int variant = flags >> 5;
    const bool noWriteFolder = variant == 5 && run.mode != Mode::verify;
    const bool unknownMode = variant == 6 && run.mode != Mode::verify;
    const bool shortHash = variant == 7;
    run.options.pauseBetweenFiles = std::chrono::milliseconds(1);
    run.tuning.streamSteps = kSteps;
    run.tuning.chunkSize = 344 + 4 * std::size_t{next()};
    run.tuning.checkBlockSize = 1 + 3 * std::uint64_t{next()};
    static constexpr Disruption kDisruptions[] = {Disruption::none,        Disruption::cancel,
                                                  Disruption::failWrite,   Disruption::failFlush,
                                                  Disruption::failClose,   Disruption::grow,
                                                  Disruption::shrink,      Disruption::targetTaken,
                                                  Disruption::folderMoved, Disruption::systemFault};
    run.disruption = kDisruptions[next() % 10];
    run.n = next();
    faults::Point faultPoint{};
    int fault = 0;
    std::uint64_t writebackStep = 0;
    bool cancels = run.disruption == Disruption::cancel;
    if (run.disruption == Disruption::systemFault) {
        const std::uint8_t point = next();
        faultPoint = static_cast<faults::Point>((point & 15) % faults::kPointCount);
        writebackStep = 512 * std::uint64_t{static_cast<std::uint8_t>(point >> 4)};
        const std::uint8_t kind = next();
        fault = fuzz::chooseFault(static_cast<std::uint8_t>(kind & 127));
        cancels = (kind & 128) != 0;
    }
    const std::size_t count = 1 + (flags >> 3) % 4 % 3;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> specs;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t kind = next();
        specs.emplace_back(kind, next());
    }
    const std::span<const std::uint8_t> source(data + at, size - at);

    // A fresh folder per run: "in" holds the inputs, "out" is the write folder.
    const fs::path root = fuzz::ScratchFolder::path() / "batch";
    std::error_code ec;
    fs::remove_all(root, ec);
    const fs::path inFolder = root / "in";
    const fs::path outFolder = root / "out";
    fs::create_directories(inFolder);
    fs::create_directories(outFolder);

    const FileEngine setup(run.options, run.tuning);
    const SecureBytes& hash = fuzz::fixedPasswordHash();
    std::map<fs::path, Precious> precious;
    std::map<fs::path, fs::path> inputOfTarget;
    for (std::size_t i = 0; i < count; ++i) {
        static constexpr Kind kKinds[] = {Kind::missing, Kind::empty,     Kind::folder,
                                          Kind::plain,   Kind::encrypted, Kind::damaged,
                                          Kind::again,   Kind::oddName};
        const auto [spec, length] = specs[i];
        Input in{kKinds[spec % 8], {}, {}, {}};
        if (in.kind == Kind::again) {
            if (i == 0) {
                in.kind = Kind::missing;
            } else {
                in = run.inputs.back();
                run.inputs.push_back(in);
                continue;
            }
        }
        if (in.kind == Kind::oddName) {
            in.path = inFolder / oddName(i, length, (spec & 8) != 0);
        } else {
            in.path = inFolder / ("in" + std::to_string(i) + ".dat");
            if ((spec & 8) != 0) {
                in.path += ".vextrel";
            }
        }
        const std::vector<std::uint8_t> bytes =
            patternBytes(1 + 8 * std::size_t{length}, source, static_cast<std::uint32_t>(i));
        switch (in.kind) {
        case Kind::missing:
            break;
        case Kind::empty:
            test::writeFile(in.path, {});
            break;
        case Kind::folder:
            if (length % 2 != 0 && makeNamedPipe(in.path)) {
                in.entry = "a named pipe";
            } else {
                fs::create_directory(in.path);
                in.entry = "a folder";
            }
            break;
        case Kind::plain:
            test::writeFile(in.path, bytes);
            break;
        case Kind::encrypted:
        case Kind::damaged: {
            const fs::path plain = root / "plain";
            test::writeFile(plain, bytes);
            FUZZ_CHECK(setup.chunkEncryptor(hash.span(), plain, in.path).starts_with(kSuccessLead));
            fs::remove(plain);
            in.plain = bytes;
            if (in.kind == Kind::damaged) {
                std::vector<std::uint8_t> file = test::readFile(in.path);
                file[file.size() / 2 + length % 64] ^= 0x10;
                fs::remove(in.path);
                test::writeFile(in.path, file);
            }
            break;
        }
        case Kind::oddName:
            // A name too long for the file system stays missing.
            try {
                test::writeFile(in.path, bytes);
            } catch (const std::exception&) {
            }
            break;
        case Kind::again:
            break;
        }
        const fs::path target = targetNameOf(in.path, run.mode);
        inputOfTarget[outFolder / target] = in.path;
        if ((spec & 16) != 0 && in.kind != Kind::oddName && precious.count(target) == 0) {
            static constexpr Occupant kOccupants[] = {Occupant::file, Occupant::folder,
                                                      Occupant::danglingLink, Occupant::namedPipe};
            precious[target] =
                occupy(outFolder / target, kOccupants[spec >> 6], patternBytes(10 + i, {}, 99),
                       root / ("gone" + std::to_string(i)));
        }
        if ((spec & 32) != 0 && in.kind != Kind::oddName) {
            const fs::path leftover = temporaryNameFor(target, 1);
            if (precious.count(leftover) == 0) {
                precious[leftover] =
                    occupy(outFolder / leftover, Occupant::file, patternBytes(5 + i, {}, 98), {});
            }
        }
        run.inputs.push_back(in);
    }
    // What the inputs' own checks say before the batch; an input changed under the engine may
    // meet them differently when it comes again.
    std::vector<std::string> refusalsBefore;
    for (const Input& in : run.inputs) {
        refusalsBefore.push_back(refusal(in, run.mode));
    }
    std::map<fs::path, std::vector<std::uint8_t>> inputsBefore;
    std::uint64_t bytesTotal = 0;
    for (const Input& in : run.inputs) {
        if (fs::is_regular_file(in.path, ec)) {
            inputsBefore[in.path] = test::readFile(in.path);
            bytesTotal += inputsBefore[in.path].size();
        }
    }

    // The observer: bytes done never go back and never pass the total.
    std::uint64_t lastDone = 0;
    bool finalReport = false;
    run.options.progress = [&](const FileProgress& p) {
        FUZZ_CHECK(p.bytesTotal == bytesTotal);
        FUZZ_CHECK(p.bytesDone >= lastDone && p.bytesDone <= p.bytesTotal);
        FUZZ_CHECK(p.fileCount == run.inputs.size() && p.fileIndex < p.fileCount);
        lastDone = p.bytesDone;
        finalReport = p.bytesDone == p.bytesTotal;
    };
    std::size_t questions = 0;
    if (cancels) {
        run.options.stopRequested = [&] { return ++questions > run.n; };
    }
    const auto log = std::make_shared<OutputLog>();
    const fs::path movedFolder = root / "moved";
    if (run.disruption != Disruption::none && run.disruption != Disruption::cancel) {
        run.tuning.wrapOutput = wrapper(run.disruption, run.n, movedFolder, inputOfTarget, log);
    }

    const FileEngine engine(run.options, run.tuning);
    std::vector<fs::path> paths;
    for (const Input& in : run.inputs) {
        paths.push_back(in.path);
    }
    SecureBytes batchHash = hash;
    if (shortHash) {
        batchHash.resize(kPasswordHashSize - 1);
    }
    std::vector<std::string> lines;
    // Armed once the arguments are made: only the engine's own calls count.
    auto armFault = [&] {
        if (run.disruption == Disruption::systemFault) {
            faults::setWritebackStep(writebackStep);
            faults::arm(faultPoint, cancels ? 1 : 1 + run.n, fault);
        }
    };
    if (run.mode == Mode::verify) {
        FileVerifyArguments arguments{batchHash, paths};
        armFault();
        lines = engine.verifier(arguments);
        FUZZ_CHECK(arguments.files.empty());
        FUZZ_CHECK(std::all_of(arguments.passwordHash.begin(), arguments.passwordHash.end(),
                               [](std::uint8_t b) { return b == 0; }));
    } else {
        FileBatchArguments arguments{batchHash, noWriteFolder ? root / "nowhere" : outFolder, paths,
                                     unknownMode                 ? "Encrypt"
                                     : run.mode == Mode::encrypt ? "encrypt"
                                                                 : "decrypt"};
        armFault();
        lines = engine.manager(arguments);
        FUZZ_CHECK(arguments.files.empty() && arguments.mode.empty() &&
                   arguments.writeDirectory.empty());
        FUZZ_CHECK(std::all_of(arguments.passwordHash.begin(), arguments.passwordHash.end(),
                               [](std::uint8_t b) { return b == 0; }));
    }
    // Whether a call failed at the fault point: its input's line may say its process failed
    // (or, for a name the write folder would not look up, why it could not be checked), and a
    // failure that breaks the batch down gives the one catastrophic line.
    const bool systemFault = faults::fired();
    faults::disarm();
    faults::setWritebackStep(0);
    const bool catastrophe =
        systemFault && lines.size() == 1 && fuzz::isCatastrophicLine(lines.front());
    // A batch refused as a whole: its one line (none for an unknown mode), nothing reported,
    // nothing written.
    const bool refusedWhole = shortHash || noWriteFolder || unknownMode || catastrophe;
    if (catastrophe) {
        // Only a batch that never began may break down: nothing written.
        FUZZ_CHECK(!finalReport);
    } else if (refusedWhole) {
        std::vector<std::string> expected;
        if (shortHash) {
            expected.emplace_back(kCatastrophicFailure);
        } else if (noWriteFolder) {
            expected.emplace_back(kWriteDirectoryNotFound);
        }
        FUZZ_CHECK(lines == expected);
        FUZZ_CHECK(lastDone == 0 && !finalReport);
    } else {
        FUZZ_CHECK(lines.size() == run.inputs.size());
        FUZZ_CHECK(finalReport);
    }

    // Each line, in order, against what its input allows given what came before.
    std::set<fs::path> names; // what the write folder may hold
    for (const auto& [name, entry] : precious) {
        names.insert(name);
    }
    // What the engine made, by name in the write folder; of those, the outputs complete for
    // their input, under their final name or, when it was taken meanwhile, their temporary one.
    std::set<fs::path> made;
    struct CompleteOutput {
        fs::path target;
        const Input* in;
    };
    std::map<fs::path, CompleteOutput> complete;
    auto madeByTheEngine = [&](const fs::path& name) {
        names.insert(name);
        made.insert(name);
    };
    bool cancelled = false;
    bool folderMoved = false;
    // The folder the batch opened, wherever it is now.
    const fs::path writeFolder = log->folderMovedDuring ? movedFolder : outFolder;
    const Direction direction = run.mode == Mode::encrypt ? Direction::encrypt : Direction::decrypt;
    // The temporary name an output is created under: the first that nothing has.
    auto freeTemporary = [&](const fs::path& name) {
        for (int attempt = 1;; ++attempt) {
            fs::path temporary = temporaryNameFor(name, attempt);
            if (names.count(temporary) == 0) {
                return temporary;
            }
        }
    };
    // A folder the system cannot flush (EINVAL) has nothing to confirm; any other failure there
    // is said, in the system's words, by the line of the one output it hit.
    const bool unflushed =
        systemFault && faultPoint == faults::Point::flushFolder && fault != EINVAL;
    const std::string unflushedBecause =
        std::error_code(faults::errorOf(fault), std::generic_category()).message();
    int unconfirmed = 0;
    for (std::size_t i = 0; !refusedWhole && i < lines.size(); ++i) {
        const Input& in = run.inputs[i];
        const std::string& line = lines[i];
        const std::string s = shown(in.path);
        // A name too long to look up, or whose target or temporary name is: any reason will do.
        if (in.kind == Kind::oddName && line.starts_with(kCannotCheckLead)) {
            FUZZ_CHECK(line.ends_with(": " + s) ||
                       line.ends_with(": " + shown(outFolder / targetNameOf(in.path, run.mode))));
            continue;
        }
        const std::string cancelledLine = std::string(kCancelledLead) + s;
        if (cancelled || line.starts_with(cancelledLine)) {
            FUZZ_CHECK(cancels);
            const std::string remains = cancelledLine + std::string(kUnfinishedOutputRemains);
            if (systemFault && !cancelled && line.starts_with(remains)) {
                // Its removal failed: the line names the temporary that remains.
                const fs::path temporary = freeTemporary(targetNameOf(in.path, run.mode));
                FUZZ_CHECK(line == remains + shown(outFolder / temporary) + ")");
                madeByTheEngine(temporary);
            } else {
                FUZZ_CHECK(
                    line == cancelledLine ||
                    (!cancelled && line == cancelledLine + std::string(kUnfinishedOutputRemoved)));
            }
            cancelled = true;
            continue;
        }
        const std::string& refusedBefore = refusalsBefore[i];
        const std::string refusedNow = refusal(in, run.mode);
        if (!refusedBefore.empty() || !refusedNow.empty()) {
            if (line == refusedBefore || line == refusedNow) {
                continue;
            }
            // Refused neither way: only an input read before it changed goes on.
            FUZZ_CHECK(refusedBefore.empty() || refusedNow.empty());
        }
        if (systemFault && line.starts_with(kCannotCheckLead)) {
            FUZZ_CHECK(line.ends_with(": " + shown(outFolder / targetNameOf(in.path, run.mode))));
            continue;
        }
        // A failure removes its unfinished output; only a removal that failed too leaves it,
        // under the temporary name its line gives.
        const std::optional<fuzz::FailedLine> failure = fuzz::readFailedLine(line, direction, s);
        if (failure && !failure->remainsAs.empty()) {
            FUZZ_CHECK(systemFault && faultPoint == faults::Point::remove &&
                       run.mode != Mode::verify);
            const fs::path temporary = freeTemporary(targetNameOf(in.path, run.mode));
            FUZZ_CHECK(failure->remainsAs == shown(outFolder / temporary));
            madeByTheEngine(temporary);
        }
        if (systemFault && failure) {
            continue;
        }
        if (run.mode == Mode::verify) {
            if (in.kind == Kind::encrypted) {
                FUZZ_CHECK(line == std::string(kVerifiedLead) + s);
            } else {
                FUZZ_CHECK(failure || line.starts_with(std::string(kCheckFailedLead) + s +
                                                       " has failed a check."));
            }
            continue;
        }
        const fs::path name = targetNameOf(in.path, run.mode);
        const fs::path target = outFolder / name;
        const std::string shownTarget = shown(target);
        // Anything at the name before the work takes it, and nothing is made.
        if (names.count(name) != 0) {
            FUZZ_CHECK(line == fuzz::targetExistsLine(direction, shownTarget));
            continue;
        }
        // An input changed after the engine's last look at it gives a good output of what was
        // read. Once the write folder has moved, no output is published.
        const bool faulted = log->faulted.erase(target) != 0;
        const bool changed = log->inputChanged.erase(target) != 0;
        folderMoved = folderMoved || log->folderMovedDuring == target;
        if (faulted || folderMoved || (changed && failure)) {
            FUZZ_CHECK(failure.has_value());
            continue;
        }
        // A file that took the name while the output was written stays; a complete output then
        // keeps its temporary name, and its line says where.
        const fs::path temporary = freeTemporary(name);
        const bool taken = log->taken.count(target) != 0;
        if (taken) {
            names.insert(name);
            precious[name] = Precious{Occupant::file, log->taken[target], {}};
        }
        const std::string writtenLine =
            run.mode == Mode::encrypt
                ? std::string(kSuccessLead) + s + " encrypted and written to " + shownTarget + "."
                : std::string(kSuccessLead) + shownTarget + " written.";
        std::optional<fs::path> completeAs;
        if (taken) {
            if (line == fuzz::keptAsLine(direction, shownTarget, shown(outFolder / temporary))) {
                completeAs = temporary;
            }
        } else if (line == writtenLine) {
            completeAs = name;
        } else if (unflushed && fuzz::readNotConfirmedLine(line, shownTarget) == unflushedBecause) {
            // Complete under its name all the same.
            completeAs = name;
            ++unconfirmed;
        }
        // Only an input that is not a good encrypted file may fail or fail its check.
        const bool goodInput =
            run.mode == Mode::encrypt ||
            (in.kind == Kind::encrypted && log->changedInputs.count(in.path) == 0);
        if (completeAs) {
            // A decryption passes only for an encrypted input: changed, if at all, by an
            // earlier output of the batch and still the file it was.
            FUZZ_CHECK(run.mode == Mode::encrypt || in.kind == Kind::encrypted);
            madeByTheEngine(*completeAs);
            complete[*completeAs] = {target, &in};
            continue;
        }
        FUZZ_CHECK(!goodInput);
        if (failure) {
            continue;
        }
        // A decryption whose check failed is published beside its final name, which stays
        // free, under the first marked name nothing has.
        fs::path marked;
        for (int attempt = 1; names.count(marked = failedCheckNameFor(name, attempt)) != 0;
             ++attempt) {
        }
        const std::optional<std::string> notConfirmedBecause =
            fuzz::readFailedCheckLine(line, shown(outFolder / marked));
        FUZZ_CHECK(notConfirmedBecause);
        if (!notConfirmedBecause->empty()) {
            FUZZ_CHECK(unflushed && *notConfirmedBecause == unflushedBecause);
            ++unconfirmed;
        }
        madeByTheEngine(marked);
    }
    if (!refusedWhole) {
        FUZZ_CHECK(unconfirmed == (unflushed ? 1 : 0));
    }

    // The folders hold exactly what the lines report; a folder that took the moved one's path
    // holds nothing.
    std::set<fs::path> present;
    for (const auto& entry : fs::directory_iterator(writeFolder)) {
        present.insert(entry.path().filename());
    }
    FUZZ_CHECK(present == names);
    if (writeFolder != outFolder) {
        FUZZ_CHECK(fs::is_empty(outFolder));
    }
    for (const auto& [name, entry] : precious) {
        FUZZ_CHECK(untouched(writeFolder / name, entry));
    }
    for (const fs::path& name : made) {
        FUZZ_CHECK(fuzz::ownerOnly(writeFolder / name));
    }
    for (const auto& [name, output] : complete) {
        const fs::path path = writeFolder / name;
        if (run.mode == Mode::encrypt) {
            const fs::path back = root / "back";
            FUZZ_CHECK(setup.chunkDecryptor(hash.span(), path, back) ==
                       std::string(kSuccessLead) + FileEngine::displayPath(back) + " written.");
            const std::vector<std::uint8_t>& read = log->inputAtCreation.count(output.target) != 0
                                                        ? log->inputAtCreation[output.target]
                                                        : inputsBefore[output.in->path];
            FUZZ_CHECK(test::readFile(back) == read);
            fs::remove(back);
        } else {
            FUZZ_CHECK(test::readFile(path) == output.in->plain);
        }
    }
    const bool inputsMayChange =
        run.disruption == Disruption::grow || run.disruption == Disruption::shrink;
    for (const auto& [path, bytes] : inputsBefore) {
        FUZZ_CHECK(inputsMayChange || contentOf(path) == bytes);
    }
    fs::remove_all(root, ec);
    return 0;
}
