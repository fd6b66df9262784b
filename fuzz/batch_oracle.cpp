#include "batch_oracle.h"

#include "batch_run.h"
#include "file_lines.h"
#include "fuzz_support.h"
#include "io/exclusive_output_file.h"
#include "support/fault_points.h"
#include "test_files.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <set>
#include <system_error>

namespace vextrel::fuzz::batch {
namespace {

std::string shown(const fs::path& path) {
    std::string line = FileEngine::displayPath(path);
#ifdef _WIN32
    std::replace(line.begin(), line.end(), '/', '\\');
#endif
    return line;
}

bool endsWithExtension(const fs::path& path) {
    return FileEngine::displayPath(path).ends_with(".vextrel");
}

// The line an encryption gives an input it refuses before any output exists, or empty.
std::string encryptRefusal(const Input& in, const std::string& s, bool file) {
    if (!file) {
        return "*Input file not found: " + s;
    }
    if (fs::file_size(in.path) == 0) {
        return "*File is empty, cannot be encrypted: " + s;
    }
    if (endsWithExtension(in.path)) {
        return "*Encrypt target file already has the .vextrel extension, " + s +
               " is skipped.  Not encrypted again.";
    }
    return {};
}

// The line an input gets when it is refused before any output exists, or empty.
std::string refusal(const Input& in, Mode mode) {
    const std::string s = shown(in.path);
    std::error_code ec;
    const bool file = fs::is_regular_file(in.path, ec);
    // Something at the path that is not a file is named for what it is, in either direction.
    if (in.kind == Kind::folder) {
        return std::string(kNotARegularFileLead) + std::string(in.entry) + "): " + s;
    }
    if (mode == Mode::encrypt) {
        return encryptRefusal(in, s, file);
    }
    if (!file) {
        return "*File not found: " + s;
    }
    if (!endsWithExtension(in.path)) {
        return "*File does not have the .vextrel extension, " + s + " is skipped.";
    }
    const fs::path stem = in.path.filename().stem();
    if (stem == "." || stem == "..") {
        return "*Decrypt target would be the write directory or its parent, " + s + " is skipped.";
    }
    if (fs::file_size(in.path) == 0) {
        return "*File is empty and cannot be decrypted: " + s + ".";
    }
    return {};
}

bool untouched(const fs::path& path, const Precious& p) {
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(path, ec).type();
    switch (p.kind) {
    case Occupant::folder:
        return type == fs::file_type::directory && fs::is_empty(path, ec);
    case Occupant::danglingLink:
        return type == fs::file_type::symlink && fs::read_symlink(path, ec) == p.leadsTo &&
               !fs::exists(fs::symlink_status(p.leadsTo, ec));
    case Occupant::namedPipe:
        return type == fs::file_type::fifo;
    case Occupant::file:
        break;
    }
    return type == fs::file_type::regular && test::readFile(path) == p.bytes;
}

// A batch refused as a whole gives its one line (none for an unknown mode), reports nothing and
// writes nothing; only a batch that never began may break down. Any other gives a line per
// input and a final report. Whether the batch was refused whole.
bool checkWhole(const Scenario& s, const Setting& setting, const Outcome& outcome) {
    const std::vector<std::string>& lines = outcome.lines;
    const bool catastrophe =
        outcome.systemFault && lines.size() == 1 && isCatastrophicLine(lines.front());
    const bool refusedWhole = s.shortHash || s.noWriteFolder || s.unknownMode || catastrophe;
    if (catastrophe) {
        FUZZ_CHECK(!outcome.progress.finalReport);
    } else if (refusedWhole) {
        std::vector<std::string> expected;
        if (s.shortHash) {
            expected.emplace_back(kCatastrophicFailure);
        } else if (s.noWriteFolder) {
            expected.emplace_back(kWriteDirectoryNotFound);
        }
        FUZZ_CHECK(lines == expected);
        FUZZ_CHECK(outcome.progress.lastDone == 0 && !outcome.progress.finalReport);
    } else {
        FUZZ_CHECK(lines.size() == setting.inputs.size());
        FUZZ_CHECK(outcome.progress.finalReport);
    }
    return refusedWhole;
}

// Each line, in order, against what its input allows given what came before; what the write
// folder may hold afterwards follows from them.
class LineCheck {
public:
    LineCheck(const Scenario& s, const Setting& setting, const Before& before,
              const Outcome& outcome);
    void check(std::size_t i);
    // A folder the system could not flush is said by the line of the one output it hit.
    void checkUnconfirmed() const { FUZZ_CHECK(unconfirmed_ == (unflushed_ ? 1 : 0)); }

    struct CompleteOutput {
        fs::path target;
        const Input* in;
    };
    // What the write folder may hold, by name.
    std::set<fs::path> names;
    // Of those, what the engine made; and of those, the outputs complete for their input,
    // under their final name or, when it was taken meanwhile, their temporary one.
    std::set<fs::path> made;
    std::map<fs::path, CompleteOutput> complete;
    // What the batch must leave as it was, files that took a name meanwhile included.
    std::map<fs::path, Precious> precious;

private:
    bool cancelledLine(const Input& in, const std::string& line, const std::string& s);
    bool refusedLine(std::size_t i, const Input& in, const std::string& line) const;
    void verifyLine(const Input& in, const std::string& line, const std::string& s,
                    const std::optional<FailedLine>& failure) const;
    void outputLine(const Input& in, const std::string& line, const std::string& s,
                    const std::optional<FailedLine>& failure);
    bool publishedLine(const Input& in, const std::string& line, const std::string& s,
                       const fs::path& name);
    void failedCheckLine(const std::string& line, const fs::path& name);
    fs::path freeTemporary(const fs::path& name) const;
    void madeByTheEngine(const fs::path& name) {
        names.insert(name);
        made.insert(name);
    }

    const Scenario& s_;
    const Setting& setting_;
    const Before& before_;
    const Outcome& outcome_;
    const Direction direction_;
    // A folder the system cannot flush (EINVAL) has nothing to confirm; any other failure there
    // is said, in the system's words, by the line of the one output it hit.
    const bool unflushed_;
    const std::string unflushedBecause_;
    int unconfirmed_ = 0;
    bool cancelled_ = false;
    bool folderMoved_ = false;
};

LineCheck::LineCheck(const Scenario& s, const Setting& setting, const Before& before,
                     const Outcome& outcome)
    : precious(setting.precious), s_(s), setting_(setting), before_(before), outcome_(outcome),
      direction_(s.mode == Mode::encrypt ? Direction::encrypt : Direction::decrypt),
      unflushed_(outcome.systemFault && s.fault.point == faults::Point::flushFolder &&
                 s.fault.fault != EINVAL),
      unflushedBecause_(
          std::error_code(faults::errorOf(s.fault.fault), std::generic_category()).message()) {
    for (const auto& [name, entry] : precious) {
        names.insert(name);
    }
}

// The temporary name an output is created under: the first that nothing has.
fs::path LineCheck::freeTemporary(const fs::path& name) const {
    for (int attempt = 1;; ++attempt) {
        fs::path temporary = temporaryNameFor(name, attempt);
        if (names.count(temporary) == 0) {
            return temporary;
        }
    }
}

void LineCheck::check(std::size_t i) {
    const Input& in = setting_.inputs[i];
    const std::string& line = outcome_.lines[i];
    const std::string s = shown(in.path);
    const fs::path target = setting_.outFolder / targetNameOf(in.path, s_.mode);
    // A name too long to look up, or whose target or temporary name is: any reason will do.
    if (in.kind == Kind::oddName && line.starts_with(kCannotCheckLead)) {
        FUZZ_CHECK(line.ends_with(": " + s) || line.ends_with(": " + shown(target)));
        return;
    }
    if (cancelledLine(in, line, s) || refusedLine(i, in, line)) {
        return;
    }
    if (outcome_.systemFault && line.starts_with(kCannotCheckLead)) {
        FUZZ_CHECK(line.ends_with(": " + shown(target)));
        return;
    }
    // A failure removes its unfinished output; only a removal that failed too leaves it,
    // under the temporary name its line gives.
    const std::optional<FailedLine> failure = readFailedLine(line, direction_, s);
    if (failure && !failure->remainsAs.empty()) {
        FUZZ_CHECK(outcome_.systemFault && s_.fault.point == faults::Point::remove &&
                   s_.mode != Mode::verify);
        const fs::path temporary = freeTemporary(targetNameOf(in.path, s_.mode));
        FUZZ_CHECK(failure->remainsAs == shown(setting_.outFolder / temporary));
        madeByTheEngine(temporary);
    }
    if (outcome_.systemFault && failure) {
        return;
    }
    if (s_.mode == Mode::verify) {
        verifyLine(in, line, s, failure);
        return;
    }
    outputLine(in, line, s, failure);
}

// Once an input is cancelled, every input after it is too; the first cancelled one may say
// its unfinished output was removed, or, when its removal failed, where it remains.
bool LineCheck::cancelledLine(const Input& in, const std::string& line, const std::string& s) {
    const std::string cancelledLine = std::string(kCancelledLead) + s;
    if (!cancelled_ && !line.starts_with(cancelledLine)) {
        return false;
    }
    FUZZ_CHECK(s_.cancels);
    const std::string remains = cancelledLine + std::string(kUnfinishedOutputRemains);
    if (outcome_.systemFault && !cancelled_ && line.starts_with(remains)) {
        // Its removal failed: the line names the temporary that remains.
        const fs::path temporary = freeTemporary(targetNameOf(in.path, s_.mode));
        FUZZ_CHECK(line == remains + shown(setting_.outFolder / temporary) + ")");
        madeByTheEngine(temporary);
    } else {
        FUZZ_CHECK(line == cancelledLine ||
                   (!cancelled_ && line == cancelledLine + std::string(kUnfinishedOutputRemoved)));
    }
    cancelled_ = true;
    return true;
}

// Refused by the input's own checks, as it was before the batch or as it is now.
bool LineCheck::refusedLine(std::size_t i, const Input& in, const std::string& line) const {
    const std::string& refusedBefore = before_.refusals[i];
    const std::string refusedNow = refusal(in, s_.mode);
    if (!refusedBefore.empty() || !refusedNow.empty()) {
        if (line == refusedBefore || line == refusedNow) {
            return true;
        }
        // Refused neither way: only an input read before it changed goes on.
        FUZZ_CHECK(refusedBefore.empty() || refusedNow.empty());
    }
    return false;
}

void LineCheck::verifyLine(const Input& in, const std::string& line, const std::string& s,
                           const std::optional<FailedLine>& failure) const {
    if (in.kind == Kind::encrypted) {
        FUZZ_CHECK(line == std::string(kVerifiedLead) + s);
    } else {
        FUZZ_CHECK(failure ||
                   line.starts_with(std::string(kCheckFailedLead) + s + " has failed a check."));
    }
}

void LineCheck::outputLine(const Input& in, const std::string& line, const std::string& s,
                           const std::optional<FailedLine>& failure) {
    const fs::path name = targetNameOf(in.path, s_.mode);
    const fs::path target = setting_.outFolder / name;
    // Anything at the name before the work takes it, and nothing is made.
    if (names.count(name) != 0) {
        FUZZ_CHECK(line == targetExistsLine(direction_, shown(target)));
        return;
    }
    // An input changed after the engine's last look at it gives a good output of what was
    // read. Once the write folder has moved, no output is published.
    OutputLog& log = *outcome_.log;
    const bool faulted = log.faulted.erase(target) != 0;
    const bool changed = log.inputChanged.erase(target) != 0;
    folderMoved_ = folderMoved_ || log.folderMovedDuring == target;
    if (faulted || folderMoved_ || (changed && failure)) {
        FUZZ_CHECK(failure.has_value());
        return;
    }
    if (publishedLine(in, line, s, name)) {
        return;
    }
    // Only an input that is not a good encrypted file may fail or fail its check.
    const bool goodInput = s_.mode == Mode::encrypt ||
                           (in.kind == Kind::encrypted && log.changedInputs.count(in.path) == 0);
    FUZZ_CHECK(!goodInput);
    if (!failure) {
        failedCheckLine(line, name);
    }
}

// Whether the line reports an output complete: written under its name, or, when a file took
// the name while it was written, kept under its temporary one (the file that took it stays).
bool LineCheck::publishedLine(const Input& in, const std::string& line, const std::string& s,
                              const fs::path& name) {
    const fs::path target = setting_.outFolder / name;
    const std::string shownTarget = shown(target);
    const fs::path temporary = freeTemporary(name);
    OutputLog& log = *outcome_.log;
    const bool taken = log.taken.count(target) != 0;
    if (taken) {
        names.insert(name);
        precious[name] = Precious{Occupant::file, log.taken[target], {}};
    }
    const std::string writtenLine =
        s_.mode == Mode::encrypt
            ? std::string(kSuccessLead) + s + " encrypted and written to " + shownTarget + "."
            : std::string(kSuccessLead) + shownTarget + " written.";
    std::optional<fs::path> completeAs;
    if (taken) {
        if (line == keptAsLine(direction_, shownTarget, shown(setting_.outFolder / temporary))) {
            completeAs = temporary;
        }
    } else if (line == writtenLine) {
        completeAs = name;
    } else if (unflushed_ && readNotConfirmedLine(line, shownTarget) == unflushedBecause_) {
        // Complete under its name all the same.
        completeAs = name;
        ++unconfirmed_;
    }
    if (!completeAs) {
        return false;
    }
    // A decryption passes only for an encrypted input: changed, if at all, by an earlier
    // output of the batch and still the file it was.
    FUZZ_CHECK(s_.mode == Mode::encrypt || in.kind == Kind::encrypted);
    madeByTheEngine(*completeAs);
    complete[*completeAs] = {target, &in};
    return true;
}

// A decryption whose check failed is published beside its final name, which stays free, under
// the first marked name nothing has.
void LineCheck::failedCheckLine(const std::string& line, const fs::path& name) {
    fs::path marked;
    for (int attempt = 1; names.count(marked = failedCheckNameFor(name, attempt)) != 0; ++attempt) {
    }
    const std::optional<std::string> notConfirmedBecause =
        readFailedCheckLine(line, shown(setting_.outFolder / marked));
    FUZZ_CHECK(notConfirmedBecause);
    if (!notConfirmedBecause->empty()) {
        FUZZ_CHECK(unflushed_ && *notConfirmedBecause == unflushedBecause_);
        ++unconfirmed_;
    }
    madeByTheEngine(marked);
}

// Each complete output holds what its input held when the output was created (or before the
// batch): an encrypted one decrypts back to it.
void checkComplete(const Scenario& s, const Setting& setting, Before& before,
                   const Outcome& outcome, const LineCheck& lines, const fs::path& writeFolder,
                   const FileEngine& setup) {
    for (const auto& [name, output] : lines.complete) {
        const fs::path path = writeFolder / name;
        if (s.mode == Mode::encrypt) {
            const fs::path back = setting.root / "back";
            FUZZ_CHECK(setup.chunkDecryptor(fixedPasswordHash().span(), path, back) ==
                       std::string(kSuccessLead) + FileEngine::displayPath(back) + " written.");
            OutputLog& log = *outcome.log;
            const std::vector<std::uint8_t>& read = log.inputAtCreation.count(output.target) != 0
                                                        ? log.inputAtCreation[output.target]
                                                        : before.inputs[output.in->path];
            FUZZ_CHECK(test::readFile(back) == read);
            fs::remove(back);
        } else {
            FUZZ_CHECK(test::readFile(path) == output.in->plain);
        }
    }
}

// The folders hold exactly what the lines report; a folder that took the moved one's path
// holds nothing; what was there before is as it was, and what the engine made is its owner's.
void checkFolders(const Setting& setting, const LineCheck& lines, const fs::path& writeFolder) {
    std::set<fs::path> present;
    for (const auto& entry : fs::directory_iterator(writeFolder)) {
        present.insert(entry.path().filename());
    }
    FUZZ_CHECK(present == lines.names);
    if (writeFolder != setting.outFolder) {
        FUZZ_CHECK(fs::is_empty(setting.outFolder));
    }
    for (const auto& [name, entry] : lines.precious) {
        FUZZ_CHECK(untouched(writeFolder / name, entry));
    }
    for (const fs::path& name : lines.made) {
        FUZZ_CHECK(ownerOnly(writeFolder / name));
    }
}

} // namespace

Before recordBefore(const Setting& setting, Mode mode) {
    // What the inputs' own checks say before the batch; an input changed under the engine may
    // meet them differently when it comes again.
    Before before;
    for (const Input& in : setting.inputs) {
        before.refusals.push_back(refusal(in, mode));
    }
    std::error_code ec;
    for (const Input& in : setting.inputs) {
        if (fs::is_regular_file(in.path, ec)) {
            before.inputs[in.path] = test::readFile(in.path);
            before.bytesTotal += before.inputs[in.path].size();
        }
    }
    return before;
}

void checkProgress(const FileProgress& p, std::uint64_t bytesTotal, std::size_t fileCount,
                   ProgressSeen& seen) {
    FUZZ_CHECK(p.bytesTotal == bytesTotal);
    FUZZ_CHECK(p.bytesDone >= seen.lastDone && p.bytesDone <= p.bytesTotal);
    FUZZ_CHECK(p.fileCount == fileCount && p.fileIndex < p.fileCount);
    seen.lastDone = p.bytesDone;
    seen.finalReport = p.bytesDone == p.bytesTotal;
}

void checkSpent(const FileVerifyArguments& arguments) {
    FUZZ_CHECK(arguments.files.empty());
    FUZZ_CHECK(std::all_of(arguments.passwordHash.begin(), arguments.passwordHash.end(),
                           [](std::uint8_t b) { return b == 0; }));
}

void checkSpent(const FileBatchArguments& arguments) {
    FUZZ_CHECK(arguments.files.empty() && arguments.mode.empty() &&
               arguments.writeDirectory.empty());
    FUZZ_CHECK(std::all_of(arguments.passwordHash.begin(), arguments.passwordHash.end(),
                           [](std::uint8_t b) { return b == 0; }));
}

void checkAfter(const Scenario& scenario, const Setting& setting, Before& before,
                const Outcome& outcome, const FileEngine& setup) {
    const bool refusedWhole = checkWhole(scenario, setting, outcome);
    LineCheck lines(scenario, setting, before, outcome);
    if (!refusedWhole) {
        for (std::size_t i = 0; i < outcome.lines.size(); ++i) {
            lines.check(i);
        }
        lines.checkUnconfirmed();
    }
    // The folder the batch opened, wherever it is now.
    const fs::path writeFolder =
        outcome.log->folderMovedDuring ? outcome.movedFolder : setting.outFolder;
    checkFolders(setting, lines, writeFolder);
    checkComplete(scenario, setting, before, outcome, lines, writeFolder, setup);
    // An input may change only where the scenario changes it.
    const bool inputsMayChange =
        scenario.disruption == Disruption::grow || scenario.disruption == Disruption::shrink;
    for (const auto& [path, bytes] : before.inputs) {
        FUZZ_CHECK(inputsMayChange || contentOf(path) == bytes);
    }
    std::error_code ec;
    fs::remove_all(setting.root, ec);
}

} // namespace vextrel::fuzz::batch
