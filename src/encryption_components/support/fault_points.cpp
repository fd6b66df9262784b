#include "support/fault_points.h"

#include <atomic>

namespace vextrel::faults {
namespace {

// One fault at a time. Calls come from the engine's reader and writer threads as well as the
// batch's own, so the count is atomic and exactly one call takes the fault.
constexpr int kNoPoint = -1;
std::atomic<int> armedPoint{kNoPoint};
std::atomic<std::int64_t> callsLeft{0};
std::atomic<int> armedFault{0};
std::atomic<bool> hasFired{false};
std::atomic<std::uint64_t> shrunkWritebackStep{0};

} // namespace

void arm(Point point, std::uint64_t nth, int fault) noexcept {
    armedPoint.store(kNoPoint);
    armedFault.store(fault);
    callsLeft.store(static_cast<std::int64_t>(nth));
    hasFired.store(false);
    armedPoint.store(static_cast<int>(point));
}

void disarm() noexcept {
    armedPoint.store(kNoPoint);
    hasFired.store(false);
}

bool fired() noexcept {
    return hasFired.load();
}

int injected(Point point) noexcept {
    if (armedPoint.load(std::memory_order_relaxed) != static_cast<int>(point) ||
        callsLeft.fetch_sub(1) != 1) {
        return 0;
    }
    hasFired.store(true);
    return armedFault.load();
}

void setWritebackStep(std::uint64_t bytes) noexcept {
    shrunkWritebackStep.store(bytes);
}

std::uint64_t writebackStep(std::uint64_t product) noexcept {
    const std::uint64_t shrunk = shrunkWritebackStep.load(std::memory_order_relaxed);
    return shrunk != 0 ? shrunk : product;
}

} // namespace vextrel::faults
