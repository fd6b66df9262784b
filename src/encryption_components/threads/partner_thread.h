#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace vextrel {

// Work that runs beside the calling thread, on another thread. A thread that has finished its
// work sleeps until given more: one such thread is kept per process, so work that follows work
// (the next chunk's write after this one's) need not wait for a new thread to start.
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
    // Whether the work has ended (join then returns at once).
    bool finished() const;

    struct Task;

private:
    std::shared_ptr<Task> task_;
    bool joined_ = false;
};

// A call run beside the calling thread on a partner thread: the one way the engine starts work
// on another thread. get() waits for it and hands back its result, or throws what it threw;
// dropping the call without get() waits for it too (and drops a failure, which matters only on
// a way out that has already failed). The call may be move-only.
template <typename R>
class BesideCall {
public:
    BesideCall() = default;
    template <typename Call>
    explicit BesideCall(Call call) : state_(std::make_shared<State>()) {
        auto shared = std::make_shared<Call>(std::move(call));
        thread_ = std::make_unique<PartnerThread>([state = state_, shared]() noexcept {
            try {
                if constexpr (std::is_void_v<R>) {
                    (*shared)();
                    state->value.emplace();
                } else {
                    state->value.emplace((*shared)());
                }
            } catch (...) {
                state->failure = std::current_exception();
            }
        });
    }
    BesideCall(BesideCall&&) noexcept = default;
    BesideCall& operator=(BesideCall&& other) noexcept {
        if (this != &other) {
            thread_.reset();
            state_ = std::move(other.state_);
            thread_ = std::move(other.thread_);
        }
        return *this;
    }
    ~BesideCall() { thread_.reset(); }

    // Whether a call is under way or waiting to be collected.
    bool valid() const { return thread_ != nullptr; }
    // Whether get() would return at once.
    bool ready() const { return thread_ != nullptr && thread_->finished(); }

    R get() {
        thread_->join();
        thread_.reset();
        const std::shared_ptr<State> state = std::move(state_);
        if (state->failure) {
            std::rethrow_exception(state->failure);
        }
        if constexpr (!std::is_void_v<R>) {
            return std::move(*state->value);
        }
    }

private:
    struct State {
        std::optional<std::conditional_t<std::is_void_v<R>, std::monostate, R>> value;
        std::exception_ptr failure;
    };
    std::shared_ptr<State> state_;
    std::unique_ptr<PartnerThread> thread_;
};

} // namespace vextrel
