/*
 * Runs one scenario through the engine and gathers what the oracle later needs. The engine is
 * built with a progress observer, an optional cancel and, for most disruptions, a wrapper that
 * puts its own write and close in front of each output's real ones. The wrapped callbacks share
 * one Disrupter, which counts outputs and writes to decide where the disruption falls, and they
 * note in the OutputLog what they did. The outcome, its log and the question counter must exist
 * before the engine is built, because its callbacks hold on to them.
 */
#include "batch_run.h"

#include "fuzz_support.h"
#include "io/exclusive_output_file.h"
#include "support/fault_points.h"
#include "test_files.h"

#include <fstream>
#include <functional>
#include <span>
#include <system_error>

namespace vextrel::fuzz::batch {
namespace {

enum class Change { grow, shrink, replace };

// Appends a byte, cuts the file to half, or puts a copy in its place; false where the system
// refuses (Windows, while the engine holds the file).
bool changeFile(const fs::path& path, Change change) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) {
        return false;
    }
    // The bytes stay the same but the path now leads to a different file. The copy is made beside
    // the original so that the rename stays in one folder.
    if (change == Change::replace) {
        fs::path copy = path;
        copy += ".copy";
        fs::copy_file(path, copy, ec);
        if (!ec) {
            fs::rename(copy, path, ec);
        }
        return !ec;
    }
    if (change == Change::grow) {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out.put('+');
        // Flushed here so that a failed write shows in the stream's state before it is returned.
        out.flush();
        return static_cast<bool>(out);
    }
    fs::resize_file(path, size / 2, ec);
    return !ec;
}

// What every wrapped output shares: the disruption, and the outputs and writes so far.
struct Disrupter {
    Disruption disruption;
    // Each disruption reads n its own way: as a count of writes, or by remainder as the index of
    // an output. An index that no output reaches leaves the run undisturbed.
    std::size_t n;
    fs::path movedTo;
    std::map<fs::path, fs::path> inputOfTarget;
    std::shared_ptr<OutputLog> log;
    std::size_t outputs = 0;
    std::size_t writes = 0;
};

// Output `index` is created: a file may take its final name, or its folder move away.
void disruptCreation(Disrupter& d, std::size_t index, const fs::path& target) {
    if (d.disruption == Disruption::targetTaken && index == d.n % 3) {
        const std::vector<std::uint8_t> bytes = patternBytes(7, {}, 7);
        test::writeFile(target, bytes);
        d.log->taken[target] = bytes;
    }
    std::error_code ec;
    if (d.disruption == Disruption::folderMoved && index == d.n % 3) {
        fs::rename(target.parent_path(), d.movedTo, ec);
        // A new, empty folder takes the old path, so the path still resolves but no longer leads
        // to the folder the batch started with. If the rename is refused, nothing is logged as
        // moved.
        if (!ec) {
            fs::create_directory(target.parent_path());
            d.log->folderMovedDuring = target;
        }
    }
}

// The output's writes: the n-th write of the batch fails, or its input changes before one.
std::function<void(std::span<const std::uint8_t>)>
disruptedWrite(const std::shared_ptr<Disrupter>& d, std::size_t index, const fs::path& target,
               const fs::path& input, const OutputStream& real) {
    // Held by pointer so that copies of the returned function go on with the same count.
    auto ownWrites = std::make_shared<std::size_t>(0);
    return [=](std::span<const std::uint8_t> bytes) {
        const std::size_t mine = (*ownWrites)++;
        // The count runs across all outputs and moves only for failWrite. It is raised before the
        // comparison, so n = 1 fails the first write and n = 0 fails none; writes after the failed
        // one go through.
        if (d->disruption == Disruption::failWrite && ++d->writes == d->n) {
            d->log->faulted.insert(target);
            throw std::system_error(std::make_error_code(std::errc::no_space_on_device));
        }
        // For n = 100 the input changes before the second write of the second output (100 % 3 = 1,
        // 33 % 4 = 1), and shrink cuts it; for n = 200 it is before the third write of the third
        // output, and shrink replaces the file instead. The log is filled only if the change
        // succeeded.
        if ((d->disruption == Disruption::grow || d->disruption == Disruption::shrink) &&
            index == d->n % 3 && mine == d->n / 3 % 4 &&
            changeFile(input, d->disruption == Disruption::grow ? Change::grow
                              : d->n < 128                      ? Change::shrink
                                                                : Change::replace)) {
            d->log->inputChanged.insert(target);
            d->log->changedInputs.insert(input);
        }
        real.write(bytes);
    };
}

// The output's close: its flush fails, or the close after it.
std::function<void()> disruptedClose(const std::shared_ptr<Disrupter>& d, std::size_t index,
                                     const fs::path& target, const OutputStream& real) {
    return [=] {
        const bool failing = index == d->n % 4 && (d->disruption == Disruption::failFlush ||
                                                   d->disruption == Disruption::failClose);
        // A failed flush throws before the real close is called; a failed close throws after it,
        // when the real output has already closed without error.
        if (failing && d->disruption == Disruption::failFlush) {
            d->log->faulted.insert(target);
            throw std::system_error(std::make_error_code(std::errc::io_error));
        }
        real.close();
        if (failing) {
            d->log->faulted.insert(target);
            throw std::system_error(std::make_error_code(std::errc::io_error));
        }
    };
}

// The returned wrapper numbers outputs in the order the engine creates them. Each target must be a
// key of inputOfTarget, spelled the same way, or at() throws.
OutputWrapper disruptingWrapper(const Scenario& s, const fs::path& movedTo,
                                const std::map<fs::path, fs::path>& inputOfTarget,
                                const std::shared_ptr<OutputLog>& log) {
    auto d = std::make_shared<Disrupter>(Disrupter{s.disruption, s.n, movedTo, inputOfTarget, log});
    return [d](const fs::path& target, OutputStream real) {
        const std::size_t index = d->outputs++;
        const fs::path input = d->inputOfTarget.at(target);
        // Read before anything is disrupted for this output, so the log keeps the input as it
        // stood then.
        d->log->inputAtCreation[target] = contentOf(input);
        disruptCreation(*d, index, target);
        OutputStream wrapped;
        wrapped.write = disruptedWrite(d, index, target, input, real);
        wrapped.close = disruptedClose(d, index, target, real);
        return wrapped;
    };
}

// The engine's options for the run: the scenario's, with the observer and the cancel.
FileEngineOptions runOptions(const Scenario& s, const Setting& setting, const Before& before,
                             Outcome& outcome, std::size_t& questions) {
    FileEngineOptions options = s.options;
    // Outcome and before are captured by reference and must outlive the engine.
    options.progress = [&outcome, &before, count = setting.inputs.size()](const FileProgress& p) {
        checkProgress(p, before.bytesTotal, count, outcome.progress);
    };
    if (s.cancels) {
        // With n = 2 the first two questions get no, and the third and all later ones yes; n = 0
        // stops at the first.
        options.stopRequested = [&questions, n = s.n] { return ++questions > n; };
    }
    return options;
}

// The engine's knobs for the run: the scenario's, with the disruption between the engine and
// each output.
FileEngineTuning runTuning(const Scenario& s, const Setting& setting, Outcome& outcome) {
    FileEngineTuning tuning = s.tuning;
    // A system fault gets the wrapper too: it disrupts nothing then, but still logs each input at
    // creation.
    if (s.disruption != Disruption::none && s.disruption != Disruption::cancel) {
        tuning.wrapOutput =
            disruptingWrapper(s, outcome.movedFolder, setting.inputOfTarget, outcome.log);
    }
    return tuning;
}

// The fault armed once the arguments are made: only the engine's own calls count.
void armFault(const Scenario& s) {
    if (s.disruption == Disruption::systemFault) {
        faults::setWritebackStep(s.fault.writebackStep);
        // With a cancel as well, n already sets when that comes, so the count given is 1;
        // otherwise it is 1 + n, which is never 0.
        faults::arm(s.fault.point, s.cancels ? 1 : 1 + s.n, s.fault.fault);
    }
}

std::vector<std::string> callEngine(const Scenario& s, const Setting& setting,
                                    const FileEngine& engine) {
    std::vector<fs::path> paths;
    for (const Input& in : setting.inputs) {
        paths.push_back(in.path);
    }
    SecureBytes batchHash = fixedPasswordHash();
    if (s.shortHash) {
        batchHash.resize(kPasswordHashSize - 1);
    }
    if (s.mode == Mode::verify) {
        FileVerifyArguments arguments{batchHash, paths};
        armFault(s);
        std::vector<std::string> lines = engine.verifier(arguments);
        checkSpent(arguments);
        return lines;
    }
    // The folder "nowhere" is not among those setOut makes, and "Encrypt" differs from the known
    // mode only in its capital.
    FileBatchArguments arguments{
        batchHash, s.noWriteFolder ? setting.root / "nowhere" : setting.outFolder, paths,
        s.unknownMode             ? "Encrypt"
        : s.mode == Mode::encrypt ? "encrypt"
                                  : "decrypt"};
    armFault(s);
    std::vector<std::string> lines = engine.manager(arguments);
    checkSpent(arguments);
    return lines;
}

} // namespace

Outcome runBatch(const Scenario& scenario, const Setting& setting, const Before& before) {
    Outcome outcome;
    outcome.log = std::make_shared<OutputLog>();
    outcome.movedFolder = setting.root / "moved";
    std::size_t questions = 0;
    const FileEngine engine(runOptions(scenario, setting, before, outcome, questions),
                            runTuning(scenario, setting, outcome));
    outcome.lines = callEngine(scenario, setting, engine);
    outcome.systemFault = faults::fired();
    faults::disarm();
    // The fault settings outlast this call, so they are reset whatever the scenario was, and the
    // next run starts without them.
    faults::setWritebackStep(0);
    return outcome;
}

} // namespace vextrel::fuzz::batch
