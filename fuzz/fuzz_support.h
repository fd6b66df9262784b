#pragma once

// What the fuzz targets share: the fixed password, a check that stops the run with a message
// (libFuzzer reports it as a crash and keeps the input), the result lists the decryptors are
// allowed to give, and a scratch folder for the file targets.

#include "portable_files.h"
#include "vextrel/byte_views.h"
#include "vextrel/gearbox.h"
#include "vextrel/messages.h"
#include "vextrel/secure_bytes.h"
#include "vextrel/text_engine.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace vextrel::fuzz {

[[noreturn]] inline void fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, what);
    std::fflush(stderr);
    std::abort();
}

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            ::vextrel::fuzz::fail(#condition, __FILE__, __LINE__);                                 \
        }                                                                                          \
    } while (false)

inline const SecureBytes& fixedPasswordHash() {
    static const SecureBytes hash = Gearbox().basicPasswordHash(std::string_view("fuzz password"));
    return hash;
}

// Every result list textDecryptor may give: a verdict and a text, or one of its messages.
inline bool isDecryptorResult(const TextResult& r) {
    if (r.size() == 2) {
        return r[0] == kVerdictSuccess || r[0] == kVerdictFail;
    }
    static constexpr std::string_view messages[] = {kSomeKindOfError, kSomethingNotRight,
                                                    kBodyLengthError, kBodyPieceError,
                                                    kNotDesignedForInput};
    if (r.size() != 1) {
        return false;
    }
    for (std::string_view m : messages) {
        if (r[0] == m) {
            return true;
        }
    }
    return false;
}

// How the fronts read a result the decryptor gave: a verdict with its text, or a message.
inline void checkReadAsAFrontDoes(const TextResult& result) {
    const TextOutcome outcome = readTextResult(result);
    if (result.size() == 2) {
        FUZZ_CHECK(outcome.kind == (result[0] == kVerdictSuccess ? TextOutcome::Kind::success
                                                                 : TextOutcome::Kind::fail));
        FUZZ_CHECK(outcome.carriesText() && outcome.text.data() == result[1].data());
    } else {
        FUZZ_CHECK(outcome.kind == TextOutcome::Kind::message && outcome.text == result[0]);
    }
}

// Runs the decryptor on a copy of the fixed hash and checks that the copy comes back wiped.
inline TextResult decryptText(const TextEngine& engine, std::string text) {
    TextArguments arguments{fixedPasswordHash(), std::move(text)};
    TextResult result = engine.textDecryptor(arguments);
    FUZZ_CHECK(arguments.passwordHash.size() == kPasswordHashSize);
    for (std::uint8_t b : arguments.passwordHash) {
        FUZZ_CHECK(b == 0);
    }
    FUZZ_CHECK(isDecryptorResult(result));
    checkReadAsAFrontDoes(result);
    return result;
}

// One folder per process under the system's temporary folder, removed at exit.
class ScratchFolder {
public:
    static const std::filesystem::path& path() {
        static ScratchFolder folder;
        return folder.path_;
    }

private:
    ScratchFolder() {
        try {
            path_ = test::makeTemporaryFolder("vextrel-fuzz-");
        } catch (const std::exception&) {
            fail("cannot make a scratch folder", __FILE__, __LINE__);
        }
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::filesystem::path path_;
};

} // namespace vextrel::fuzz
