#include "wait/wait_animation.h"

#include <algorithm>
#include <random>

namespace vextrel {

void WaitAnimation::tick(const IntervalSource& nextInterval) {
    if (movingRight) {
        imageOffset += offsetStep;
        if (imageOffset >= offsetLimit) {
            movingRight = false;
        }
    } else {
        imageOffset -= offsetStep;
        if (imageOffset <= -offsetLimit) {
            movingRight = true;
        }
    }
    ++tickCount;
    if (tickCount % ticksPerImage == 0) {
        imageIndex = (imageIndex + 1) % kImageCount;
        // A source that strays below one tick must not stop the images or divide by zero.
        ticksPerImage = std::max(1, nextInterval(kMinTicksPerImage, kMaxTicksPerImage));
        tickCount = 0;
    }
}

int ordinaryRandomInterval(int low, int high) {
    // The animation runs on the interface thread only; one engine per thread keeps it simple.
    thread_local std::minstd_rand engine{std::random_device{}()};
    return std::uniform_int_distribution<int>(low, high)(engine);
}

} // namespace vextrel
