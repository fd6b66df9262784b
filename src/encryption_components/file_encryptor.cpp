// chunkEncryptor: one input file into one new .vextrel file, chunk by chunk.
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
#include <exception>
#include <limits>
#include <stdexcept>

namespace vextrel {

namespace fs = std::filesystem;

namespace {

// The check chain's share of a file's first chunk, taken while one chain of the derivation
// waits for the other: a piece at a time, on whichever thread ended its chain first. Its bytes
// are plain, so no stream is needed; the cipher pass then checks only the rest.
class EarlyCheck {
public:
    EarlyCheck(ChunkReader& reader, const BodyCheck& check) : reader_(reader), check_(check) {}

    // One piece (some 40 us of the check); false when there is nothing more to do now. A failure
    // ends the early check and is thrown by firstChunk.
    bool step() noexcept {
        try {
            if (failure_) {
                return false;
            }
            if (!taken_) {
                chunk_ = reader_.next();
                taken_ = true;
            }
            const std::size_t piece = std::min(kPiece, chunk_.size() - checked_);
            absorbBody(check_, chunk_.data() + checked_, piece);
            checked_ += piece;
            return checked_ < chunk_.size();
        } catch (...) {
            failure_ = std::current_exception();
            return false;
        }
    }
    // The first chunk, taken here or now.
    SecureBytes firstChunk() {
        if (failure_) {
            std::rethrow_exception(failure_);
        }
        return taken_ ? std::move(chunk_) : reader_.next();
    }
    // Its bytes the check has had.
    std::size_t checked() const { return checked_; }

private:
    static constexpr std::size_t kPiece = std::size_t{64} << 10;

    ChunkReader& reader_;
    const BodyCheck& check_;
    SecureBytes chunk_;
    bool taken_ = false;
    std::size_t checked_ = 0;
    std::exception_ptr failure_;
};

} // namespace

std::string FileEngine::encryptFile(std::span<const std::uint8_t> passwordHash,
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
        encryptInto(
            passwordHash, file,
            [&]() -> OutputStream& {
                output.emplace(folder, targetName, options_.wrapOutput, options_.flushToDevice);
                return output->stream();
            },
            progress);
        const WriteFolder::PublishResult published = output->publish();
        switch (published.outcome) {
        case WriteFolder::Publication::nameTaken:
            return nameTakenLine(Direction::encrypt, target, *output);
        case WriteFolder::Publication::unconfirmed:
            return notConfirmedLine(target, published.unconfirmedBecause);
        case WriteFolder::Publication::published:
            break;
        }
        return std::string(kSuccessLead) + displayPath(input) + std::string(kEncryptedWrittenTo) +
               displayPath(target) + ".";
    } catch (const RunCancelled&) {
        return cancelledLineAfter(input, output);
    } catch (...) {
        return failedLineAfter(Direction::encrypt, input, output);
    }
}

void FileEngine::encryptInto(std::span<const std::uint8_t> passwordHash, const InputFile& input,
                             const std::function<OutputStream&()>& openOutput,
                             BatchProgress* progress) const {
    // The length taken now is the one the file records; the input must still have exactly
    // this length when the last chunk is done, or the file would not decrypt.
    const std::uint64_t plainLength = input.length();
    if (plainLength == 0 ||
        plainLength > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        throw std::runtime_error(std::string(kReasonNoLengthToHold));
    }
    const auto storedLength = static_cast<std::int64_t>(plainLength);

    std::string messageSeed = gearbox_.generateRandomString(kMessageSeedLength);
    const WipeOnExit seedWipe{messageSeed};
    // The seed field, then the lead-in block's cipher bytes: the file's first write.
    SecureBytes head = makeSeedField(messageSeed);

    // The first chunk is read while the streams are derived.
    ChunkReader reader(input, options_.chunkSize);
    // The lead-in block and the check chain need no stream: the check takes the lead-in now,
    // and the first chunk while one chain of the derivation waits for the other.
    const std::uint64_t firstChunkSize = std::min<std::uint64_t>(plainLength, options_.chunkSize);
    std::string padding = gearbox_.makePadding(static_cast<std::int64_t>(firstChunkSize));
    const WipeOnExit paddingWipe{padding};
    const SecureBytes chainSeed = gearbox_.generateRandomBytes();
    CheckChain chain(chainSeed.span());
    SecureBytes leadIn;
    leadIn.push_back(static_cast<std::uint8_t>(padding.size()));
    leadIn.append(SecureBytes(padding).span());
    leadIn.append(chainSeed.span());
    for (int shift = 56; shift >= 0; shift -= 8) {
        leadIn.push_back(static_cast<std::uint8_t>(plainLength >> shift));
    }
    chain.absorb(leadIn.span());
    chain.closeBlock();
    std::uint64_t bodyDone = 0;
    const BodyCheck bodyCheck{chain, options_.checkBlockSize, storedLength, bodyDone};

    EarlyCheck early(reader, bodyCheck);
    const ChainSideWork checkMeanwhile = [&early] { return early.step(); };
    const std::function<void()> stopCheck = [this] { throwIfStopped(); };
    StreamGenerations streams(passwordHash, messageSeed, Direction::encrypt, options_.streamSteps,
                              kLeadInMaxSize + plainLength, &checkMeanwhile, &stopCheck);
    SecureBytes chunk = early.firstChunk();
    streams.setPositionsNeeded(leadIn.size() + plainLength);

    throwIfStopped();
    OutputStream& output = openOutput();
    ChunkWriter writer(output);

    std::uint64_t position = 0;
    streams.encipher(leadIn.data(), leadIn.size(), position);
    head.append(leadIn.span());
    leadIn.clear();

    const auto betweenParts = [&](std::size_t done) {
        if (progress != nullptr) {
            progress->advance(done);
        }
        throwIfStopped();
    };
    output.write(head.span());
    head.clear();
    // The last chunk is written on this thread, slice by slice as the pass finishes them:
    // nothing is left to do beside its write, and a thread for it would cost a small file more
    // than the write.
    const ChunkWork writeOut = [&](std::size_t from, std::size_t to) {
        output.write(chunk.span().subspan(from, to - from));
    };
    bool firstChunk = true;
    while (!chunk.empty()) {
        const bool last = reader.exhausted();
        if (last) {
            writer.drain();
        }
        passBody(streams, Direction::encrypt, chunk.data(), chunk.size(), position, bodyCheck,
                 betweenParts, firstChunk ? early.checked() : 0, last ? &writeOut : nullptr);
        firstChunk = false;
        if (last) {
            break;
        }
        const std::size_t size = chunk.size();
        SecureBytes spare = writer.submit(std::move(chunk), 0, size);
        chunk = reader.next(std::move(spare));
    }
    if (bodyDone != plainLength) {
        throw std::runtime_error(std::string(kReasonInputLengthChanged));
    }
    // A file written to or replaced meanwhile would give a file that is neither version.
    input.checkUnchanged();
    CheckValue checkValue = chain.finish();
    writer.drain();
    output.write(checkValue);
    secureWipe(checkValue.data(), checkValue.size());
}

} // namespace vextrel
