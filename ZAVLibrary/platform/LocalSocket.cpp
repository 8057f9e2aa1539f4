/*
 * Opens and uses Unix-domain stream sockets whose other end must run as the same user. connect()
 * and accept() hand out a socket only after isOwnUser() has compared the peer's id with this
 * process's effective one. Each descriptor is put in a LocalSocket as soon as it is made, so the
 * early returns close it through the destructor.
 */
#include "platform/LocalSocket.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace zav {

namespace {

// The whole address structure, path zero-padded; none when the path does not fit.
std::optional<sockaddr_un> addressOf(const std::filesystem::path& path) {
    const std::string& text = path.native();
    // A zero byte inside the path would end it early in sun_path: "a", zero, "b" would name the
    // file "a". An empty path would begin with a zero byte, which Linux takes as an abstract name
    // and not as a file.
    if (text.empty() || text.size() > LocalSocket::kLongestPath || text.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, text.data(), text.size());
    return address;
}

int newSocket() {
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

// A peer whose id cannot be read counts as another user.
bool isOwnUser(const LocalSocket& socket) {
    const auto user = socket.peerUser();
    return user && *user == ::geteuid();
}

} // namespace

LocalSocket::~LocalSocket() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

LocalSocket& LocalSocket::operator=(LocalSocket&& other) noexcept {
    // Without this test, self-assignment would close the descriptor and keep its number.
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

std::optional<LocalSocket> LocalSocket::connect(const std::filesystem::path& path) {
    const auto address = addressOf(path);
    if (!address) {
        return std::nullopt;
    }
    LocalSocket socket(newSocket());
    if (!socket.isOpen()) {
        return std::nullopt;
    }
    int result;
    do {
        result = ::connect(socket.fd_, reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
    } while (result != 0 && errno == EINTR);
    if (result != 0 || !isOwnUser(socket)) {
        return std::nullopt;
    }
    return socket;
}

std::optional<LocalSocket> LocalSocket::listen(const std::filesystem::path& path) {
    const auto address = addressOf(path);
    if (!address) {
        return std::nullopt;
    }
    LocalSocket socket(newSocket());
    if (!socket.isOpen()) {
        return std::nullopt;
    }
    ::unlink(path.c_str());
    // The socket file is made owner-only from the start: no moment at which another user could
    // connect before the chmod below.
    const mode_t previousMask = ::umask(077);
    // The stale file has to go first, since bind fails with EADDRINUSE on an existing name.
    const int bound = ::bind(socket.fd_, reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
    ::umask(previousMask);
    if (bound != 0 || ::listen(socket.fd_, SOMAXCONN) != 0 || ::chmod(path.c_str(), 0600) != 0) {
        return std::nullopt;
    }
    return socket;
}

std::optional<LocalSocket> LocalSocket::accept() {
    for (;;) {
        const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return std::nullopt;
        }
        // A refused connection is closed when this object goes out of scope at the end of the
        // pass, and the loop waits for the next one.
        LocalSocket connection(fd);
        if (isOwnUser(connection)) {
            return connection;
        }
    }
}

bool LocalSocket::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

long LocalSocket::read(char* into, std::size_t size) {
    for (;;) {
        const ssize_t got = ::recv(fd_, into, size, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return static_cast<long>(got);
    }
}

// SO_PEERCRED reports the id the peer had when it called connect or, for a listener, listen, not
// its present one.
std::optional<uid_t> LocalSocket::peerUser() const {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials) {
        return std::nullopt;
    }
    return credentials.uid;
}

// The descriptor stays open and owned here, so its number is not given to another file while a
// woken thread is still returning from its call.
void LocalSocket::shutdown() {
    if (fd_ >= 0) {
        ::shutdown(fd_, SHUT_RDWR);
    }
}

} // namespace zav
