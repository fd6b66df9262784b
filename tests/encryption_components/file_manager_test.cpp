/*
 * Runs batches of files through FileEngine and compares the returned status lines, in order, with
 * exact expected text, then looks at what the batch left on disk. Inputs are made under in() and
 * results are expected under out(), the two folders the tests share through the fixture. Decrypt
 * tests get real ciphertext by encrypting first and renaming the result from out() into in(),
 * which also frees the plain name in out(). Tests that need their own write directory or look at
 * the arguments afterwards build a FileBatchArguments and call manager directly; the others use
 * runBatch. Cases that depend on POSIX permissions, links or pipes are compiled out on Windows.
 */
#include "file_test_fixture.h"
#include "vextrel/file_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <optional>

#ifndef _WIN32
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace vextrel {
namespace {

using namespace test;

using FileManager = FileTest;

// The inputs are chosen so that some break two rules at once, and the line that comes back shows
// which check runs first. Reordering the checks in the engine would therefore change the expected
// text here.
TEST_F(FileManager, EncryptChecksEachInputInOrderAndGivesOneLineEach) {
    const fs::path missing = in() / "missing.txt";
    const fs::path empty = makeInput("empty.txt", 0);
    // Both empty and already carrying the extension: the expected line is the one about emptiness,
    // so when encrypting that check comes before the extension check.
    const fs::path emptyEncrypted = makeInput("empty.vextrel", 0);
    const fs::path encrypted = makeInput("done.vextrel", 10);
    const fs::path clash = makeInput("clash.txt", 10);
    writeFile(out() / "clash.txt.vextrel", {'k', 'e', 'e', 'p'});
    const fs::path good = makeInput("good.txt", 10);

    const FileEngine engine(quickOptions(), quickTuning());
    // good is listed twice on purpose. The first pass writes good.txt.vextrel and the second then
    // finds it in the way, so target files have to be looked for as the batch reaches each input,
    // not once at the start.
    const auto lines =
        runBatch(engine, "encrypt", {missing, empty, emptyEncrypted, encrypted, clash, good, good});

    const std::vector<std::string> expected = {
        "*Input file not found: " + shown(missing),
        "*File is empty, cannot be encrypted: " + shown(empty),
        "*File is empty, cannot be encrypted: " + shown(emptyEncrypted),
        "*Encrypt target file already has the .vextrel extension, " + shown(encrypted) +
            " is skipped.  Not encrypted again.",
        "*Encryption target file exists in write directory, will not overwrite " +
            shown(out() / "clash.txt.vextrel"),
        encryptedLine(good, out() / "good.txt.vextrel"),
        "*Encryption target file exists in write directory, will not overwrite " +
            shown(out() / "good.txt.vextrel"),
    };
    EXPECT_EQ(lines, expected);
    // The four planted bytes must survive, since a correct status line alone would not show that
    // the existing file was left untouched.
    EXPECT_EQ(readFile(out() / "clash.txt.vextrel"),
              (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_FALSE(fs::exists(out() / "done.vextrel.vextrel"));
}

// The order differs from encrypting: here the extension is checked before emptiness, so the empty
// empty.txt is reported for its missing extension, and only empty.vextrel gets the line about
// being empty.
TEST_F(FileManager, DecryptChecksEachInputInOrderAndGivesOneLineEach) {
    const FileEngine engine(quickOptions(), quickTuning());
    ASSERT_EQ(
        runBatch(engine, "encrypt", {makeInput("good.txt", 10), makeInput("clash.txt", 10)}).size(),
        2u);
    // Both ciphertexts move to the input folder. That leaves the name good.txt free in out(),
    // while clash.txt is then planted there to block the second one.
    const fs::path good = in() / "good.txt.vextrel";
    const fs::path clash = in() / "clash.txt.vextrel";
    fs::rename(out() / "good.txt.vextrel", good);
    fs::rename(out() / "clash.txt.vextrel", clash);
    writeFile(out() / "clash.txt", {'k', 'e', 'e', 'p'});
    const fs::path missing = in() / "missing.vextrel";
    const fs::path plain = makeInput("plain.txt", 10);
    const fs::path emptyPlain = makeInput("empty.txt", 0);
    const fs::path emptyEncrypted = makeInput("empty.vextrel", 0);
    // The extension is compared with case, so .VEXTREL does not count as .vextrel and the file is
    // skipped before its contents matter.
    const fs::path upperCase = makeInput("upper.VEXTREL", 10);

    const auto lines = runBatch(
        engine, "decrypt", {missing, plain, emptyPlain, emptyEncrypted, upperCase, clash, good});

    const std::vector<std::string> expected = {
        "*File not found: " + shown(missing),
        "*File does not have the .vextrel extension, " + shown(plain) + " is skipped.",
        "*File does not have the .vextrel extension, " + shown(emptyPlain) + " is skipped.",
        "*File is empty and cannot be decrypted: " + shown(emptyEncrypted) + ".",
        "*File does not have the .vextrel extension, " + shown(upperCase) + " is skipped.",
        "*Target file exists in write directory, will not overwrite " + shown(out() / "clash.txt") +
            ".",
        decryptedLine(out() / "good.txt"),
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(readFile(out() / "good.txt"), patternBytes(10));
    EXPECT_EQ(readFile(out() / "clash.txt"), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
}

// Encrypting appends ".vextrel" to the whole file name; decrypting drops the last extension,
// except a leading "." (a name of just ".vextrel" stays as it is). Names are cut at the
// platform's separators only, and lines show paths with the platform's separator.
TEST_F(FileManager, TargetNamesFollowTheFileName) {
    struct Case {
        const char* input;
        const char* encrypted;
        const char* decrypted;
    };
    // archive.tar.gz shows that just one extension is added and removed. The name .vextrel-less
    // begins with the extension's text but does not end in it, so it must be encrypted like any
    // other file. The backslash is an ordinary character in a POSIX name but a separator on
    // Windows, hence the guard.
    const std::vector<Case> cases = {
        {"N", "N.vextrel", "N"},
        {"N.txt", "N.txt.vextrel", "N.txt"},
        {"archive.tar.gz", "archive.tar.gz.vextrel", "archive.tar.gz"},
        {".vextrel-less", ".vextrel-less.vextrel", ".vextrel-less"},
#ifndef _WIN32
        {"back\\slash.txt", "back\\slash.txt.vextrel", "back\\slash.txt"},
#endif
    };
    const FileEngine engine(quickOptions(), quickTuning());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const fs::path input = makeInput(c.input, 40);
        const fs::path encrypted = out() / c.encrypted;
        // A fatal assertion, because the rename below needs the encrypted file to exist.
        ASSERT_EQ(runBatch(engine, "encrypt", {input}),
                  std::vector<std::string>{encryptedLine(input, encrypted)});
        const fs::path moved = in() / c.encrypted;
        fs::rename(encrypted, moved);
        ASSERT_EQ(runBatch(engine, "decrypt", {moved}),
                  std::vector<std::string>{decryptedLine(out() / c.decrypted)});
        EXPECT_EQ(readFile(out() / c.decrypted), patternBytes(40));
    }

    // A file named just ".vextrel" decrypts to the name ".vextrel"; "..vextrel" and
    // "...vextrel" would name the write folder itself and its parent, and are refused.
    const fs::path dotOnly = in() / ".vextrel";
    // Reuses the ciphertext that the first case, N, left in in(), so this step must come after the
    // loop. Its plain content is the same 40 bytes, which the read below relies on.
    fs::rename(in() / "N.vextrel", dotOnly);
    EXPECT_EQ(runBatch(engine, "decrypt", {dotOnly}),
              std::vector<std::string>{decryptedLine(out() / ".vextrel")});
    EXPECT_EQ(readFile(out() / ".vextrel"), patternBytes(40));
    // Dropping .vextrel from these names leaves "." and "..". The files are copies of a ciphertext
    // that has just decrypted correctly, so the name is the only reason left for refusing them.
    for (const char* name : {"..vextrel", "...vextrel"}) {
        const fs::path dots = in() / name;
        fs::copy_file(dotOnly, dots);
        EXPECT_EQ(runBatch(engine, "decrypt", {dots}),
                  std::vector<std::string>{
                      "*Decrypt target would be the write directory or its parent, " + shown(dots) +
                      " is skipped."});
    }
}

TEST_F(FileManager, MissingWriteDirectoryGivesOneLineAndTouchesNothing) {
    const fs::path input = makeInput("a.txt", 10);
    for (const char* mode : {"encrypt", "decrypt"}) {
        // Three inputs, one of them missing, still give a single line: the directory is checked
        // once for the batch, before the inputs. The arguments are built anew for each mode
        // because manager empties them.
        FileBatchArguments args{
            hashOf("correct horse"), root_ / "nowhere", {input, input, in() / "x"}, mode};
        EXPECT_EQ(FileEngine(quickOptions(), quickTuning()).manager(args),
                  std::vector<std::string>{std::string(kWriteDirectoryNotFound)});
    }
    EXPECT_FALSE(fs::exists(root_ / "nowhere"));
    // Only a.txt may be in the input folder, so neither an output nor the missing x was created
    // there.
    EXPECT_EQ(std::distance(fs::directory_iterator(in()), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::is_empty(out()));
}

// Modes are matched exactly, with case, so "Encrypt" is as unknown as an empty string. An unknown
// mode produces no line at all, not an error line.
TEST_F(FileManager, EmptyListsAndUnknownModesGiveNoLines) {
    const fs::path input = makeInput("a.txt", 10);
    const FileEngine engine(quickOptions(), quickTuning());
    EXPECT_TRUE(runBatch(engine, "encrypt", {}).empty());
    EXPECT_TRUE(runBatch(engine, "decrypt", {}).empty());
    EXPECT_TRUE(runBatch(engine, "Encrypt", {input}).empty());
    EXPECT_TRUE(runBatch(engine, "", {input}).empty());
    EXPECT_TRUE(fs::is_empty(out()));
}

// Whatever way the batch ends, the argument list comes back empty and the password hash
// holds only zeros.
TEST_F(FileManager, ArgumentsAreClearedOnEveryWayOut) {
    const fs::path good = makeInput("good.txt", 10);
    const fs::path loop = in() / "loop";
    // A link to itself is the one input whose checks fail with a file-system error.
    const bool loopMade = makeSymlink(loop, loop);
    struct Case {
        const char* name;
        std::size_t hashSize;
        fs::path directory;
        std::vector<fs::path> files;
        std::string mode;
        std::vector<std::string> lines;
    };
    // The lengths 63 and 65 sit on either side of the accepted 64. The first case leaves
    // good.txt.vextrel in out(), so if the long hash got as far as the file checks, the line would
    // be about an existing target instead of the failure expected here.
    const std::vector<Case> cases = {
        {"batch", 64, out(), {good}, "encrypt", {encryptedLine(good, out() / "good.txt.vextrel")}},
        {"no write directory",
         64,
         root_ / "nowhere",
         {good},
         "encrypt",
         {std::string(kWriteDirectoryNotFound)}},
        {"unknown mode", 64, out(), {good}, "shred", {}},
        {"short hash", 63, out(), {good}, "decrypt", {std::string(kCatastrophicFailure)}},
        {"long hash", 65, out(), {good}, "encrypt", {std::string(kCatastrophicFailure)}},
        {"an input that cannot be checked",
         64,
         out(),
         {loop},
         "decrypt",
         {std::string(kCannotCheckLead) + "too many levels of symbolic links: " + shown(loop)}},
    };
    const FileEngine engine(quickOptions(), quickTuning());
    for (const Case& c : cases) {
        if (!loopMade && std::string_view(c.name) == "an input that cannot be checked") {
            continue;
        }
        SCOPED_TRACE(c.name);
        SecureBytes hash(c.hashSize);
        // A nonzero fill, so that finding zeros afterwards means manager wiped the bytes and they
        // did not merely start that way.
        std::fill(hash.begin(), hash.end(), std::uint8_t{0x5A});
        if (c.hashSize == 64) {
            hash = hashOf("correct horse");
        }
        // manager changes this object in place. It is built from copies, so the case table stays
        // intact for the comparisons.
        FileBatchArguments args{hash, c.directory, c.files, c.mode};
        EXPECT_EQ(engine.manager(args), c.lines);
        // The hash is overwritten but keeps its length. This check also gives the next one its
        // meaning, because all_of is true for an empty range.
        EXPECT_EQ(args.passwordHash.size(), c.hashSize);
        EXPECT_TRUE(std::all_of(args.passwordHash.begin(), args.passwordHash.end(),
                                [](std::uint8_t b) { return b == 0; }));
        EXPECT_TRUE(args.writeDirectory.empty());
        EXPECT_TRUE(args.files.empty());
        EXPECT_TRUE(args.mode.empty());
    }
    if (!loopMade) {
        GTEST_SKIP() << "the other cases passed; the file-system error case needs a link to "
                        "itself, which this system does not let the test make";
    }
}

// The four inputs below are POSIX cases (PATH_MAX, a link loop, permissions, a user without
// rights), so these tests are left out of the Windows build.
#ifndef _WIN32
// Runs a batch as a user without rights of their own (nobody), when the test runs as root, so
// that permissions apply; the lines come back through a pipe.
std::optional<std::vector<std::string>> runBatchAsNobody(const FileEngine& engine,
                                                         FileBatchArguments args) {
    // An empty optional comes back when the pipe cannot be made or the child does not end with
    // exit code 0, so the caller can tell a failed run from a batch without lines.
    int lines[2];
    if (pipe(lines) != 0) {
        return std::nullopt;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(lines[0]);
        // Groups go first and the user last: once setuid has given up root, the process may no
        // longer change its groups.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
            // _exit and not exit, so the child does not run the exit handlers or flush the stdio
            // buffers it inherited from the test process.
            _exit(2);
        }
        std::string text;
        for (const std::string& line : engine.manager(args)) {
            text += line + '\n';
        }
        const bool sent =
            write(lines[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        _exit(sent ? 0 : 3);
    }
    // The parent must close its own copy of the write end, or the read loop would never see the
    // end of the data after the child exits.
    close(lines[1]);
    std::string text;
    char buffer[4096];
    // Reading comes before waitpid because a child with more text than the pipe holds blocks in
    // write until someone reads; waiting first could leave both stuck.
    for (ssize_t n; (n = read(lines[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(lines[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    std::vector<std::string> result;
    // Splits at each newline: for "a\nbc\n", start 0 and end 1 give "a", start 2 and end 4 give
    // "bc", and from 5 nothing more is found.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
        result.push_back(text.substr(start, end - start));
    }
    return result;
}

// An input the file system will not let the batch look at gets its own line, with the reason,
// and the batch goes on: the files before and after it are written.
TEST_F(FileManager, AnInputThatCannotBeCheckedGetsItsOwnLine) {
    std::string tooLongPath = in().string();
    // Each round adds 201 characters, and a 200-character part is a permitted name by itself, so
    // only the total length is at fault. With a PATH_MAX of 4096 and a 50-character folder, 20
    // rounds give 4070 and the 21st gives 4271, which ends the loop.
    while (tooLongPath.size() <= PATH_MAX) {
        tooLongPath += "/" + std::string(200, 'd');
    }
    const fs::path loop = in() / "loop";
    if (!makeSymlink(loop, loop)) {
        GTEST_SKIP() << "this system does not let the test make a symbolic link";
    }
    fs::create_directory(in() / "locked");
    // The file has to be made before the folder loses its permissions, as an ordinary user could
    // not create it afterwards.
    const fs::path locked = makeInput("locked/inside.txt", 10);
    fs::permissions(in() / "locked", fs::perms::none);
    struct Case {
        const char* name;
        fs::path input;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"a name of 256 bytes", in() / std::string(256, 'n'), "name or path too long"},
        {"a path over PATH_MAX", fs::path(tooLongPath), "name or path too long"},
        {"a link loop", loop, "too many levels of symbolic links"},
        {"a folder without permission", locked, "permission denied"},
    };
    // Root passes permission checks, so the locked folder would not stop the batch; that one case
    // then runs in a child process as nobody.
    const bool root = geteuid() == 0;
    if (root) {
        // Lets nobody reach the folders of the test and write the outputs.
        fs::permissions(root_, fs::perms::all);
        fs::permissions(in(), fs::perms::all);
        fs::permissions(out(), fs::perms::all);
    }
    const fs::path before = makeInput("before.txt", 10);
    const fs::path after = makeInput("after.txt", 10);
    const FileEngine engine(quickOptions(), quickTuning());
    for (const char* mode : {"encrypt", "decrypt"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mode) + ": " + c.name);
            // Outputs from the round before must go, or before.txt and after.txt would be refused
            // because their targets exist.
            for (const auto& entry : fs::directory_iterator(out())) {
                fs::remove(entry.path());
            }
            std::vector<std::string> lines;
            FileBatchArguments args{hashOf("correct horse"), out(), {before, c.input, after}, mode};
            if (std::string_view(c.name) == "a folder without permission" && root) {
#if defined(__SANITIZE_THREAD__)
                // ThreadSanitizer reports any child of a multi-threaded fork that starts
                // threads, whatever it does; the other builds run this case.
                continue;
#endif
                const auto asNobody = runBatchAsNobody(engine, std::move(args));
                ASSERT_TRUE(asNobody.has_value()) << "cannot run the batch as nobody";
                lines = *asNobody;
            } else {
                lines = engine.manager(args);
            }
            ASSERT_EQ(lines.size(), 3u);
            EXPECT_EQ(lines[1], std::string(kCannotCheckLead) + c.reason + ": " + shown(c.input));
            if (std::string_view(mode) == "encrypt") {
                EXPECT_EQ(lines[0], encryptedLine(before, out() / "before.txt.vextrel"));
                EXPECT_EQ(lines[2], encryptedLine(after, out() / "after.txt.vextrel"));
            } else {
                // When decrypting, the neighbour is refused for its extension, which still shows
                // that the bad input did not take over its line.
                EXPECT_EQ(lines[0], "*File does not have the .vextrel extension, " + shown(before) +
                                        " is skipped.");
            }
        }
    }
    // Gives the owner access again, without which the folder's contents could not be removed by an
    // ordinary user.
    fs::permissions(in() / "locked", fs::perms::owner_all);
}

#endif

TEST_F(FileManager, ThePauseFollowsEachChunkFunctionOnly) {
    FileEngineOptions options = quickOptions();
    options.pauseBetweenFiles = std::chrono::milliseconds(400);
    const FileEngine engine(options, quickTuning());
    const auto timed = [&](std::vector<fs::path> files) {
        const auto start = std::chrono::steady_clock::now();
        runBatch(engine, "encrypt", std::move(files));
        return std::chrono::steady_clock::now() - start;
    };
    // Neither input reaches encryption, so no pause may occur; a single one would already break
    // the limit. The files are made while the arguments are evaluated, before the clock starts.
    EXPECT_LT(timed({in() / "missing", makeInput("empty", 0)}), std::chrono::milliseconds(400));
    // Two encrypted files need 2 x 400 = 800 ms, so the pause also follows the last file and is
    // not just a gap between two.
    EXPECT_GE(timed({makeInput("one.txt", 10), makeInput("two.txt", 10)}),
              std::chrono::milliseconds(800));
}

TEST_F(FileManager, ProgressCountsEveryInputByte) {
    std::vector<FileProgress> reports;
    FileEngineOptions options = quickOptions();
    // The callback holds a reference to reports, so the vector must outlive the batch that fills
    // it.
    options.progress = [&](const FileProgress& p) { reports.push_back(p); };
    const FileEngine engine(options, quickTuning());
    runBatch(engine, "encrypt",
             {makeInput("a.txt", 3'000'000), in() / "missing", makeInput("b.txt", 1'000)});

    ASSERT_FALSE(reports.empty());
    const FileProgress& last = reports.back();
    // 3,000,000 + 1,000 bytes: the missing file adds nothing to the total. It still counts as an
    // input, so there are 3 files and b.txt has the zero-based index 2.
    EXPECT_EQ(last.bytesTotal, 3'001'000u);
    EXPECT_EQ(last.bytesDone, last.bytesTotal);
    EXPECT_EQ(last.fileCount, 3u);
    EXPECT_EQ(last.fileIndex, 2u);
    EXPECT_EQ(last.fileName, "b.txt");
    // Equal neighbours are allowed; the byte count just must not go down, even when the batch
    // moves to another file.
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end(), [](const auto& a, const auto& b) {
        return a.bytesDone < b.bytesDone;
    }));
}

// An input that exists but is not a regular file says what it is, in both directions, and the
// batch goes on.
TEST_F(FileManager, AnInputThatIsNotARegularFileSaysWhatItIs) {
    struct Case {
        const char* kind;
        fs::path input;
    };
    std::vector<Case> cases = {{"a folder", in() / "folder.vextrel"}};
    fs::create_directory(in() / "folder.vextrel");
#ifndef _WIN32
    // Opening a pipe for reading normally blocks until a writer appears, and none does here, so
    // the batch must find out the kind of file without such an open.
    ASSERT_EQ(mkfifo((in() / "pipe.vextrel").c_str(), 0600), 0);
    cases.push_back({"a named pipe", in() / "pipe.vextrel"});
    // This path has no .vextrel extension, yet decrypting must report a device, so the kind is
    // checked before the extension.
    cases.push_back({"a device", "/dev/null"});
#endif
    const fs::path good = makeInput("good.txt", 10);
    const FileEngine engine(quickOptions(), quickTuning());
    for (const char* mode : {"encrypt", "decrypt"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mode) + ": " + c.kind);
            const std::vector<std::string> lines = runBatch(engine, mode, {c.input, good});
            // Only the count covers good.txt, since its text varies: the first encrypt round
            // writes the target, later ones find it already there, and decrypting refuses the
            // extension.
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(lines[0],
                      std::string(kNotARegularFileLead) + c.kind + "): " + shown(c.input));
        }
    }
}

#ifndef _WIN32
// What the engine creates is the owner's alone, whatever the umask: a decrypted file is a
// secret, and an encrypted one tells others its size and time. Failed-check outputs too.
TEST_F(FileManager, OutputsAreReadableByTheOwnerOnly) {
    // With this umask a file created with the usual 0666 would end up as 0644, readable by others,
    // so the 0600 expected below has to come from the engine. The umask belongs to the whole
    // process, which is why the old value is put back at the end.
    const mode_t previous = umask(022);
    const FileEngine engine(quickOptions(), quickTuning());
    const fs::path plain = makeInput("secret.txt", 5000);
    const auto modeOf = [](const fs::path& p) {
        return fs::status(p).permissions() & fs::perms::all;
    };
    const fs::perms ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    ASSERT_EQ(runBatch(engine, "encrypt", {plain}),
              std::vector<std::string>{encryptedLine(plain, out() / "secret.txt.vextrel")});
    EXPECT_EQ(modeOf(out() / "secret.txt.vextrel"), ownerOnly);
    fs::rename(out() / "secret.txt.vextrel", in() / "secret.txt.vextrel");
    const fs::path encrypted = in() / "secret.txt.vextrel";
    ASSERT_EQ(runBatch(engine, "decrypt", {encrypted}),
              std::vector<std::string>{decryptedLine(out() / "secret.txt")});
    EXPECT_EQ(modeOf(out() / "secret.txt"), ownerOnly);
    // The decrypted file must go first, or the run with the wrong password would stop at the
    // existing target and never create the marked output checked below.
    fs::remove(out() / "secret.txt");
    ASSERT_EQ(runBatch(engine, "decrypt", {encrypted}, "a wrong password"),
              std::vector<std::string>{checkFailedLine(marked(out() / "secret.txt"))});
    EXPECT_EQ(modeOf(marked(out() / "secret.txt")), ownerOnly);
    umask(previous);
}
#endif

} // namespace
} // namespace vextrel
