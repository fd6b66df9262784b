// How the file engine behaves when the file system works against it: a target that appears
// after the existence check, a full disk, an input that changes length, a hostile length.
#include "file_engine.h"
#include "file_test_fixture.h"
#include "vextrel_file_reference.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>
#include <tuple>

#ifdef __linux__
#include <sys/mount.h>
#include <unistd.h>
#endif

namespace vextrel {
namespace {

using namespace test;

const std::vector<std::uint8_t> kPrecious = {'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'};

// An opener that does something just before the engine's own exclusive create.
OutputOpener openAfter(std::function<void(const fs::path&)> step) {
    return [step = std::move(step)](const fs::path& target) {
        step(target);
        return openExclusiveOutput(target);
    };
}

// Each case runs in both directions: the input and target of one file in the given mode.
class BothModes : public FileTest, public ::testing::WithParamInterface<std::string> {
protected:
    bool encrypting() const { return GetParam() == "encrypt"; }

    // An input for the mode: a plain file, or that file encrypted.
    fs::path prepareInput(const std::string& name, std::size_t size) const {
        const fs::path plain = makeInput(name, size);
        if (encrypting()) {
            return plain;
        }
        const fs::path encrypted = in() / (name + ".vextrel");
        const SecureBytes hash = hashOf("correct horse");
        EXPECT_EQ(FileEngine(quickOptions()).chunkEncryptor(hash.span(), plain, encrypted),
                  encryptedLine(plain, encrypted));
        return encrypted;
    }
    fs::path targetOf(const fs::path& input, const fs::path& directory) const {
        if (encrypting()) {
            return directory / (input.filename().string() + ".vextrel");
        }
        return directory / input.filename().stem();
    }
    std::string failedLine(const fs::path& input) const {
        return encrypting() ? encryptFailedLine(input) : decryptFailedLine(input);
    }
    std::string successLine(const fs::path& input, const fs::path& target) const {
        return encrypting() ? encryptedLine(input, target) : decryptedLine(target);
    }
};

std::string modeName(const ::testing::TestParamInfo<std::string>& p) {
    return p.param;
}

using ExclusiveCreate = BothModes;

// A file that appears between the existence check and the creation is never truncated.
TEST_P(ExclusiveCreate, AFileCreatedAfterTheCheckIsLeftAsItWas) {
    const fs::path input = prepareInput("doc.txt", 1000);
    const fs::path target = targetOf(input, out());
    FileEngineOptions options = quickOptions();
    options.openOutput = openAfter([](const fs::path& p) { writeFile(p, kPrecious); });
    EXPECT_EQ(runBatch(FileEngine(options), GetParam(), {input}),
              std::vector<std::string>{failedLine(input)});
    EXPECT_EQ(readFile(target), kPrecious);
}

TEST_P(ExclusiveCreate, ADanglingLinkAtTheTargetIsNotFollowed) {
    const fs::path input = prepareInput("doc.txt", 1000);
    const fs::path target = targetOf(input, out());
    const fs::path elsewhere = root_ / "elsewhere";
    fs::create_symlink(elsewhere, target);
    EXPECT_EQ(runBatch(FileEngine(quickOptions()), GetParam(), {input}),
              std::vector<std::string>{failedLine(input)});
    EXPECT_TRUE(fs::is_symlink(target));
    EXPECT_FALSE(fs::exists(elsewhere));
}

INSTANTIATE_TEST_SUITE_P(Modes, ExclusiveCreate, ::testing::Values("encrypt", "decrypt"), modeName);

enum class Fault { FirstWrite, SecondChunk, Close };

// Fails the first output it opens as a full disk would; later outputs are real.
OutputOpener failFirstOutput(Fault fault) {
    auto opened = std::make_shared<int>(0);
    return [fault, opened](const fs::path& target) {
        OutputStream real = openExclusiveOutput(target);
        if ((*opened)++ > 0) {
            return real;
        }
        const std::size_t limit = fault == Fault::FirstWrite ? 0 : 10'000'200;
        auto written = std::make_shared<std::size_t>(0);
        return OutputStream{[real, written, fault, limit](std::span<const std::uint8_t> bytes) {
                                if (fault != Fault::Close && *written + bytes.size() > limit) {
                                    throw std::system_error(ENOSPC, std::generic_category());
                                }
                                *written += bytes.size();
                                real.write(bytes);
                            },
                            [real, fault] {
                                real.close();
                                if (fault == Fault::Close) {
                                    throw std::system_error(EIO, std::generic_category());
                                }
                            }};
    };
}

class FailingWriter : public BothModes {};

// A write or close that fails gives that file's failure line; the batch goes on.
TEST_P(FailingWriter, GivesTheFailureLineAndTheBatchGoesOn) {
    const fs::path first = prepareInput("first.bin", 12'000'000);
    const fs::path second = prepareInput("second.txt", 100);
    for (const Fault fault : {Fault::FirstWrite, Fault::SecondChunk, Fault::Close}) {
        SCOPED_TRACE(static_cast<int>(fault));
        for (const auto& entry : fs::directory_iterator(out())) {
            fs::remove(entry.path());
        }
        FileEngineOptions options = quickOptions();
        options.openOutput = failFirstOutput(fault);
        EXPECT_EQ(runBatch(FileEngine(options), GetParam(), {first, second}),
                  (std::vector<std::string>{failedLine(first),
                                            successLine(second, targetOf(second, out()))}));
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, FailingWriter, ::testing::Values("encrypt", "decrypt"), modeName);

#ifdef __linux__
// A real full disk: a 1 MiB tmpfs mounted for the test. Needs root.
class FullDisk : public BothModes {
protected:
    void SetUp() override {
        BothModes::SetUp();
        if (geteuid() != 0) {
            GTEST_SKIP() << "mounting a small tmpfs needs root";
        }
        disk_ = root_ / "disk";
        fs::create_directory(disk_);
        if (mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=1m") != 0) {
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        }
        mounted_ = true;
    }
    void TearDown() override {
        if (mounted_) {
            umount2(disk_.c_str(), MNT_DETACH);
        }
        BothModes::TearDown();
    }
    fs::path disk_;
    bool mounted_ = false;
};

TEST_P(FullDisk, AFileThatDoesNotFitFailsAndTheOthersKeepTheirLines) {
    const fs::path small = prepareInput("small.txt", 1000);
    const fs::path big = prepareInput("big.bin", 3'000'000);
    const fs::path missing = in() / "missing.vextrel";
    FileBatchArguments args{hashOf("correct horse"), disk_, {small, big, missing}, GetParam()};
    const std::string missingLine = encrypting() ? "*Input file not found: " + shown(missing)
                                                 : "*File not found: " + shown(missing);
    EXPECT_EQ(FileEngine(quickOptions()).manager(args),
              (std::vector<std::string>{successLine(small, targetOf(small, disk_)), failedLine(big),
                                        missingLine}));
}

INSTANTIATE_TEST_SUITE_P(Modes, FullDisk, ::testing::Values("encrypt", "decrypt"), modeName);
#endif

struct LengthChange {
    const char* name;
    std::size_t size;
    std::size_t sizeWhenOutputOpens;
};

void PrintTo(const LengthChange& c, std::ostream* os) {
    *os << c.name;
}

class InputChangesLength : public FileTest, public ::testing::WithParamInterface<LengthChange> {};

// The file records the length taken at the start; an input that no longer has it would give a
// file that cannot decrypt, so the encryption fails instead of reporting success.
TEST_P(InputChangesLength, GivesTheEncryptFailedLine) {
    const LengthChange& c = GetParam();
    const fs::path input = makeInput("moving.bin", c.size);
    FileEngineOptions options = quickOptions();
    options.openOutput =
        openAfter([&](const fs::path&) { fs::resize_file(input, c.sizeWhenOutputOpens); });
    EXPECT_EQ(runBatch(FileEngine(options), "encrypt", {input}),
              std::vector<std::string>{encryptFailedLine(input)});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InputChangesLength,
    ::testing::Values(LengthChange{"grows", 1000, 1500}, LengthChange{"shrinks", 1000, 400},
                      LengthChange{"ends_before_its_last_chunk", 10'000'001, 10'000'000}),
    [](const auto& p) { return std::string(p.param.name); });

#ifdef __linux__
std::size_t statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stoul(line.substr(std::strlen(field)));
        }
    }
    return 0;
}

using HostileFile = FileTest;

// A lead-in block that claims a negative length makes the decryptor run to the end of the
// file; its memory must not grow with what it reads.
TEST_F(HostileFile, ANegativeStoredLengthKeepsMemoryBounded) {
    constexpr std::size_t kSteps = 15'625; // 1 MB generations
    constexpr std::uint64_t kFileSize = 128'000'000;
    const SecureBytes hash = hashOf("correct horse");
    FileRecipe r;
    r.seed = std::string(64, 'S');
    r.plainLength = -1;
    r.body = patternBytes(1000);
    const fs::path input = in() / "hostile.vextrel";
    writeFile(input, encodeFile(r, hash.span(), kSteps));
    fs::resize_file(input, kFileSize); // the rest reads as zeros without taking disk space

    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
        reset.flush();
        if (!reset) {
            GTEST_SKIP() << "cannot reset the peak memory figure here";
        }
    }
    const std::size_t before = statusKiB("VmRSS:");
    const fs::path target = out() / "hostile";
    EXPECT_EQ(FileEngine(quickOptions(kSteps)).chunkDecryptor(hash.span(), input, target),
              checkFailedLine(target));
    const std::size_t peak = statusKiB("VmHWM:");
    EXPECT_EQ(fs::file_size(target), kFileSize - 64 - 25);
    EXPECT_LT(peak - before, 80u * 1024)
        << "peak grew from " << before << " KiB to " << peak << " KiB";
}
#endif

} // namespace
} // namespace vextrel
