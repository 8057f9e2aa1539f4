#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <sys/types.h>
#include <utility>

// A Unix-domain stream socket of this user's own processes: the AI relay's connection to the running
// application and that application's listening socket. Writes never raise SIGPIPE (MSG_NOSIGNAL); a
// write to a closed peer is an ordinary failure. Every call blocks. One owner; move-only.
namespace zav {

class LocalSocket {
public:
    // The longest socket path in bytes (sun_path holds it and the terminating zero on every system the
    // program's files travel between).
    static constexpr std::size_t kLongestPath = 103;

    LocalSocket() = default;
    explicit LocalSocket(int fd)
        : fd_(fd) {}
    ~LocalSocket();
    LocalSocket(LocalSocket&& other) noexcept
        : fd_(std::exchange(other.fd_, -1)) {}
    LocalSocket& operator=(LocalSocket&& other) noexcept;
    LocalSocket(const LocalSocket&) = delete;
    LocalSocket& operator=(const LocalSocket&) = delete;

    // Connects to the socket at `path`; none when the path is longer than kLongestPath bytes, nobody
    // listens there, or the listener is not a process of this user.
    static std::optional<LocalSocket> connect(const std::filesystem::path& path);

    // Listens at `path`: a stale socket file of that name is removed first, and the socket file is made
    // 0600 once bound. None when the path is too long or anything fails.
    static std::optional<LocalSocket> listen(const std::filesystem::path& path);

    // The next connection of a process of this user (others are closed unseen); none when the
    // listening socket fails or is shut down (`shutdown` wakes a waiting accept).
    std::optional<LocalSocket> accept();

    // Writes all of `bytes` in one send (continued only when the kernel takes part of it). False when
    // the peer is gone or the write fails.
    bool write(std::string_view bytes);

    // Reads what has arrived, waiting for at least one byte: the count, 0 at the end of the stream, or
    // a negative number on an error.
    long read(char* into, std::size_t size);

    // The user id of the connected peer, or none.
    std::optional<uid_t> peerUser() const;

    // Ends both directions, waking a thread blocked in read or accept on this socket.
    void shutdown();

    bool isOpen() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }

private:
    int fd_ = -1;
};

} // namespace zav
