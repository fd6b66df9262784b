// chunkDecryptor: one .vextrel file into one new plain file, chunk by chunk. chunkVerifier:
// the same decryption with every plain byte dropped.
#include "cipher/check_chain.h"
#include "file_engine_tuning.h"
#include "format/file_format.h"
#include "format/lead_in.h"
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

// The first chunk of the file, and the stored check value: the file's last 32 bytes, wherever
// the chunks end, taken before anything is deciphered in place. Past the first chunk it is read
// before the chunks are, so the file's reads come one at a time and always in the same order.
SecureBytes readFirstChunk(const InputFile& input, ChunkReader& reader, std::size_t chunkSize,
                           CheckValue& stored) {
    const std::uint64_t fileLength = input.length();
    const bool checkValueInFirstChunk = fileLength <= chunkSize;
    if (!checkValueInFirstChunk) {
        const std::uint64_t at = fileLength - kCheckValueSize;
        if (fileLength < kCheckValueSize ||
            input.readAt(at, kCheckValueSize, stored.data()) != kCheckValueSize) {
            throw std::runtime_error(std::string(kReasonFileEndedEarly));
        }
    }
    SecureBytes chunk = reader.next();
    if (chunk.size() < kSeedFieldSize) {
        throw std::runtime_error(std::string(kReasonTooShortToBeEncrypted));
    }
    if (checkValueInFirstChunk) {
        std::memcpy(stored.data(), chunk.data() + (fileLength - kCheckValueSize), kCheckValueSize);
    }
    return chunk;
}

// Deciphers the lead-in block in place, after the seed field, at cipher positions from 0: its
// first byte tells how long it is. It lies within the first chunk unless the file ends inside
// it: the first chunk is either the whole file or holds the seed field and the longest lead-in
// block.
LeadIn decipherLeadIn(SecureBytes& chunk, StreamGenerations& streams, std::uint64_t& position) {
    const std::span<std::uint8_t> rest = chunk.span().subspan(kSeedFieldSize);
    if (rest.empty()) {
        throw std::runtime_error(std::string(kReasonShorterThanItsHeader));
    }
    streams.decipher(rest.data(), 1, position);
    const std::size_t size = leadInSize(LeadInKind::file, rest[0]);
    if (rest.size() < size) {
        throw std::runtime_error(std::string(kReasonShorterThanItsHeader));
    }
    streams.decipher(rest.data() + 1, size - 1, position);
    return readLeadIn(LeadInKind::file, rest);
}

// The body bytes to decipher: everything after the lead-in block unless the stored length stops
// it sooner (any value is taken as it comes), so only the generations those positions fall
// into are derived.
std::uint64_t bodyToDecipher(std::int64_t plainLength, std::uint64_t bodyInFile) {
    return plainLength > 0
               ? std::min<std::uint64_t>(static_cast<std::uint64_t>(plainLength), bodyInFile)
               : bodyInFile;
}

// Deciphers the body chunk by chunk from byte `start` of the first chunk on, up to the stored
// length where it ends sooner than the file, and writes each chunk one behind; the last chunk
// is written on this thread, slice by slice as the pass finishes them: nothing is left to do
// beside its write, and a thread for it would cost a small file more than the write.
void decipherBody(const BodyPass& pass, ChunkReader& reader, SecureBytes chunk, std::size_t start,
                  std::int64_t plainLength, OutputStream& output, ChunkWriter& writer) {
    const std::uint64_t& bodyDone = pass.check.bodyDone;
    for (;;) {
        // The body bytes of this chunk: up to the stored length where it ends here.
        std::size_t end = chunk.size();
        if (plainLength > 0) {
            end = static_cast<std::size_t>(std::min<std::uint64_t>(
                end, start + (static_cast<std::uint64_t>(plainLength) - bodyDone)));
        }
        const bool lengthReached =
            plainLength > 0 && bodyDone + (end - start) == static_cast<std::uint64_t>(plainLength);
        const bool last = lengthReached || reader.exhausted();
        const ChunkWork writeOut = [&](std::size_t from, std::size_t to) {
            output.write(chunk.span().subspan(start + from, to - from));
        };
        if (last) {
            writer.drain();
        }
        passBody(pass.streams, Direction::decrypt, chunk.data() + start, end - start, pass.position,
                 pass.check, pass.between, 0, last ? &writeOut : nullptr);
        if (last) {
            return;
        }
        SecureBytes spare = writer.submit(std::move(chunk), start, end - start);
        chunk = reader.next(std::move(spare));
        if (chunk.empty()) {
            return;
        }
        start = 0;
    }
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
                output.emplace(folder, targetName, tuning_->wrapOutput, tuning_->flushToDevice);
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
    // The head: the stored check value and the first chunk with the seed field.
    CheckValue stored{};
    ChunkReader reader(input, tuning_->chunkSize);
    SecureBytes chunk = readFirstChunk(input, reader, tuning_->chunkSize, stored);
    std::optional<std::string> messageSeed = readSeedField(chunk.span().first(kSeedFieldSize));
    if (!messageSeed) {
        throw std::runtime_error(std::string(kReasonNotAnEncryptedFile));
    }
    const WipeOnExit seedWipe{*messageSeed};

    // Every cipher position is a byte of the file after its seed field.
    const std::function<void()> stopCheck = [this] { throwIfStopped(); };
    StreamGenerations streams(passwordHash, *messageSeed, Direction::decrypt, tuning_->streamSteps,
                              input.length() - kSeedFieldSize, nullptr, &stopCheck);
    throwIfStopped();
    OutputStream& output = openOutput();
    ChunkWriter writer(output);

    std::uint64_t position = 0;
    const LeadIn leadIn = decipherLeadIn(chunk, streams, position);
    CheckChain chain(leadIn);
    const std::int64_t plainLength = leadIn.plainLength;
    const std::size_t leadInEnd = kSeedFieldSize + leadIn.block.size();
    secureWipe(chunk.data() + kSeedFieldSize, leadIn.block.size());
    if (leadInEnd == chunk.size()) {
        throw std::runtime_error(std::string(kReasonShorterThanItsHeader));
    }
    if (progress != nullptr) {
        progress->advance(leadInEnd);
    }
    streams.setPositionsNeeded(leadIn.block.size() +
                               bodyToDecipher(plainLength, input.length() - leadInEnd));

    std::uint64_t bodyDone = 0;
    const BodyCheck check{chain, {tuning_->checkBlockSize, plainLength}, bodyDone};
    const BodyPass pass{streams, position, check, [&](std::size_t done) {
                            if (progress != nullptr) {
                                progress->advance(done);
                            }
                            throwIfStopped();
                        }};
    decipherBody(pass, reader, std::move(chunk), leadInEnd, plainLength, output, writer);
    writer.drain();
    input.checkUnchanged();
    CheckValue computed = chain.finish();
    const bool passed = Gearbox::bytesEqual(computed, stored);
    secureWipe(computed.data(), computed.size());
    secureWipe(stored.data(), stored.size());
    return passed;
}

} // namespace vextrel
