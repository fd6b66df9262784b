#include "threads/partner_thread.h"

#include "support/platform.h"
#include "threads/spin_wait.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace vextrel {

// Sleeping and waking go through a mutex and a condition variable, not atomic wait and
// notify: with the C++ library of mingw-w64 on Debian 12 a notify can be lost where the system
// has no futex (Windows), and a join would wait for ever.
struct PartnerThread::Task {
    explicit Task(std::function<void()> w) : work(std::move(w)) {}
    std::function<void()> work;
    std::atomic<bool> done{false};
    std::mutex mutex;
    std::condition_variable ended;
};

namespace {

using Task = PartnerThread::Task;

// How long join spins for the work to end before it sleeps: a partner's work ends within
// moments of the caller's in most cases.
constexpr auto kJoinSpin = std::chrono::milliseconds(1);

// The process's one thread kept for the next work. Its phase goes none -> asleep (a thread
// waits) -> taken (a caller claims it) -> given (the task is in place) -> none (the thread has
// it). Never destroyed: the thread may still be waiting while the process ends.
struct Spare {
    enum Phase : int { none, asleep, taken, given };
    std::atomic<int> phase{none};
    std::shared_ptr<Task> task; // written by the caller between taken and given
    // For the sleep: the phase is looked at under the mutex, and the caller passes through it
    // before it wakes the thread, so no wake-up is lost.
    std::mutex mutex;
    std::condition_variable woken;
};

#if defined(__unix__)
Spare* keptSpare = nullptr;
#endif

Spare& spare() {
    static Spare* const kept = [] {
        auto* made = new Spare;
#if defined(__unix__)
        // A child of fork has only the thread that forked: the parent's spare is not there.
        keptSpare = made;
        pthread_atfork(nullptr, nullptr, [] {
            keptSpare->phase.store(Spare::none, std::memory_order_relaxed);
            // The parent's spare may have held the mutex at the fork; nobody holds it here.
            new (&keptSpare->mutex) std::mutex;
            new (&keptSpare->woken) std::condition_variable;
        });
#endif
        return made;
    }();
    return *kept;
}

bool handToSpare(const std::shared_ptr<Task>& task) {
    Spare& s = spare();
    int phase = s.phase.load(std::memory_order_acquire);
    while (phase == Spare::asleep) {
        if (s.phase.compare_exchange_weak(phase, Spare::taken, std::memory_order_acq_rel)) {
            s.task = task;
            s.phase.store(Spare::given, std::memory_order_release);
            { const std::lock_guard lock(s.mutex); }
            s.woken.notify_one();
            return true;
        }
    }
    return false;
}

// After its work: the thread becomes the spare unless there is one already, and waits for the
// next task; nullptr means it should end.
std::shared_ptr<Task> awaitNext() {
    Spare& s = spare();
    {
        std::unique_lock lock(s.mutex);
        int expected = Spare::none;
        if (!s.phase.compare_exchange_strong(expected, Spare::asleep, std::memory_order_acq_rel)) {
            return nullptr;
        }
        // Until a caller has claimed it and put the task in place.
        s.woken.wait(lock,
                     [&s] { return s.phase.load(std::memory_order_acquire) == Spare::given; });
    }
    std::shared_ptr<Task> task = std::move(s.task);
    s.phase.store(Spare::none, std::memory_order_release);
    return task;
}

void runTasks(std::shared_ptr<Task> task) {
    while (task) {
        task->work();
        // Its captures go before anyone is told: a detached task's shared state with them.
        task->work = nullptr;
        {
            const std::lock_guard lock(task->mutex);
            task->done.store(true, std::memory_order_release);
        }
        task->ended.notify_all();
        task = awaitNext();
    }
}

#if defined(__linux__)

struct Start {
    std::shared_ptr<Task> task;
    cpu_set_t allowed;
    bool restore;
};

void* runPartner(void* argument) {
    std::unique_ptr<Start> start(static_cast<Start*>(argument));
    if (start->restore) {
        // Started elsewhere; from here on the system may move it as it likes.
        pthread_setaffinity_np(pthread_self(), sizeof start->allowed, &start->allowed);
    }
    std::shared_ptr<Task> task = std::move(start->task);
    start.reset();
    runTasks(std::move(task));
    return nullptr;
}

void startThread(const std::shared_ptr<Task>& task) {
    auto start = std::make_unique<Start>(Start{task, {}, false});
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    const int here = sched_getcpu();
    if (here >= 0 && sched_getaffinity(0, sizeof start->allowed, &start->allowed) == 0) {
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
    start.release();
}

#else

void startThread(const std::shared_ptr<Task>& task) {
    std::thread(runTasks, task).detach();
}

#endif

} // namespace

PartnerThread::PartnerThread(std::function<void()> work)
    : task_(std::make_shared<Task>(std::move(work))) {
    if (!handToSpare(task_)) {
        startThread(task_);
    }
}

void PartnerThread::join() {
    if (joined_) {
        return;
    }
    joined_ = true;
    Task& task = *task_;
    const auto done = [&task] { return task.done.load(std::memory_order_acquire); };
    spinThenSleep(done, kJoinSpin, [&] {
        std::unique_lock lock(task.mutex);
        task.ended.wait(lock, done);
        return true;
    });
}

bool PartnerThread::finished() const {
    return task_->done.load(std::memory_order_acquire);
}

void PartnerThread::detach() {
    joined_ = true;
}

PartnerThread::~PartnerThread() {
    join();
}

} // namespace vextrel
