#include "platform/SerialQueue.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace zav {

namespace {

// The workers of queues let go from inside their own work, which run on by themselves. The process waits
// for them as it exits (this object is made before the first queue, so it is destroyed after every
// static made later), so that the work they still hold is not cut off and no worker is left running
// while the process tears down what that work uses. The wait is bounded, so that a worker stuck on
// something the exiting process no longer does cannot hold the exit forever.
class DetachedWorkers {
public:
    ~DetachedWorkers() {
        std::unique_lock lock(mutex_);
        ended_.wait_for(lock, std::chrono::seconds(30), [this] { return running_ == 0; });
    }

    void started() {
        std::lock_guard lock(mutex_);
        ++running_;
    }

    // Notifies while holding the lock: once the exiting thread sees the count reach 0, no worker touches
    // this object again.
    void ended() {
        std::lock_guard lock(mutex_);
        --running_;
        ended_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    int running_ = 0;
};

DetachedWorkers& detachedWorkers() {
    static DetachedWorkers workers;
    return workers;
}

} // namespace

// Shared by the queue and its worker, so the worker may outlive the queue object.
struct SerialQueue::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Work> work;
    bool stopping = false;
    bool detached = false; // the queue was let go from inside its own work
    std::thread worker;

    static void run(const std::shared_ptr<State>& state) {
        while (true) {
            Work next;
            {
                std::unique_lock lock(state->mutex);
                state->wake.wait(lock, [&] { return state->stopping || !state->work.empty(); });
                if (state->work.empty()) {
                    return; // stopping, and everything posted has run
                }
                next = std::move(state->work.front());
                state->work.pop_front();
            }
            next();
        }
    }
};

SerialQueue::SerialQueue(std::string label)
    : label_(std::move(label))
    , state_(std::make_shared<State>()) {
    detachedWorkers(); // made before anything this queue's work makes
    state_->worker = std::thread([state = state_]() mutable {
        State::run(state);
        // run saw `stopping` under the lock, so it sees `detached`, which is set with it.
        const bool detached = state->detached;
        state.reset(); // the state, and the work it still holds, go first
        if (detached) {
            detachedWorkers().ended();
        }
    });
}

SerialQueue::~SerialQueue() {
    const bool fromOwnWork = isCurrent();
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        state_->detached = fromOwnWork;
    }
    state_->wake.notify_all();
    if (fromOwnWork) {
        // Destroyed from its own work: the worker ends after the rest has run, and the process waits for
        // it as it exits.
        detachedWorkers().started();
        state_->worker.detach();
    } else {
        state_->worker.join();
    }
}

bool SerialQueue::isCurrent() const {
    return std::this_thread::get_id() == state_->worker.get_id();
}

void SerialQueue::execute(Work work) {
    {
        std::lock_guard lock(state_->mutex);
        state_->work.push_back(std::move(work));
    }
    state_->wake.notify_one();
}

void SerialQueue::sync(const Work& work) {
    if (isCurrent()) {
        throw std::logic_error("SerialQueue::sync called from its own queue: " + label_);
    }
    std::promise<void> finished;
    auto future = finished.get_future();
    execute([&] {
        try {
            work();
            finished.set_value();
        } catch (...) {
            finished.set_exception(std::current_exception());
        }
    });
    future.get();
}

void SerialQueue::flush() {
    sync([] {});
}

} // namespace zav
