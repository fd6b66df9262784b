// The batch layer: manager() and verifier() over one to three inputs of every kind, with a
// progress observer, a cancel, a failing output, an input that changes under the engine, a
// target that appears while its output is written, a write folder moved away, or a system,
// OpenSSL or allocation call that fails (a fault point of the engine). Whatever
// happens, every line is one the input allows, progress never goes back or past its total,
// and the folders hold only what the lines report: nothing overwritten or written through a
// link, no unfinished output but one its line names, every output reported written there,
// complete and its owner's alone.
//
//   byte 0   bits 0-1: encrypt, decrypt, verify, decrypt; bit 2 is not read;
//            bits 3-4: one, two or three inputs; bits 5-7: 5 a write folder that is not there,
//            6 an unknown mode, 7 a password hash of another length
//   byte 1   chunk size, 344 + 4 b; byte 2: check-block size, 1 + 3 b
//   byte 3   what goes wrong (% 10): nothing, a cancel at the N-th time the engine asks, the
//            N-th write fails, the (N % 4)-th output's close fails before or after its flush,
//            the input of the (N % 3)-th output grows or shrinks (or, from N = 128, is replaced
//            by another file) before its (N / 3 % 4)-th write, a file takes the (N % 3)-th
//            output's name, the write folder moves away when the (N % 3)-th output is created,
//            or the (N + 1)-th call at a fault point fails
//   byte 4   N
//   for a failing call only, two bytes: the fault point (bits 0-3; bits 4-7, when not 0,
//            shrink the output's writeback step to 512 times them); the fault (bits 0-6, % 9:
//            EIO, ENOSPC, EACCES, EPERM, ELOOP, EINTR, EINVAL, a short transfer, nothing
//            transferred); bit 7: the first call at the point fails instead, and a cancel
//            comes at the N-th time the engine asks
//   per input, two bytes: the kind (bits 0-2: missing, empty, a folder, plain bytes, an
//            encrypted file, a damaged one, the previous input again, an odd name), a name with
//            ".vextrel" (bit 3), its target name already taken (bit 4) by a file, a folder, a
//            link that leads nowhere or a named pipe (bits 6-7), its first temporary name left
//            by an earlier run (bit 5); the length, 1 + 8 b
//            (for a folder: a named pipe instead when b is odd; for an odd name: "..vextrel",
//            "...vextrel", or a name of 200 to 263 bytes, 180 to 211 on Windows)
//            (links and named pipes only where the system makes them; a file elsewhere)
//   rest     the plain bytes
//
// The target is in three parts: the scenario those bytes decode into, set out in a scratch
// folder (batch_scenario), the run of the engine over it (batch_run), and the oracle, what must
// hold while it runs and afterwards (batch_oracle).
#include "batch_oracle.h"
#include "batch_run.h"
#include "batch_scenario.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vextrel::fuzz::batch;
    const Scenario scenario = decodeScenario(data, size);
    const vextrel::FileEngine setup(scenario.options, scenario.tuning);
    const Setting setting = setOut(scenario, setup);
    Before before = recordBefore(setting, scenario.mode);
    const Outcome outcome = runBatch(scenario, setting, before);
    checkAfter(scenario, setting, before, outcome, setup);
    return 0;
}
