#include "tuning.h"

namespace vextrel {
namespace {

// Written only before any engine thread starts (setTuning), read everywhere after: the
// threads are started after the write, so they see it.
Tuning inForce;

} // namespace

const Tuning& tuning() noexcept {
    return inForce;
}

void setTuning(const Tuning& switches) noexcept {
    inForce = switches;
}

} // namespace vextrel
