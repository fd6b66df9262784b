// chunkDecryptor: one .vextrel file into one new plain file, chunk by chunk. chunkVerifier:
// the same decryption with every plain byte dropped.
#include "cipher/check_chain.h"
#include "format/file_format.h"
#include "format/result_lines.h"
#include "format/seed_field.h"
#include "io/chunk_io.h"
#include "io/input_file.h"
#include "io/temporary_output.h"
#include "pipeline/chunk_pass.h"
#include "pipeline/stream_generations.h"
#include "vextrel/file_engine.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vextrel {

namespace fs = std::filesystem;

namespace {

// Where a verification sends its plain bytes: nowhere. The chunks that held them are wiped as
// their buffers are given up, as in a decryption.
OutputStream& discardingOutput() {
    static OutputStream nowhere{[](std::span<const std::uint8_t>) {}, [] {}};
    return nowhere;
}

} // namespace

std::string FileEngine::decryptFile(std::span<const std::uint8_t> passwordHash,
                                    const fs::path& input, const WriteFolder& folder,
                                    const fs::path& targetName, BatchProgress* progress) const {
    const fs::path target = folder.path() / targetName;
    std::optional<TemporaryOutput> output;
    try {
        throwIfStopped();
        if (!folder.stillAtItsPath()) {
            throw std::runtime_error(std::string(kReasonWriteFolderMoved));
        }
        const InputFile file(input);
        const bool passed = decryptInto(
            passwordHash, file,
            [&]() -> OutputStream& {
                output.emplace(folder, targetName, options_.wrapOutput, options_.flushToDevice);
                return output->stream();
            },
            progress);
        if (!passed) {
            return publishFailedCheck(*output, folder, targetName);
        }
        const WriteFolder::PublishResult published = output->publish();
        switch (published.outcome) {
        case WriteFolder::Publication::nameTaken:
            return nameTakenLine(Direction::decrypt, target, *output);
        case WriteFolder::Publication::unconfirmed:
            return notConfirmedLine(target, published.unconfirmedBecause);
        case WriteFolder::Publication::published:
            break;
        }
        return std::string(kSuccessLead) + displayPath(target) + std::string(kDecryptedWrittenTail);
    } catch (const RunCancelled&) {
        return cancelledLineAfter(input, output);
    } catch (...) {
        return failedLineAfter(Direction::decrypt, input, output);
    }
}

// A file that fails its check is published all the same (the user may need what it holds),
// but under a marked name beside the final one, never under the final name itself: garbage
// there would pass for the decrypted file, and the retry with the right password would find
// the name taken.
std::string FileEngine::publishFailedCheck(TemporaryOutput& output, const WriteFolder& folder,
                                           const fs::path& targetName) const {
    fs::path shownPath = output.temporaryPath();
    WriteFolder::PublishResult published{WriteFolder::Publication::nameTaken, {}};
    for (int attempt = 1; attempt <= kFailedCheckNameAttempts; ++attempt) {
        const fs::path name = failedCheckNameFor(targetName, attempt);
        published = output.publishAs(name);
        if (published.outcome != WriteFolder::Publication::nameTaken) {
            shownPath = folder.path() / name;
            break;
        }
    }
    std::string line = std::string(kCheckFailedLead) + displayPath(shownPath) +
                       std::string(kCheckFailedWrittenTail);
    if (published.outcome == WriteFolder::Publication::unconfirmed) {
        line +=
            std::string(kFailedCheckNotConfirmed) + published.unconfirmedBecause.message() + ").";
    }
    return line;
}

std::string FileEngine::verifyFile(std::span<const std::uint8_t> passwordHash,
                                   const fs::path& input, BatchProgress* progress) const {
    const std::string shown = displayPath(input);
    try {
        throwIfStopped();
        const InputFile file(input);
        const bool passed = decryptInto(passwordHash, file, discardingOutput, progress);
        if (passed) {
            return std::string(kVerifiedLead) + shown;
        }
        return std::string(kCheckFailedLead) + shown + std::string(kVerifyFailedTail);
    } catch (const RunCancelled&) {
        return cancelledLine(input);
    } catch (...) {
        return processFailedLine(Direction::decrypt, input, reasonOfCurrentException());
    }
}

bool FileEngine::decryptInto(std::span<const std::uint8_t> passwordHash, const InputFile& input,
                             const std::function<OutputStream&()>& openOutput,
                             BatchProgress* progress) const {
    const std::uint64_t fileLength = input.length();
    // The stored check value is the file's last 32 bytes, wherever the chunks end; it is taken
    // before anything is deciphered in place. Past the first chunk it is read before the chunks
    // are, so the file's reads come one at a time and always in the same order.
    CheckValue stored{};
    const bool checkValueInFirstChunk = fileLength <= options_.chunkSize;
    if (!checkValueInFirstChunk) {
        const std::uint64_t at = fileLength - kCheckValueSize;
        if (fileLength < kCheckValueSize ||
            input.readAt(at, kCheckValueSize, stored.data()) != kCheckValueSize) {
            throw std::runtime_error(std::string(kReasonFileEndedEarly));
        }
    }
    ChunkReader reader(input, options_.chunkSize);
    SecureBytes chunk = reader.next();
    if (chunk.size() < kSeedFieldSize) {
        throw std::runtime_error(std::string(kReasonTooShortToBeEncrypted));
    }
    if (checkValueInFirstChunk) {
        std::memcpy(stored.data(), chunk.data() + (fileLength - kCheckValueSize), kCheckValueSize);
    }

    std::optional<std::string> messageSeed = readSeedField(chunk.span().first(kSeedFieldSize));
    if (!messageSeed) {
        throw std::runtime_error(std::string(kReasonNotAnEncryptedFile));
    }
    const WipeOnExit seedWipe{*messageSeed};
    // Every cipher position is a byte of the file after its seed field.
    const std::function<void()> stopCheck = [this] { throwIfStopped(); };
    StreamGenerations streams(passwordHash, *messageSeed, Direction::decrypt, options_.streamSteps,
                              fileLength - kSeedFieldSize, nullptr, &stopCheck);

    throwIfStopped();
    OutputStream& output = openOutput();
    ChunkWriter writer(output);

    // The lead-in block lies within the first chunk unless the file ends inside it: the first
    // chunk is either the whole file or holds the seed field and the longest lead-in block.
    std::uint64_t position = 0;
    std::size_t i = kSeedFieldSize;
    std::uint8_t* leadIn = chunk.data() + i;
    if (chunk.size() == i) {
        throw std::runtime_error(std::string(kReasonShorterThanItsHeader));
    }
    streams.decipher(leadIn, 1, position);
    const std::size_t paddingLength = leadIn[0];
    const std::size_t leadInSize = kLeadInFixedSize + paddingLength;
    if (chunk.size() - i < leadInSize) {
        throw std::runtime_error(std::string(kReasonShorterThanItsHeader));
    }
    streams.decipher(leadIn + 1, leadInSize - 1, position);
    CheckChain chain(std::span<const std::uint8_t>(leadIn + 1 + paddingLength, kChainSeedSize));
    chain.absorb(leadIn, leadInSize);
    chain.closeBlock();
    std::uint64_t lengthField = 0;
    for (std::size_t b = 0; b < kPlainLengthSize; ++b) {
        lengthField = (lengthField << 8) | leadIn[1 + paddingLength + kChainSeedSize + b];
    }
    // Any value is taken as it comes: under a wrong password it is arbitrary, zero and
    // negative ones included.
    const auto plainLength = static_cast<std::int64_t>(lengthField);
    secureWipe(leadIn, leadInSize);
    lengthField = 0;
    i += leadInSize;
    if (i == chunk.size()) {
        throw std::runtime_error(std::string(kReasonShorterThanItsHeader));
    }
    if (progress != nullptr) {
        progress->advance(i);
    }

    // Everything after the lead-in block is deciphered unless the stored length stops it
    // sooner; only the generations those positions fall into are derived.
    const std::uint64_t bodyInFile = fileLength - i;
    const std::uint64_t body =
        plainLength > 0
            ? std::min<std::uint64_t>(static_cast<std::uint64_t>(plainLength), bodyInFile)
            : bodyInFile;
    streams.setPositionsNeeded(leadInSize + body);

    std::uint64_t bodyDone = 0;
    const auto betweenParts = [&](std::size_t done) {
        if (progress != nullptr) {
            progress->advance(done);
        }
        throwIfStopped();
    };
    for (;;) {
        const std::size_t start = i;
        // The body bytes of this chunk: up to the stored length where it ends here.
        std::size_t end = chunk.size();
        if (plainLength > 0) {
            end = static_cast<std::size_t>(std::min<std::uint64_t>(
                end, i + (static_cast<std::uint64_t>(plainLength) - bodyDone)));
        }
        const bool lengthReached =
            plainLength > 0 && bodyDone + (end - start) == static_cast<std::uint64_t>(plainLength);
        // The last chunk is written on this thread, slice by slice as the pass finishes them:
        // nothing is left to do beside its write, and a thread for it would cost a small file
        // more than the write.
        const bool last = lengthReached || reader.exhausted();
        const ChunkWork writeOut = [&](std::size_t from, std::size_t to) {
            output.write(chunk.span().subspan(start + from, to - from));
        };
        if (last) {
            writer.drain();
        }
        passBody(streams, Direction::decrypt, chunk.data() + start, end - start, position,
                 {chain, options_.checkBlockSize, plainLength, bodyDone}, betweenParts, 0,
                 last ? &writeOut : nullptr);
        i = end;
        if (last) {
            break;
        }
        SecureBytes spare = writer.submit(std::move(chunk), start, i - start);
        chunk = reader.next(std::move(spare));
        if (chunk.empty()) {
            break;
        }
        i = 0;
    }
    writer.drain();
    input.checkUnchanged();
    CheckValue computed = chain.finish();
    const bool passed = Gearbox::bytesEqual(computed, stored);
    secureWipe(computed.data(), computed.size());
    secureWipe(stored.data(), stored.size());
    return passed;
}

} // namespace vextrel
