#pragma once

// The file engine's lines as the file targets read them back: each reader says whether a line
// has one exact form for the paths given, and hands back what the system put in it (a reason,
// where an unfinished output remains), so an oracle can say which forms an input allows.

#include "vextrel/direction.h"
#include "vextrel/messages.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vextrel::fuzz {

// A reason given as a sentence of its own: something said, not begun with a small letter or a
// blank, ended with a full stop, on one line.
inline bool isSentence(std::string_view reason) {
    return reason.size() > 1 && !(reason.front() >= 'a' && reason.front() <= 'z') &&
           reason.front() != ' ' && reason.back() == '.' &&
           reason.find('\n') == std::string_view::npos;
}

// "*Catastrophic failure.", alone or followed by " " and its reason.
inline bool isCatastrophicLine(std::string_view line) {
    const std::string head = std::string(kCatastrophicFailure) + " ";
    return line == kCatastrophicFailure ||
           (line.starts_with(head) && isSentence(line.substr(head.size())));
}

struct FailedLine {
    std::string reason;
    // The unfinished output's path when it could not be removed; empty when it was.
    std::string remainsAs;
};

// "*Encrypt process failed, INPUT. REASON" (or the decrypting lead), then, when the unfinished
// output could not be removed, " (its unfinished output remains as TEMPORARY)".
inline std::optional<FailedLine> readFailedLine(std::string_view line, Direction direction,
                                                std::string_view shownInput) {
    const std::string head =
        std::string(direction == Direction::encrypt ? kEncryptFailedLead : kDecryptFailedLead) +
        std::string(shownInput) + ". ";
    if (!line.starts_with(head)) {
        return std::nullopt;
    }
    std::string_view rest = line.substr(head.size());
    FailedLine failure;
    if (const std::size_t at = rest.rfind(kUnfinishedOutputRemains);
        at != std::string_view::npos && rest.ends_with(")")) {
        const std::size_t from = at + kUnfinishedOutputRemains.size();
        failure.remainsAs = std::string(rest.substr(from, rest.size() - 1 - from));
        rest = rest.substr(0, at);
        if (failure.remainsAs.empty()) {
            return std::nullopt;
        }
    }
    if (!isSentence(rest)) {
        return std::nullopt;
    }
    failure.reason = std::string(rest);
    return failure;
}

// What is said after the fixed words of a line, up to a closing ")."; nothing when the line
// does not have them or says nothing there.
inline std::optional<std::string> reasonBetween(std::string_view line, std::string_view head) {
    if (!line.starts_with(head) || !line.ends_with(").") || line.size() < head.size() + 3) {
        return std::nullopt;
    }
    return std::string(line.substr(head.size(), line.size() - head.size() - 2));
}

// "*Not confirmed on the disk: TARGET is complete under its name, but the system could not
// confirm that it reached the disk (REASON)."; gives REASON.
inline std::optional<std::string> readNotConfirmedLine(std::string_view line,
                                                       std::string_view shownTarget) {
    return reasonBetween(line, std::string(kNotConfirmedLead) + std::string(shownTarget) +
                                   std::string(kNotConfirmedTail));
}

// "*FAILURE: OUTPUT written, but the file has failed a check. ..." for a decryption published
// under OUTPUT, and after it, when its folder entry could not be confirmed on the disk,
// "  It could not be confirmed on the disk (REASON)."; gives REASON, empty when confirmed.
inline std::optional<std::string> readFailedCheckLine(std::string_view line,
                                                      std::string_view shownOutput) {
    const std::string head = std::string(kCheckFailedLead) + std::string(shownOutput) +
                             std::string(kCheckFailedWrittenTail);
    if (line == head) {
        return std::string();
    }
    return reasonBetween(line, head + std::string(kFailedCheckNotConfirmed));
}

// The line for a target name something had before the work began.
inline std::string targetExistsLine(Direction direction, std::string_view shownTarget) {
    if (direction == Direction::encrypt) {
        return std::string(kEncryptTargetExistsLead) + std::string(shownTarget);
    }
    return std::string(kDecryptTargetExistsLead) + std::string(shownTarget) + ".";
}

// The line for a target name taken while the output was written: the complete output stays
// under its temporary name, said before the decrypting line's full stop.
inline std::string keptAsLine(Direction direction, std::string_view shownTarget,
                              std::string_view shownTemporary) {
    std::string line = direction == Direction::encrypt ? std::string(kEncryptTargetExistsLead)
                                                       : std::string(kDecryptTargetExistsLead);
    line += std::string(shownTarget) + std::string(kCompleteOutputKeptAs) +
            std::string(shownTemporary) + ")";
    if (direction == Direction::decrypt) {
        line += ".";
    }
    return line;
}

// Whether an output the engine made is its owner's alone. Windows keeps no such mode bits.
inline bool ownerOnly(const std::filesystem::path& path) {
#ifdef _WIN32
    (void)path;
    return true;
#else
    std::error_code ec;
    const std::filesystem::perms mode = std::filesystem::symlink_status(path, ec).permissions();
    return !ec &&
           mode == (std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
#endif
}

} // namespace vextrel::fuzz
