#include "cli_run.h"

#include "bounded_input.h"
#include "cli_options.h"
#include "console_text.h"
#include "json_output.h"
#include "line_escaping.h"
#include "password_prompt.h"
#include "progress_line.h"
#include "vextrel/file_engine.h"
#include "vextrel/gearbox.h"
#include "vextrel/process_protection.h"
#include "vextrel/text_engine.h"
#include "vextrel/utf8_text.h"
#include "vextrel/version.h"

#include <cstdio>
#include <optional>

#ifndef VEXTREL_VERSION
#define VEXTREL_VERSION "unknown"
#endif

namespace vextrel::cli {
namespace {

// The same caution the application shows when a text's check value does not match.
constexpr const char* kDecryptionCaution =
    "Caution: There is some kind of an issue with this decryption.  Either the password was "
    "wrong (garbled output) or the input was corrupted or tampered with.  The decryption could "
    "be just one character out, it could be out on everything.";

// The text engine's messages for a text it refuses before any work, given here before the
// password is asked: the same words, whichever side refuses.
constexpr const char* kTextTooLong =
    "The system is not designed for this type of input of this length.";
constexpr const char* kNothingToEncrypt = "Nothing to encrypt.";
constexpr const char* kNothingToDecrypt = "Something is not right.";

constexpr std::size_t kMinPasswordLength = 8;

// White space around a text that standard input may hold beyond the longest text: a line
// break at the end, an indented block.
constexpr std::size_t kWhiteSpaceAllowance = 65'536;

// The longest trimmed text a command can take: for decryption, the ciphertext of the
// longest body the decryptor accepts.
std::size_t longestText(bool encrypt) {
    if (encrypt) {
        return kTextMaxPlainBytes;
    }
    const TextEngine engine;
    return engine.headerPieceLength() + 4 * ((kTextMaxBodyBytes + 2) / 3) +
           engine.checkPieceLength();
}

// Messages may quote what the user gave (an option, a path): escaped like the result lines.
void error(const std::string& message) {
    writeText(stderr, "vextrel-cli: " + escapeForLine(message) + "\n");
}

void printLines(const std::vector<std::string>& lines, bool json) {
    if (json) {
        writeText(stdout, jsonStringArray(lines) + "\n");
        return;
    }
    for (const std::string& line : lines) {
        writeText(stdout, escapeForLine(line) + "\n");
    }
}

// A one-message result of the text engine: on standard error, or as the JSON list.
void printTextMessage(const std::string& message, bool json) {
    if (json) {
        printLines({message}, true);
    } else {
        writeText(stderr, message + "\n");
    }
}

std::string_view asText(const SecureBytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The password as the screens take it: trimmed, at least 8 UTF-16 code units, and for
// encryption equal to its (trimmed) confirmation. Empty, with a message printed, otherwise.
std::optional<SecureBytes> obtainPassword(const Options& options, bool confirm) {
    PasswordLine password;
    PasswordLine confirmation;
    if (options.passwordFile) {
        password = readPasswordFile(std::filesystem::u8path(*options.passwordFile));
        if (password.status == PasswordLine::Status::Unavailable) {
            error("cannot read the password file " + *options.passwordFile);
            return std::nullopt;
        }
    } else {
        password = askPassword("Password or passphrase: ");
        if (password.status == PasswordLine::Status::Unavailable) {
            error("no terminal to ask for the password on; use --password-file");
            return std::nullopt;
        }
        if (confirm && password.status == PasswordLine::Status::Read) {
            confirmation = askPassword("Password / passphrase check: ");
            if (confirmation.status == PasswordLine::Status::Unavailable) {
                return std::nullopt;
            }
        }
    }
    if (password.status == PasswordLine::Status::TooLong ||
        confirmation.status == PasswordLine::Status::TooLong) {
        error("the password line is longer than " + std::to_string(kMaxPasswordLineBytes) +
              " bytes");
        return std::nullopt;
    }
    const bool confirmed = confirm && !options.passwordFile;
    if (!isValidUtf8(asText(password.bytes)) ||
        (confirmed && !isValidUtf8(asText(confirmation.bytes)))) {
        error("the password is not valid UTF-8 text");
        return std::nullopt;
    }
    const std::string_view trimmed = trimmedView(asText(password.bytes));
    if (utf16Length(trimmed) < kMinPasswordLength) {
        writeText(stderr, "Password cannot be right, min length is 8.\n");
        return std::nullopt;
    }
    if (confirmed && trimmed != trimmedView(asText(confirmation.bytes))) {
        writeText(stderr, "Password and confirmation need to match for encryption.\n");
        return std::nullopt;
    }
    SecureBytes kept(trimmed);
    lockInMemory(kept.data(), kept.size());
    return kept;
}

SecureBytes hashOf(const SecureBytes& password) {
    SecureBytes hash = Gearbox().basicPasswordHash(password.span());
    lockInMemory(hash.data(), hash.size());
    return hash;
}

int runText(const Options& options) {
    const bool encrypt = options.command == Command::EncryptText;
    // Everything that can be said about the text is said before the password is asked.
    const std::size_t longest = longestText(encrypt);
    StandardInput input = readStandardInput(longest + kWhiteSpaceAllowance);
    if (input.status == StandardInput::Status::Failed) {
        error("cannot read standard input");
        return kExitUsage;
    }
    if (input.status == StandardInput::Status::TooLong) {
        printTextMessage(kTextTooLong, options.json);
        return kExitUsage;
    }
    if (!isValidUtf8(asText(input.bytes))) {
        error("standard input is not valid UTF-8 text");
        return kExitUsage;
    }
    const std::string_view text = trimmedView(asText(input.bytes));
    if (text.size() > longest) {
        printTextMessage(kTextTooLong, options.json);
        return kExitUsage;
    }
    if (text.empty()) {
        printTextMessage(encrypt ? kNothingToEncrypt : kNothingToDecrypt, options.json);
        return kExitEngineFailure;
    }
    std::optional<SecureBytes> password = obtainPassword(options, encrypt);
    if (!password) {
        return kExitUsage;
    }
    TextArguments arguments{hashOf(*password), std::string(text)};
    password->clear();
    input.bytes.clear();

    const TextEngine engine;
    const TextResult result =
        encrypt ? engine.textEncryptor(arguments) : engine.textDecryptor(arguments);
    secureWipe(arguments.text.data(), arguments.text.size());

    if (result.size() != 2) {
        printTextMessage(result.empty() ? std::string() : result[0], options.json);
        return kExitEngineFailure;
    }
    if (options.json) {
        printLines(result, true);
    }
    const bool matched = result[0] == "success";
    if (!matched) {
        writeText(stderr, std::string(kDecryptionCaution) + "\n");
    }
    if (!options.json) {
        writeText(stdout, encrypt ? result[1] + "\n" : result[1]);
    }
    return matched ? kExitSuccess : kExitCheckMismatch;
}

int runFiles(const Options& options) {
    const bool encrypt = options.command == Command::EncryptFiles;
    const bool verify = options.command == Command::VerifyFiles;
    std::optional<SecureBytes> password = obtainPassword(options, encrypt);
    if (!password) {
        return kExitUsage;
    }
    std::vector<std::filesystem::path> files;
    for (const std::string& file : options.files) {
        files.push_back(std::filesystem::u8path(file));
    }

    FileEngineOptions engineOptions;
    // A script gains nothing from the pause the window takes between files.
    engineOptions.pauseBetweenFiles = std::chrono::milliseconds(0);
    std::optional<ProgressLine> progressLine;
    if (options.progress && ProgressLine::stderrIsTerminal()) {
        progressLine.emplace();
        engineOptions.progress = [&progressLine](const FileProgress& p) { progressLine->show(p); };
    }
    const FileEngine engine(std::move(engineOptions));
    std::vector<std::string> lines;
    if (verify) {
        FileVerifyArguments arguments{hashOf(*password), std::move(files)};
        password->clear();
        lines = engine.verifier(arguments);
    } else {
        FileBatchArguments arguments;
        arguments.passwordHash = hashOf(*password);
        password->clear();
        arguments.writeDirectory = std::filesystem::u8path(*options.writeFolder);
        arguments.files = std::move(files);
        arguments.mode = encrypt ? "encrypt" : "decrypt";
        lines = engine.manager(arguments);
    }
    if (progressLine) {
        progressLine->finish();
    }
    printLines(lines, options.json);
    for (const std::string& line : lines) {
        if (!line.empty() && line[0] == '*') {
            return kExitEngineFailure;
        }
    }
    return kExitSuccess;
}

// What was printed is only delivered once standard output is flushed: a lost result line or
// plain text must not end with a status that says all went well.
int deliverOutput(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        error("cannot write to standard output");
        return status == kExitSuccess ? kExitEngineFailure : status;
    }
    return status;
}

int runCommand(const Options& options) {
    switch (options.command) {
    case Command::Help:
        writeText(stdout, kUsage);
        return kExitSuccess;
    case Command::Version:
        writeText(stdout, std::string("vextrel-cli ") + VEXTREL_VERSION + "\n");
        return kExitSuccess;
    case Command::EncryptText:
    case Command::DecryptText:
        return runText(options);
    case Command::EncryptFiles:
    case Command::DecryptFiles:
    case Command::VerifyFiles:
        return runFiles(options);
    }
    return kExitUsage;
}

} // namespace

int run(const std::vector<std::string>& args) {
    const ParseResult parsed = parseOptions(args);
    if (!parsed.options) {
        error(parsed.error);
        writeText(stderr, "Try 'vextrel-cli --help'.\n");
        return kExitUsage;
    }
    return deliverOutput(runCommand(*parsed.options));
}

} // namespace vextrel::cli
