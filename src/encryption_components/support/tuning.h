#pragma once

// Switches for the engine's speed-ups beyond the plain design, each on in the product. They
// exist so that make bench can turn each off in turn and show, in one A/B table, what it buys
// on this processor (docs/PERFORMANCE.md keeps the figures); a speed-up stays only while some
// processor shows it pays. Nothing of the product changes them: only the benchmark drivers and
// the tests that check each switch keeps the formats call setTuning.

namespace vextrel {

struct Tuning {
    // The two chains of a message trade threads when one core runs slower.
    bool chainTrades = true;
    // Large buffers get whole huge pages of their own.
    bool hugePages = true;
    // Written bytes are handed to the device every 256 kB, and waited for every 8 MiB.
    bool writebackKicks = true;
};

// The switches in force: all on unless a benchmark driver set them.
const Tuning& tuning() noexcept;
void setTuning(const Tuning& switches) noexcept;

} // namespace vextrel
