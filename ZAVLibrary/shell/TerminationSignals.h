#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// SIGTERM (the session manager's and `kill`'s request to end) as a request on the main thread: the
// handler only writes a byte to a pipe, which the event loop reads. Such requests name no application,
// so they are never questioned. One instance per process at a time; main thread only.
namespace zav {

class TerminationSignals final : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(std::function<void()> onRequest);
    ~TerminationSignals() override;

private:
    std::function<void()> onRequest_;
    QSocketNotifier* notifier_ = nullptr;
    int pipe_[2] = {-1, -1};
};

} // namespace zav
