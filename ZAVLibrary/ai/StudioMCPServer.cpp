/*
 * Runs the application's end of a private socket: it admits connections whose first JSON object
 * holds the right token and turns their later lines into tool calls on the main thread. Starting
 * opens the gate and launches a detached accept thread, which gives each admitted connection a
 * thread of its own. That thread posts one request, sleeps on a semaphore until the main thread
 * has a result, then writes the reply, so calls on one connection do not overlap. The threads
 * share the gate state by shared pointer and reach the server only through a weak reference.
 * Stopping closes the gate before it shuts the sockets.
 */
#include "ai/StudioMCPServer.h"

#include "ai/StudioMCPExchange.h"
#include "ai/StudioMCPJSON.h"
#include "platform/AtomicFile.h"
#include "platform/LineReader.h"
#include "platform/LocalSocket.h"
#include "platform/MainQueue.h"
#include "platform/SystemLog.h"
#include "platform/Uuid.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <poll.h>
#include <semaphore>
#include <set>
#include <thread>
#include <utility>

namespace zav {

using nlohmann::json;

// Owned jointly by the server, the detached threads and the pending calls, because a thread may
// still be running after the server is gone.
struct StudioMCPServer::Shared {
    explicit Shared(MainQueue& queue)
        : mainQueue(queue) {}

    // Held by reference, so the queue must outlive the connection threads, which post to it as
    // they end.
    MainQueue& mainQueue;
    // The gate: whether requests may run, and the connections that have not ended. Sockets are shut
    // and removed under this lock only, so a descriptor closed and reused meanwhile is never touched.
    std::mutex gate;
    bool open = false;
    // Keyed by descriptor. The connection thread holds its own reference, so erasing an entry does
    // not close a socket that is still in use.
    std::map<int, std::shared_ptr<LocalSocket>> clients;
    bool floodNoted = false;
    // Counts the accept thread as well as the connection threads.
    std::atomic<int> threads{0};

    // A snapshot: on another thread the gate may close right after the answer. On the main thread,
    // where start and stop run, it holds until control returns to the queue.
    bool isOpen() {
        std::lock_guard lock(gate);
        return open;
    }
};

namespace {

using ServerReference = std::weak_ptr<StudioMCPServer*>;

// One line per connection and reason in the log: what was dropped, never the peer's bytes.
class MCPDropNotes {
public:
    // The set keeps views, not copies, so a reason must be text that outlives the connection, such
    // as a literal.
    void note(std::string_view reason) {
        if (noted_.insert(reason).second) {
            systemLog(LogCategory::mcp, LogLevel::notice, reason);
        }
    }

private:
    std::set<std::string_view> noted_;
};

// What the connection thread and the main-thread task of one request share.
struct MCPRequestBox {
    json result = json::object();
    // The main thread writes the result before it releases this, and the connection thread reads
    // the result only after acquiring it; no lock is needed.
    std::binary_semaphore done{0};
};

// Wakes the connection thread however the request's task ends (also when its frame is dropped unrun).
struct MCPRequestRelease {
    std::shared_ptr<MCPRequestBox> box;
    bool released = false;
    // Releasing a binary semaphore that already stands at 1 is undefined, so the flag lets the
    // destructor follow an explicit release harmlessly.
    void release() {
        if (!released) {
            released = true;
            box->done.release();
        }
    }
    ~MCPRequestRelease() { release(); }
};

// Only a boolean true marks a failure; a missing member or another type, such as "isError": "yes",
// counts as success.
bool isMCPError(const json& result) {
    const auto found = result.find("isError");
    return found != result.end() && found->is_boolean() && found->get<bool>();
}

Task<void> runMCPRequestOnMain(std::shared_ptr<StudioMCPServer::Shared> shared, ServerReference server,
                               std::string tool, json arguments, std::shared_ptr<MCPRequestBox> box) {
    MCPRequestRelease release{box};
    json result;
    const auto self = server.lock();
    // Asked again here because the person may have turned AI off between the posting of the call
    // and its turn on the main thread.
    if (!shared->isOpen() || !self) {
        result = studioMCPToolResult(kStudioMCPTurnedOff, true);
    } else if (!(*self)->handler) {
        result = studioMCPToolResult(kStudioMCPNoStudio, true);
    } else {
        // A copy, so that replacing the server's handler while this call is suspended does not
        // destroy the function being run.
        const StudioMCPServer::Handler handler = (*self)->handler;
        bool failed = false;
        try {
            Task<json> call = handler(tool, std::move(arguments));
            result = co_await call;
        } catch (...) {
            failed = true;
        }
        // An exception and a result that is not an object end alike: the peer gets an error
        // result, and the connection goes on.
        if (failed || !result.is_object()) {
            result = studioMCPToolResult("The tool stopped in ZAV Vorlek before it finished. Try again.", true);
        }
    }
    box->result = result;
    // The server may have gone while the handler ran.
    if (const auto still = server.lock(); still && (*still)->onActivity) {
        (*still)->onActivity(tool, !isMCPError(result));
    }
    release.release();
}

// Waits until the socket has bytes or the deadline passes; false at the deadline.
bool waitForMCPBytes(int fd, std::chrono::steady_clock::time_point deadline) {
    // The time left is worked out anew on each turn, so interrupted polls cannot stretch the
    // deadline. Less than a whole millisecond rounds down to 0 and counts as passed.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                              std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd watched{fd, POLLIN, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
        // A peer that hung up also makes the socket ready; the read that follows then finds the
        // end.
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return true; // the read reports the error
        }
    }
}

void endMCPConnection(const std::shared_ptr<StudioMCPServer::Shared>& shared, const ServerReference& server,
                      std::shared_ptr<LocalSocket> socket) {
    int left = 0;
    {
        std::lock_guard lock(shared->gate);
        const auto found = shared->clients.find(socket->descriptor());
        // After stop has emptied the map there is no entry to erase; comparing the socket too
        // makes sure that only this connection's own entry goes.
        if (found != shared->clients.end() && found->second == socket) {
            shared->clients.erase(found);
        }
        left = static_cast<int>(shared->clients.size());
    }
    // The hook belongs to the main thread, so the count is taken under the lock and travels there
    // by value.
    shared->mainQueue.post([server, left] {
        if (const auto self = server.lock(); self && (*self)->onClients) {
            (*self)->onClients(left);
        }
    });
    socket.reset(); // closes it, unless stop is shutting it right now (it holds a reference)
}

void serveMCPConnection(std::shared_ptr<StudioMCPServer::Shared> shared, ServerReference server,
                        std::shared_ptr<LocalSocket> socket, std::string token, double tokenWait) {
    MCPDropNotes notes;
    const int fd = socket->descriptor();
    {
        // Before the token: at most one short line's worth of bytes, for at most ten seconds.
        StudioMCPTokenCheck check(std::move(token));
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(tokenWait));
        // One byte more than the limit, so that a line of exactly 4096 bytes still fits with its
        // line feed.
        std::string chunk(kLongestStudioMCPTokenLine + 1, '\0');
        while (check.state() == StudioMCPTokenCheck::State::waiting) {
            if (!waitForMCPBytes(fd, deadline)) {
                notes.note("A connection sent no token in time and was closed.");
                break;
            }
            const long got = socket->read(chunk.data(), check.room());
            // Leaving here keeps the state at waiting, which the check after the loop treats like
            // a refusal.
            if (got <= 0 || !shared->isOpen()) {
                break;
            }
            if (check.feed(std::string_view(chunk.data(), static_cast<std::size_t>(got))) ==
                StudioMCPTokenCheck::State::refused) {
                notes.note(check.refusal());
            }
        }
        if (check.state() != StudioMCPTokenCheck::State::authenticated) {
            endMCPConnection(shared, server, std::move(socket));
            return;
        }
        // A peer may send its token and first requests in one piece; what came after the token
        // line must be served before the socket is read again.
        std::string rest = check.takeRest();
        std::size_t restAt = 0;
        LocalSocket* raw = socket.get();
        // Gives out the leftover bytes first, in as many pieces as the reader's buffer needs, then
        // reads the socket. A closed gate is reported as 0, the end of the input.
        LineReader lines(
            [&](char* into, std::size_t size) -> long {
                if (restAt < rest.size()) {
                    const std::size_t count = std::min(size, rest.size() - restAt);
                    std::copy_n(rest.data() + restAt, count, into);
                    restAt += count;
                    return static_cast<long>(count);
                }
                const long got = raw->read(into, size);
                // The gate is looked at once for every read, before its bytes are used.
                return got > 0 && !shared->isOpen() ? 0 : got;
            },
            kLongestStudioMCPLine, /*keepLastLine=*/false);
        while (auto line = lines.next()) {
            auto request = readStudioMCPRequest(*line);
            if (!request) {
                notes.note("A line that is not a JSON object was skipped.");
                continue;
            }
            // Shared, since the task and this thread may let go of it in either order.
            auto box = std::make_shared<MCPRequestBox>();
            spawn(shared->mainQueue,
                  runMCPRequestOnMain(shared, server, std::move(request->tool), std::move(request->arguments), box));
            // Sleeps without a time limit: a tool may take as long as it needs, and the next line
            // is not read meanwhile.
            box->done.acquire();
            // Members in key order; a result that cannot be encoded travels as {} and the relay still
            // gets its answer.
            const std::string reply = "{\"id\":" + request->id.dump() +
                                      ",\"result\":" + studioMCPJSONData(box->result) + "}\n";
            if (!raw->write(reply)) {
                break;
            }
        }
    }
    // Outside the block above, so the line reader and its raw pointer are gone before the socket
    // is given up.
    endMCPConnection(shared, server, std::move(socket));
}

void acceptMCPConnections(std::shared_ptr<StudioMCPServer::Shared> shared, ServerReference server,
                          std::shared_ptr<LocalSocket> listener, std::string token, double tokenWait) {
    while (auto accepted = listener->accept()) {
        auto socket = std::make_shared<LocalSocket>(std::move(*accepted));
        {
            std::lock_guard lock(shared->gate);
            // Checked under the same lock that adds the client: either stop finds the socket in
            // the map and shuts it, or the connection is turned away here.
            if (!shared->open) {
                continue;
            }
            // With eight connections in the map the ninth is closed; the log mentions this once
            // per start.
            if (shared->clients.size() >= kStudioMCPMostConnections) {
                if (!shared->floodNoted) {
                    shared->floodNoted = true;
                    systemLog(LogCategory::mcp, LogLevel::notice,
                              "A connection beyond the eighth open one was closed.");
                }
                continue; // closed unanswered as `socket` goes
            }
            shared->clients.emplace(socket->descriptor(), socket);
            // Raised before the thread exists, so the count cannot miss one that is about to run.
            ++shared->threads;
        }
        std::thread([shared, server, socket = std::move(socket), token, tokenWait]() mutable {
            serveMCPConnection(shared, server, std::move(socket), std::move(token), tokenWait);
            --shared->threads;
        }).detach();
    }
    // Pairs with the increment in start.
    --shared->threads;
}

} // namespace

// Works through the whole lines gathered so far. With token abc, the bytes hi, line feed,
// {"token":"abc"}, line feed, xyz skip the first line, match the second, and leave xyz for
// takeRest. Once decided, further bytes are ignored.
StudioMCPTokenCheck::State StudioMCPTokenCheck::feed(std::string_view bytes) {
    if (state_ != State::waiting) {
        return state_;
    }
    buffer_.append(bytes);
    std::size_t start = 0;
    for (std::size_t end; (end = buffer_.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string_view line(buffer_.data() + start, end - start);
        const auto object = line.find('\0') == std::string_view::npos ? parseStudioMCPLine(line) : std::nullopt;
        if (!object) {
            continue; // not a JSON object: the token may follow
        }
        const auto found = object->find("token");
        if (found == object->end() || !found->is_string() ||
            !sameStudioMCPToken(found->get_ref<const std::string&>(), token_)) {
            refusal_ = "A connection whose first message held no right token was closed.";
            buffer_.clear();
            return state_ = State::refused;
        }
        buffer_.erase(0, end + 1);
        return state_ = State::authenticated;
    }
    // Drops the skipped lines and keeps the unfinished one, so the limit applies to a single line
    // and not to the sum of them.
    buffer_.erase(0, start);
    if (buffer_.size() > kLongestStudioMCPTokenLine) {
        refusal_ = "A connection whose first line was longer than 4 KiB was closed.";
        buffer_.clear();
        return state_ = State::refused;
    }
    return state_;
}

std::size_t StudioMCPTokenCheck::room() const {
    // The first case keeps the unsigned subtraction from wrapping. With 100 bytes pending, 3997
    // more may be read.
    return buffer_.size() > kLongestStudioMCPTokenLine ? 0 : kLongestStudioMCPTokenLine + 1 - buffer_.size();
}

bool sameStudioMCPToken(std::string_view a, std::string_view b) {
    const std::size_t longest = std::max(a.size(), b.size());
    // The length has to count by itself: "abc" and "abc" plus a zero byte would otherwise match,
    // as the shorter one is padded with zeros.
    unsigned difference = a.size() == b.size() ? 0U : 1U;
    for (std::size_t i = 0; i < longest; ++i) {
        const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : 0);
        const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : 0);
        // Differences are gathered without leaving the loop early, so the time taken does not tell
        // where the first one lies.
        difference |= static_cast<unsigned>(x ^ y);
    }
    return difference == 0;
}

std::optional<StudioMCPRequest> readStudioMCPRequest(std::string_view line) {
    if (line.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    auto message = parseStudioMCPLine(line);
    if (!message) {
        return std::nullopt;
    }
    // Starts from the defaults, so {"id":"7","tool":"play"} becomes id 0, tool play and empty
    // arguments rather than being dropped.
    StudioMCPRequest request;
    if (const auto id = message->find("id"); id != message->end() && id->is_number_integer()) {
        request.id = *id;
    }
    if (const auto tool = message->find("tool"); tool != message->end() && tool->is_string()) {
        request.tool = tool->get<std::string>();
    }
    if (const auto arguments = message->find("arguments"); arguments != message->end() && arguments->is_object()) {
        request.arguments = std::move(*arguments);
    }
    return request;
}

StudioMCPServer::StudioMCPServer(MainQueue& mainQueue, std::filesystem::path folder)
    : folder_(std::move(folder))
    , shared_(std::make_shared<Shared>(mainQueue))
    , self_(std::make_shared<StudioMCPServer*>(this)) {}

// Joins nothing: the threads are detached and wind down by themselves once the sockets are shut.
StudioMCPServer::~StudioMCPServer() {
    stop();
    self_.reset();
}

int StudioMCPServer::liveThreads() const {
    return shared_->threads.load();
}

bool StudioMCPServer::start() {
    if (running_) {
        return true;
    }
    if (folder_.empty()) {
        return false;
    }
    // Listens before the token is written, so a relay that can read the new token finds a socket
    // to connect to.
    auto listening = LocalSocket::listen(folder_ / kStudioMCPSocketFile);
    if (!listening) {
        return false;
    }
    auto listener = std::make_shared<LocalSocket>(std::move(*listening));
    std::string token = newUuidText();
    try {
        // Written under a temporary name and renamed: a relay never reads half a token.
        writeFileAtomically(folder_ / kStudioMCPTokenFile, token, FileAccess::ownerOnly);
    } catch (const std::exception&) {
        std::error_code ignored;
        std::filesystem::remove(folder_ / kStudioMCPSocketFile, ignored);
        return false;
    }
    token_ = token;
    listener_ = listener;
    running_ = true;
    {
        // The gate must be open before the accept thread runs, or it would turn the first
        // connection away.
        std::lock_guard lock(shared_->gate);
        shared_->open = true;
        shared_->floodNoted = false;
        ++shared_->threads;
    }
    // The token and the wait are copied, so a change to tokenWait takes effect at the next start.
    std::thread([shared = shared_, server = ServerReference(self_), listener, token = std::move(token),
                 wait = tokenWait] { acceptMCPConnections(shared, server, listener, token, wait); })
        .detach();
    return true;
}

void StudioMCPServer::stop() {
    if (!running_) {
        return;
    }
    running_ = false;
    {
        // Shutting the sockets wakes threads blocked in a read; each then closes its own. A
        // handler already running is not cancelled.
        std::lock_guard lock(shared_->gate);
        shared_->open = false;
        for (auto& [descriptor, socket] : shared_->clients) {
            socket->shutdown();
        }
        shared_->clients.clear();
    }
    // On Linux closing does not wake a waiting accept; shutting the socket down does. The accept
    // thread closes it when it ends.
    listener_->shutdown();
    listener_.reset();
    // Removal with an error code does not throw, which matters because the destructor comes
    // through here. A file already gone is no problem.
    std::error_code ignored;
    std::filesystem::remove(folder_ / kStudioMCPSocketFile, ignored);
    std::filesystem::remove(folder_ / kStudioMCPTokenFile, ignored);
}

} // namespace zav
