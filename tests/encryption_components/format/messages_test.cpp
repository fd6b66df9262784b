#include "vextrel/direction.h"
#include "vextrel/messages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace vextrel {
namespace {

// The other tests, the fuzz targets and both fronts compare against the named texts, so an
// edit to one of them would pass everywhere else; users, stored reports and scripts rely on
// these exact bytes, written out here once more on purpose.
TEST(Messages, EveryNamedTextKeepsItsExactBytes) {
    struct Case {
        std::string_view named;
        std::string_view exact;
    };
    const Case cases[] = {
        {kVerdictSuccess, "success"},
        {kVerdictFail, "fail"},
        {kSomeKindOfError, "Some kind of error."},
        {kBodyLengthError, "Some kind of error"},
        {kNotDesignedForInput, "The system is not designed for this type of input of this length."},
        {kNothingToEncrypt, "Nothing to encrypt."},
        {kEncryptionFailed, "*Failed."},
        {kSomethingNotRight, "Something is not right."},
        {kBodyPieceError, "Input cannot be right"},
        {kCatastrophicFailure, "*Catastrophic failure."},
        {kWriteDirectoryNotFound, "*Write directory not found, nothing done."},
        {kSuccessLead, "Success: "},
        {kVerifiedLead, "Verified: "},
        {kEncryptFailedLead, "*Encrypt process failed, "},
        {kDecryptFailedLead, "*Decrypt process failed, "},
        {kCheckFailedLead, "*FAILURE: "},
        {kPasswordTooShort, "Password cannot be right, min length is 8."},
        {kPasswordsDiffer, "Password and confirmation need to match for encryption."},
        {kDecryptionCaution,
         "Caution: There is some kind of an issue with this decryption.  Either the password was "
         "wrong (garbled output) or the input was corrupted or tampered with.  The decryption "
         "could be just one character out, it could be out on everything."},
        {kEncryptTableMode, "enc"},
        {kDecryptTableMode, "dec"},
        {kEncryptBatchMode, "encrypt"},
        {kDecryptBatchMode, "decrypt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.named, c.exact);
    }
}

// Only the two exact batch mode texts name a direction; a batch refuses anything else.
TEST(BatchMode, OnlyTheExactModeTextsNameADirection) {
    struct Case {
        std::string_view mode;
        std::optional<Direction> direction;
    };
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
    for (const Direction d : {Direction::encrypt, Direction::decrypt}) {
        EXPECT_EQ(directionOfBatchMode(batchModeOf(d)), d);
    }
}

} // namespace
} // namespace vextrel
