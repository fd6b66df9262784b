#include "cli_run.h"

#include "cli_options.h"
#include "json_output.h"
#include "password_prompt.h"
#include "progress_line.h"
#include "vextrel/file_engine.h"
#include "vextrel/gearbox.h"
#include "vextrel/text_engine.h"
#include "vextrel/utf8_text.h"
#include "vextrel/version.h"

#include <cstdio>
#include <iostream>
#include <iterator>
#include <optional>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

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

constexpr std::size_t kMinPasswordLength = 8;

void error(const std::string& message) {
    std::fprintf(stderr, "vextrel-cli: %s\n", message.c_str());
}

void printLines(const std::vector<std::string>& lines, bool json) {
    if (json) {
        std::fputs((jsonStringArray(lines) + "\n").c_str(), stdout);
        return;
    }
    for (const std::string& line : lines) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    }
}

std::string_view asText(const SecureBytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The password as the screens take it: trimmed, at least 8 UTF-16 code units, and for
// encryption equal to its (trimmed) confirmation. Empty, with a message printed, otherwise.
std::optional<SecureBytes> obtainPassword(const Options& options, bool confirm) {
    std::optional<SecureBytes> password;
    std::optional<SecureBytes> confirmation;
    if (options.passwordFile) {
        password = readPasswordFile(*options.passwordFile);
        if (!password) {
            error("cannot read the password file " + *options.passwordFile);
            return std::nullopt;
        }
        confirmation = password;
    } else {
        password = askPassword("Password or passphrase: ");
        if (!password) {
            error("no terminal to ask for the password on; use --password-file");
            return std::nullopt;
        }
        if (confirm) {
            confirmation = askPassword("Password / passphrase check: ");
            if (!confirmation) {
                return std::nullopt;
            }
        }
    }
    if (!isValidUtf8(asText(*password)) || (confirmation && !isValidUtf8(asText(*confirmation)))) {
        error("the password is not valid UTF-8 text");
        return std::nullopt;
    }
    const std::string_view trimmed = trimmedView(asText(*password));
    if (utf16Length(trimmed) < kMinPasswordLength) {
        std::fputs("Password cannot be right, min length is 8.\n", stderr);
        return std::nullopt;
    }
    if (confirm && trimmed != trimmedView(asText(*confirmation))) {
        std::fputs("Password and confirmation need to match for encryption.\n", stderr);
        return std::nullopt;
    }
    return SecureBytes(trimmed);
}

SecureBytes hashOf(const SecureBytes& password) {
    return Gearbox().basicPasswordHash(password.span());
}

int runText(const Options& options) {
    const bool encrypt = options.command == Command::EncryptText;
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    if (!isValidUtf8(input)) {
        error("standard input is not valid UTF-8 text");
        return kExitUsage;
    }
    std::optional<SecureBytes> password = obtainPassword(options, encrypt);
    if (!password) {
        return kExitUsage;
    }
    TextArguments arguments{hashOf(*password), trimWhiteSpace(input)};
    password->clear();
    secureWipe(input.data(), input.size());

    const TextEngine engine;
    const TextResult result =
        encrypt ? engine.textEncryptor(arguments) : engine.textDecryptor(arguments);
    secureWipe(arguments.text.data(), arguments.text.size());

    if (options.json) {
        printLines(result, true);
    }
    if (result.size() != 2) {
        if (!options.json) {
            std::fprintf(stderr, "%s\n", result.empty() ? "" : result[0].c_str());
        }
        return kExitEngineFailure;
    }
    const bool matched = result[0] == "success";
    if (!matched) {
        std::fprintf(stderr, "%s\n", kDecryptionCaution);
    }
    if (!options.json) {
        std::fwrite(result[1].data(), 1, result[1].size(), stdout);
        if (encrypt) {
            std::fputc('\n', stdout);
        }
    }
    return matched ? kExitSuccess : kExitCheckMismatch;
}

int runFiles(const Options& options) {
    const bool encrypt = options.command == Command::EncryptFiles;
    std::optional<SecureBytes> password = obtainPassword(options, encrypt);
    if (!password) {
        return kExitUsage;
    }
    FileBatchArguments arguments;
    arguments.passwordHash = hashOf(*password);
    password->clear();
    arguments.writeDirectory = std::filesystem::u8path(*options.writeFolder);
    for (const std::string& file : options.files) {
        arguments.files.push_back(std::filesystem::u8path(file));
    }
    arguments.mode = encrypt ? "encrypt" : "decrypt";

    FileEngineOptions engineOptions;
    // A script gains nothing from the pause the window takes between files.
    engineOptions.pauseBetweenFiles = std::chrono::milliseconds(0);
    std::optional<ProgressLine> progressLine;
    if (options.progress && ProgressLine::stderrIsTerminal()) {
        progressLine.emplace();
        engineOptions.progress = [&progressLine](const FileProgress& p) { progressLine->show(p); };
    }
    const FileEngine engine(std::move(engineOptions));
    const std::vector<std::string> lines = engine.manager(arguments);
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
        std::fputs(kUsage, stdout);
        return kExitSuccess;
    case Command::Version:
        std::printf("vextrel-cli %s\n", VEXTREL_VERSION);
        return kExitSuccess;
    case Command::EncryptText:
    case Command::DecryptText:
        return runText(options);
    case Command::EncryptFiles:
    case Command::DecryptFiles:
        return runFiles(options);
    }
    return kExitUsage;
}

} // namespace

int run(const std::vector<std::string>& args) {
    const ParseResult parsed = parseOptions(args);
    if (!parsed.options) {
        error(parsed.error);
        std::fputs("Try 'vextrel-cli --help'.\n", stderr);
        return kExitUsage;
    }
    return deliverOutput(runCommand(*parsed.options));
}

} // namespace vextrel::cli
