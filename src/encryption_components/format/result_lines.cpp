/*
 * Builds the lines that tell the user how each input fared. Each builder joins fixed wording with
 * a path in UTF-8, and small helpers turn error codes and file types into phrases. A caught
 * exception goes through reasonOfCurrentException, whose text suits the reason argument of
 * processFailedLine.
 */
#include "format/result_lines.h"

#include "vextrel/messages.h"

#include <new>
#include <stdexcept>

namespace vextrel {
namespace {

namespace fs = std::filesystem;

// Why the file system would not let the batch look at a name, in the user's words.
std::string_view cannotCheckReason(const std::error_code& code) {
    // Comparing with std::errc goes through the portable error condition, so the native codes of
    // different systems can meet the same case.
    if (code == std::errc::filename_too_long) {
        return kCannotCheckNameTooLong;
    }
    if (code == std::errc::too_many_symbolic_link_levels) {
        return kCannotCheckLinkLoop;
    }
    if (code == std::errc::permission_denied || code == std::errc::operation_not_permitted) {
        return kCannotCheckPermissionDenied;
    }
    return kCannotCheckFileSystemError;
}

// What an entry that is not a regular file is, in the user's words.
std::string_view kindOfEntry(fs::file_type type) {
    switch (type) {
    case fs::file_type::directory:
        return kEntryFolder;
    case fs::file_type::fifo:
        return kEntryNamedPipe;
    case fs::file_type::block:
    case fs::file_type::character:
        return kEntryDevice;
    case fs::file_type::socket:
        return kEntrySocket;
    // Takes the types without a case of their own, file_type::unknown among them.
    default:
        return kEntryOther;
    }
}

// A reason as a sentence of its own: capitalised, ending with a full stop.
std::string asSentence(std::string text) {
    // System messages may end in a line break, which would split the result line: "no such
    // file\r\n" comes out as "No such file.".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    if (text.empty()) {
        return text;
    }
    // Only ASCII letters are raised; text that starts with another character keeps it.
    if (text.front() >= 'a' && text.front() <= 'z') {
        text.front() = static_cast<char>(text.front() - 'a' + 'A');
    }
    if (text.back() != '.') {
        text += '.';
    }
    return text;
}

} // namespace

std::string displayPath(const fs::path& path) {
    // u8string yields char8_t, so the bytes are copied one by one into a plain string with no
    // conversion.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string cancelledLine(const fs::path& input) {
    return std::string(kCancelledLead) + displayPath(input);
}

std::string cannotCheckLine(const std::error_code& code, const fs::path& path) {
    return std::string(kCannotCheckLead) + std::string(cannotCheckReason(code)) + ": " +
           displayPath(path);
}

std::string targetExistsLine(Direction direction, const fs::path& target) {
    if (direction == Direction::encrypt) {
        return std::string(kEncryptTargetExistsLead) + displayPath(target);
    }
    return std::string(kDecryptTargetExistsLead) + displayPath(target) + ".";
}

std::string processFailedLine(Direction direction, const fs::path& input, std::string_view reason) {
    std::string line(direction == Direction::encrypt ? kEncryptFailedLead : kDecryptFailedLead);
    line += displayPath(input) + ".";
    // An empty reason adds no trailing space.
    if (!reason.empty()) {
        line += " ";
        line += reason;
    }
    return line;
}

std::string reasonOfCurrentException() {
    try {
        // Throws the handled exception again so that the clauses below can sort it by type. With
        // no exception being handled, this would end the process. The order matters:
        // std::system_error and std::bad_alloc derive from std::exception and must be tried before
        // it.
        throw;
    } catch (const std::system_error& e) {
        // The system's own words ("No space left on device"); the line already names the file.
        return asSentence(e.code().message());
    } catch (const std::bad_alloc&) {
        return std::string(kNotEnoughMemory);
    } catch (const std::exception& e) {
        return asSentence(e.what());
    } catch (...) {
        return {};
    }
}

std::string notConfirmedLine(const fs::path& target, const std::error_code& reason) {
    // The reason stands inside the sentence here, so it is not passed through asSentence.
    return std::string(kNotConfirmedLead) + displayPath(target) + std::string(kNotConfirmedTail) +
           reason.message() + ").";
}

std::string notARegularFileLine(const fs::path& input) {
    std::error_code ec;
    // The error_code overload reports a failed lookup through ec instead of throwing. It follows
    // symbolic links, so a link to a regular file counts as regular.
    const fs::file_type type = fs::status(input, ec).type();
    // file_type::none means the lookup itself failed, so an empty result does not prove that the
    // input is a regular file.
    if (type == fs::file_type::regular || type == fs::file_type::not_found ||
        type == fs::file_type::none) {
        return {};
    }
    return std::string(kNotARegularFileLead) + std::string(kindOfEntry(type)) +
           "): " + displayPath(input);
}

} // namespace vextrel
