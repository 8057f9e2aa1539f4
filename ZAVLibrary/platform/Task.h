#pragma once

// Coroutine tasks for the step lists of the application ("start on the main thread, await the background
// work, drop the result when the generation changed"). A `Task<T>` is a lazily started coroutine; it runs
// when a parent `co_await`s it or when `spawn` starts it on an executor, and gives back a `Job<T>`.
//
// The rules every task follows:
// - A task runs on one executor at a time (its "current executor"). It stays there unless it hops with
//   `co_await resumeOn(executor)`; after awaiting a child task, a job or `runOn`, it is back on its own
//   executor, whatever thread finished the awaited work.
// - Cancellation is cooperative. Each spawned job has a stop source; child tasks share their parent's stop
//   token, and a task that awaits a job passes its own cancellation on to that job. Work observes
//   cancellation with `co_await checkCancellation()` (throws `CancellationError`) or `currentStopToken()`,
//   and `sleepFor` wakes early with `CancellationError`.
// - Exceptions travel to whoever awaits the task or job.
// - Lambdas that are coroutines must not capture by reference: take arguments by value instead.
// - GCC 12 fault: a lambda written inside the `co_await runOn(…)` expression has its captures destroyed
//   twice when it throws. Build the function as a named local first, then
//   `co_await runOn(executor, std::move(work))`, as the code here does.

#include "platform/Executor.h"
#include "platform/MainQueue.h"

#include <atomic>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <vector>

namespace zav {

// Thrown inside a task that observes its cancellation, and by `Job::result` of a cancelled job.
class CancellationError : public std::exception {
public:
    const char* what() const noexcept override { return "The task was cancelled."; }
};

namespace detail {

struct TaskPromiseBase {
    Executor* executor = nullptr;
    std::stop_token stopToken;
    std::coroutine_handle<> continuation;
    Executor* continuationExecutor = nullptr;
    std::exception_ptr error;

    std::suspend_always initial_suspend() noexcept { return {}; }

    // Hands control back to the awaiting parent: directly when it runs on the same executor, else by
    // posting it to its own executor.
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> handle) noexcept {
            TaskPromiseBase& promise = handle.promise();
            const std::coroutine_handle<> parent = promise.continuation;
            if (!parent) {
                return std::noop_coroutine();
            }
            if (promise.continuationExecutor == nullptr || promise.continuationExecutor == promise.executor) {
                return parent;
            }
            promise.continuationExecutor->execute([parent] { parent.resume(); });
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { error = std::current_exception(); }
};

template <class Promise>
concept TaskPromise = std::is_base_of_v<TaskPromiseBase, Promise>;

// Resumes `handle` on `executor`, or at once when there is none.
inline void resumeOnExecutor(Executor* executor, std::coroutine_handle<> handle) {
    if (executor != nullptr) {
        executor->execute([handle] { handle.resume(); });
    } else {
        handle.resume();
    }
}

template <class T>
struct ValuePromise : TaskPromiseBase {
    std::optional<T> value;
    template <class U>
    void return_value(U&& result) {
        value.emplace(std::forward<U>(result));
    }
    T take() {
        if (error) {
            std::rethrow_exception(error);
        }
        return std::move(*value);
    }
};

struct VoidPromise : TaskPromiseBase {
    void return_void() noexcept {}
    void take() {
        if (error) {
            std::rethrow_exception(error);
        }
    }
};

} // namespace detail

template <class T = void>
class [[nodiscard]] Task {
public:
    struct promise_type
        : std::conditional_t<std::is_void_v<T>, detail::VoidPromise, detail::ValuePromise<T>> {
        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    };

    Task(Task&& other) noexcept
        : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    // Awaiting a task runs it at once on the awaiting task's executor, with its stop token.
    bool await_ready() const noexcept { return false; }
    template <detail::TaskPromise ParentPromise>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<ParentPromise> parent) noexcept {
        auto& child = handle_.promise();
        auto& outer = parent.promise();
        child.executor = outer.executor;
        child.stopToken = outer.stopToken;
        child.continuation = parent;
        child.continuationExecutor = outer.executor;
        return handle_;
    }
    T await_resume() { return handle_.promise().take(); }

private:
    explicit Task(std::coroutine_handle<promise_type> handle)
        : handle_(handle) {}
    void reset() {
        if (handle_) {
            handle_.destroy();
            handle_ = {};
        }
    }

    std::coroutine_handle<promise_type> handle_;
};

namespace detail {

template <class T>
struct JobState {
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;

    std::mutex mutex;
    bool done = false;
    std::optional<Stored> value;
    std::exception_ptr error;
    std::vector<std::function<void()>> waiters;
    std::stop_source source;
    std::optional<std::stop_callback<std::function<void()>>> parentLink;

    // Registers a waiter; false when the job has already finished (the caller goes on at once).
    bool addWaiter(std::function<void()> waiter) {
        std::lock_guard lock(mutex);
        if (done) {
            return false;
        }
        waiters.push_back(std::move(waiter));
        return true;
    }

    void finish(std::optional<Stored> result, std::exception_ptr failure) {
        std::vector<std::function<void()>> toCall;
        {
            std::lock_guard lock(mutex);
            value = std::move(result);
            error = failure;
            done = true;
            toCall.swap(waiters);
        }
        for (auto& waiter : toCall) {
            waiter();
        }
    }

    T result() {
        std::lock_guard lock(mutex);
        if (!done) {
            throw std::logic_error("The job has not finished.");
        }
        if (error) {
            std::rethrow_exception(error);
        }
        if constexpr (!std::is_void_v<T>) {
            return *value;
        }
    }
};

// The coroutine at the root of a spawned job: it owns itself and goes away when it ends.
struct RootTask {
    struct promise_type : TaskPromiseBase {
        RootTask get_return_object() {
            return RootTask{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
    };
    std::coroutine_handle<promise_type> handle;
};

template <class T>
RootTask runJob(Task<T> task, std::shared_ptr<JobState<T>> state) {
    std::exception_ptr failure;
    std::optional<typename JobState<T>::Stored> result;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            result.emplace(true);
        } else {
            result.emplace(co_await std::move(task));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    state->finish(std::move(result), failure);
}

} // namespace detail

// A started task: cancel it, ask whether it is done, read its result, await it from other tasks (any
// number of awaiters, each resumed on its own executor) or get a callback when it ends. Copies refer to
// the same job. Dropping every handle does not cancel the job.
template <class T = void>
class Job {
public:
    Job() = default;
    explicit Job(std::shared_ptr<detail::JobState<T>> state)
        : state_(std::move(state)) {}

    bool isValid() const { return state_ != nullptr; }

    void cancel() const {
        if (state_) {
            state_->source.request_stop();
        }
    }
    bool isCancelled() const { return state_ && state_->source.stop_requested(); }

    bool isDone() const {
        if (!state_) {
            return false;
        }
        std::lock_guard lock(state_->mutex);
        return state_->done;
    }

    // The result of a finished job; rethrows its exception. Throws std::logic_error while it runs.
    T result() const { return state_->result(); }

    // Calls `callback` on `executor` once the job has ended (at the next turn when it already has).
    void onCompletion(Executor& executor, std::function<void()> callback) const {
        auto post = [&executor, callback] { executor.execute(callback); };
        if (!state_->addWaiter(post)) {
            post();
        }
    }

    struct Awaiter {
        std::shared_ptr<detail::JobState<T>> state;
        std::optional<std::stop_callback<std::function<void()>>> cancelLink;

        bool await_ready() const {
            std::lock_guard lock(state->mutex);
            return state->done;
        }
        template <detail::TaskPromise Promise>
        bool await_suspend(std::coroutine_handle<Promise> awaiting) {
            auto& promise = awaiting.promise();
            if (promise.stopToken.stop_possible()) {
                auto target = state;
                cancelLink.emplace(promise.stopToken,
                                   std::function<void()>([target] { target->source.request_stop(); }));
            }
            Executor* home = promise.executor;
            return state->addWaiter([home, awaiting] { detail::resumeOnExecutor(home, awaiting); });
        }
        T await_resume() { return state->result(); }
    };
    Awaiter operator co_await() const { return Awaiter{state_, std::nullopt}; }

private:
    std::shared_ptr<detail::JobState<T>> state_;
};

// Starts `task` on `executor` at its next turn. With a `parent` token, cancelling the parent cancels the job.
template <class T>
Job<T> spawn(Executor& executor, Task<T> task, std::stop_token parent = {}) {
    auto state = std::make_shared<detail::JobState<T>>();
    if (parent.stop_possible()) {
        auto* raw = state.get();
        state->parentLink.emplace(parent, std::function<void()>([raw] { raw->source.request_stop(); }));
    }
    detail::RootTask root = detail::runJob<T>(std::move(task), state);
    root.handle.promise().executor = &executor;
    root.handle.promise().stopToken = state->source.get_token();
    // The start owns the frame until it runs: an executor torn down before starting the job frees it.
    struct Start {
        std::coroutine_handle<> handle;
        explicit Start(std::coroutine_handle<> frame)
            : handle(frame) {}
        Start(const Start&) = delete;
        Start& operator=(const Start&) = delete;
        ~Start() {
            if (handle) {
                handle.destroy();
            }
        }
        void run() { std::exchange(handle, {}).resume(); }
    };
    auto start = std::make_shared<Start>(root.handle);
    executor.execute([start] { start->run(); });
    return Job<T>(std::move(state));
}

namespace detail {

struct StopTokenAwaiter {
    std::stop_token token;
    bool await_ready() const noexcept { return false; }
    template <TaskPromise Promise>
    bool await_suspend(std::coroutine_handle<Promise> handle) noexcept {
        token = handle.promise().stopToken;
        return false;
    }
    std::stop_token await_resume() const noexcept { return token; }
};

struct CancellationCheckAwaiter {
    bool cancelled = false;
    bool await_ready() const noexcept { return false; }
    template <TaskPromise Promise>
    bool await_suspend(std::coroutine_handle<Promise> handle) noexcept {
        cancelled = handle.promise().stopToken.stop_requested();
        return false;
    }
    void await_resume() const {
        if (cancelled) {
            throw CancellationError();
        }
    }
};

struct ResumeOnAwaiter {
    Executor* target;
    bool await_ready() const noexcept { return false; }
    template <TaskPromise Promise>
    void await_suspend(std::coroutine_handle<Promise> handle) {
        handle.promise().executor = target;
        target->execute([handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

struct YieldAwaiter {
    bool await_ready() const noexcept { return false; }
    template <TaskPromise Promise>
    void await_suspend(std::coroutine_handle<Promise> handle) {
        resumeOnExecutor(handle.promise().executor, handle);
    }
    void await_resume() const noexcept {}
};

template <class Function>
struct RunOnAwaiter {
    using Result = std::invoke_result_t<Function&>;
    using Stored = std::conditional_t<std::is_void_v<Result>, bool, Result>;

    Executor* target;
    Function function;
    std::optional<Stored> result;
    std::exception_ptr error;

    bool await_ready() const noexcept { return false; }
    template <TaskPromise Promise>
    void await_suspend(std::coroutine_handle<Promise> handle) {
        Executor* home = handle.promise().executor;
        // Nothing may touch this awaiter after the work is handed over: it can resume the task at once.
        target->execute([this, home, handle] {
            try {
                if constexpr (std::is_void_v<Result>) {
                    function();
                    result.emplace(true);
                } else {
                    result.emplace(function());
                }
            } catch (...) {
                error = std::current_exception();
            }
            resumeOnExecutor(home, handle);
        });
    }
    Result await_resume() {
        if (error) {
            std::rethrow_exception(error);
        }
        if constexpr (!std::is_void_v<Result>) {
            return std::move(*result);
        }
    }
};

// The state of one sleep, shared by the awaiting task, the timer and the cancellation callback. The task
// resumes once both the setup has finished and the first wake-up (timer or cancellation) has come, so
// nothing touches the awaiter after another thread may have resumed the task.
struct SleepState {
    std::atomic<int> pendingSteps{2};
    std::atomic<bool> woken{false};
    bool cancelled = false;
    Executor* home = nullptr;
    std::coroutine_handle<> handle;
    TimerHandle timer;
    std::optional<std::stop_callback<std::function<void()>>> cancelLink;

    void wake(bool byCancellation) {
        if (woken.exchange(true)) {
            return;
        }
        if (byCancellation) {
            cancelled = true;
            timer.cancel();
        }
        if (pendingSteps.fetch_sub(1) == 1) {
            const auto resume = handle;
            if (home != nullptr) {
                home->execute([resume] { resume.resume(); });
            } else {
                resume.resume();
            }
        }
    }
};

struct SleepAwaiter {
    MainQueue* queue;
    MainQueue::Seconds delay;
    std::shared_ptr<SleepState> state = std::make_shared<SleepState>();

    bool await_ready() const noexcept { return false; }
    template <TaskPromise Promise>
    bool await_suspend(std::coroutine_handle<Promise> handle) {
        auto& promise = handle.promise();
        if (promise.stopToken.stop_requested()) {
            state->cancelled = true;
            return false;
        }
        state->home = promise.executor;
        state->handle = handle;
        auto shared = state;
        state->timer = queue->after(delay, [shared] { shared->wake(false); });
        if (promise.stopToken.stop_possible()) {
            auto* raw = state.get();
            state->cancelLink.emplace(promise.stopToken, std::function<void()>([raw] { raw->wake(true); }));
        }
        // When a wake-up already came during the setup, go on without suspending.
        return state->pendingSteps.fetch_sub(1) != 1;
    }
    void await_resume() {
        state->cancelLink.reset();
        if (state->cancelled) {
            throw CancellationError();
        }
    }
};

} // namespace detail

// `co_await currentStopToken()`: the running task's stop token.
inline detail::StopTokenAwaiter currentStopToken() {
    return {};
}

// `co_await checkCancellation()`: throws `CancellationError` when the running task was cancelled.
inline detail::CancellationCheckAwaiter checkCancellation() {
    return {};
}

// `co_await resumeOn(executor)`: the rest of the task runs on `executor`.
inline detail::ResumeOnAwaiter resumeOn(Executor& executor) {
    return {&executor};
}

// `co_await yieldNow()`: gives the current executor back and goes on at its next turn, after the work
// that is already waiting there.
inline detail::YieldAwaiter yieldNow() {
    return {};
}

// `co_await runOn(executor, function)`: runs `function` on `executor` and goes on, back on the task's own
// executor, with its result or its exception.
template <class Function>
detail::RunOnAwaiter<Function> runOn(Executor& executor, Function function) {
    return {&executor, std::move(function), std::nullopt, nullptr};
}

// `co_await sleepFor(mainQueue, seconds)`: waits on the main queue's clock (virtual under tests), then goes
// on on the task's own executor. Cancelling the task ends the wait at once with `CancellationError`.
inline detail::SleepAwaiter sleepFor(MainQueue& queue, MainQueue::Seconds delay) {
    return {&queue, delay, std::make_shared<detail::SleepState>()};
}

} // namespace zav
