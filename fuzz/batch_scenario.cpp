#include "batch_scenario.h"

#include "fault_choices.h"
#include "fuzz_support.h"
#include "io/exclusive_output_file.h"
#include "test_files.h"

#include <chrono>
#include <exception>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace vextrel::fuzz::batch {
namespace {

constexpr std::size_t kSteps = 16;

// The input's bytes in order; zeros past the end.
class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    std::span<const std::uint8_t> rest() const { return {data_ + at_, size_ - at_}; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// The failing call: which point, what it does, and whether a cancel comes too.
void decodeSystemFault(ByteReader& bytes, Scenario& s) {
    const std::uint8_t point = bytes.next();
    s.fault.point = static_cast<faults::Point>((point & 15) % faults::kPointCount);
    s.fault.writebackStep = 512 * std::uint64_t{static_cast<std::uint8_t>(point >> 4)};
    const std::uint8_t kind = bytes.next();
    s.fault.fault = chooseFault(static_cast<std::uint8_t>(kind & 127));
    s.cancels = (kind & 128) != 0;
}

// A named pipe at path; false where the system has none.
bool makeNamedPipe(const fs::path& path) {
#ifdef _WIN32
    (void)path;
    return false;
#else
    return ::mkfifo(path.c_str(), S_IRUSR | S_IWUSR) == 0;
#endif
}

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

// An encrypted file of bytes at the input's path, with one bit flipped if it is damaged.
void writeEncrypted(Input& in, const std::vector<std::uint8_t>& bytes, std::uint8_t length,
                    const fs::path& root, const FileEngine& setup) {
    const fs::path plain = root / "plain";
    test::writeFile(plain, bytes);
    FUZZ_CHECK(
        setup.chunkEncryptor(fixedPasswordHash().span(), plain, in.path).starts_with(kSuccessLead));
    fs::remove(plain);
    in.plain = bytes;
    if (in.kind == Kind::damaged) {
        std::vector<std::uint8_t> file = test::readFile(in.path);
        file[file.size() / 2 + length % 64] ^= 0x10;
        fs::remove(in.path);
        test::writeFile(in.path, file);
    }
}

// Puts the input of kind in.kind at its path.
void makeInput(Input& in, std::uint8_t length, const std::vector<std::uint8_t>& bytes,
               const fs::path& root, const FileEngine& setup) {
    switch (in.kind) {
    case Kind::missing:
    case Kind::again:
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
    case Kind::damaged:
        writeEncrypted(in, bytes, length, root, setup);
        break;
    case Kind::oddName:
        // A name too long for the file system stays missing.
        try {
            test::writeFile(in.path, bytes);
        } catch (const std::exception&) {
        }
        break;
    }
}

// What the write folder holds before the batch for input i: a taken target name, a temporary
// name left by an earlier run.
void occupyFor(Setting& setting, std::size_t i, std::uint8_t spec, const fs::path& target) {
    if ((spec & 16) != 0 && setting.precious.count(target) == 0) {
        static constexpr Occupant kOccupants[] = {Occupant::file, Occupant::folder,
                                                  Occupant::danglingLink, Occupant::namedPipe};
        setting.precious[target] =
            occupy(setting.outFolder / target, kOccupants[spec >> 6], patternBytes(10 + i, {}, 99),
                   setting.root / ("gone" + std::to_string(i)));
    }
    if ((spec & 32) != 0) {
        const fs::path leftover = temporaryNameFor(target, 1);
        if (setting.precious.count(leftover) == 0) {
            setting.precious[leftover] = occupy(setting.outFolder / leftover, Occupant::file,
                                                patternBytes(5 + i, {}, 98), {});
        }
    }
}

// Input i as its spec gives it, made in the folders, with what the write folder holds for it.
void addInput(Setting& setting, const Scenario& s, std::size_t i, const FileEngine& setup) {
    static constexpr Kind kKinds[] = {Kind::missing,   Kind::empty,   Kind::folder, Kind::plain,
                                      Kind::encrypted, Kind::damaged, Kind::again,  Kind::oddName};
    const auto [spec, length] = s.specs[i];
    Input in{kKinds[spec % 8], {}, {}, {}};
    if (in.kind == Kind::again) {
        if (i == 0) {
            in.kind = Kind::missing;
        } else {
            // The previous input again, as it is.
            setting.inputs.push_back(setting.inputs.back());
            return;
        }
    }
    if (in.kind == Kind::oddName) {
        in.path = setting.inFolder / oddName(i, length, (spec & 8) != 0);
    } else {
        in.path = setting.inFolder / ("in" + std::to_string(i) + ".dat");
        if ((spec & 8) != 0) {
            in.path += ".vextrel";
        }
    }
    const std::vector<std::uint8_t> bytes =
        patternBytes(1 + 8 * std::size_t{length}, s.source, static_cast<std::uint32_t>(i));
    makeInput(in, length, bytes, setting.root, setup);
    const fs::path target = targetNameOf(in.path, s.mode);
    setting.inputOfTarget[setting.outFolder / target] = in.path;
    if (in.kind != Kind::oddName) {
        occupyFor(setting, i, spec, target);
    }
    setting.inputs.push_back(in);
}

} // namespace

Scenario decodeScenario(const std::uint8_t* data, std::size_t size) {
    ByteReader bytes(data, size);
    Scenario s;
    const std::uint8_t flags = bytes.next();
    static constexpr Mode kModes[] = {Mode::encrypt, Mode::decrypt, Mode::verify, Mode::decrypt};
    s.mode = kModes[flags % 4];
    const int variant = flags >> 5;
    s.noWriteFolder = variant == 5 && s.mode != Mode::verify;
    s.unknownMode = variant == 6 && s.mode != Mode::verify;
    s.shortHash = variant == 7;
    s.options.pauseBetweenFiles = std::chrono::milliseconds(1);
    s.tuning.streamSteps = kSteps;
    s.tuning.chunkSize = 344 + 4 * std::size_t{bytes.next()};
    s.tuning.checkBlockSize = 1 + 3 * std::uint64_t{bytes.next()};
    static constexpr Disruption kDisruptions[] = {Disruption::none,        Disruption::cancel,
                                                  Disruption::failWrite,   Disruption::failFlush,
                                                  Disruption::failClose,   Disruption::grow,
                                                  Disruption::shrink,      Disruption::targetTaken,
                                                  Disruption::folderMoved, Disruption::systemFault};
    s.disruption = kDisruptions[bytes.next() % 10];
    s.n = bytes.next();
    s.cancels = s.disruption == Disruption::cancel;
    if (s.disruption == Disruption::systemFault) {
        decodeSystemFault(bytes, s);
    }
    const std::size_t count = 1 + (flags >> 3) % 4 % 3;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t kind = bytes.next();
        s.specs.push_back({kind, bytes.next()});
    }
    s.source = bytes.rest();
    return s;
}

Setting setOut(const Scenario& scenario, const FileEngine& setup) {
    Setting setting;
    setting.root = ScratchFolder::path() / "batch";
    std::error_code ec;
    fs::remove_all(setting.root, ec);
    setting.inFolder = setting.root / "in";
    setting.outFolder = setting.root / "out";
    fs::create_directories(setting.inFolder);
    fs::create_directories(setting.outFolder);
    for (std::size_t i = 0; i < scenario.specs.size(); ++i) {
        addInput(setting, scenario, i, setup);
    }
    return setting;
}

fs::path targetNameOf(const fs::path& input, Mode mode) {
    if (mode == Mode::encrypt) {
        fs::path name = input.filename();
        name += ".vextrel";
        return name;
    }
    return input.filename().stem();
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

} // namespace vextrel::fuzz::batch
