#include "platform/SerialQueue.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace zav {

// Shared by the queue and its worker, so the worker may outlive the queue object.
struct SerialQueue::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Work> work;
    bool stopping = false;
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
    state_->worker = std::thread([state = state_] { State::run(state); });
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_all();
    if (isCurrent()) {
        state_->worker.detach(); // destroyed from its own work: the worker ends after the rest has run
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
