#pragma once

#include <functional>

namespace vextrel {

// The wait screen's animation state, stepped once per tick of its 40 ms timer. Kept apart from
// the widget so that a test can step it without a clock.
struct WaitAnimation {
    // Returns a whole number from `low` to `high` inclusive, drawn evenly.
    using IntervalSource = std::function<int(int low, int high)>;

    static constexpr int kImageCount = 5;
    static constexpr int kFirstTicksPerImage = 15;
    static constexpr int kMinTicksPerImage = 12;
    static constexpr int kMaxTicksPerImage = 23;

    double imageOffset = 0;
    bool movingRight = true;
    double offsetLimit = 50;
    double offsetStep = 2;
    int imageIndex = 0;
    int tickCount = 0;
    int ticksPerImage = kFirstTicksPerImage;

    // The shift sweeps between -offsetLimit and +offsetLimit and turns on reaching either; the
    // image moves on after ticksPerImage ticks, then waits a fresh random interval.
    void tick(const IntervalSource& nextInterval);
};

// An ordinary, non-cryptographic random source for the image intervals.
int ordinaryRandomInterval(int low, int high);

} // namespace vextrel
