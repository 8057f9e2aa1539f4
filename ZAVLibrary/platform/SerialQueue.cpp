#include "platform/SerialQueue.h"

#include <exception>
#include <future>
#include <stdexcept>

namespace zav {

SerialQueue::SerialQueue(std::string label)
    : label_(std::move(label))
    , worker_([this] { run(); }) {}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void SerialQueue::execute(Work work) {
    {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
    }
    wake_.notify_one();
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

void SerialQueue::run() {
    while (true) {
        Work next;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !work_.empty(); });
            if (work_.empty()) {
                return; // stopping, and everything posted has run
            }
            next = std::move(work_.front());
            work_.pop_front();
        }
        next();
    }
}

} // namespace zav
