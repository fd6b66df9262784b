// How the file engine behaves when the file system works against it: a target that appears
// after the existence check, a full disk, an input that changes or is replaced, a write folder
// swapped mid-batch, a cancel, a hostile length.
#include "file_test_fixture.h"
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
    std::string targetExistsLine(const fs::path& target) const {
        return encrypting()
                   ? "*Encryption target file exists in write directory, will not overwrite " +
                         shown(target)
                   : "*Target file exists in write directory, will not overwrite " + shown(target) +
                         ".";
    }
    // Whether a target written with the success line holds what it should.
    void expectGoodOutput(const fs::path& input, const fs::path& target) const {
        if (encrypting()) {
            const fs::path back = root_ / "check-back";
            EXPECT_EQ(FileEngine(quickOptions())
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
// finished output stays under its temporary name and the input gets the target-exists line.
TEST_P(ExclusiveCreate, AFileCreatedAfterTheCheckIsLeftAsItWas) {
    const fs::path input = prepareInput("doc.txt", 1000);
    const fs::path target = targetOf(input, out());
    FileEngineOptions options = quickOptions();
    options.wrapOutput = runAfterCreation([](const fs::path& p) { writeFile(p, kPrecious); });
    EXPECT_EQ(runBatch(FileEngine(options), GetParam(), {input}),
              std::vector<std::string>{targetExistsLine(target)});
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
    EXPECT_EQ(runBatch(FileEngine(quickOptions()), GetParam(), {input}),
              std::vector<std::string>{targetExistsLine(target)});
    EXPECT_TRUE(isSymlink(target));
    EXPECT_FALSE(fs::exists(elsewhere));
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
                            },
                            real.lastWritten};
    };
}

class FailingWriter : public BothModes {};

// A write or close that fails gives that file's failure line and the batch goes on. The failed
// output never takes its final name, so a retry works; what it holds stays under its temporary
// name, and an output that holds nothing is removed.
TEST_P(FailingWriter, GivesTheFailureLineAndTheBatchGoesOn) {
    const fs::path first = prepareInput("first.bin", 12'000'000);
    const fs::path second = prepareInput("second.txt", 100);
    for (const Fault fault : {Fault::FirstWrite, Fault::SecondChunk, Fault::Close}) {
        SCOPED_TRACE(static_cast<int>(fault));
        for (const auto& entry : fs::directory_iterator(out())) {
            fs::remove(entry.path());
        }
        FileEngineOptions options = quickOptions();
        options.wrapOutput = failFirstOutput(fault);
        EXPECT_EQ(runBatch(FileEngine(options), GetParam(), {first, second}),
                  (std::vector<std::string>{failedLine(first),
                                            successLine(second, targetOf(second, out()))}));
        const fs::path target = targetOf(first, out());
        EXPECT_FALSE(fs::exists(target));
        EXPECT_EQ(fs::exists(temporaryOf(target)), fault != Fault::FirstWrite);
        EXPECT_EQ(runBatch(FileEngine(quickOptions()), GetParam(), {first}),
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
// file gets its "process failed" line and keeps what fitted; the others are unharmed.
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
    options.wrapOutput = [&](const fs::path& target, OutputStream real) {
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
                            real.close, real.lastWritten};
    };

    std::vector<std::string> lines;
    for (int attempt = 0; attempt < 40; ++attempt) {
        unluckyPadding = false;
        for (const fs::path& p :
             {targetOf(first, disk_), temporaryOf(faultedTarget), disk_ / "filler"}) {
            fs::remove(p);
        }
        FileBatchArguments args{hashOf("correct horse"), disk_, {first, faulted, kept}, mode()};
        lines = FileEngine(options).manager(args);
        if (!unluckyPadding) {
            break;
        }
    }
    ASSERT_FALSE(unluckyPadding);
    EXPECT_EQ(lines, (std::vector<std::string>{successLine(first, targetOf(first, disk_)),
                                               failedLine(faulted), targetExistsLine(keptTarget)}));
    expectGoodOutput(first, targetOf(first, disk_));
    // The failed output never takes its final name. What fitted stays under the temporary
    // name, never deleted; an output that holds nothing is removed.
    EXPECT_FALSE(fs::exists(faultedTarget));
    if (left > 0) {
        ASSERT_TRUE(fs::exists(temporaryOf(faultedTarget)));
        EXPECT_EQ(fs::file_size(temporaryOf(faultedTarget)), left);
    } else {
        EXPECT_FALSE(fs::exists(temporaryOf(faultedTarget)));
    }
    EXPECT_EQ(readFile(keptTarget), kPrecious);
    EXPECT_TRUE(readFile(faulted) == faultedInput);

    // Once there is room again, the same batch retried writes the file.
    fs::remove(disk_ / "filler");
    fs::remove(temporaryOf(faultedTarget));
    FileBatchArguments retry{hashOf("correct horse"), disk_, {faulted}, mode()};
    EXPECT_EQ(FileEngine(quickOptions()).manager(retry),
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
    options.wrapOutput =
        runAfterCreation([&](const fs::path&) { fs::resize_file(input, c.sizeWhenOutputOpens); });
    EXPECT_EQ(runBatch(FileEngine(options), "encrypt", {input}),
              std::vector<std::string>{encryptFailedLine(input)});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InputChangesLength,
    ::testing::Values(LengthChange{"grows", 1000, 1500}, LengthChange{"shrinks", 1000, 400},
                      LengthChange{"ends_before_its_last_chunk", 10'000'001, 10'000'000}),
    [](const auto& p) { return std::string(p.param.name); });

enum class InputChange { Removed, Truncated };

void PrintTo(InputChange change, std::ostream* os) {
    *os << (change == InputChange::Removed ? "removed" : "truncated");
}

class InputChangesBetweenChunkReads
    : public ModeFixture,
      public ::testing::WithParamInterface<std::tuple<std::string, InputChange>> {
protected:
    std::string mode() const override { return std::get<0>(GetParam()); }
};

// The input goes away or shrinks after its first chunk was read and before its last one is:
// that file fails, its partial output stays, the next file of the batch is not affected.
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
            if (change == InputChange::Removed) {
                fs::remove(moving);
            } else {
                fs::resize_file(moving, 15'000'000);
            }
            changed = true;
        }
    };
    EXPECT_EQ(
        runBatch(FileEngine(options), mode(), {moving, next}),
        (std::vector<std::string>{failedLine(moving), successLine(next, targetOf(next, out()))}));
    EXPECT_TRUE(changed);
    EXPECT_FALSE(fs::exists(targetOf(moving, out())));
    EXPECT_TRUE(fs::exists(temporaryOf(targetOf(moving, out()))));
    expectGoodOutput(next, targetOf(next, out()));
}

INSTANTIATE_TEST_SUITE_P(Changes, InputChangesBetweenChunkReads,
                         ::testing::Combine(::testing::Values("encrypt", "decrypt"),
                                            ::testing::Values(InputChange::Removed,
                                                              InputChange::Truncated)),
                         [](const auto& p) {
                             return std::get<0>(p.param) +
                                    (std::get<1>(p.param) == InputChange::Removed ? "_removed"
                                                                                  : "_truncated");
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
        const FileEngine engine(quickOptions());
        go = true;
        if (delay.count() < 0) {
            std::this_thread::sleep_for(-delay);
        }
        const std::vector<std::string> lines = engine.manager(args);
        racer.join();
        ASSERT_EQ(lines.size(), 1u);
        if (racerCreated) {
            EXPECT_EQ(lines[0], targetExistsLine(target));
            // An output finished meanwhile stays under its temporary name.
            if (fs::exists(temporaryOf(target))) {
                ++beforeThePublication;
            } else {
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
    EXPECT_EQ(runBatch(FileEngine(options), mode(), {input}),
              std::vector<std::string>{failedLine(input)});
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

using SwappedFolder = BothModes;

// The write folder is renamed and a link to another folder put in its place while the first
// file is written: no output goes to the other folder and none is published, and the files
// already written stay where they were.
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
    EXPECT_EQ(runBatch(FileEngine(options), mode(), {done, writing, later}),
              (std::vector<std::string>{successLine(done, targetOf(done, out())),
                                        failedLine(writing), failedLine(later)}));
    EXPECT_TRUE(swapped);
    EXPECT_TRUE(namesIn(elsewhere).empty());
    EXPECT_EQ(namesIn(moved),
              (std::vector<std::string>{temporaryOf(targetOf(writing, out())).filename().string(),
                                        targetOf(done, out()).filename().string()}));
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
    EXPECT_EQ(runBatch(FileEngine(options), mode(), {done, writing, later}),
              (std::vector<std::string>{successLine(done, targetOf(done, out())),
                                        std::string(kCancelledLead) + shown(writing) +
                                            std::string(kUnfinishedOutputRemoved),
                                        std::string(kCancelledLead) + shown(later)}));
    EXPECT_EQ(namesIn(out()), std::vector<std::string>{targetOf(done, out()).filename().string()});
    expectGoodOutput(done, targetOf(done, out()));
}

INSTANTIATE_TEST_SUITE_P(Modes, Cancel, ::testing::Values("encrypt", "decrypt"), modeName);

using WrongPassword = FileTest;

// Under a wrong password a small file's lead-in block often claims more padding than the file
// holds, which ends in the process-failed line. Nothing is left under the final name (or at
// all: the output held nothing), so the retry with the right password writes the file.
TEST_F(WrongPassword, OnASmallFileThenTheRightOneWritesIt) {
    const fs::path plain = makeInput("note.txt", 10);
    const fs::path encrypted = in() / "note.txt.vextrel";
    const FileEngine engine(quickOptions());
    ASSERT_EQ(engine.chunkEncryptor(hashOf("correct horse").span(), plain, encrypted),
              encryptedLine(plain, encrypted));
    const fs::path target = out() / "note.txt";
    bool sawProcessFailed = false;
    for (int attempt = 0; attempt < 64 && !sawProcessFailed; ++attempt) {
        const std::string wrong = "wrong password " + std::to_string(attempt);
        const std::vector<std::string> lines = runBatch(engine, "decrypt", {encrypted}, wrong);
        ASSERT_EQ(lines.size(), 1u);
        if (lines[0] == decryptFailedLine(encrypted)) {
            sawProcessFailed = true;
            EXPECT_TRUE(namesIn(out()).empty());
        } else {
            // The other ending: a failed check, published as the document asks.
            EXPECT_EQ(lines[0], checkFailedLine(target));
            EXPECT_EQ(namesIn(out()), std::vector<std::string>{"note.txt"});
            fs::remove(target);
        }
    }
    EXPECT_TRUE(sawProcessFailed);
    EXPECT_EQ(runBatch(engine, "decrypt", {encrypted}),
              std::vector<std::string>{decryptedLine(target)});
    EXPECT_EQ(readFile(target), readFile(plain));
}

class Publication : public FileTest,
                    public ::testing::WithParamInterface<WriteFolder::PublishMethod> {};

// Both ways of publishing: a free name takes the file and the temporary name goes; a taken
// name is left as it was and the file stays under its temporary name.
TEST_P(Publication, NeverReplacesWhatHasTheFinalName) {
    const WriteFolder folder(out(), GetParam());
    writeFile(out() / ".a.vextrel-partial", kPrecious);
    EXPECT_EQ(folder.publish(".a.vextrel-partial", "a"), WriteFolder::Publication::published);
    EXPECT_EQ(namesIn(out()), std::vector<std::string>{"a"});
    EXPECT_EQ(readFile(out() / "a"), kPrecious);

    writeFile(out() / ".b.vextrel-partial", {'n', 'e', 'w'});
    EXPECT_EQ(folder.publish(".b.vextrel-partial", "a"), WriteFolder::Publication::nameTaken);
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
