// How the file engine behaves when the file system works against it: a target that appears
// after the existence check, a full disk, an input that changes or is replaced, a write folder
// swapped mid-batch, a cancel, a hostile length.
#include "file_test_fixture.h"
#include "io/input_file.h"
#include "vextrel/file_engine.h"
#include "vextrel_file_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <memory>
#include <random>
#include <system_error>
#include <thread>
#include <tuple>

#ifdef __linux__
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace vextrel {
namespace {

using namespace test;

const std::vector<std::uint8_t> kPrecious = {'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'};

// Does something right after the engine has created its output under the temporary name.
OutputWrapper runAfterCreation(std::function<void(const fs::path&)> step) {
    return [step = std::move(step)](const fs::path& target, OutputStream file) {
        step(target);
        return file;
    };
}

// The temporary name an output to target takes first.
fs::path temporaryOf(const fs::path& target) {
    return target.parent_path() / temporaryNameFor(target.filename(), 1);
}

// The names in a folder, sorted.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The input and target of one file in either direction.
class ModeFixture : public FileTest {
protected:
    virtual std::string mode() const = 0;
    bool encrypting() const { return mode() == "encrypt"; }

    // An input for the mode: a plain file, or that file encrypted.
    fs::path prepareInput(const std::string& name, std::size_t size) const {
        const fs::path plain = makeInput(name, size);
        if (encrypting()) {
            return plain;
        }
        const fs::path encrypted = in() / (name + ".vextrel");
        const SecureBytes hash = hashOf("correct horse");
        EXPECT_EQ(
            FileEngine(quickOptions(), quickTuning()).chunkEncryptor(hash.span(), plain, encrypted),
            encryptedLine(plain, encrypted));
        return encrypted;
    }
    fs::path targetOf(const fs::path& input, const fs::path& directory) const {
        if (encrypting()) {
            return directory / (input.filename().string() + ".vextrel");
        }
        return directory / input.filename().stem();
    }
    // The "process failed" line with the reason the system gave.
    std::string failedLine(const fs::path& input, std::errc reason) const {
        return (encrypting() ? encryptFailedLine(input) : decryptFailedLine(input)) + " " +
               asInALine(reasonSentence(std::make_error_code(reason).message()));
    }
    std::string failedLine(const fs::path& input, std::string_view reason) const {
        return (encrypting() ? encryptFailedLine(input) : decryptFailedLine(input)) + " " +
               std::string(reason);
    }
    static std::string reasonSentence(std::string message) {
        message.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(message[0])));
        return message + ".";
    }
    std::string successLine(const fs::path& input, const fs::path& target) const {
        return encrypting() ? encryptedLine(input, target) : decryptedLine(target);
    }
    std::string targetExistsLine(const fs::path& target) const {
        return encrypting()
                   ? "*Encryption target file exists in write directory, will not overwrite " +
                         shown(target)
                   : "*Target file exists in write directory, will not overwrite " + shown(target) +
                         ".";
    }
    // The line of a complete output whose name was taken while it was written.
    std::string keptLine(const fs::path& target) const {
        const std::string kept =
            " (the complete output is kept as " + shown(temporaryOf(target)) + ")";
        return encrypting()
                   ? "*Encryption target file exists in write directory, will not overwrite " +
                         shown(target) + kept
                   : "*Target file exists in write directory, will not overwrite " + shown(target) +
                         kept + ".";
    }
    // Whether a target written with the success line holds what it should.
    void expectGoodOutput(const fs::path& input, const fs::path& target) const {
        if (encrypting()) {
            const fs::path back = root_ / "check-back";
            EXPECT_EQ(FileEngine(quickOptions(), quickTuning())
                          .chunkDecryptor(hashOf("correct horse").span(), target, back),
                      decryptedLine(back));
            EXPECT_EQ(readFile(back), readFile(input));
            fs::remove(back);
        } else {
            EXPECT_EQ(readFile(target), readFile(in() / input.stem()));
        }
    }
};

// Each case runs in both directions.
class BothModes : public ModeFixture, public ::testing::WithParamInterface<std::string> {
protected:
    std::string mode() const override { return GetParam(); }
};

std::string modeName(const ::testing::TestParamInfo<std::string>& p) {
    return p.param;
}

using ExclusiveCreate = BothModes;

// A file that appears at the final name while the output is written is never replaced: the
// finished output stays under its temporary name, and the line says so and names it.
TEST_P(ExclusiveCreate, AFileCreatedAfterTheCheckIsLeftAsItWas) {
    const fs::path input = prepareInput("doc.txt", 1000);
    const fs::path target = targetOf(input, out());
    FileEngineOptions options = quickOptions();
    FileEngineTuning tuning = quickTuning();
    tuning.wrapOutput = runAfterCreation([](const fs::path& p) { writeFile(p, kPrecious); });
    EXPECT_EQ(runBatch(FileEngine(options, tuning), GetParam(), {input}),
              std::vector<std::string>{keptLine(target)});
    EXPECT_EQ(readFile(target), kPrecious);
    fs::rename(temporaryOf(target), root_ / "kept");
    expectGoodOutput(input, root_ / "kept");
}

TEST_P(ExclusiveCreate, ADanglingLinkAtTheTargetIsNotFollowed) {
    const fs::path input = prepareInput("doc.txt", 1000);
    const fs::path target = targetOf(input, out());
    const fs::path elsewhere = root_ / "elsewhere";
    if (!makeSymlink(elsewhere, target)) {
        GTEST_SKIP() << "this system does not let the test make a symbolic link";
    }
    EXPECT_EQ(runBatch(FileEngine(quickOptions(), quickTuning()), GetParam(), {input}),
              std::vector<std::string>{targetExistsLine(target)});
    EXPECT_TRUE(isSymlink(target));
    EXPECT_FALSE(fs::exists(elsewhere));
}

// Anything that has the target name before the run takes it, as a file does: the line comes
// before a byte is processed (no output is ever created), and what is there stays as it was.
TEST_P(ExclusiveCreate, AnyEntryAtTheTargetIsKnownBeforeTheWork) {
    const fs::path input = prepareInput("doc.txt", 1000);
    const fs::path target = targetOf(input, out());
    const fs::path aFile = root_ / "a-file";
    writeFile(aFile, kPrecious);
    struct Entry {
        const char* name;
        std::function<bool()> make;
    };
    const std::vector<Entry> entries = {
        {"a folder", [&] { return fs::create_directory(target); }},
        {"a dangling link", [&] { return makeSymlink(root_ / "nowhere", target); }},
        {"a link to a file", [&] { return makeSymlink(aFile, target); }},
        {"a link to a folder", [&] { return makeSymlink(in(), target); }},
#ifndef _WIN32
        {"a named pipe", [&] { return mkfifo(target.c_str(), 0600) == 0; }},
#endif
    };
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.name);
        if (!entry.make()) {
            continue; // links need a right Windows may not give
        }
        bool created = false;
        FileEngineOptions options = quickOptions();
        FileEngineTuning tuning = quickTuning();
        tuning.wrapOutput = runAfterCreation([&created](const fs::path&) { created = true; });
        EXPECT_EQ(runBatch(FileEngine(options, tuning), GetParam(), {input}),
                  std::vector<std::string>{targetExistsLine(target)});
        EXPECT_FALSE(created);
        EXPECT_EQ(namesIn(out()), std::vector<std::string>{target.filename().string()});
        fs::remove(target);
    }
    EXPECT_EQ(readFile(aFile), kPrecious);
}

INSTANTIATE_TEST_SUITE_P(Modes, ExclusiveCreate, ::testing::Values("encrypt", "decrypt"), modeName);

enum class Fault { FirstWrite, SecondChunk, Close };

// Fails the first output it sees as a full disk would; later outputs are untouched.
OutputWrapper failFirstOutput(Fault fault) {
    auto opened = std::make_shared<int>(0);
    return [fault, opened](const fs::path&, OutputStream real) {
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

// A write or close that fails gives that file's failure line, with the system's reason, and the
// batch goes on. The failed output never takes its final name and is removed, so it takes no
// room from the files after it, and a retry works.
TEST_P(FailingWriter, GivesTheFailureLineAndTheBatchGoesOn) {
    const fs::path first = prepareInput("first.bin", 12'000'000);
    const fs::path second = prepareInput("second.txt", 100);
    for (const Fault fault : {Fault::FirstWrite, Fault::SecondChunk, Fault::Close}) {
        SCOPED_TRACE(static_cast<int>(fault));
        for (const auto& entry : fs::directory_iterator(out())) {
            fs::remove(entry.path());
        }
        FileEngineOptions options = quickOptions();
        FileEngineTuning tuning = quickTuning();
        tuning.wrapOutput = failFirstOutput(fault);
        const std::errc reason =
            fault == Fault::Close ? std::errc::io_error : std::errc::no_space_on_device;
        EXPECT_EQ(runBatch(FileEngine(options, tuning), GetParam(), {first, second}),
                  (std::vector<std::string>{failedLine(first, reason),
                                            successLine(second, targetOf(second, out()))}));
        const fs::path target = targetOf(first, out());
        EXPECT_FALSE(fs::exists(target));
        EXPECT_FALSE(fs::exists(temporaryOf(target)));
        EXPECT_EQ(runBatch(FileEngine(quickOptions(), quickTuning()), GetParam(), {first}),
                  std::vector<std::string>{successLine(first, target)});
        expectGoodOutput(first, target);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, FailingWriter, ::testing::Values("encrypt", "decrypt"), modeName);

#ifdef __linux__
// A real full disk: a small tmpfs mounted for the test (needs root), filled up to the point
// where the next write of one file fails.
enum class DiskFull { AtFirstWrite, MidChunk, AtCheckValue };

std::string diskFullName(DiskFull when) {
    switch (when) {
    case DiskFull::AtFirstWrite:
        return "at_first_write";
    case DiskFull::MidChunk:
        return "mid_chunk";
    case DiskFull::AtCheckValue:
        return "at_check_value";
    }
    return "?";
}

void PrintTo(DiskFull when, std::ostream* os) {
    *os << diskFullName(when);
}

class FullDisk : public ModeFixture,
                 public ::testing::WithParamInterface<std::tuple<std::string, DiskFull>> {
protected:
    std::string mode() const override { return std::get<0>(GetParam()); }
    DiskFull when() const { return std::get<1>(GetParam()); }

    void SetUp() override {
        ModeFixture::SetUp();
        if (geteuid() != 0) {
            GTEST_SKIP() << "mounting a small tmpfs needs root";
        }
        disk_ = root_ / "disk";
        fs::create_directory(disk_);
        if (mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=24m") != 0) {
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        }
        mounted_ = true;
    }
    void TearDown() override {
        if (mounted_) {
            umount2(disk_.c_str(), MNT_DETACH);
        }
        ModeFixture::TearDown();
    }

    std::uint64_t pageSize() const {
        struct statvfs s {};
        statvfs(disk_.c_str(), &s);
        return s.f_frsize;
    }
    std::uint64_t freeBytes() const {
        struct statvfs s {};
        statvfs(disk_.c_str(), &s);
        return static_cast<std::uint64_t>(s.f_bavail) * s.f_frsize;
    }
    // Fills the disk with a file of its own until exactly `leave` bytes (whole pages) are free.
    void fillLeaving(std::uint64_t leave) const {
        const std::uint64_t free = freeBytes();
        if (free < leave || leave % pageSize() != 0) {
            throw std::logic_error("cannot leave that much room");
        }
        std::ofstream filler(disk_ / "filler", std::ios::binary | std::ios::app);
        const std::vector<char> block(1 << 20);
        for (std::uint64_t left = free - leave; left > 0;) {
            const auto n =
                static_cast<std::streamsize>(std::min<std::uint64_t>(left, block.size()));
            filler.write(block.data(), n);
            left -= static_cast<std::uint64_t>(n);
        }
        filler.close();
        if (!filler || freeBytes() != leave) {
            throw std::runtime_error("the disk did not fill as planned");
        }
    }
    std::uint64_t pagesFor(std::uint64_t bytes) const {
        return (bytes + pageSize() - 1) / pageSize() * pageSize();
    }

    fs::path disk_;
    bool mounted_ = false;
};

// Three files: one that fits, one that meets the full disk, one whose target exists. The full
// file gets its "process failed" line with the system's reason and frees what it took; the
// others are unharmed.
TEST_P(FullDisk, TheFileThatMeetsItFailsAndNothingElseIsHarmed) {
    // Encryption writes the head (seed field and lead-in block), the body and the check value;
    // decryption writes only body chunks, here two, the second longer than a page.
    const std::size_t faultedSize = encrypting() ? 302'975 : 10'020'000;
    const fs::path first = prepareInput("first.txt", 1000);
    const fs::path faulted = prepareInput("faulted.bin", faultedSize);
    const fs::path kept = prepareInput("kept.txt", 100);
    const fs::path keptTarget = targetOf(kept, disk_);
    writeFile(keptTarget, kPrecious);
    const fs::path faultedTarget = targetOf(faulted, disk_);
    const std::vector<std::uint8_t> faultedInput = readFile(faulted);

    // How much room the faulted file finds, decided when it is opened or at its first write.
    std::uint64_t left = 0;
    bool unluckyPadding = false;
    FileEngineOptions options = quickOptions();
    FileEngineTuning tuning = quickTuning();
    tuning.wrapOutput = [&](const fs::path& target, OutputStream real) {
        if (target != faultedTarget) {
            return real;
        }
        if (when() == DiskFull::MidChunk) {
            left = 64 * 1024;
        } else if (when() == DiskFull::AtCheckValue && !encrypting()) {
            left = pagesFor(faultedSize) - pageSize(); // the last plain bytes do not fit
        }
        if (when() != DiskFull::AtCheckValue || !encrypting()) {
            fillLeaving(left);
            return real;
        }
        // The head's length shows the random padding; the check value can only meet a full
        // disk when it begins a new page, so other paddings are run again.
        auto writes = std::make_shared<int>(0);
        return OutputStream{[&, real, writes](std::span<const std::uint8_t> bytes) {
                                if ((*writes)++ == 0) {
                                    const std::uint64_t beforeCheck = bytes.size() + faultedSize;
                                    left = pagesFor(beforeCheck);
                                    if (left - beforeCheck >= kCheckValueSize) {
                                        unluckyPadding = true;
                                        throw std::runtime_error("run again");
                                    }
                                    fillLeaving(left);
                                }
                                real.write(bytes);
                            },
                            real.close};
    };

    std::vector<std::string> lines;
    for (int attempt = 0; attempt < 40; ++attempt) {
        unluckyPadding = false;
        for (const fs::path& p :
             {targetOf(first, disk_), temporaryOf(faultedTarget), disk_ / "filler"}) {
            fs::remove(p);
        }
        FileBatchArguments args{hashOf("correct horse"), disk_, {first, faulted, kept}, mode()};
        lines = FileEngine(options, tuning).manager(args);
        if (!unluckyPadding) {
            break;
        }
    }
    ASSERT_FALSE(unluckyPadding);
    EXPECT_EQ(lines, (std::vector<std::string>{successLine(first, targetOf(first, disk_)),
                                               failedLine(faulted, std::errc::no_space_on_device),
                                               targetExistsLine(keptTarget)}));
    expectGoodOutput(first, targetOf(first, disk_));
    // The failed output never takes its final name, and its unfinished bytes are removed: the
    // room it took is free again for the files after it.
    EXPECT_FALSE(fs::exists(faultedTarget));
    EXPECT_FALSE(fs::exists(temporaryOf(faultedTarget)));
    EXPECT_EQ(freeBytes(), left);
    EXPECT_EQ(readFile(keptTarget), kPrecious);
    EXPECT_TRUE(readFile(faulted) == faultedInput);

    // Once there is room again, the same batch retried writes the file.
    fs::remove(disk_ / "filler");
    FileBatchArguments retry{hashOf("correct horse"), disk_, {faulted}, mode()};
    EXPECT_EQ(FileEngine(quickOptions(), quickTuning()).manager(retry),
              std::vector<std::string>{successLine(faulted, faultedTarget)});
    expectGoodOutput(faulted, faultedTarget);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FullDisk,
    ::testing::Combine(::testing::Values("encrypt", "decrypt"),
                       ::testing::Values(DiskFull::AtFirstWrite, DiskFull::MidChunk,
                                         DiskFull::AtCheckValue)),
    [](const auto& p) { return std::get<0>(p.param) + "_" + diskFullName(std::get<1>(p.param)); });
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
    FileEngineTuning tuning = quickTuning();
    tuning.wrapOutput =
        runAfterCreation([&](const fs::path&) { fs::resize_file(input, c.sizeWhenOutputOpens); });
    const std::vector<std::string> lines =
        runBatch(FileEngine(options, tuning), "encrypt", {input});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(startsWith(lines[0], encryptFailedLine(input)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InputChangesLength,
    ::testing::Values(LengthChange{"grows", 1000, 1500}, LengthChange{"shrinks", 1000, 400},
                      LengthChange{"ends_before_its_last_chunk", 10'000'001, 10'000'000}),
    [](const auto& p) { return std::string(p.param.name); });

enum class InputChange { Removed, Truncated, WrittenInPlace };

std::string inputChangeName(InputChange change) {
    switch (change) {
    case InputChange::Removed:
        return "removed";
    case InputChange::Truncated:
        return "truncated";
    case InputChange::WrittenInPlace:
        return "written_in_place";
    }
    return "?";
}

void PrintTo(InputChange change, std::ostream* os) {
    *os << inputChangeName(change);
}

constexpr std::string_view kEndedEarly = "The input file ended early.";

// Overwrites bytes in two places without changing the length, then puts the modification time
// back, as a copying tool that keeps times would.
void writeInPlaceKeepingTheTime(const fs::path& file) {
#ifdef _WIN32
    (void)file;
#else
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    {
        std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
        for (const std::streamoff at : {std::streamoff{1'000}, std::streamoff{18'000'000}}) {
            f.seekp(at);
            f.write("changed", 7);
        }
        ASSERT_TRUE(f.good());
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
#endif
}

class InputChangesBetweenChunkReads
    : public ModeFixture,
      public ::testing::WithParamInterface<std::tuple<std::string, InputChange>> {
protected:
    std::string mode() const override { return std::get<0>(GetParam()); }
};

// The input goes away, shrinks or is written in place after its first chunk was read and
// before its last one is: that file fails (never "Success" for a mix of two versions), its
// partial output is removed, the next file of the batch is not affected.
TEST_P(InputChangesBetweenChunkReads, GivesTheFailedLineAndTheBatchGoesOn) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows lets no other program remove, shorten, rename over or write to an "
                    "input the engine holds open (it is opened with read sharing only), so the "
                    "change this test makes cannot happen mid-run there";
#endif
    const InputChange change = std::get<1>(GetParam());
    // Three chunks; a chunk ahead is read while one is enciphered, so acting during the first
    // chunk always comes before the third is read.
    const fs::path moving = prepareInput("moving.bin", 20'000'001);
    const fs::path next = prepareInput("next.txt", 500);
    const std::uint64_t movingSize = fs::file_size(moving);

    bool changed = false;
    FileEngineOptions options = quickOptions();
    options.progress = [&](const FileProgress& p) {
        if (!changed && p.fileIndex == 0 && p.bytesDone > 0 && p.bytesDone < movingSize) {
            EXPECT_LT(p.bytesDone, 10'000'000u) << "acted after the first chunk";
            switch (change) {
            case InputChange::Removed:
                fs::remove(moving);
                break;
            case InputChange::Truncated:
                fs::resize_file(moving, 15'000'000);
                break;
            case InputChange::WrittenInPlace:
                writeInPlaceKeepingTheTime(moving);
                break;
            }
            changed = true;
        }
    };
    const std::string_view reason = change == InputChange::Truncated
                                        ? kEndedEarly
                                        : "The input file changed while it was read.";
    EXPECT_EQ(runBatch(FileEngine(options, quickTuning()), mode(), {moving, next}),
              (std::vector<std::string>{failedLine(moving, reason),
                                        successLine(next, targetOf(next, out()))}));
    EXPECT_TRUE(changed);
    EXPECT_EQ(namesIn(out()), std::vector<std::string>{targetOf(next, out()).filename().string()});
    expectGoodOutput(next, targetOf(next, out()));
}

INSTANTIATE_TEST_SUITE_P(Changes, InputChangesBetweenChunkReads,
                         ::testing::Combine(::testing::Values("encrypt", "decrypt"),
                                            ::testing::Values(InputChange::Removed,
                                                              InputChange::Truncated,
                                                              InputChange::WrittenInPlace)),
                         [](const auto& p) {
                             return std::get<0>(p.param) + "_" +
                                    inputChangeName(std::get<1>(p.param));
                         });

class TargetRace : public BothModes {};

// Another thread creates the target name at a random moment while a one-file batch runs:
// before the existence check, while the output is written under its temporary name, or too
// late. Whichever wins, the other's file is never overwritten. Run 1,000 times.
TEST_P(TargetRace, NoFileIsEverOverwritten) {
    constexpr int kRounds = 1000;
    const fs::path input = prepareInput("raced.txt", 300);
    const fs::path target = targetOf(input, out());
    std::mt19937 random(12345);
    // A negative delay holds the batch back instead, so the other thread often comes first.
    std::uniform_int_distribution<int> delayMicroseconds(-300, 1500);
    int beforeTheCheck = 0;
    int beforeThePublication = 0;
    int engineFirst = 0;
    int overwritten = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (const auto& entry : fs::directory_iterator(out())) {
            fs::remove(entry.path());
        }
        const auto delay = std::chrono::microseconds(delayMicroseconds(random));
        std::atomic<bool> go{false};
        bool racerCreated = false;
        std::thread racer([&] {
            while (!go.load()) {
            }
            if (delay.count() > 0) {
                std::this_thread::sleep_for(delay);
            }
            racerCreated = createExclusively(target, kPrecious);
        });
        FileBatchArguments args{hashOf("correct horse"), out(), {input}, mode()};
        const FileEngine engine(quickOptions(), quickTuning());
        go = true;
        if (delay.count() < 0) {
            std::this_thread::sleep_for(-delay);
        }
        const std::vector<std::string> lines = engine.manager(args);
        racer.join();
        ASSERT_EQ(lines.size(), 1u);
        if (racerCreated) {
            // An output finished meanwhile stays under its temporary name, and the line says so.
            if (fs::exists(temporaryOf(target))) {
                EXPECT_EQ(lines[0], keptLine(target));
                ++beforeThePublication;
            } else {
                EXPECT_EQ(lines[0], targetExistsLine(target));
                ++beforeTheCheck;
            }
            if (readFile(target) != kPrecious) {
                ++overwritten;
            }
        } else {
            ++engineFirst;
            EXPECT_EQ(lines[0], successLine(input, target));
        }
    }
    std::printf("%d rounds: the other thread created the target before the existence check %d "
                "times, while the output was written %d times, after the engine %d times; %d "
                "files overwritten\n",
                kRounds, beforeTheCheck, beforeThePublication, engineFirst, overwritten);
    EXPECT_EQ(overwritten, 0);
    RecordProperty("before_the_check", beforeTheCheck);
    RecordProperty("before_the_publication", beforeThePublication);
    RecordProperty("engine_first", engineFirst);
}

INSTANTIATE_TEST_SUITE_P(Modes, TargetRace, ::testing::Values("encrypt", "decrypt"), modeName);

enum class Replacement { RenamedOver, RewrittenInPlace };

void PrintTo(Replacement r, std::ostream* os) {
    *os << (r == Replacement::RenamedOver ? "renamed_over" : "rewritten_in_place");
}

class InputReplaced : public ModeFixture,
                      public ::testing::WithParamInterface<std::tuple<std::string, Replacement>> {
protected:
    std::string mode() const override { return std::get<0>(GetParam()); }
};

// Another file of the same length takes the input's place while it is read (an editor's save
// renames over it; a sync client writes into it): never a "Success" for a file made of both.
TEST_P(InputReplaced, WithAFileOfTheSameLengthGivesTheFailedLine) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows lets no other program remove, shorten, rename over or write to an "
                    "input the engine holds open (it is opened with read sharing only), so the "
                    "change this test makes cannot happen mid-run there";
#endif
    const Replacement replacement = std::get<1>(GetParam());
    const fs::path input = prepareInput("edited.bin", 20'000'001);
    const std::uint64_t size = fs::file_size(input);
    const std::vector<std::uint8_t> other = patternBytes(size, 99);
    bool replaced = false;
    FileEngineOptions options = quickOptions();
    options.progress = [&](const FileProgress& p) {
        if (!replaced && p.bytesDone > 0 && p.bytesDone < size) {
            if (replacement == Replacement::RenamedOver) {
                writeFile(root_ / "saved", other);
                fs::rename(root_ / "saved", input);
            } else {
                std::fstream f(input, std::ios::binary | std::ios::in | std::ios::out);
                f.write(reinterpret_cast<const char*>(other.data()),
                        static_cast<std::streamsize>(other.size()));
            }
            replaced = true;
        }
    };
    EXPECT_EQ(
        runBatch(FileEngine(options, quickTuning()), mode(), {input}),
        std::vector<std::string>{failedLine(input, "The input file changed while it was read.")});
    EXPECT_TRUE(replaced);
    EXPECT_EQ(fs::file_size(input), size);
    EXPECT_FALSE(fs::exists(targetOf(input, out())));
}

INSTANTIATE_TEST_SUITE_P(Cases, InputReplaced,
                         ::testing::Combine(::testing::Values("encrypt", "decrypt"),
                                            ::testing::Values(Replacement::RenamedOver,
                                                              Replacement::RewrittenInPlace)),
                         [](const auto& p) {
                             return std::get<0>(p.param) +
                                    (std::get<1>(p.param) == Replacement::RenamedOver
                                         ? "_renamed_over"
                                         : "_rewritten_in_place");
                         });

#ifndef _WIN32
// A named pipe put at the input's path after the batch looked at it: opening it must neither
// wait for a writer (no stop request could end that wait) nor read from it.
TEST(SwappedInput, ANamedPipeIsRefusedWithoutWaiting) {
    const TempFolder folder;
    const fs::path pipe = folder.path() / "input.bin";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    auto opening = std::async(std::launch::async, [&] {
        try {
            const InputFile file(pipe);
            return std::string("opened");
        } catch (const std::system_error& e) {
            return std::string(e.what());
        }
    });
    if (opening.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
        // Releases the waiting open so the test can end.
        const int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        opening.wait();
        close(writer);
        FAIL() << "the open waited for a writer";
    }
    EXPECT_EQ(opening.get(), "the input is no longer a regular file: Invalid argument");
}
#endif

using SwappedFolder = BothModes;

// The write folder is renamed and a link to another folder put in its place while the first
// file is written: no output goes to the other folder and none is published, the unfinished one
// is removed, and the files already written stay where they were.
TEST_P(SwappedFolder, GivesTheFailedLinesAndNoFileElsewhere) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows lets no program rename the write folder while the batch holds it "
                    "open (it is opened without delete sharing), so it cannot be swapped mid-run "
                    "there";
#endif
    const fs::path done = prepareInput("done.txt", 100);
    const fs::path writing = prepareInput("writing.bin", 12'000'000);
    const fs::path later = prepareInput("later.txt", 100);
    const fs::path elsewhere = root_ / "elsewhere";
    const fs::path moved = root_ / "moved";
    fs::create_directory(elsewhere);
    bool swapped = false;
    FileEngineOptions options = quickOptions();
    options.progress = [&](const FileProgress& p) {
        if (!swapped && p.fileIndex == 1 && p.bytesDone > 1000) {
            fs::rename(out(), moved);
            fs::create_directory_symlink(elsewhere, out());
            swapped = true;
        }
    };
    EXPECT_EQ(runBatch(FileEngine(options, quickTuning()), mode(), {done, writing, later}),
              (std::vector<std::string>{
                  successLine(done, targetOf(done, out())),
                  failedLine(writing, "The write folder is no longer at its path."),
                  failedLine(later, "The write folder is no longer at its path.")}));
    EXPECT_TRUE(swapped);
    EXPECT_TRUE(namesIn(elsewhere).empty());
    // The unfinished output is removed from the folder the batch opened, wherever it went.
    EXPECT_EQ(namesIn(moved), std::vector<std::string>{targetOf(done, out()).filename().string()});
}

INSTANTIATE_TEST_SUITE_P(Modes, SwappedFolder, ::testing::Values("encrypt", "decrypt"), modeName);

using Cancel = BothModes;

// A cancel in the middle of the second file: the first stays published, the second's
// unfinished output is removed, and it and every later input get the cancelled line.
TEST_P(Cancel, MidFileRemovesTheOutputUnderWayAndReportsEveryInputNotFinished) {
    const fs::path done = prepareInput("done.txt", 100);
    const fs::path writing = prepareInput("writing.bin", 25'000'000);
    const fs::path later = prepareInput("later.txt", 100);
    std::atomic<bool> stop{false};
    FileEngineOptions options = quickOptions();
    options.stopRequested = [&] { return stop.load(); };
    options.progress = [&](const FileProgress& p) {
        if (p.fileIndex == 1 && p.bytesDone > 12'000'000) {
            stop = true;
        }
    };
    EXPECT_EQ(runBatch(FileEngine(options, quickTuning()), mode(), {done, writing, later}),
              (std::vector<std::string>{successLine(done, targetOf(done, out())),
                                        std::string(kCancelledLead) + shown(writing) +
                                            std::string(kUnfinishedOutputRemoved),
                                        std::string(kCancelledLead) + shown(later)}));
    EXPECT_EQ(namesIn(out()), std::vector<std::string>{targetOf(done, out()).filename().string()});
    expectGoodOutput(done, targetOf(done, out()));
}

// A cancel while the streams are derived is seen there, not once the derivation is done:
// generations so long that deriving one takes minutes end at once.
TEST_P(Cancel, DuringTheKeyDerivationEndsTheRunAtOnce) {
    const fs::path input = prepareInput("input.txt", 100);
    std::atomic<bool> stop{false};
    FileEngineOptions options = quickOptions();
    const FileEngineTuning tuning = quickTuning(std::size_t{1} << 30);
    options.stopRequested = [&] { return stop.load(); };
    const auto start = std::chrono::steady_clock::now();
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop = true;
    });
    const std::vector<std::string> lines = runBatch(FileEngine(options, tuning), mode(), {input});
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::minutes(1));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(startsWith(lines[0], std::string(kCancelledLead) + shown(input)));
    EXPECT_TRUE(namesIn(out()).empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, Cancel, ::testing::Values("encrypt", "decrypt"), modeName);

using WrongPassword = FileTest;

// A wrong password never leaves garbage under the decrypted file's name. A file over a few
// hundred bytes runs to its end and fails its check: the output is published under a marked name
// beside the final one, a second wrong try takes the next marked name, and the retry with the
// right password writes the file under its own name. A small file's lead-in block often claims
// more padding than the file holds, which ends in the process-failed line and leaves nothing.
TEST_F(WrongPassword, NeverTakesTheFinalNameAndTheRetryWorks) {
    const FileEngine engine(quickOptions(), quickTuning());
    for (const std::size_t size : {std::size_t{10}, std::size_t{50'000}}) {
        SCOPED_TRACE(size);
        for (const auto& entry : fs::directory_iterator(out())) {
            fs::remove(entry.path());
        }
        const fs::path plain = makeInput("note.txt", size);
        const fs::path encrypted = in() / "note.txt.vextrel";
        fs::remove(encrypted);
        ASSERT_EQ(engine.chunkEncryptor(hashOf("correct horse").span(), plain, encrypted),
                  encryptedLine(plain, encrypted));
        const fs::path target = out() / "note.txt";
        int checkFailures = 0;
        bool sawProcessFailed = false;
        for (int attempt = 0; attempt < 64 && !(sawProcessFailed && checkFailures >= 2);
             ++attempt) {
            const std::string wrong = "wrong password " + std::to_string(attempt);
            const std::vector<std::string> lines = runBatch(engine, "decrypt", {encrypted}, wrong);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_FALSE(fs::exists(target));
            if (lines[0].starts_with(decryptFailedLine(encrypted))) {
                sawProcessFailed = true;
                continue;
            }
            ++checkFailures;
            EXPECT_EQ(lines[0], checkFailedLine(marked(target, checkFailures)));
            EXPECT_TRUE(fs::is_regular_file(marked(target, checkFailures)));
            if (size > 1000 && checkFailures == 2) {
                break;
            }
        }
        EXPECT_GE(checkFailures, 2);
        EXPECT_EQ(sawProcessFailed, size < 1000);
        EXPECT_EQ(runBatch(engine, "decrypt", {encrypted}),
                  std::vector<std::string>{decryptedLine(target)});
        EXPECT_EQ(readFile(target), readFile(plain));
    }
}

// The marked name keeps the extension, so the file opens as its kind does; a name too long to
// carry the mark is cut before it, at a character boundary.
TEST(FailedCheckName, IsMarkedBesideTheFinalNameAndKeepsTheExtension) {
    struct Case {
        const char* finalName;
        int attempt;
        const char* marked;
    };
    const Case cases[] = {
        {"report.pdf", 1, "report (failed check).pdf"},
        {"report.pdf", 2, "report (failed check 2).pdf"},
        {"archive.tar.gz", 1, "archive.tar (failed check).gz"},
        {"notes", 1, "notes (failed check)"},
        {".bashrc", 1, ".bashrc (failed check)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failedCheckNameFor(c.finalName, c.attempt).string(), c.marked);
    }
    // 250 two-byte characters and an extension: cut to fit 255 bytes, never inside a character.
    std::u8string longName;
    for (int i = 0; i < 125; ++i) {
        longName += u8"\u00e9";
    }
    longName += u8".txt";
    const std::u8string cut = failedCheckNameFor(fs::path(longName), 7).u8string();
    EXPECT_LE(cut.size(), 255u);
    EXPECT_TRUE(cut.ends_with(u8" (failed check 7).txt"));
    EXPECT_EQ((cut.size() - std::u8string_view(u8" (failed check 7).txt").size()) % 2, 0u);
}

class Publication : public FileTest,
                    public ::testing::WithParamInterface<WriteFolder::PublishMethod> {};

// Both ways of publishing: a free name takes the file and the temporary name goes; a taken
// name is left as it was and the file stays under its temporary name.
TEST_P(Publication, NeverReplacesWhatHasTheFinalName) {
    const WriteFolder folder(out(), GetParam());
    writeFile(out() / ".a.vextrel-partial", kPrecious);
    EXPECT_EQ(folder.publish(".a.vextrel-partial", "a").outcome,
              WriteFolder::Publication::published);
    EXPECT_EQ(namesIn(out()), std::vector<std::string>{"a"});
    EXPECT_EQ(readFile(out() / "a"), kPrecious);

    writeFile(out() / ".b.vextrel-partial", {'n', 'e', 'w'});
    EXPECT_EQ(folder.publish(".b.vextrel-partial", "a").outcome,
              WriteFolder::Publication::nameTaken);
    EXPECT_EQ(readFile(out() / "a"), kPrecious);
    EXPECT_TRUE(fs::exists(out() / ".b.vextrel-partial"));
}

INSTANTIATE_TEST_SUITE_P(Methods, Publication,
                         ::testing::Values(WriteFolder::PublishMethod::renameNoReplace,
                                           WriteFolder::PublishMethod::linkThenUnlink),
                         [](const auto& p) {
                             return p.param == WriteFolder::PublishMethod::renameNoReplace
                                        ? std::string("rename_no_replace")
                                        : std::string("link_then_unlink");
                         });

// The temporary name is hidden and marked, takes a number when an earlier one is left over,
// and stays a valid name however long the final name is, cut between characters.
TEST(TemporaryName, IsHiddenMarkedNumberedAndShortEnough) {
    EXPECT_EQ(temporaryNameFor("report.pdf.vextrel", 1), ".report.pdf.vextrel.vextrel-partial");
    EXPECT_EQ(temporaryNameFor("report.pdf", 2), ".report.pdf.2.vextrel-partial");
    // UTF-8 on both sides, so that no code page comes between on Windows.
    std::u8string longName;
    while (longName.size() < 254) {
        longName += u8"\u00e9"; // "é", two bytes
    }
    const std::u8string cut = temporaryNameFor(fs::path(longName), 999).u8string();
    EXPECT_LE(cut.size(), 255u);
    EXPECT_TRUE(cut.ends_with(u8".999.vextrel-partial"));
    const std::u8string base = cut.substr(1, cut.size() - 1 - std::strlen(".999.vextrel-partial"));
    EXPECT_EQ(base.size() % 2, 0u) << "a character was split";
    EXPECT_TRUE(longName.starts_with(base));
}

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
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer's shadow of every byte touched counts in the peak figure";
#endif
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
    EXPECT_EQ(
        FileEngine(quickOptions(), quickTuning(kSteps)).chunkDecryptor(hash.span(), input, target),
        checkFailedLine(marked(target)));
    const std::size_t peak = statusKiB("VmHWM:");
    EXPECT_EQ(fs::file_size(marked(target)), kFileSize - 64 - 25);
    EXPECT_LT(peak - before, 80u * 1024)
        << "peak grew from " << before << " KiB to " << peak << " KiB";
}
#endif

} // namespace
} // namespace vextrel
