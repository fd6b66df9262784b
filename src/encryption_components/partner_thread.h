#pragma once

#include <functional>
#include <memory>

namespace vextrel {

// Work that runs beside the calling thread, on another thread. A thread that has finished its
// work stays ready for the next for a few milliseconds (it yields its core to anything else
// that wants it meanwhile), then sleeps until given more: one such thread is kept per process.
// Work that follows work, as a file's cipher pass follows its key derivation, starts at once
// there, where a new thread costs 0.1 to 0.6 ms on a virtual machine before it runs.
// A new thread is started on another core where the system lets a program ask for one. Linux
// otherwise queues it on the core of the thread that made it; while that one computes, the new
// thread waits a millisecond or more to be moved (measured on a two-core virtual machine: 1.4
// to 2 ms, against 0.2 to 0.45 ms when started elsewhere). Once running, it may go to any core
// the process may use.
// The work must not throw. join waits for it, and so does the destructor unless join or detach
// was called; detached work is owned by the thread that runs it and ends on its own.
class PartnerThread {
public:
    explicit PartnerThread(std::function<void()> work);
    PartnerThread(const PartnerThread&) = delete;
    PartnerThread& operator=(const PartnerThread&) = delete;
    ~PartnerThread();

    void join();
    void detach();

    struct Task;

private:
    std::shared_ptr<Task> task_;
    bool joined_ = false;
};

} // namespace vextrel
