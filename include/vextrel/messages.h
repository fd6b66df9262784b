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
// An input that exists but is not a regular file; what it is (one of the kinds below) follows,
// then "): " and the path.
inline constexpr std::string_view kNotARegularFileLead = "*Not a regular file, skipped (";
inline constexpr std::string_view kEntryFolder = "a folder";
inline constexpr std::string_view kEntryNamedPipe = "a named pipe";
inline constexpr std::string_view kEntryDevice = "a device";
inline constexpr std::string_view kEntrySocket = "a socket";
inline constexpr std::string_view kEntryOther = "not a file";
// An input a cancelled batch did not finish; the one under way when the cancel came also says
// what became of its unfinished output.
inline constexpr std::string_view kCancelledLead = "*Cancelled, not processed: ";
inline constexpr std::string_view kUnfinishedOutputRemoved = " (its unfinished output was removed)";
inline constexpr std::string_view kUnfinishedOutputRemains = " (its unfinished output remains as ";
// An input, or its target, that the file system would not let the batch look at; the reason
// follows the lead, then ": " and the path.
inline constexpr std::string_view kCannotCheckLead = "*Cannot check, ";
inline constexpr std::string_view kCannotCheckNameTooLong = "name or path too long";
inline constexpr std::string_view kCannotCheckLinkLoop = "too many levels of symbolic links";
inline constexpr std::string_view kCannotCheckPermissionDenied = "permission denied";
inline constexpr std::string_view kCannotCheckFileSystemError = "file system error";

// The inputs a batch does not read, with the path of each where the line says so. Encrypting:
// the lead, then the path.
inline constexpr std::string_view kInputNotFoundLead = "*Input file not found: ";
inline constexpr std::string_view kEmptyNotEncryptedLead = "*File is empty, cannot be encrypted: ";
// Encrypting a file that already has the extension: the lead, the extension, kExtensionThen,
// the path and kNotEncryptedAgainTail.
inline constexpr std::string_view kAlreadyEncryptedLead = "*Encrypt target file already has the ";
inline constexpr std::string_view kNotEncryptedAgainTail = " is skipped.  Not encrypted again.";
// Decrypting or verifying: the lead, then the path.
inline constexpr std::string_view kFileNotFoundLead = "*File not found: ";
// A file without the extension: the lead, the extension, kExtensionThen, the path and
// kSkippedTail.
inline constexpr std::string_view kNoEncryptedExtensionLead = "*File does not have the ";
inline constexpr std::string_view kExtensionThen = " extension, ";
inline constexpr std::string_view kSkippedTail = " is skipped.";
// A name whose target would be the write folder itself or its parent ("..vextrel"): the lead,
// the path and kSkippedTail.
inline constexpr std::string_view kTargetIsWriteFolderLead =
    "*Decrypt target would be the write directory or its parent, ";
// The lead, the path and ".".
inline constexpr std::string_view kEmptyNotDecryptedLead =
    "*File is empty and cannot be decrypted: ";

// What a run did: kSuccessLead, the input's path, kEncryptedWrittenTo, the target's path and
// "."; kSuccessLead, the target's path and kDecryptedWrittenTail; a verification whose check
// failed: kCheckFailedLead, the path and kVerifyFailedTail.
inline constexpr std::string_view kEncryptedWrittenTo = " encrypted and written to ";
inline constexpr std::string_view kDecryptedWrittenTail = " written.";
inline constexpr std::string_view kVerifyFailedTail =
    " has failed a check.  The password was wrong, the file has been tampered with, or some of "
    "the expected data was corrupted.";
// The mark in the name a decrypted output that failed its check is published under, before the
// extension: the mark, then " " and the attempt from the second attempt on, then ")".
inline constexpr std::string_view kFailedCheckNameMark = " (failed check";

// Why a run failed, in the engine's own words: the "process failed" and "Catastrophic failure"
// lines give them as a sentence of their own (capitalised, with a full stop).
inline constexpr std::string_view kNotEnoughMemory = "Not enough memory.";
inline constexpr std::string_view kReasonWriteFolderMoved =
    "the write folder is no longer at its path";
inline constexpr std::string_view kReasonFileEndedEarly = "the file ended early";
inline constexpr std::string_view kReasonInputChanged = "the input file changed while it was read";
inline constexpr std::string_view kReasonInputLengthChanged =
    "the input changed length while it was encrypted";
inline constexpr std::string_view kReasonNoLengthToHold = "no length this format can hold";
inline constexpr std::string_view kReasonTooShortToBeEncrypted =
    "the file is too short to be an encrypted file";
inline constexpr std::string_view kReasonNotAnEncryptedFile =
    "the file does not begin as an encrypted file does";
// A file that ends in or right after its lead-in block: under a wrong password the padding
// length deciphers to any value, so this is how a wrong password on a small file shows.
inline constexpr std::string_view kReasonShorterThanItsHeader =
    "the file is shorter than its own header says: a wrong password or a damaged file";
inline constexpr std::string_view kReasonSha256Failed = "SHA-256 failed";
inline constexpr std::string_view kReasonSha512Failed = "SHA-512 failed";
inline constexpr std::string_view kReasonRandomSourceFailed = "the secure random source failed";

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
