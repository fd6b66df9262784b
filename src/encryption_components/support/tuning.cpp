#include "support/tuning.h"

#include <atomic>
#include <memory>
#include <vector>

namespace vextrel {
namespace {

const Tuning kAllOn{};
// The switches in force, swapped whole: a thread that is still reading an earlier setting (a
// partner thread left over from the run before) keeps a consistent one.
std::atomic<const Tuning*> inForce{&kAllOn};

// Every setting made stays allocated for the life of the process, for the same reason; only
// benchmarks and their tests make a few.
std::vector<std::unique_ptr<const Tuning>>& settingsMade() {
    static auto* const made = new std::vector<std::unique_ptr<const Tuning>>;
    return *made;
}

} // namespace

const Tuning& tuning() noexcept {
    return *inForce.load(std::memory_order_acquire);
}

void setTuning(const Tuning& switches) noexcept {
    try {
        settingsMade().push_back(std::make_unique<const Tuning>(switches));
        inForce.store(settingsMade().back().get(), std::memory_order_release);
    } catch (...) {
        // No memory for a new setting: the one in force stays.
    }
}

} // namespace vextrel
