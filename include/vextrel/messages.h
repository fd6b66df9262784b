#pragma once

// Every text the engines hand back and every message both fronts show for the rules they share,
// each written once. The screens, the command line, the fuzz targets and the tests all read
// them from here, so a word changed in one place cannot drift from another: stored reports,
// scripts that read the command line's output and users' habits rely on these exact bytes.

#include <string_view>

namespace vextrel {

// The first entry of a text result that carries a text.
inline constexpr std::string_view kVerdictSuccess = "success";
inline constexpr std::string_view kVerdictFail = "fail";

// The text engines' messages (a text result of one entry).
inline constexpr std::string_view kSomeKindOfError = "Some kind of error.";
// A body piece whose length no ciphertext has: the same words without the full stop.
inline constexpr std::string_view kBodyLengthError = "Some kind of error";
inline constexpr std::string_view kNotDesignedForInput =
    "The system is not designed for this type of input of this length.";
inline constexpr std::string_view kNothingToEncrypt = "Nothing to encrypt.";
inline constexpr std::string_view kEncryptionFailed = "*Failed.";
// A check piece that is too short or not base64; also what an empty ciphertext gives.
inline constexpr std::string_view kSomethingNotRight = "Something is not right.";
inline constexpr std::string_view kBodyPieceError = "Input cannot be right";

// The file engine's lines. A line that begins with "*" reports a failure or a skipped input;
// the pieces below are put together with the paths they name.
inline constexpr char kFailureMark = '*';
inline constexpr std::string_view kCatastrophicFailure = "*Catastrophic failure.";
inline constexpr std::string_view kWriteDirectoryNotFound =
    "*Write directory not found, nothing done.";
inline constexpr std::string_view kSuccessLead = "Success: ";
inline constexpr std::string_view kVerifiedLead = "Verified: ";
inline constexpr std::string_view kEncryptFailedLead = "*Encrypt process failed, ";
inline constexpr std::string_view kDecryptFailedLead = "*Decrypt process failed, ";
inline constexpr std::string_view kCheckFailedLead = "*FAILURE: ";
// After the lead and the path of a decrypted file that failed its check.
inline constexpr std::string_view kCheckFailedWrittenTail =
    " written, but the file has failed a check.  The password was wrong, the file has been "
    "tampered with, or some of the expected data was corrupted.  If the password was wrong the "
    "output file will be garbage.";
// A target name something already has (a file, a folder, a link, dangling or not), found
// before the work: the path follows the lead (and, decrypting, a full stop). A name taken while
// the file was written keeps the complete output under its temporary name, and the line goes on
// with kCompleteOutputKeptAs, the temporary path and ")".
inline constexpr std::string_view kEncryptTargetExistsLead =
    "*Encryption target file exists in write directory, will not overwrite ";
inline constexpr std::string_view kDecryptTargetExistsLead =
    "*Target file exists in write directory, will not overwrite ";
inline constexpr std::string_view kCompleteOutputKeptAs = " (the complete output is kept as ";
// An output complete under its final name whose folder entry the system could not confirm on
// the device: the target's path follows, then kNotConfirmedTail, the reason and ").".
inline constexpr std::string_view kNotConfirmedLead = "*Not confirmed on the disk: ";
inline constexpr std::string_view kNotConfirmedTail =
    " is complete under its name, but the system could not confirm that it reached the disk (";
// A decryption whose check failed: said after the "*FAILURE: " line's own text when the marked
// output's folder entry could not be confirmed on the device; the reason and ")." follow.
inline constexpr std::string_view kFailedCheckNotConfirmed =
    "  It could not be confirmed on the disk (";
// An input that exists but is not a regular file; what it is ("a folder", "a named pipe", "a
// device", "a socket") follows, then "): " and the path.
inline constexpr std::string_view kNotARegularFileLead = "*Not a regular file, skipped (";
// An input a cancelled batch did not finish; the one under way when the cancel came also says
// what became of its unfinished output.
inline constexpr std::string_view kCancelledLead = "*Cancelled, not processed: ";
inline constexpr std::string_view kUnfinishedOutputRemoved = " (its unfinished output was removed)";
inline constexpr std::string_view kUnfinishedOutputRemains = " (its unfinished output remains as ";
// An input, or its target, that the file system would not let the batch look at; the reason
// follows the lead, then ": " and the path.
inline constexpr std::string_view kCannotCheckLead = "*Cannot check, ";

// The password rule's messages, the same on every front.
inline constexpr std::string_view kPasswordTooShort = "Password cannot be right, min length is 8.";
inline constexpr std::string_view kPasswordsDiffer =
    "Password and confirmation need to match for encryption.";

// Shown after a text decryption whose check value did not match.
inline constexpr std::string_view kDecryptionCaution =
    "Caution: There is some kind of an issue with this decryption.  Either the password was "
    "wrong (garbled output) or the input was corrupted or tampered with.  The decryption could "
    "be just one character out, it could be out on everything.";

} // namespace vextrel
