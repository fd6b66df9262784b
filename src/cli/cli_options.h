/*
 * Describes a parsed command line as plain data: parseOptions fills it, and run passes it on to
 * the chosen command or prints the error.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vextrel::cli {

enum class Command {
    EncryptText,
    DecryptText,
    EncryptFiles,
    DecryptFiles,
    VerifyFiles,
    Help,
    Version
};

struct Options {
    Command command = Command::Help;
    // Empty when the option was not given; the password is then asked on the terminal.
    std::optional<std::string> passwordFile;
    std::optional<std::string> writeFolder;
    std::vector<std::string> files;
    bool json = false;
    bool progress = false;
    bool quiet = false; // no warning for a weak password
};

struct ParseResult {
    std::optional<Options> options;
    std::string error; // set when options is empty
};

ParseResult parseOptions(const std::vector<std::string>& args);

extern const char* const kUsage;

} // namespace vextrel::cli
