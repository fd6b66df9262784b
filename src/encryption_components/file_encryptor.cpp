// chunkEncryptor: one input file into one new .vextrel file, chunk by chunk.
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

// The length the file records: the input's when encryption begins. The input must still have
// exactly this length when the last chunk is done, or the file would not decrypt.
std::uint64_t lengthToRecord(const InputFile& input) {
    const std::uint64_t plainLength = input.length();
    if (plainLength == 0 ||
        plainLength > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        throw std::runtime_error(std::string(kReasonNoLengthToHold));
    }
    return plainLength;
}

// The plain lead-in block of a file of plainLength bytes: its padding tops up the first chunk.
SecureBytes makeLeadIn(const Gearbox& gearbox, std::uint64_t plainLength, std::size_t chunkSize) {
    const std::uint64_t firstChunkSize = std::min<std::uint64_t>(plainLength, chunkSize);
    std::string padding = gearbox.makePadding(static_cast<std::int64_t>(firstChunkSize));
    const WipeOnExit paddingWipe{padding};
    const SecureBytes chainSeed = gearbox.generateRandomBytes();
    return makeFileLeadIn(padding, chainSeed.span(), plainLength);
}

// The file's first write: the seed field, then the lead-in block enciphered at cipher positions
// from 0. The plain lead-in is dropped once enciphered.
void writeHead(OutputStream& output, std::string_view messageSeed, SecureBytes& leadIn,
               StreamGenerations& streams, std::uint64_t& position) {
    SecureBytes head = makeSeedField(messageSeed);
    streams.encipher(leadIn.data(), leadIn.size(), position);
    head.append(leadIn.span());
    leadIn.clear();
    output.write(head.span());
}

// Enciphers the body chunk by chunk from the first chunk on, whose first `checked` bytes the
// check has had already, and writes each chunk one behind; the last chunk is written on this
// thread, slice by slice as the pass finishes them: nothing is left to do beside its write, and
// a thread for it would cost a small file more than the write.
void encipherBody(const BodyPass& pass, ChunkReader& reader, SecureBytes chunk, std::size_t checked,
                  OutputStream& output, ChunkWriter& writer) {
    const ChunkWork writeOut = [&](std::size_t from, std::size_t to) {
        output.write(chunk.span().subspan(from, to - from));
    };
    while (!chunk.empty()) {
        const bool last = reader.exhausted();
        if (last) {
            writer.drain();
        }
        passBody(pass.streams, Direction::encrypt, chunk.data(), chunk.size(), pass.position,
                 pass.check, pass.between, checked, last ? &writeOut : nullptr);
        checked = 0;
        if (last) {
            break;
        }
        const std::size_t size = chunk.size();
        SecureBytes spare = writer.submit(std::move(chunk), 0, size);
        chunk = reader.next(std::move(spare));
    }
}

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
                output.emplace(folder, targetName, tuning_->wrapOutput, tuning_->flushToDevice);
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
    const std::uint64_t plainLength = lengthToRecord(input);
    std::string messageSeed = gearbox_.generateRandomString(kMessageSeedLength);
    const WipeOnExit seedWipe{messageSeed};
    // The first chunk is read while the streams are derived.
    ChunkReader reader(input, tuning_->chunkSize);
    // The lead-in block and the check chain need no stream: the check takes the lead-in now,
    // and the first chunk while one chain of the derivation waits for the other.
    SecureBytes leadIn = makeLeadIn(gearbox_, plainLength, tuning_->chunkSize);
    CheckChain chain(readLeadIn(LeadInKind::file, leadIn.span()));
    std::uint64_t bodyDone = 0;
    const BodyCheck bodyCheck{
        chain, {tuning_->checkBlockSize, static_cast<std::int64_t>(plainLength)}, bodyDone};

    EarlyCheck early(reader, bodyCheck);
    const ChainSideWork checkMeanwhile = [&early] { return early.step(); };
    const std::function<void()> stopCheck = [this] { throwIfStopped(); };
    StreamGenerations streams(passwordHash, messageSeed, Direction::encrypt, tuning_->streamSteps,
                              kLeadInMaxSize + plainLength, &checkMeanwhile, &stopCheck);
    SecureBytes chunk = early.firstChunk();
    streams.setPositionsNeeded(leadIn.size() + plainLength);

    throwIfStopped();
    OutputStream& output = openOutput();
    ChunkWriter writer(output);
    std::uint64_t position = 0;
    writeHead(output, messageSeed, leadIn, streams, position);
    const BodyPass pass{streams, position, bodyCheck, [&](std::size_t done) {
                            if (progress != nullptr) {
                                progress->advance(done);
                            }
                            throwIfStopped();
                        }};
    encipherBody(pass, reader, std::move(chunk), early.checked(), output, writer);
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
