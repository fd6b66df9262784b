/*
 * Runs one piece of work on a thread of its own and settles exactly once whether that thread is
 * joined or detached. On Linux the constructor asks for a start on a core other than the caller's
 * and passes a heap-allocated Start to the new thread, which widens its affinity again before
 * working. Other systems use a plain std::thread. The destructor joins unless join or detach came
 * first.
 */
#include "partner_thread.h"

#include <memory>
#include <system_error>

#if defined(__linux__)
#include <sched.h>
#endif

namespace vextrel {

#if defined(__linux__)

namespace {

// What the new thread needs, its work included: it owns all of it, so it can outlive the
// PartnerThread once detached.
struct Start {
    std::function<void()> work;
    cpu_set_t allowed;
    bool restore;
};

void* runPartner(void* argument) {
    const std::unique_ptr<Start> start(static_cast<Start*>(argument));
    if (start->restore) {
        // Started elsewhere; from here on the system may move it as it likes.
        pthread_setaffinity_np(pthread_self(), sizeof start->allowed, &start->allowed);
    }
    start->work();
    return nullptr;
}

} // namespace

PartnerThread::PartnerThread(std::function<void()> work) {
    auto start = std::make_unique<Start>(Start{std::move(work), {}, false});
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    const int here = sched_getcpu();
    if (here >= 0 && sched_getaffinity(0, sizeof start->allowed, &start->allowed) == 0) {
        // If cores 0 and 1 are allowed and the caller is on 0, the thread starts on 1. If only
        // core 0 is allowed the set becomes empty, and the thread starts with default attributes.
        cpu_set_t elsewhere = start->allowed;
        CPU_CLR(here, &elsewhere);
        start->restore =
            CPU_COUNT(&elsewhere) > 0 &&
            pthread_attr_setaffinity_np(&attributes, sizeof elsewhere, &elsewhere) == 0;
    }
    pthread_t thread{};
    const int rc = pthread_create(&thread, &attributes, runPartner, start.get());
    pthread_attr_destroy(&attributes);
    if (rc != 0) {
        throw std::system_error(rc, std::generic_category(), "cannot start a thread");
    }
    // Ownership passes only after a successful create; on the failure path above, the unique_ptr
    // still frees the Start.
    start.release();
    handle_ = thread;
}

void PartnerThread::join() {
    if (!joined_) {
        joined_ = true;
        pthread_join(handle_, nullptr);
    }
}

void PartnerThread::detach() {
    if (!joined_) {
        // The flag covers detaching too, so the destructor's join leaves the given-up handle
        // alone.
        joined_ = true;
        pthread_detach(handle_);
    }
}

#else

PartnerThread::PartnerThread(std::function<void()> work) : thread_(std::move(work)) {}

void PartnerThread::join() {
    if (!joined_) {
        joined_ = true;
        thread_.join();
    }
}

void PartnerThread::detach() {
    if (!joined_) {
        joined_ = true;
        thread_.detach();
    }
}

#endif

PartnerThread::~PartnerThread() {
    join();
}

} // namespace vextrel
