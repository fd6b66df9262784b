/*
 * Pins the wording of the program's messages and the mode texts that select a direction. A table
 * pairs each constant with a literal copy of its text: one test compares the two, and another
 * compares the table's names with those listed from the header, so that neither list can grow or
 * shrink alone. The mode texts have a small table of their own, and the last test checks how a
 * batch mode is turned into a direction and back. Adding, renaming or rewording a message
 * therefore means changing the table in the same step.
 */
#include "vextrel/direction.h"
#include "vextrel/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vextrel {
namespace {

// The names messages.h defines, read from the header when CMake configures
// (tests/encryption_components/CMakeLists.txt).
constexpr std::string_view kDefinedNames[] = {
#include "message_names.inc"
};

// One row of a table: the constant's identifier, the text it holds now, and the text it has to
// hold. The identifier serves as the label of a failed comparison and as the key that is matched
// against kDefinedNames, so it must be spelled exactly as in the header.
struct Pinned {
    std::string_view name;
    std::string_view named;
    std::string_view exact;
};
// Uses its first argument twice, once as a string and once as an expression, so a row's label
// cannot drift away from the constant it reads. PINNED(kVerdictFail, "fail") becomes
// Pinned{"kVerdictFail", kVerdictFail, "fail"}.
#define PINNED(name, exact)                                                                        \
    Pinned {                                                                                       \
#name, name, exact                                                                         \
    }

// Every text of messages.h with its exact bytes, written out here once more on purpose: the
// other tests, the fuzz targets and both fronts compare against the named texts, so an edit to
// one of them would pass everywhere else, while users, stored reports and scripts rely on these
// bytes.
std::vector<Pinned> pinnedMessages() {
    // Blanks and punctuation at the ends of these texts count, because many are pieces joined
    // around a path or a reason: kSuccessLead, a path and kDecryptedWrittenTail give "Success:
    // a.txt written." with one blank on each side of the path. Some rows differ by very little,
    // such as kSomeKindOfError and kBodyLengthError, which are told apart only by the final full
    // stop. kFailureMark is a single character rather than a text, so its row is written by hand
    // with a view of length 1 instead of going through the macro.
    return {
        PINNED(kVerdictSuccess, "success"),
        PINNED(kVerdictFail, "fail"),
        PINNED(kSomeKindOfError, "Some kind of error."),
        PINNED(kBodyLengthError, "Some kind of error"),
        PINNED(kNotDesignedForInput,
               "The system is not designed for this type of input of this length."),
        PINNED(kNothingToEncrypt, "Nothing to encrypt."),
        PINNED(kEncryptionFailed, "*Failed."),
        PINNED(kSomethingNotRight, "Something is not right."),
        PINNED(kBodyPieceError, "Input cannot be right"),
        {"kFailureMark", {&kFailureMark, 1}, "*"},
        PINNED(kCatastrophicFailure, "*Catastrophic failure."),
        PINNED(kWriteDirectoryNotFound, "*Write directory not found, nothing done."),
        PINNED(kSuccessLead, "Success: "),
        PINNED(kVerifiedLead, "Verified: "),
        PINNED(kEncryptFailedLead, "*Encrypt process failed, "),
        PINNED(kDecryptFailedLead, "*Decrypt process failed, "),
        PINNED(kCheckFailedLead, "*FAILURE: "),
        PINNED(kCheckFailedWrittenTail,
               " written, but the file has failed a check.  The password was wrong, the file "
               "has been tampered with, or some of the expected data was corrupted.  If the "
               "password was wrong the output file will be garbage."),
        PINNED(kEncryptTargetExistsLead,
               "*Encryption target file exists in write directory, will not overwrite "),
        PINNED(kDecryptTargetExistsLead,
               "*Target file exists in write directory, will not overwrite "),
        PINNED(kCompleteOutputKeptAs, " (the complete output is kept as "),
        PINNED(kNotConfirmedLead, "*Not confirmed on the disk: "),
        PINNED(kNotConfirmedTail,
               " is complete under its name, but the system could not confirm that it reached "
               "the disk ("),
        PINNED(kFailedCheckNotConfirmed, "  It could not be confirmed on the disk ("),
        PINNED(kNotARegularFileLead, "*Not a regular file, skipped ("),
        PINNED(kEntryFolder, "a folder"),
        PINNED(kEntryNamedPipe, "a named pipe"),
        PINNED(kEntryDevice, "a device"),
        PINNED(kEntrySocket, "a socket"),
        PINNED(kEntryOther, "not a file"),
        PINNED(kCancelledLead, "*Cancelled, not processed: "),
        PINNED(kUnfinishedOutputRemoved, " (its unfinished output was removed)"),
        PINNED(kUnfinishedOutputRemains, " (its unfinished output remains as "),
        PINNED(kCannotCheckLead, "*Cannot check, "),
        PINNED(kCannotCheckNameTooLong, "name or path too long"),
        PINNED(kCannotCheckLinkLoop, "too many levels of symbolic links"),
        PINNED(kCannotCheckPermissionDenied, "permission denied"),
        PINNED(kCannotCheckFileSystemError, "file system error"),
        PINNED(kInputNotFoundLead, "*Input file not found: "),
        PINNED(kEmptyNotEncryptedLead, "*File is empty, cannot be encrypted: "),
        PINNED(kAlreadyEncryptedLead, "*Encrypt target file already has the "),
        PINNED(kNotEncryptedAgainTail, " is skipped.  Not encrypted again."),
        PINNED(kFileNotFoundLead, "*File not found: "),
        PINNED(kNoEncryptedExtensionLead, "*File does not have the "),
        PINNED(kExtensionThen, " extension, "),
        PINNED(kSkippedTail, " is skipped."),
        PINNED(kTargetIsWriteFolderLead,
               "*Decrypt target would be the write directory or its parent, "),
        PINNED(kEmptyNotDecryptedLead, "*File is empty and cannot be decrypted: "),
        PINNED(kEncryptedWrittenTo, " encrypted and written to "),
        PINNED(kDecryptedWrittenTail, " written."),
        PINNED(kVerifyFailedTail,
               " has failed a check.  The password was wrong, the file has been tampered "
               "with, or some of the expected data was corrupted."),
        PINNED(kFailedCheckNameMark, " (failed check"),
        PINNED(kNotEnoughMemory, "Not enough memory."),
        PINNED(kReasonWriteFolderMoved, "the write folder is no longer at its path"),
        PINNED(kReasonFileEndedEarly, "the file ended early"),
        PINNED(kReasonInputChanged, "the input file changed while it was read"),
        PINNED(kReasonInputLengthChanged, "the input changed length while it was encrypted"),
        PINNED(kReasonNoLengthToHold, "no length this format can hold"),
        PINNED(kReasonTooShortToBeEncrypted, "the file is too short to be an encrypted file"),
        PINNED(kReasonNotAnEncryptedFile, "the file does not begin as an encrypted file does"),
        PINNED(kReasonShorterThanItsHeader,
               "the file is shorter than its own header says: a wrong password or a damaged "
               "file"),
        PINNED(kReasonSha256Failed, "SHA-256 failed"),
        PINNED(kReasonSha512Failed, "SHA-512 failed"),
        PINNED(kReasonRandomSourceFailed, "the secure random source failed"),
        PINNED(kPasswordTooShort, "Password cannot be right, min length is 8."),
        PINNED(kPasswordsDiffer, "Password and confirmation need to match for encryption."),
        PINNED(kDecryptionCaution,
               "Caution: There is some kind of an issue with this decryption.  Either the "
               "password was wrong (garbled output) or the input was corrupted or tampered "
               "with.  The decryption could be just one character out, it could be out on "
               "everything."),
    };
}

TEST(Messages, EveryNamedTextKeepsItsExactBytes) {
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every text that has
    // changed, each with its name.
    for (const Pinned& p : pinnedMessages()) {
        EXPECT_EQ(p.named, p.exact) << p.name;
    }
}

// A text added to messages.h without its pinned bytes above fails here, and so does a name
// pinned twice.
TEST(Messages, TheTableListsEveryTextOfTheHeaderOnce) {
    // A multiset keeps repeated names, which a plain set would merge and so hide a constant that
    // is pinned twice. It also holds the names in sorted order, which set_difference requires of
    // both its ranges.
    std::multiset<std::string> pinned;
    for (const Pinned& p : pinnedMessages()) {
        pinned.emplace(p.name);
    }
    const std::multiset<std::string> defined(std::begin(kDefinedNames), std::end(kDefinedNames));
    std::vector<std::string> unpinned;
    // Names of the header that have no row in the table.
    std::set_difference(defined.begin(), defined.end(), pinned.begin(), pinned.end(),
                        std::back_inserter(unpinned));
    EXPECT_TRUE(unpinned.empty()) << "not pinned: " << testing::PrintToString(unpinned);
    std::vector<std::string> extra;
    // The same difference the other way round. Copies are counted: a name with two rows but one
    // definition leaves one copy in extra. A row whose name is not in the header's list at all
    // ends up here too, although the failure text speaks only of names pinned twice.
    std::set_difference(pinned.begin(), pinned.end(), defined.begin(), defined.end(),
                        std::back_inserter(extra));
    EXPECT_TRUE(extra.empty()) << "pinned twice: " << testing::PrintToString(extra);
}

// The mode texts of a batch and of the cipher tables (vextrel/direction.h).
TEST(Messages, TheModeTextsKeepTheirExactBytes) {
    // These rows stay out of pinnedMessages() because their constants belong to another header; in
    // that table they would be reported as extra.
    const Pinned cases[] = {
        PINNED(kEncryptTableMode, "enc"),
        PINNED(kDecryptTableMode, "dec"),
        PINNED(kEncryptBatchMode, "encrypt"),
        PINNED(kDecryptBatchMode, "decrypt"),
    };
    for (const Pinned& p : cases) {
        EXPECT_EQ(p.named, p.exact) << p.name;
    }
}

// Only the two exact batch mode texts name a direction; a batch refuses anything else.
TEST(BatchMode, OnlyTheExactModeTextsNameADirection) {
    struct Case {
        std::string_view mode;
        std::optional<Direction> direction;
    };
    // The refused texts are near misses: the cipher tables' "enc" and "dec", a capital letter, a
    // trailing blank and the empty text. They show that the match is on the whole text and
    // case-sensitive, with no trimming and no shortened forms, and that a refusal is an empty
    // optional rather than a default direction.
    const Case cases[] = {
        {"encrypt", Direction::encrypt},
        {"decrypt", Direction::decrypt},
        {"enc", std::nullopt},
        {"dec", std::nullopt},
        {"Encrypt", std::nullopt},
        {"decrypt ", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(directionOfBatchMode(c.mode), c.direction) << c.mode;
    }
    // Going from a direction to its text and back must return the same direction. An empty
    // optional never equals a Direction, so a text that batchModeOf produces but
    // directionOfBatchMode refuses fails here as well.
    for (const Direction d : {Direction::encrypt, Direction::decrypt}) {
        EXPECT_EQ(directionOfBatchMode(batchModeOf(d)), d);
    }
}

} // namespace
} // namespace vextrel
