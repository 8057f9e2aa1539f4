#pragma once

#include <functional>

namespace zav {

using Work = std::function<void()>;

// Something that runs work later on a thread of its own choosing: the main queue, a serial queue or
// the shared thread pool. `execute` never runs the work inline; it may be called from any thread.
class Executor {
public:
    virtual ~Executor() = default;
    virtual void execute(Work work) = 0;
};

} // namespace zav
