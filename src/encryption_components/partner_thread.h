#pragma once

#include <functional>

#if defined(__linux__)
#include <pthread.h>
#else
#include <thread>
#endif

namespace vextrel {

// A thread that works beside the calling thread, started on another core where the system
// lets a program ask for one. Linux otherwise queues a new thread on the core of the thread
// that made it; while that one computes, the new thread waits a millisecond or more to be
// moved (measured on a two-core virtual machine: 1.4 to 2 ms, against 0.2 to 0.45 ms when
// started elsewhere). Once running, it may go to any core the process may use.
// The work must not throw. join waits for it, and so does the destructor unless join or detach
// was called; a detached thread owns its work and ends on its own.
class PartnerThread {
public:
    explicit PartnerThread(std::function<void()> work);
    PartnerThread(const PartnerThread&) = delete;
    PartnerThread& operator=(const PartnerThread&) = delete;
    ~PartnerThread();

    void join();
    void detach();

private:
    bool joined_ = false;
#if defined(__linux__)
    pthread_t handle_{};
#else
    std::thread thread_;
#endif
};

} // namespace vextrel
