#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace zav::testing {

// A listening TCP socket on the loopback interface, at a port the system picked.
struct LoopbackListener {
    int socket = -1;
    std::uint16_t port = 0;
};

inline LoopbackListener listenOnLoopback(int backlog) {
    LoopbackListener listener;
    listener.socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener.socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener.socket, backlog);
    socklen_t size = sizeof address;
    ::getsockname(listener.socket, reinterpret_cast<sockaddr*>(&address), &size);
    listener.port = ntohs(address.sin_port);
    return listener;
}

// A web server on the loopback interface for fetch tests: one connection at a time, each answered by
// the test's handler with whatever bytes it writes (status line, headers and body, or less).
class LoopbackServer {
public:
    // Writes raw bytes to the client; false once the client has gone.
    using Send = std::function<bool(const std::string& bytes)>;
    // Answers one request for `path`; `stopping` turns true when the server goes.
    using Handler =
        std::function<void(const std::string& path, const Send& send, const std::atomic<bool>& stopping)>;

    // `sendBuffer`, when not 0, is the kernel's send buffer for each connection, in bytes, in place of
    // the one it grows by itself: what a test counts as sent then stays near what the client read.
    explicit LoopbackServer(Handler handler, int sendBuffer = 0)
        : handler_(std::move(handler))
        , sendBuffer_(sendBuffer) {
        const LoopbackListener listener = listenOnLoopback(8);
        listener_ = listener.socket;
        port_ = listener.port;
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackServer() {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int requests() const { return requests_.load(); }
    // The head of the last request, as it arrived (request line and headers).
    std::string lastRequest() const {
        std::lock_guard lock(requestMutex_);
        return lastRequest_;
    }
    std::uint64_t bytesSent() const { return sent_.load(); }

    // A whole response with a Content-Length.
    static std::string response(const std::string& status, const std::string& headers,
                                const std::string& body) {
        return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }

private:
    void serve() {
        while (!stopping_) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                return;
            }
            if (sendBuffer_ > 0) {
                ::setsockopt(client, SOL_SOCKET, SO_SNDBUF, &sendBuffer_, sizeof sendBuffer_);
            }
            answer(client);
            ::close(client);
        }
    }

    void answer(int client) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) {
                return;
            }
            request.append(buffer, static_cast<std::size_t>(got));
        }
        {
            std::lock_guard lock(requestMutex_);
            lastRequest_ = request.substr(0, request.find("\r\n\r\n"));
        }
        ++requests_;
        const auto start = request.find(' ') + 1;
        const std::string path = request.substr(start, request.find(' ', start) - start);
        const Send send = [this, client](const std::string& bytes) {
            std::size_t done = 0;
            while (done < bytes.size()) {
                const ssize_t wrote = ::send(client, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
                if (wrote <= 0) {
                    return false;
                }
                done += static_cast<std::size_t>(wrote);
                sent_ += static_cast<std::uint64_t>(wrote);
            }
            return true;
        };
        handler_(path, send, stopping_);
    }

    Handler handler_;
    int sendBuffer_ = 0;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    std::atomic<std::uint64_t> sent_{0};
    mutable std::mutex requestMutex_;
    std::string lastRequest_;
    std::thread thread_;
};

} // namespace zav::testing
