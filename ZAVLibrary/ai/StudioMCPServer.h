#pragma once

#include "platform/Task.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The running application's end of the AI relay's socket. While AI is allowed it listens on the socket
// in the exchange folder, checks the token line of every connection, hands each tool call to the main
// thread, where `handler` runs it, and writes the reply line back. It knows nothing of tools.
//
// Threads: start, stop and the hooks belong to the main thread; one accept thread while running and one
// thread per connection. One lock (the gate) guards whether requests may run and the open connections;
// it is never held across a read, a write or a call. The main thread never waits for a connection.
namespace zav {

class LocalSocket;
class MainQueue;

// Refusals of a request that reaches the main thread.
inline constexpr std::string_view kStudioMCPTurnedOff = "The person turned AI off in ZAV Vorlek.";
inline constexpr std::string_view kStudioMCPNoStudio = "Open Studio in ZAV Vorlek, then try again.";

// Limits on what a peer may send before and after its token.
inline constexpr std::size_t kStudioMCPMostConnections = 8;
inline constexpr std::size_t kLongestStudioMCPTokenLine = 4096;
inline constexpr double kStudioMCPTokenWait = 10;

class StudioMCPServer {
public:
    using Handler = std::function<Task<nlohmann::json>(std::string tool, nlohmann::json arguments)>;

    // A server whose files lie in `folder` (the application's: `studioMCPExchangeFolder`); it does nothing
    // until `start`. The application keeps one for its whole run (its services hold it).
    StudioMCPServer(MainQueue& mainQueue, std::filesystem::path folder);
    ~StudioMCPServer();
    StudioMCPServer(const StudioMCPServer&) = delete;
    StudioMCPServer& operator=(const StudioMCPServer&) = delete;

    // Listens; true when it does (also when it already did: the token stays). False when the socket
    // cannot be set up; nothing is left open and no token file is written then.
    bool start();
    // Stops listening, shuts every connection, removes the socket and token files (the mode file
    // stays). Nothing when not running.
    void stop();

    bool isRunning() const { return running_; }
    const std::string& token() const { return token_; }
    const std::filesystem::path& folder() const { return folder_; }

    // Runs every tool call on the main thread; none: the "Open Studio" refusal.
    Handler handler;
    // After every request: the tool and whether it succeeded.
    std::function<void(const std::string& tool, bool succeeded)> onActivity;
    // After a connection ended: how many are left.
    std::function<void(int open)> onClients;

    // How long a new connection may take to send its token line, in seconds (tests shorten it).
    double tokenWait = kStudioMCPTokenWait;

    // Connection threads still alive (tests wait for them before tearing the queue down).
    int liveThreads() const;

    // What the connection threads and the main thread share; public for the line handler below.
    struct Shared;

private:
    std::filesystem::path folder_;
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<LocalSocket> listener_;
    std::shared_ptr<StudioMCPServer*> self_; // the weak reference the threads hold
    bool running_ = false;
    std::string token_;
};

// The outcome of one line after the token: skipped (not a request), or a request with its id, tool
// and arguments read as the exchange reads them (a wrong type gives 0, "" or {}).
struct StudioMCPRequest {
    nlohmann::json id = 0; // an integer
    std::string tool;
    nlohmann::json arguments = nlohmann::json::object();
};
std::optional<StudioMCPRequest> readStudioMCPRequest(std::string_view line);

// The start of a connection, before its token: lines are collected up to kLongestStudioMCPTokenLine
// bytes; lines that are not JSON objects are skipped; the first object must carry the token.
class StudioMCPTokenCheck {
public:
    enum class State { waiting, authenticated, refused };

    explicit StudioMCPTokenCheck(std::string token)
        : token_(std::move(token)) {}

    // Takes the bytes just read and gives the state after them.
    State feed(std::string_view bytes);
    // How many bytes may be read next (the unfinished line may not pass the limit).
    std::size_t room() const;
    // After the token: the bytes that followed its line.
    std::string takeRest() { return std::move(buffer_); }
    // Why the connection was refused (for the log; never the peer's bytes).
    std::string_view refusal() const { return refusal_; }
    State state() const { return state_; }

private:
    std::string token_;
    std::string buffer_;
    State state_ = State::waiting;
    std::string_view refusal_;
};

// Whether two tokens are equal, in time that depends only on their lengths.
bool sameStudioMCPToken(std::string_view a, std::string_view b);

} // namespace zav
