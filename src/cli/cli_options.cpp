/*
 * Turns the command line into an Options value, or into one error message, and holds the help
 * text. The first argument picks the command. The command decides which options are accepted, and
 * a single pass over the remaining arguments fills the Options, after which the missing pieces are
 * checked. The first problem found ends the parse, so a caller gets either a complete set of
 * options or a message, never a half-filled set. Nothing here touches a file or the terminal:
 * paths are kept as the strings that were given, and run prints the error.
 */
#include "cli_options.h"

#include <map>
#include <set>

namespace vextrel::cli {

// A raw string, so the backslashes, quotes, line breaks and indentation reach the terminal just as
// they are typed. Its numbers are typed in as well: a change to an exit status, or to a limit such
// as kWhiteSpaceAllowance in cli_run.cpp, has to be repeated here by hand. The extern declaration
// in the header gives this const external linkage; without it the name would be local to this
// source file.
const char* const kUsage =
    R"usage(Usage:
  vextrel-cli encrypt-text  [--password-file F] [--json] [--quiet] < plain.txt  > cipher.txt
  vextrel-cli decrypt-text  [--password-file F] [--json]           < cipher.txt > plain.txt
  vextrel-cli encrypt-files --to DIR [--password-file F] [--json] [--progress] [--quiet]
                            FILE...
  vextrel-cli decrypt-files --to DIR [--password-file F] [--json] [--progress] FILE...
  vextrel-cli verify-files  [--password-file F] [--json] [--progress] FILE.vextrel...
  vextrel-cli --help | --version

Encrypts and decrypts text and files with the same formats as the Vextrel Encryption App, so
what one makes the other opens.

Text: standard input is read as UTF-8 and trimmed of white space at both ends.
  encrypt-text writes one line of ciphertext. decrypt-text writes the plain text exactly,
  with no line break after it. A wrong password gives the engine's message ("Some kind of
  error.") and status 1, and no text. Only a text that deciphers but whose check value does
  not match (a damaged or altered check) gets a caution on standard error, status 3, and
  still the text it produced.
  A text may hold at most 15,750,000 bytes (encrypt-text) or 21,001,468 characters of
  ciphertext (decrypt-text), with up to 65,536 bytes of white space around it; reading stops
  at the first byte beyond that. An empty or too long text is refused before the password is
  asked (an empty or blank one with the engine's message and status 1, a too long one with
  status 2).
Files: one encrypted file (name + ".vextrel") or one decrypted file per input is written into
  the folder given with --to. Nothing of yours is ever overwritten or deleted; only the
  program's own unfinished output is removed (after a failure or a stop). A file that fails
  its check (usually a wrong password) is written as "NAME (failed check).EXT", never under
  its real name; on a file of up to a few hundred bytes a wrong password may instead give
  "*Decrypt process failed, ..." and write nothing. A "process failed" line ends with the
  reason, in the system's words. One line per input is printed, in order, with its paths as
  they were given; a line beginning with "*" reports a failure or a skipped file. A batch
  that fails as a whole prints one line in place of them all: "*Write directory not found,
  nothing done." when the --to folder is missing or not a folder, or a line beginning
  "*Catastrophic failure." when the folder cannot be opened or the run breaks down.
  Ctrl-C, SIGTERM or SIGHUP (a closed terminal; on Windows Ctrl-C, Ctrl-Break or a closed
  console) stop a batch: the file under way is removed, the files already written stay,
  every input not finished gets "*Cancelled, not processed:" and the status is 1.
  verify-files decrypts each .vextrel file without writing any of it anywhere, in the time
  and memory a decryption takes, and prints "Verified: " and the path when the file is whole
  and the password right, or else the "*" line a decryption gives. Check a backup and its
  password this way before you delete the originals:
      vextrel-cli verify-files --password-file pw.txt backup/*.vextrel && echo all verified
  In these lines, and in the --progress line, a control character or a byte that is not
  UTF-8 is shown as \x and two hex digits (a line break as \x0A, an escape as \x1B), and a
  backslash as \\ (on Windows, where "\" separates folders, it stays single). So every result
  is one line, and a line begins with "*" only when its file failed.

Options:
  --password-file F  read the password from the first line of F (a trailing line break is
                     dropped; a line longer than 65,536 bytes is refused). Without it the
                     password is asked on the terminal, without echo, twice for encryption.
                     Passwords are never taken from the command line or the environment.
  --to DIR           the folder the files are written into (encrypt-files, decrypt-files;
                     required).
  --json             print the engine's result list as one JSON array of strings, nothing
                     else: one item per input in input order, or the one item of a batch
                     that fails as a whole (see Files). It is always valid UTF-8: a
                     byte that is not UTF-8 is written as \ufffd, a control character as
                     \u00XX (\n, \r, \t for line break, carriage return, tab).
  --progress         draw a progress line on standard error when it is a terminal.
  --quiet            no warning for a weak password (encrypt-text, encrypt-files).
  --help, --version  print this help or the version.
  Each option may be given once.

The password, as in the window: after white space is trimmed from both ends it must be at
least 8 UTF-16 code units long. A character up to U+FFFF counts 1 (so "é" typed as one
character counts 1, and eight are needed); one beyond, such as most emoji, counts 2 (so four
emoji pass).
encrypt-text and encrypt-files estimate how long the password would hold against guessing, as
the window does, and print one warning line on standard error when it is weak: guessed in
under a year by 100 graphics cards (docs/SECURITY.md gives the bands and their basis). The
warning is advice only: the run and its exit status are the same. Decryption never warns.

Exit status:
  0  success (text "success"; no "*" line in a batch; every file verified)
  1  the engine reported a failure (a wrong password on a text, an empty or blank text
     among them), a batch has a "*" line that status 4 does not cover (a missing write
     folder and a stopped batch among them), standard output could not be written, or
     memory ran out
  2  a usage error or an input refused before any work: an unknown or repeated option,
     missing --to or files, no password (unreadable password file, no terminal to ask on),
     a password line too long, a password not valid UTF-8, too short or not confirmed,
     standard input that cannot be read, is not valid UTF-8 or is longer than a text can be
     (an empty or blank text is status 1)
  3  a text decryption ended with "fail": the text deciphered but its check value did not
     match (a wrong password gives status 1)
  4  nothing new to write: every "*" line of encrypt-files or decrypt-files is a target that
     was there before the run ("... exists in write directory, will not overwrite PATH"),
     as when a stopped batch is run again; the files the other lines name were written
)usage";

// Expects the arguments without the program's name, so args[0] is the command. Options and files
// may come in any order after it, but an option placed before it is looked up as a command:
// "--json encrypt-text" ends with "unknown command '--json'".
ParseResult parseOptions(const std::vector<std::string>& args) {
    // Built once, on the first call. Names must match in full; a shortened command is unknown.
    static const std::map<std::string, Command> commands = {
        {"encrypt-text", Command::EncryptText},
        {"decrypt-text", Command::DecryptText},
        {"encrypt-files", Command::EncryptFiles},
        {"decrypt-files", Command::DecryptFiles},
        {"verify-files", Command::VerifyFiles},
        {"--help", Command::Help},
        {"-h", Command::Help},
        {"--version", Command::Version},
    };
    // The message may quote an argument as it was given, because run prints it through error,
    // which escapes it.
    const auto fail = [](std::string message) { return ParseResult{std::nullopt, message}; };
    // Has to come before args[0] is read.
    if (args.empty()) {
        return fail("no command given");
    }
    const auto command = commands.find(args[0]);
    if (command == commands.end()) {
        return fail("unknown command '" + args[0] + "'");
    }
    Options options;
    options.command = command->second;
    // Returns before the checks for a folder and files, which these two do not need. They stand
    // only in first place: "encrypt-text --help" is refused as an unknown option.
    if (options.command == Command::Help || options.command == Command::Version) {
        if (args.size() > 1) {
            return fail("'" + args[0] + "' takes no arguments");
        }
        return {options, {}};
    }
    // These three flags decide what the loop accepts. For verify-files, writes is false, files is
    // true and encrypts is false, so it takes files and --progress but neither --to nor --quiet.
    const bool writes =
        options.command == Command::EncryptFiles || options.command == Command::DecryptFiles;
    const bool files = writes || options.command == Command::VerifyFiles;
    const bool encrypts =
        options.command == Command::EncryptText || options.command == Command::EncryptFiles;
    bool onlyFilesFollow = false;
    // Each option is given at most once: of two --to folders or two password files, taking
    // the last in silence would run with one the user did not mean.
    std::set<std::string> given;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // With the arguments "encrypt-files --to", size is 2 and i is 1, so 2 < 2 is false and
        // --to is reported as lacking its folder.
        const bool hasValue = i + 1 < args.size();
        // An empty argument and a lone "-" count as file names, as does everything after "--",
        // which is how a file called "--json" can be named. The empty test must stand before a[0]
        // is looked at.
        if (onlyFilesFollow || a.empty() || a[0] != '-' || a == "-") {
            // The text commands read standard input, so a stray name is refused instead of being
            // ignored.
            if (!files) {
                return fail("unexpected argument '" + a + "'");
            }
            options.files.push_back(a);
            continue;
        }
        if (a == "--") {
            onlyFilesFollow = true;
        } else if (a == "--json") {
            // Where an option does not suit the command, its condition fails and it falls through
            // to the last branch: --progress with encrypt-text is an unknown option.
            options.json = true;
        } else if (a == "--progress" && files) {
            options.progress = true;
        } else if (a == "--quiet" && encrypts) {
            options.quiet = true;
        } else if (a == "--password-file") {
            if (!hasValue) {
                return fail("--password-file needs a file");
            }
            // The next argument is taken whatever it looks like, even with a leading dash.
            // Advancing i keeps the loop from reading it again as a file; a still refers to the
            // option's name, which the repeat check below needs.
            options.passwordFile = args[++i];
        } else if (a == "--to" && writes) {
            if (!hasValue) {
                return fail("--to needs a folder");
            }
            options.writeFolder = args[++i];
        } else {
            return fail("unknown option '" + a + "'");
        }
        // insert reports false for a name already in the set. By then a second --to has replaced
        // the first folder, which does no harm since fail returns no options.
        if (a != "--" && !given.insert(a).second) {
            return fail("option '" + a + "' is given more than once");
        }
    }
    // runFiles dereferences writeFolder for these commands without testing it, and relies on this
    // check.
    if (writes && !options.writeFolder) {
        return fail("missing --to DIR: the folder the files are written into");
    }
    if (files && options.files.empty()) {
        return fail("no files given");
    }
    return {options, {}};
}

} // namespace vextrel::cli
