// chunkEncryptor: one input file into one new .vextrel file, chunk by chunk.
#include "check_chain.h"
#include "chunk_io.h"
#include "chunk_pass.h"
#include "file_format.h"
#include "input_file.h"
#include "result_lines.h"
#include "seed_field.h"
#include "stream_generations.h"
#include "temporary_output.h"
#include "vextrel/file_engine.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace vextrel {

namespace fs = std::filesystem;

std::string FileEngine::encryptFile(std::span<const std::uint8_t> passwordHash,
                                    const fs::path& input, const WriteFolder& folder,
                                    const fs::path& targetName, BatchProgress* progress) const {
    const fs::path target = folder.path() / targetName;
    std::optional<TemporaryOutput> output;
    try {
        throwIfStopped();
        if (!folder.stillAtItsPath()) {
            throw std::runtime_error("the write folder is no longer at its path");
        }
        const InputFile file(input);
        encryptInto(
            passwordHash, file,
            [&]() -> OutputStream& {
                output.emplace(folder, targetName, options_.wrapOutput, options_.flushToDevice);
                return output->stream();
            },
            progress);
        if (output->publish() == WriteFolder::Publication::nameTaken) {
            return targetExistsLine(Direction::encrypt, target);
        }
        return std::string(kSuccessLead) + displayPath(input) + " encrypted and written to " +
               displayPath(target) + ".";
    } catch (const RunCancelled&) {
        return cancelledLineAfter(input, output);
    } catch (...) {
        if (output) {
            output->abandon();
        }
        return std::string(kEncryptFailedLead) + displayPath(input) + ".";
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
        throw std::runtime_error("no length this format can hold");
    }
    const auto storedLength = static_cast<std::int64_t>(plainLength);

    std::string messageSeed = gearbox_.generateRandomString(kMessageSeedLength);
    const WipeOnExit seedWipe{messageSeed};
    // The seed field, then the lead-in block's cipher bytes: the file's first write.
    SecureBytes head = makeSeedField(messageSeed);

    // The first chunk is read while the streams are derived.
    ChunkReader reader(input, options_.chunkSize);
    StreamGenerations streams(passwordHash, messageSeed, Direction::encrypt, options_.streamSteps,
                              options_.chainKernel, kLeadInMaxSize + plainLength);
    const SecureBytes chainSeed = gearbox_.generateRandomBytes();
    CheckChain chain(chainSeed.span());

    SecureBytes chunk = reader.next();
    std::string padding = gearbox_.makePadding(static_cast<std::int64_t>(chunk.size()));
    const WipeOnExit paddingWipe{padding};
    SecureBytes leadIn;
    leadIn.push_back(static_cast<std::uint8_t>(padding.size()));
    leadIn.append(SecureBytes(padding).span());
    leadIn.append(chainSeed.span());
    for (int shift = 56; shift >= 0; shift -= 8) {
        leadIn.push_back(static_cast<std::uint8_t>(plainLength >> shift));
    }
    streams.setPositionsNeeded(leadIn.size() + plainLength);

    throwIfStopped();
    OutputStream& output = openOutput();
    ChunkWriter writer(output);

    std::uint64_t position = 0;
    chain.absorb(leadIn.span());
    chain.closeBlock();
    streams.encipher(leadIn.data(), leadIn.size(), position);
    head.append(leadIn.span());
    leadIn.clear();

    std::uint64_t bodyDone = 0;
    const auto betweenParts = [&](std::size_t done) {
        if (progress != nullptr) {
            progress->advance(done);
        }
        throwIfStopped();
    };
    bool firstChunk = true;
    while (!chunk.empty()) {
        passBody(streams, Direction::encrypt, chunk.data(), chunk.size(), position,
                 {chain, options_.checkBlockSize, storedLength, bodyDone}, betweenParts);
        if (firstChunk) {
            output.write(head.span());
            head.clear();
            firstChunk = false;
        }
        const std::size_t size = chunk.size();
        if (reader.exhausted()) {
            // The last chunk is written on this thread: nothing is left to do beside its write,
            // and starting a thread for it costs a small file more than the write.
            writer.drain();
            output.write(chunk.span());
            break;
        }
        SecureBytes spare = writer.submit(std::move(chunk), 0, size);
        chunk = reader.next(std::move(spare));
    }
    if (bodyDone != plainLength) {
        throw std::runtime_error("the input changed length while it was encrypted");
    }
    // A file written to or replaced meanwhile would give a file that is neither version.
    input.checkUnchanged();
    CheckValue checkValue = chain.finish();
    writer.drain();
    output.write(checkValue);
    secureWipe(checkValue.data(), checkValue.size());
}

} // namespace vextrel
