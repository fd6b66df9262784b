// The file engine across every end a file meets: check blocks, chunks (the reader's and the
// writer's hand-over, and the stored check value split from the first chunk) and stream
// generations, in both directions. A few input bytes are a recipe: shrunken chunk and
// check-block sizes, a length near one of those ends, and an edit of the encrypted file near an
// end. Encryption must give the format's file (checked by the reference
// reader), verification and decryption must give it back in other chunk sizes, and the edited
// file must give exactly what the format says a reader makes of it.
//
//   byte 0   bits 1-2: the stream length, 1, 2, 4 or 16 steps (generations of 32, 96, 224 or 992
//            usable bytes); bit 0 is not read
//   byte 1   chunk size of the encryption, 344 + 4 b
//   byte 2   chunk size of the decryption and verification, 344 + 4 b
//   byte 3   check-block size, 1 + 3 b
//   byte 4   bits 0-1: the length is free, or near the k-th end of a chunk, a check block or
//            a generation; bits 2-7: the k (1 to 4) or the high bits of a free length
//   byte 5   the low byte of a free length, or the distance from that end (-16 to 16)
//   byte 6   the edit: none, flip a byte, cut the file, insert a byte, drop a byte
//   byte 7   where: the seed field, the k-th chunk end, generation end or check-block end of
//            the file, or its check value; bits 3-4: the k
//   byte 8   the distance from there (-8 to 8)
//   byte 9   the edit's byte
//   when byte 0 has bit 3, three bytes: a fault point (% 16), the call there that fails (1 + b)
//            and how (% 9: EIO, ENOSPC, EACCES, EPERM, ELOOP, EINTR, EINVAL, a short transfer,
//            nothing transferred), for a second encryption, decryption, verification and
//            chunk-by-chunk reading of the file: each gives its right result or its failure,
//            a failure leaves no output, and a failed folder flush is said
//   rest     the plain bytes, repeated as far as the length asks
#include "fault_choices.h"
#include "file_engine_tuning.h"
#include "file_lines.h"
#include "file_reading.h"
#include "fuzz_support.h"
#include "support/fault_points.h"
#include "test_files.h"
#include "vextrel/file_engine.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <system_error>
#include <vector>

namespace {

using namespace vextrel;
namespace fs = std::filesystem;

struct Recipe {
    std::size_t steps;
    std::size_t encryptChunk;
    std::size_t decryptChunk;
    std::uint64_t checkBlock;
    std::uint64_t length;
    std::uint8_t editKind;
    std::uint8_t editAnchor;
    int editOffset;
    std::uint8_t editValue;
    bool faulty;
    faults::Point faultPoint;
    std::uint64_t faultCall;
    int fault;
    std::span<const std::uint8_t> plainSource;
};

Recipe readRecipe(std::span<const std::uint8_t> data) {
    std::size_t at = 0;
    auto next = [&]() -> std::uint8_t { return at < data.size() ? data[at++] : 0; };
    static constexpr std::size_t kSteps[] = {1, 2, 4, 16};
    Recipe r{};
    const std::uint8_t flags = next();
    r.steps = kSteps[(flags >> 1) % 4];
    r.encryptChunk = 344 + 4 * std::size_t{next()};
    r.decryptChunk = 344 + 4 * std::size_t{next()};
    r.checkBlock = 1 + 3 * std::uint64_t{next()};
    const std::uint8_t lengthKind = next();
    const std::uint8_t lengthLow = next();
    const std::uint64_t usable = 64 * r.steps - 32;
    const std::uint64_t k = 1 + (lengthKind >> 2) % 4;
    const auto offset = static_cast<std::int64_t>(lengthLow % 33) - 16;
    std::int64_t length = 0;
    switch (lengthKind % 4) {
    case 0:
        length = 1 + ((std::int64_t{lengthKind >> 2} << 8) | lengthLow);
        break;
    case 1:
        length = static_cast<std::int64_t>(k * r.encryptChunk) + offset;
        break;
    case 2:
        length = static_cast<std::int64_t>(k * r.checkBlock) + offset;
        break;
    default:
        // A lead-in block of a file over 100 bytes is 25 to 74 bytes.
        length = static_cast<std::int64_t>(k * usable) - 50 + offset;
        break;
    }
    // Each generation costs two thread starts: a file gets at most 40 of them.
    const auto longest = static_cast<std::int64_t>(std::min<std::uint64_t>(8192, 40 * usable));
    r.length = static_cast<std::uint64_t>(std::clamp<std::int64_t>(length, 1, longest));
    r.editKind = next();
    r.editAnchor = next();
    r.editOffset = static_cast<int>(next() % 17) - 8;
    r.editValue = next();
    r.faulty = (flags & 8) != 0;
    if (r.faulty) {
        r.faultPoint = static_cast<faults::Point>(next() % faults::kPointCount);
        r.faultCall = 1 + std::uint64_t{next()};
        r.fault = fuzz::chooseFault(next());
    }
    r.plainSource = data.subspan(at);
    return r;
}

std::vector<std::uint8_t> plainBytes(const Recipe& r) {
    std::vector<std::uint8_t> plain(r.length);
    std::uint32_t x = 2463534242u;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (!r.plainSource.empty()) {
            plain[i] = r.plainSource[i % r.plainSource.size()];
        } else {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            plain[i] = static_cast<std::uint8_t>(x);
        }
    }
    return plain;
}

FileEngine engineFor(const Recipe& r, std::size_t chunk) {
    FileEngineOptions options;
    options.pauseBetweenFiles = std::chrono::milliseconds(0);
    FileEngineTuning tuning;
    tuning.streamSteps = r.steps;
    tuning.chunkSize = chunk;
    tuning.checkBlockSize = r.checkBlock;
    return FileEngine(options, tuning);
}

// The edit the recipe asks for, at a position near one of the file's ends; the lead-in size is
// the encrypted file's own.
std::vector<std::uint8_t> edited(std::vector<std::uint8_t> file, const Recipe& r,
                                 std::size_t leadInSize) {
    const std::uint64_t k = 1 + (r.editAnchor >> 3) % 4;
    const std::uint64_t usable = 64 * r.steps - 32;
    std::uint64_t anchor = 0;
    switch (r.editAnchor % 5) {
    case 0:
        anchor = 32;
        break;
    case 1:
        anchor = k * r.decryptChunk;
        break;
    case 2:
        anchor = 64 + k * usable;
        break;
    case 3:
        anchor = 64 + leadInSize + k * r.checkBlock;
        break;
    default:
        anchor = file.size() - 32;
        break;
    }
    const auto at = static_cast<std::size_t>(
        std::clamp<std::int64_t>(static_cast<std::int64_t>(anchor) + r.editOffset, 0,
                                 static_cast<std::int64_t>(file.size()) - 1));
    const auto where = file.begin() + static_cast<std::ptrdiff_t>(at);
    switch (r.editKind % 5) {
    case 1:
        file[at] ^= static_cast<std::uint8_t>(r.editValue | 1);
        break;
    case 2:
        file.erase(where, file.end());
        break;
    case 3:
        file.insert(where, r.editValue);
        break;
    case 4:
        file.erase(where);
        break;
    default:
        break;
    }
    return file;
}

void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::error_code ec;
    fs::remove(path, ec);
    test::writeFile(path, bytes);
}

// Decryption and verification of one file agree with the format's reading of it.
void expectReading(const FileEngine& engine, const fs::path& input, const fs::path& target,
                   const fuzz::ExpectedReading& expected) {
    const SecureBytes& hash = fuzz::fixedPasswordHash();
    const std::string shownInput = FileEngine::displayPath(input);
    const std::string shownTarget = FileEngine::displayPath(target);
    const std::string line = engine.chunkDecryptor(hash.span(), input, target);
    const std::string verified = engine.chunkVerifier(hash.span(), input);
    // A file that fails its check is published beside its final name, which stays free.
    const fs::path marked = target.parent_path() / failedCheckNameFor(target.filename(), 1);
    switch (expected.line) {
    case fuzz::ExpectedReading::processFailed: {
        const auto failure = fuzz::readFailedLine(line, Direction::decrypt, shownInput);
        FUZZ_CHECK(failure && failure->remainsAs.empty());
        FUZZ_CHECK(verified == line);
        break;
    }
    case fuzz::ExpectedReading::checkPassed:
        FUZZ_CHECK(line == std::string(kSuccessLead) + shownTarget + " written.");
        FUZZ_CHECK(verified == std::string(kVerifiedLead) + shownInput);
        break;
    case fuzz::ExpectedReading::checkFailed:
        FUZZ_CHECK(fuzz::readFailedCheckLine(line, FileEngine::displayPath(marked)) ==
                   std::string());
        FUZZ_CHECK(verified.starts_with(std::string(kCheckFailedLead) + shownInput +
                                        " has failed a check."));
        break;
    }
    const bool passed = expected.line == fuzz::ExpectedReading::checkPassed;
    FUZZ_CHECK(fs::exists(target) == passed);
    FUZZ_CHECK(fs::exists(marked) == (expected.outputExists && !passed));
    // No failure leaves its unfinished output behind.
    FUZZ_CHECK(!fs::exists(target.parent_path() / temporaryNameFor(target.filename(), 1)));
    if (expected.outputExists) {
        const fs::path output = passed ? target : marked;
        FUZZ_CHECK(test::readFile(output) == expected.output);
        FUZZ_CHECK(fuzz::ownerOnly(output));
        fs::remove(output);
    }
}

// The second encryption, decryption, verification and reading of a good file, with one call
// failing at a fault point: every result is the right one or its failure with a reason, and a
// failure leaves no output and nothing under a temporary name. A folder flush that fails leaves
// the output complete under its name, and its line says that this was not confirmed, and why.
void expectUnderFault(const Recipe& r, const FileEngine& encryptor, const FileEngine& decryptor,
                      const fs::path& input, const fs::path& encrypted,
                      const std::vector<std::uint8_t>& plain) {
    const SecureBytes& hash = fuzz::fixedPasswordHash();
    const fs::path folder = input.parent_path();
    const fs::path again = folder / "again.vextrel";
    const fs::path decrypted = folder / "decrypted.bin";
    const std::vector<std::uint8_t> file = test::readFile(encrypted);
    faults::arm(r.faultPoint, r.faultCall, r.fault);
    const std::string encryptedLine = encryptor.chunkEncryptor(hash.span(), input, again);
    const std::string decryptedLine = decryptor.chunkDecryptor(hash.span(), encrypted, decrypted);
    const std::string verifiedLine = decryptor.chunkVerifier(hash.span(), encrypted);
    std::vector<std::uint8_t> chunks;
    bool readFailed = false;
    try {
        for (std::uint64_t position = 0;;) {
            const SecureBytes chunk = FileEngine::readChunk(encrypted, position);
            if (chunk.empty()) {
                break;
            }
            chunks.insert(chunks.end(), chunk.begin(), chunk.end());
            position += chunk.size();
        }
    } catch (const std::exception&) {
        readFailed = true;
    }
    const bool fired = faults::fired();
    faults::disarm();

    // A folder the system cannot flush (EINVAL) has nothing to confirm; any other failure there
    // is said, in the system's words, by the one line whose output it was.
    const bool unflushed = fired && r.faultPoint == faults::Point::flushFolder && r.fault != EINVAL;
    const std::string unflushedBecause =
        std::error_code(faults::errorOf(r.fault), std::generic_category()).message();
    int unconfirmed = 0;
    // A line that says its output is complete under its name: written, or not confirmed.
    auto completeUnder = [&](const std::string& line, const std::string& written,
                             const fs::path& target) {
        if (line == written) {
            return true;
        }
        const bool notConfirmed =
            fuzz::readNotConfirmedLine(line, FileEngine::displayPath(target)) == unflushedBecause;
        unconfirmed += notConfirmed ? 1 : 0;
        return notConfirmed;
    };
    auto failedWithoutTrace = [&](const std::string& line, Direction direction,
                                  const fs::path& failedInput, const fs::path& target) {
        const auto failure =
            fuzz::readFailedLine(line, direction, FileEngine::displayPath(failedInput));
        if (!failure) {
            return false;
        }
        FUZZ_CHECK(fired && failure->remainsAs.empty() && !fs::exists(target));
        return true;
    };
    const std::string shownInput = FileEngine::displayPath(input);
    const std::string shownEncrypted = FileEngine::displayPath(encrypted);
    if (!failedWithoutTrace(encryptedLine, Direction::encrypt, input, again)) {
        FUZZ_CHECK(completeUnder(encryptedLine,
                                 std::string(kSuccessLead) + shownInput +
                                     " encrypted and written to " + FileEngine::displayPath(again) +
                                     ".",
                                 again));
        FUZZ_CHECK(fuzz::ownerOnly(again));
        const fs::path back = folder / "back.bin";
        FUZZ_CHECK(decryptor.chunkDecryptor(hash.span(), again, back).starts_with(kSuccessLead));
        FUZZ_CHECK(test::readFile(back) == plain);
        fs::remove(back);
    }
    if (!failedWithoutTrace(decryptedLine, Direction::decrypt, encrypted, decrypted)) {
        FUZZ_CHECK(completeUnder(decryptedLine,
                                 std::string(kSuccessLead) + FileEngine::displayPath(decrypted) +
                                     " written.",
                                 decrypted));
        FUZZ_CHECK(fuzz::ownerOnly(decrypted));
        FUZZ_CHECK(test::readFile(decrypted) == plain);
    }
    FUZZ_CHECK(unconfirmed == (unflushed ? 1 : 0));
    if (verifiedLine != std::string(kVerifiedLead) + shownEncrypted) {
        const auto failure = fuzz::readFailedLine(verifiedLine, Direction::decrypt, shownEncrypted);
        FUZZ_CHECK(fired && failure && failure->remainsAs.empty());
    }
    FUZZ_CHECK(readFailed ? fired : chunks == file);
    FUZZ_CHECK(test::readFile(encrypted) == file);
    for (const fs::path& target : {again, decrypted}) {
        FUZZ_CHECK(!fs::exists(folder / temporaryNameFor(target.filename(), 1)));
        FUZZ_CHECK(!fs::exists(folder / failedCheckNameFor(target.filename(), 1)));
    }
    std::error_code ec;
    fs::remove(again, ec);
    fs::remove(decrypted, ec);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Recipe r = readRecipe({data, size});
    const std::vector<std::uint8_t> plain = plainBytes(r);
    const FileEngine encryptor = engineFor(r, r.encryptChunk);
    const FileEngine decryptor = engineFor(r, r.decryptChunk);
    const SecureBytes& hash = fuzz::fixedPasswordHash();

    const fs::path folder = fuzz::ScratchFolder::path();
    const fs::path input = folder / "plain.bin";
    const fs::path encrypted = folder / "plain.bin.vextrel";
    const fs::path decrypted = folder / "decrypted.bin";
    writeBytes(input, plain);
    std::error_code ec;
    fs::remove(encrypted, ec);
    fs::remove(decrypted, ec);

    FUZZ_CHECK(encryptor.chunkEncryptor(hash.span(), input, encrypted) ==
               std::string(kSuccessLead) + FileEngine::displayPath(input) +
                   " encrypted and written to " + FileEngine::displayPath(encrypted) + ".");
    const std::vector<std::uint8_t> file = test::readFile(encrypted);
    // The chunks a caller reads one by one make up the file, from any position.
    const std::uint64_t from = r.editValue % 64;
    std::vector<std::uint8_t> chunks;
    for (std::uint64_t position = from;;) {
        const SecureBytes chunk = FileEngine::readChunk(encrypted, position);
        if (chunk.empty()) {
            break;
        }
        FUZZ_CHECK(chunk.size() <= kChunkSize);
        chunks.insert(chunks.end(), chunk.begin(), chunk.end());
        position += chunk.size();
    }
    FUZZ_CHECK(std::equal(chunks.begin(), chunks.end(),
                          file.begin() + static_cast<std::ptrdiff_t>(from), file.end()));
    const test::DecodedFile d = test::decodeFile(file, hash.span(), r.steps);
    FUZZ_CHECK(d.recipe.plainLength == static_cast<std::int64_t>(plain.size()));
    FUZZ_CHECK(d.recipe.body == plain);
    FUZZ_CHECK(d.storedCheck ==
               test::referenceCheckValue(d.recipe.chainSeed, d.leadIn, d.recipe.body,
                                         test::bodyCheckBlocks(plain.size(), r.checkBlock)));

    expectReading(decryptor, encrypted, decrypted,
                  {fuzz::ExpectedReading::checkPassed, true, plain});
    if (r.faulty) {
        expectUnderFault(r, encryptor, decryptor, input, encrypted, plain);
    }

    const std::vector<std::uint8_t> changed = edited(file, r, d.leadIn.size());
    if (changed != file) {
        writeBytes(encrypted, changed);
        expectReading(decryptor, encrypted, decrypted,
                      fuzz::readByTheFormat(changed, r.steps, r.checkBlock));
    }
    fs::remove(input, ec);
    fs::remove(encrypted, ec);
    return 0;
}
