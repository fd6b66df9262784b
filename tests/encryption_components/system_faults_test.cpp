// How a batch ends when one system, OpenSSL or allocation call fails (through the engine's fault
// points): the line says what happened and why, in the system's words; nothing is overwritten;
// a failed output never has its final name and its unfinished bytes are removed; calls the
// system may interrupt or cut short are carried through to a good output.
#include "file_test_fixture.h"
#include "support/fault_points.h"
#include "vextrel/file_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <ostream>
#include <system_error>

namespace vextrel {
namespace {

using namespace test;
using faults::Point;

// The kinds of result line a batch can give; each value selects the branch of the test's first
// switch that builds the expected line.
enum class Ending { success, failed, catastrophe, cannotCheck, cancelledRemains, unconfirmed };
// What the output folder must hold afterwards: no entry at all, the finished file alone, or the
// temporary file alone with some bytes in it.
enum class Left { nothing, output, temporary };

struct FaultCase {
    const char* name;
    std::string mode;
    Point point;
    // Which call at the point gets the fault, counted from 1. A 2 for reads or writes lets the
    // first transfer through, so the fault strikes in the middle of the work.
    std::uint64_t call;
    // An errno value, or one of the fault points' own values for a transfer that is cut short or
    // moves nothing.
    int fault;
    Ending ending;
    Left left;
    std::string_view reason = {}; // what the line says after its own text
    bool cancel = false;          // a cancel once the output holds bytes
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

// The errno value for a link loop, taken from std::errc, whose enumerators equal the errno
// constants.
constexpr int kLoop = static_cast<int>(std::errc::too_many_symbolic_link_levels);

// These end in a full stop because the failure line closes with them. The row for an unconfirmed
// folder entry spells its reason without one, as that line adds its own ")." after it.
constexpr std::string_view kIoError = "Input/output error.";
constexpr std::string_view kNoSpace = "No space left on device.";

// One row is one batch with one fault. Interrupted calls (EINTR), calls not offered (EINVAL) and
// short transfers must end in success, while a transfer that moves nothing must end in failure, or
// a retry loop could run forever. Row names must stay unique once their spaces become underscores,
// since they name the tests.
const FaultCase kCases[] = {
    {"write folder will not open", "encrypt", Point::openFolder, 1, EACCES, Ending::catastrophe,
     Left::nothing, "Permission denied."},
    {"write folder status fails", "encrypt", Point::inspect, 1, EIO, Ending::catastrophe,
     Left::nothing, kIoError},
    {"target name in a link loop", "encrypt", Point::lookUp, 1, kLoop, Ending::cannotCheck,
     Left::nothing, "too many levels of symbolic links"},
    {"target name not permitted", "decrypt", Point::lookUp, 1, EPERM, Ending::cannotCheck,
     Left::nothing, "permission denied"},
    {"target name lookup fails", "encrypt", Point::lookUp, 1, EIO, Ending::cannotCheck,
     Left::nothing, "file system error"},
    {"input will not open", "encrypt", Point::openInput, 1, EACCES, Ending::failed, Left::nothing,
     "Permission denied."},
    {"input status fails", "decrypt", Point::inspect, 2, EIO, Ending::failed, Left::nothing,
     kIoError},
    {"input read fails", "encrypt", Point::readInput, 2, EIO, Ending::failed, Left::nothing,
     kIoError},
    {"input read interrupted", "encrypt", Point::readInput, 2, EINTR, Ending::success,
     Left::output},
    {"input read cut short", "decrypt", Point::readInput, 2, faults::kShortTransfer,
     Ending::success, Left::output},
    {"stored check value cut off", "decrypt", Point::readInput, 1, faults::kNothingTransferred,
     Ending::failed, Left::nothing, "The file ended early."},
    {"input ends early", "decrypt", Point::readInput, 4, faults::kNothingTransferred,
     Ending::failed, Left::nothing, "The input file ended early."},
    {"output cannot be created", "decrypt", Point::createOutput, 1, ENOSPC, Ending::failed,
     Left::nothing, kNoSpace},
    {"disk full", "encrypt", Point::writeOutput, 2, ENOSPC, Ending::failed, Left::nothing,
     kNoSpace},
    {"first write fails", "decrypt", Point::writeOutput, 1, EIO, Ending::failed, Left::nothing,
     kIoError},
    {"write interrupted", "encrypt", Point::writeOutput, 2, EINTR, Ending::success, Left::output},
    {"write cut short", "decrypt", Point::writeOutput, 2, faults::kShortTransfer, Ending::success,
     Left::output},
    {"write makes no progress", "encrypt", Point::writeOutput, 2, faults::kNothingTransferred,
     Ending::failed, Left::nothing, kNoSpace},
    {"flush fails", "encrypt", Point::flushOutput, 1, EIO, Ending::failed, Left::nothing, kIoError},
    {"flush not offered", "decrypt", Point::flushOutput, 1, EINVAL, Ending::success, Left::output},
    {"close fails", "decrypt", Point::closeOutput, 1, EIO, Ending::failed, Left::nothing, kIoError},
    {"close interrupted", "encrypt", Point::closeOutput, 1, EINTR, Ending::success, Left::output},
    {"publishing fails", "encrypt", Point::publish, 1, EIO, Ending::failed, Left::nothing,
     kIoError},
    {"renaming without replacing not offered", "decrypt", Point::publish, 1, EINVAL,
     Ending::success, Left::output},
    {"folder entry not confirmed", "encrypt", Point::flushFolder, 1, EIO, Ending::unconfirmed,
     Left::output, "Input/output error"},
    {"folder flush not offered", "decrypt", Point::flushFolder, 1, EINVAL, Ending::success,
     Left::output},
    {"removing the failed output fails", "encrypt", Point::remove, 1, EACCES, Ending::failed,
     Left::temporary, kIoError},
    {"removing the cancelled output fails",
     "encrypt",
     Point::remove,
     1,
     EACCES,
     Ending::cancelledRemains,
     Left::temporary,
     {},
     true},
    {"secure memory runs out", "encrypt", Point::allocate, 3, ENOMEM, Ending::failed, Left::nothing,
     "Not enough memory."},
    {"digest fails", "decrypt", Point::digest, 1, EIO, Ending::failed, Left::nothing,
     "SHA-512 failed."},
    {"random source fails", "encrypt", Point::random, 1, EIO, Ending::failed, Left::nothing,
     "The secure random source failed."},
};

// FileTest supplies the folders and helpers, and WithParamInterface adds the table row, because a
// fixture that is already a test class cannot also derive from TestWithParam.
class SystemFaultTest : public FileTest, public ::testing::WithParamInterface<FaultCase> {
protected:
    // Disarms first: if the batch throws, the body's own disarm is not reached, and a fault left
    // armed could strike the base class's clean-up or the next test.
    void TearDown() override {
        faults::disarm();
        FileTest::TearDown();
    }
};

#ifdef _WIN32
// Faults only POSIX calls have: the status of an opened file, the folder's own flush, and calls
// interrupted or not offered (Windows reports neither, and its calls have no such retry or
// fallback).
bool posixOnly(const FaultCase& c) {
    return c.point == Point::inspect || c.point == Point::flushFolder || c.fault == EINTR ||
           c.fault == EINVAL;
}
#endif

TEST_P(SystemFaultTest, EndsAsTheLineSays) {
    const FaultCase& c = GetParam();
#ifdef _WIN32
    if (posixOnly(c)) {
        GTEST_SKIP() << "a fault of a POSIX call";
    }
#endif
    const bool encrypting = c.mode == "encrypt";
    FileEngineOptions options = quickOptions();
    // Small sizes give one short file several reads and writes: 4321 bytes make four chunks of
    // 1000 and one of 321, and six check blocks of 700 and one of 121. Rows that fault the second
    // or fourth call depend on this.
    FileEngineTuning tuning = quickTuning(4);
    tuning.chunkSize = 1000;
    tuning.checkBlockSize = 700;
    const std::vector<std::uint8_t> plain = patternBytes(4321);
    // Comparing the result with plain at the end relies on makeInput writing the same pattern that
    // patternBytes returns.
    const fs::path plainPath = makeInput("data.bin", plain.size());
    fs::path input = plainPath;
    // A decryption row first needs a good encrypted file. It is made before the fault is armed, so
    // the fault cannot strike the preparation.
    if (!encrypting) {
        input = in() / "data.bin.vextrel";
        ASSERT_EQ(FileEngine(options, tuning)
                      .chunkEncryptor(hashOf("correct horse").span(), plainPath, input),
                  encryptedLine(plainPath, input));
    }
    // Kept so that the last check can show the input unchanged, whatever the ending.
    const std::vector<std::uint8_t> inputBytes = readFile(input);
    const fs::path target = out() / (encrypting ? "data.bin.vextrel" : "data.bin");
    // The name the unfinished output must have; both the expected line and the folder listing are
    // compared with it.
    const fs::path temporary = out() / temporaryNameFor(target.filename(), 1);
    // The output's first write has happened when the engine next asks.
    bool wrote = false;
    if (c.point == Point::remove && !c.cancel) {
        // The removal fails only after a failure that leaves bytes to remove.
        tuning.wrapOutput = [](const fs::path&, OutputStream file) {
            auto write = file.write;
            // The counter is shared so that copies of the write function go on counting together.
            auto writes = std::make_shared<int>(0);
            file.write = [write, writes](std::span<const std::uint8_t> bytes) {
                // The bytes go out before the throw, so the temporary file is not empty when its
                // removal is refused. The line must then give this EIO as its reason, not the
                // EACCES of the removal.
                write(bytes);
                if (++*writes == 2) {
                    throw std::system_error(EIO, std::generic_category());
                }
            };
            return file;
        };
    }
    if (c.cancel) {
        // The flag is captured by reference by both the wrapped write and stopRequested, so the
        // first write to the output is what triggers the cancel.
        tuning.wrapOutput = [&wrote](const fs::path&, OutputStream file) {
            auto write = file.write;
            file.write = [&wrote, write](std::span<const std::uint8_t> bytes) {
                write(bytes);
                wrote = true;
            };
            return file;
        };
        options.stopRequested = [&wrote] { return wrote; };
    }
    const FileEngine engine(options, tuning);
    FileBatchArguments arguments{hashOf("correct horse"), out(), {input}, c.mode};
    // Armed just before the batch and disarmed right after it, so that the folder listing, the
    // reading back and the second decryption below run without faults.
    faults::arm(c.point, c.call, c.fault);
    const std::vector<std::string> lines = engine.manager(arguments);
    // Without this, a success row whose point was no longer reached would pass without testing
    // anything.
    EXPECT_TRUE(faults::fired());
    faults::disarm();

    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    switch (c.ending) {
    case Ending::success:
        EXPECT_EQ(line, encrypting ? encryptedLine(input, target) : decryptedLine(target));
        break;
    case Ending::failed: {
        std::string_view reason = c.reason;
#ifdef _WIN32
        // Windows reports a write that moves nothing as an I/O error.
        if (c.point == Point::writeOutput && c.fault == faults::kNothingTransferred) {
            reason = kIoError;
        }
#endif
        // The failure line for the input, a space, then the reason as asInALine renders it. If the
        // temporary file stays behind, a note with its path and a closing bracket follow.
        std::string expected = (encrypting ? encryptFailedLine(input) : decryptFailedLine(input)) +
                               " " + asInALine(std::string(reason));
        if (c.left == Left::temporary) {
            expected += std::string(kUnfinishedOutputRemains) + shown(temporary) + ")";
        }
        EXPECT_EQ(line, expected);
        break;
    }
    case Ending::catastrophe:
        EXPECT_EQ(line, std::string(kCatastrophicFailure) + " " + asInALine(std::string(c.reason)));
        break;
    case Ending::unconfirmed:
        EXPECT_EQ(line, std::string(kNotConfirmedLead) + shown(target) +
                            std::string(kNotConfirmedTail) + std::string(c.reason) + ").");
        break;
    case Ending::cannotCheck:
        EXPECT_EQ(line,
                  std::string(kCannotCheckLead) + std::string(c.reason) + ": " + shown(target));
        break;
    case Ending::cancelledRemains:
        EXPECT_EQ(line, std::string(kCancelledLead) + shown(input) +
                            std::string(kUnfinishedOutputRemains) + shown(temporary) + ")");
        break;
    }
    // Lists the whole folder rather than looking for one name, so a leftover temporary file beside
    // a good output also fails the test.
    std::vector<fs::path> present;
    for (const auto& entry : fs::directory_iterator(out())) {
        present.push_back(entry.path());
    }
    switch (c.left) {
    case Left::nothing:
        EXPECT_TRUE(present.empty());
        break;
    case Left::output:
        EXPECT_EQ(present, std::vector<fs::path>{target});
        if (encrypting) {
            // Written under root_ and not into the output folder. A success line is not enough:
            // the encrypted file has to decrypt to the original bytes.
            const fs::path back = root_ / "back.bin";
            EXPECT_EQ(FileEngine(options, tuning)
                          .chunkDecryptor(hashOf("correct horse").span(), target, back),
                      decryptedLine(back));
            EXPECT_EQ(readFile(back), plain);
        } else {
            EXPECT_EQ(readFile(target), plain);
        }
        break;
    case Left::temporary:
        EXPECT_EQ(present, std::vector<fs::path>{temporary});
        EXPECT_GT(fs::file_size(temporary), 0u);
        break;
    }
    // Checked for each ending: neither a failure nor a success may alter the input file.
    EXPECT_EQ(readFile(input), inputBytes);
}

INSTANTIATE_TEST_SUITE_P(Points, SystemFaultTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FaultCase>& param) {
                             // GoogleTest names may not hold spaces, so "disk full" becomes
                             // "disk_full".
                             std::string name = param.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

} // namespace
} // namespace vextrel
