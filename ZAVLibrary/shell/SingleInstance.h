#pragma once

#include <QByteArray>
#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLocalServer;
class QLockFile;

// The one running copy. The first copy holds a lock file and listens on a local socket, both in the
// user's private runtime folder; a later copy finds the lock taken, sends the first one "activate, open
// these files" and ends. Main thread only.
namespace zav {

class SingleInstance final : public QObject {
    Q_OBJECT

public:
    // What a second launch asks of the running copy.
    struct Message {
        std::vector<std::string> files; // as the second launch gave them, made absolute there

        friend bool operator==(const Message&, const Message&) = default;
    };

    static constexpr int kMessageLimit = 1 << 20;

    // One JSON object on one line: {"command":"activate","files":[…]}.
    static QByteArray encode(const Message& message);
    // None for anything that is not exactly such an object (garbled, truncated, other commands, files
    // that are not all text).
    static std::optional<Message> decode(const QByteArray& bytes);

    // The lock "zav-library.lock" and socket "zav-library.sock" in `folder` (made private when missing).
    explicit SingleInstance(std::filesystem::path folder);
    ~SingleInstance() override;

    enum class Role {
        primary,   // this copy runs the application and listens
        secondary, // another copy runs; `forward` to it
    };
    // Takes the lock, or finds that another copy holds it. A primary copy listens at once.
    Role claim();

    // Sends `message` to the running copy and waits up to `timeoutMs` for its acknowledgement; false when
    // no copy answered.
    bool forward(const Message& message, int timeoutMs = 3000);

    // Called on the main thread with every message a later launch sent.
    std::function<void(const Message&)> onMessage;

    const std::filesystem::path& socketPath() const { return socketPath_; }

private:
    void acceptConnections();

    std::filesystem::path folder_;
    std::filesystem::path socketPath_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace zav
