#pragma once

#include "platform/LineReader.h"
#include "platform/LocalSocket.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// The relay's side of one connection to the running application: it opens with the token line, then
// sends one line per tool call and reads the application's reply with the same id. Calls wait as long
// as the application takes. One owner, one thread, one call at a time.
namespace zav {

class StudioMCPConnection {
public:
    // Connects to the socket in `folder` and sends the token line. None when the token file cannot be
    // read (no socket is made then), the socket path is too long, nobody of this user listens, or the
    // token line cannot be written.
    static std::optional<StudioMCPConnection> open(const std::filesystem::path& folder);

    // Sends the call {"arguments", "id", "tool"} and gives the `result` object of its reply. None when
    // the write fails, the stream ends first, or the reply's `result` is not an object. Lines that are
    // not JSON objects, too long or too deep, and replies to other ids are skipped.
    std::optional<nlohmann::json> call(const std::string& tool, const nlohmann::json& arguments);

    // The id the next call gets (1 for a new connection).
    std::int64_t nextID() const { return next_; }

private:
    explicit StudioMCPConnection(LocalSocket socket);

    // Held apart so that the reader's callback keeps pointing at it when the connection moves.
    std::unique_ptr<LocalSocket> socket_;
    std::unique_ptr<LineReader> replies_;
    std::int64_t next_ = 1;
};

} // namespace zav
