#include "cli_options.h"

#include <map>

namespace vextrel::cli {

const char* const kUsage =
    R"(Usage:
  vextrel-cli encrypt-text  [--password-file F] [--json]          < plain.txt  > cipher.txt
  vextrel-cli decrypt-text  [--password-file F] [--json]          < cipher.txt > plain.txt
  vextrel-cli encrypt-files --to DIR [--password-file F] [--json] [--progress] FILE...
  vextrel-cli decrypt-files --to DIR [--password-file F] [--json] [--progress] FILE...
  vextrel-cli --help | --version

Encrypts and decrypts text and files with the same formats as the Vextrel Encryption App, so
what one makes the other opens.

Text: standard input is read whole as UTF-8 and trimmed of white space at both ends.
  encrypt-text writes one line of ciphertext. decrypt-text writes the plain text; when the
  check value does not match (wrong password, or damaged input) it writes a caution to
  standard error and still writes the text it produced.
Files: one encrypted file (name + ".vextrel") or one decrypted file per input is written into
  the folder given with --to. Nothing is ever overwritten or deleted. One line per input is
  printed, in order; a line beginning with "*" reports a failure or a skipped file.

Options:
  --password-file F  read the password from the first line of F (a trailing line break is
                     dropped). Without it the password is asked on the terminal, without echo,
                     twice for encryption. Passwords are never taken from the command line or
                     the environment. A password has at least 8 characters after trimming.
  --to DIR           the folder the files are written into (file commands only; required).
  --json             print the engine's result list as one JSON array of strings, nothing else.
  --progress         draw a progress line on standard error when it is a terminal.
  --help, --version  print this help or the version.

Exit status:
  0  success (text "success"; no "*" line in a batch)
  1  the engine reported a failure, a batch has a "*" line, or standard output could not be
     written
  2  usage or input error: unknown option, missing --to, unreadable password file, password
     too short or not confirmed, standard input not valid UTF-8
  3  a text decryption ended with "fail": its check value did not match
)";

ParseResult parseOptions(const std::vector<std::string>& args) {
    static const std::map<std::string, Command> commands = {
        {"encrypt-text", Command::EncryptText},
        {"decrypt-text", Command::DecryptText},
        {"encrypt-files", Command::EncryptFiles},
        {"decrypt-files", Command::DecryptFiles},
        {"--help", Command::Help},
        {"-h", Command::Help},
        {"--version", Command::Version},
    };
    const auto fail = [](std::string message) { return ParseResult{std::nullopt, message}; };
    if (args.empty()) {
        return fail("no command given");
    }
    const auto command = commands.find(args[0]);
    if (command == commands.end()) {
        return fail("unknown command '" + args[0] + "'");
    }
    Options options;
    options.command = command->second;
    if (options.command == Command::Help || options.command == Command::Version) {
        if (args.size() > 1) {
            return fail("'" + args[0] + "' takes no arguments");
        }
        return {options, {}};
    }
    const bool files =
        options.command == Command::EncryptFiles || options.command == Command::DecryptFiles;
    bool onlyFilesFollow = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (onlyFilesFollow || a.empty() || a[0] != '-' || a == "-") {
            if (!files) {
                return fail("unexpected argument '" + a + "'");
            }
            options.files.push_back(a);
        } else if (a == "--") {
            onlyFilesFollow = true;
        } else if (a == "--json") {
            options.json = true;
        } else if (a == "--progress" && files) {
            options.progress = true;
        } else if (a == "--password-file") {
            if (!hasValue) {
                return fail("--password-file needs a file");
            }
            options.passwordFile = args[++i];
        } else if (a == "--to" && files) {
            if (!hasValue) {
                return fail("--to needs a folder");
            }
            options.writeFolder = args[++i];
        } else {
            return fail("unknown option '" + a + "'");
        }
    }
    if (files && !options.writeFolder) {
        return fail("missing --to DIR: the folder the files are written into");
    }
    if (files && options.files.empty()) {
        return fail("no files given");
    }
    return {options, {}};
}

} // namespace vextrel::cli
