// Work beside the calling thread: each piece runs once and join waits for it, pieces in a row
// run on the thread kept asleep, detached work finishes on its own, and a child of fork (which has
// only the thread that forked) still gets its work done.
#include "threads/partner_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#if defined(__unix__)
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace vextrel {
namespace {

TEST(PartnerThread, EachPieceRunsOnceAndJoinWaitsForIt) {
    std::atomic<int> done{0};
    for (int i = 0; i < 50; ++i) {
        PartnerThread partner([&done] {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            done.fetch_add(1);
        });
        partner.join();
        ASSERT_EQ(done.load(), i + 1);
    }
    // Two at once: the second cannot have the thread the first holds.
    std::atomic<int> both{0};
    {
        PartnerThread first([&both] {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            both.fetch_add(1);
        });
        PartnerThread second([&both] { both.fetch_add(1); });
    }
    EXPECT_EQ(both.load(), 2);
}

TEST(PartnerThread, DetachedWorkFinishesOnItsOwn) {
    auto finished = std::make_shared<std::atomic<bool>>(false);
    PartnerThread([finished] { finished->store(true); }).detach();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!finished->load() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(finished->load());
}

#if defined(__unix__)
TEST(PartnerThread, AChildOfForkGetsItsWorkDone) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer does not follow a child of a multi-threaded fork that starts "
                    "threads: it reports that, whatever the program does";
#endif
    // A thread is kept asleep in this process before the fork.
    PartnerThread([] {}).join();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Work handed to a thread the child does not have would wait for ever.
        alarm(60);
        std::atomic<bool> ran{false};
        PartnerThread([&ran] { ran.store(true); }).join();
        _exit(ran.load() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

} // namespace
} // namespace vextrel
