#include "cli_run.h"

#include "bounded_input.h"
#include "cli_options.h"
#include "console_text.h"
#include "json_output.h"
#include "line_escaping.h"
#include "password_prompt.h"
#include "progress_line.h"
#include "stop_request.h"
#include "vextrel/byte_views.h"
#include "vextrel/direction.h"
#include "vextrel/file_engine.h"
#include "vextrel/gearbox.h"
#include "vextrel/messages.h"
#include "vextrel/password_rule.h"
#include "vextrel/password_strength.h"
#include "vextrel/process_protection.h"
#include "vextrel/text_engine.h"
#include "vextrel/text_limits.h"
#include "vextrel/utf8_text.h"
#include "vextrel/version.h"

#include <cstdio>
#include <optional>
#include <string_view>

#ifndef VEXTREL_VERSION
#define VEXTREL_VERSION "unknown"
#endif

namespace vextrel::cli {
namespace {

// A text that is empty once trimmed is refused before the password is asked, with the words
// the text engine gives for it.
constexpr std::string_view kNothingToDecrypt = kSomethingNotRight;

// White space around a text that standard input may hold beyond the longest text: a line
// break at the end, an indented block.
constexpr std::size_t kWhiteSpaceAllowance = 65'536;

// The longest trimmed text a command can take: for decryption, the ciphertext of the
// longest body the decryptor accepts.
std::size_t longestText(bool encrypt) {
    return encrypt ? kTextMaxPlainBytes : kTextMaxCiphertextLength;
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
void printTextMessage(std::string_view message, bool json) {
    if (json) {
        printLines({std::string(message)}, true);
    } else {
        writeText(stderr, std::string(message) + "\n");
    }
}

// One line on standard error when a password about to encrypt is weak; the run goes on as it
// would without it.
void warnIfWeak(std::string_view trimmedPassword) {
    const std::optional<StrengthEstimate> estimate = estimatePasswordStrength(trimmedPassword);
    if (!estimate || estimate->band != StrengthBand::weak) {
        return;
    }
    writeText(stderr, "vextrel-cli: warning: weak password (" + weaknessText(*estimate) +
                          "): " + timeToGuessText(*estimate) + "; --quiet silences this\n");
}

// The password as the screens take it: trimmed, at least 8 UTF-16 code units, and for
// encryption equal to its (trimmed) confirmation. Empty, with a message printed, otherwise.
// A weak password to encrypt with is warned about unless the user asked for quiet.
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
    if (!isValidUtf8(charsOf(password.bytes.span())) ||
        (confirmed && !isValidUtf8(charsOf(confirmation.bytes.span())))) {
        error("the password is not valid UTF-8 text");
        return std::nullopt;
    }
    const std::string_view trimmed = trimmedView(charsOf(password.bytes.span()));
    std::optional<std::string_view> trimmedConfirmation;
    if (confirmed) {
        trimmedConfirmation = trimmedView(charsOf(confirmation.bytes.span()));
    }
    if (const auto refusal = passwordRefusal(trimmed, trimmedConfirmation)) {
        writeText(stderr, std::string(*refusal) + "\n");
        return std::nullopt;
    }
    if (confirm && !options.quiet) {
        warnIfWeak(trimmed);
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
        printTextMessage(kNotDesignedForInput, options.json);
        return kExitUsage;
    }
    if (!isValidUtf8(charsOf(input.bytes.span()))) {
        error("standard input is not valid UTF-8 text");
        return kExitUsage;
    }
    const std::string_view text = trimmedView(charsOf(input.bytes.span()));
    if (text.size() > longest) {
        printTextMessage(kNotDesignedForInput, options.json);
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

    const TextOutcome outcome = readTextResult(result);
    if (!outcome.carriesText()) {
        printTextMessage(outcome.text, options.json);
        return kExitEngineFailure;
    }
    if (options.json) {
        printLines(result, true);
    }
    const bool matched = outcome.kind == TextOutcome::Kind::success;
    if (!matched) {
        writeText(stderr, std::string(kDecryptionCaution) + "\n");
    }
    if (!options.json) {
        writeText(stdout, outcome.text);
        if (encrypt) {
            writeText(stdout, "\n");
        }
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
    const StopOnSignal stopOnSignal;
    engineOptions.stopRequested = [] { return StopOnSignal::requested(); };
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
        arguments.mode = batchModeOf(encrypt ? Direction::encrypt : Direction::decrypt);
        lines = engine.manager(arguments);
    }
    if (progressLine) {
        progressLine->finish();
    }
    printLines(lines, options.json);
    return fileBatchStatus(lines);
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

// A target found there before the work, not one whose name was taken while its output was
// written: that output is kept under a temporary name, and the file is not where the script
// will look for it.
bool targetAlreadyThere(std::string_view line) {
    const bool exists =
        line.starts_with(kEncryptTargetExistsLead) || line.starts_with(kDecryptTargetExistsLead);
    return exists && line.find(kCompleteOutputKeptAs) == std::string_view::npos;
}

} // namespace

int fileBatchStatus(const std::vector<std::string>& lines) {
    bool failed = false;
    bool onlyAlreadyThere = true;
    for (const std::string& line : lines) {
        if (readFileResultLine(line).failed) {
            failed = true;
            onlyAlreadyThere = onlyAlreadyThere && targetAlreadyThere(line);
        }
    }
    if (!failed) {
        return kExitSuccess;
    }
    return onlyAlreadyThere ? kExitAlreadyThere : kExitEngineFailure;
}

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
