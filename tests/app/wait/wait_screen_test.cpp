/*
 * Checks the wait animation in two layers. The first tests drive a bare WaitAnimation by calling
 * tick() with an interval source passed in, so image changes and offsets can be counted tick by
 * tick without a timer or a window. The later ones check what WaitScreen adds: which image set a
 * mode selects, and that ticks count only while the screen is shown.
 */
#include "app_test_support.h"
#include "wait/wait_animation.h"
#include "wait/wait_screen.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <deque>
#include <set>

namespace vextrel::test {
namespace {

// Hands out the given intervals in turn and records the bounds it was asked for.
struct ScriptedIntervals {
    std::deque<int> next;
    std::vector<std::pair<int, int>> asked;

    // The returned function keeps a pointer to this object, so the object must outlive it. Each
    // call to source() makes a new function, but all share the same queue. Drawing more values
    // than were scripted would call front() on an empty deque, which is undefined.
    WaitAnimation::IntervalSource source() {
        return [this](int low, int high) {
            asked.emplace_back(low, high);
            const int value = next.front();
            next.pop_front();
            return value;
        };
    }
};

TEST(WaitAnimation, OffsetSweepsAndTurnsAtExactlyFifty) {
    WaitAnimation animation;
    // The interval only affects image changes, so any fixed value serves for the offset.
    const auto constant = [](int, int) { return 12; };
    std::vector<double> offsets;
    for (int i = 0; i < 200; ++i) {
        animation.tick(constant);
        offsets.push_back(animation.imageOffset);
    }
    // 0 -> 50 in 25 ticks, down to -50 in 50 more, back to 0 in 25: one cycle is 100 ticks.
    EXPECT_EQ(offsets.at(24), 50);
    // The turn takes no extra tick: index 24 is the 25th tick, 25 * 2 = 50, and the next one is
    // already on its way down.
    EXPECT_EQ(offsets.at(25), 48);
    EXPECT_EQ(offsets.at(74), -50);
    EXPECT_EQ(offsets.at(75), -48);
    EXPECT_EQ(offsets.at(99), 0);
    EXPECT_EQ(offsets.at(199), 0);
    EXPECT_EQ(*std::max_element(offsets.begin(), offsets.end()), 50);
    EXPECT_EQ(*std::min_element(offsets.begin(), offsets.end()), -50);
    for (std::size_t i = 1; i < offsets.size(); ++i) {
        EXPECT_EQ(std::abs(offsets[i] - offsets[i - 1]), 2) << "tick " << i;
    }
}

TEST(WaitAnimation, FirstImageChangeAfterFifteenTicksThenTheDrawnIntervals) {
    ScriptedIntervals intervals{{12, 23, 17, 12, 20, 13}, {}};
    WaitAnimation animation;
    std::vector<int> changes; // the tick numbers at which the image changed
    std::vector<int> indices; // the image shown after each change
    int previous = animation.imageIndex;
    // The loop ends on the tick of the sixth change, 99. Each change draws the next interval, so
    // the six scripted values are just enough.
    for (int tick = 1; tick <= 15 + 12 + 23 + 17 + 12 + 20; ++tick) {
        animation.tick(intervals.source());
        if (animation.imageIndex != previous) {
            changes.push_back(tick);
            indices.push_back(animation.imageIndex);
            previous = animation.imageIndex;
        }
    }
    EXPECT_EQ(changes, (std::vector<int>{15, 27, 50, 67, 79, 99}));
    // After the fifth image the first one follows.
    EXPECT_EQ(indices, (std::vector<int>{1, 2, 3, 4, 0, 1}));
    for (const auto& [low, high] : intervals.asked) {
        EXPECT_EQ(low, 12);
        EXPECT_EQ(high, 23);
    }
    // The last tick was a change, so the count has restarted and the sixth value, 13, is the
    // interval now pending.
    EXPECT_EQ(animation.tickCount, 0);
    EXPECT_EQ(animation.ticksPerImage, 13);
}

TEST(WaitAnimation, ARunShorterThanSixHundredMillisecondsShowsOnlyTheFirstImage) {
    WaitAnimation animation;
    // At 40 ms a tick, 14 ticks are 560 ms, one short of the first change at tick 15.
    for (int i = 0; i < 14; ++i) {
        animation.tick(ordinaryRandomInterval);
    }
    EXPECT_EQ(animation.imageIndex, 0);
}

TEST(WaitAnimation, OrdinarySourceStaysWithinTwelveToTwentyThreeAndReachesBoth) {
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int value = ordinaryRandomInterval(WaitAnimation::kMinTicksPerImage,
                                                 WaitAnimation::kMaxTicksPerImage);
        ASSERT_GE(value, 12);
        ASSERT_LE(value, 23);
        seen.insert(value);
    }
    // With every value held to 12 through 23, twelve distinct ones mean that each was drawn, both
    // bounds included.
    EXPECT_EQ(seen.size(), 12U);
}

struct ModeCase {
    const char* name;
    const char* mode;
    bool green;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ModeCase& c, std::ostream* out) {
    *out << c.name;
}

class WaitScreenMode : public testing::TestWithParam<ModeCase> {};

// The mode must match "dec" exactly: other capitals, a trailing space or an empty mode give the
// pink set.
TEST_P(WaitScreenMode, GreenImagesOnlyForDec) {
    const WaitScreen screen(QString::fromLatin1(GetParam().mode));
    EXPECT_EQ(screen.images(),
              GetParam().green ? WaitScreen::greenImageSet : WaitScreen::pinkImages);
    EXPECT_EQ(screen.currentImage(), screen.images().first());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, WaitScreenMode,
    testing::Values(ModeCase{"Dec", "dec", true}, ModeCase{"Enc", "enc", false},
                    ModeCase{"Capitals", "DEC", false}, ModeCase{"TrailingSpace", "dec ", false},
                    ModeCase{"Empty", "", false}, ModeCase{"Other", "files", false}),
    [](const testing::TestParamInfo<ModeCase>& p) { return std::string(p.param.name); });

TEST(WaitScreenImages, EveryImageIsInTheResources) {
    for (const QStringList* set : {&WaitScreen::pinkImages, &WaitScreen::greenImageSet}) {
        ASSERT_EQ(set->size(), WaitAnimation::kImageCount);
        for (const QString& path : *set) {
            // QPixmap reports a path it cannot load by being null, not by an error.
            EXPECT_FALSE(QPixmap(path).isNull()) << path.toStdString();
        }
    }
}

class WaitScreenTicks : public WindowTest {};

TEST_F(WaitScreenTicks, AnimatesWhileShownAndStopsForGoodWhenClosed) {
    common_.showWait(screen(), QStringLiteral("enc"));
    WaitScreen* wait = window_->findChild<WaitScreen*>();
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(wait->animationRunning());
    auto* timer = wait->findChild<QTimer*>(QStringLiteral("animationTimer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 40);
    // Waits for the real timer to drive the animation; the first tick already lifts the offset
    // above 0.
    ASSERT_TRUE(waitUntil([&] { return wait->animation().imageOffset > 0; }));

    // A QPointer turns null when its object is destroyed, which tells a pending deletion from a
    // finished one.
    const QPointer<WaitScreen> guard(wait);
    common_.disappearWait(screen());
    ASSERT_FALSE(guard.isNull()) << "the screen is deleted only once control is back";
    EXPECT_FALSE(wait->animationRunning());
    const WaitAnimation before = wait->animation();
    // Stands for a tick that arrives after the removal; calling it directly is valid only because
    // the screen still exists here.
    wait->tick();
    EXPECT_EQ(wait->animation().imageOffset, before.imageOffset) << "a tick ran after removal";
    EXPECT_EQ(wait->animation().tickCount, before.tickCount);
    // From here on the raw pointer may dangle, so only the guard is read.
    settle();
    EXPECT_TRUE(guard.isNull());
}

TEST(WaitScreenNotShown, TicksChangeNothing) {
    WaitScreen screen(QStringLiteral("enc"));
    // On a bare animation the first tick would already move the offset to 2.
    screen.tick();
    screen.tick();
    EXPECT_EQ(screen.animation().imageOffset, 0);
    EXPECT_EQ(screen.animation().tickCount, 0);
}

} // namespace
} // namespace vextrel::test
