/*
 * Carries tool calls to the application as lines of JSON over a local socket and picks out the
 * matching replies. The token line has to go first, so `open` hands out a connection only once
 * that line is written. After that each call writes one request and blocks, reading lines until
 * its own id comes back or the stream ends.
 */
#include "ai/StudioMCPConnection.h"

#include "ai/StudioMCPExchange.h"
#include "ai/StudioMCPJSON.h"

#include <utility>

namespace zav {

using nlohmann::json;

StudioMCPConnection::StudioMCPConnection(LocalSocket socket)
    : socket_(std::make_unique<LocalSocket>(std::move(socket))) {
    LocalSocket* raw = socket_.get();
    replies_ = std::make_unique<LineReader>(
        [raw](char* into, std::size_t size) { return raw->read(into, size); }, kLongestStudioMCPLine,
        /*keepLastLine=*/false);
}

std::optional<StudioMCPConnection> StudioMCPConnection::open(const std::filesystem::path& folder) {
    const auto token = readStudioMCPToken(folder);
    if (!token) {
        return std::nullopt;
    }
    auto socket = LocalSocket::connect(folder / kStudioMCPSocketFile);
    if (!socket) {
        return std::nullopt;
    }
    StudioMCPConnection connection(std::move(*socket));
    // No answer to the token is awaited, so a refusal by the application could only show in a
    // later call.
    if (!connection.socket_->write(studioMCPJSONData(json{{"token", *token}}) + '\n')) {
        return std::nullopt;
    }
    return connection;
}

std::optional<json> StudioMCPConnection::call(const std::string& tool, const json& arguments) {
    // The id is used up even when the write fails, so a late reply to an earlier call cannot be
    // taken for this one's.
    const std::int64_t id = next_++;
    const json request{{"id", id}, {"tool", tool}, {"arguments", arguments}};
    if (!socket_->write(studioMCPJSONData(request) + '\n')) {
        return std::nullopt;
    }
    while (auto line = replies_->next()) {
        auto reply = parseStudioMCPLine(*line);
        if (!reply) {
            continue;
        }
        const auto found = reply->find("id");
        if (found == reply->end() || !found->is_number_integer()) {
            continue;
        }
        // The JSON library stores non-negative parsed integers as unsigned. Comparing in the
        // stored type keeps a value too large for int64 from being converted to a negative number,
        // and the cast of `id` is exact because ids start at 1.
        const bool sameID = found->is_number_unsigned()
                                ? found->get<std::uint64_t>() == static_cast<std::uint64_t>(id)
                                : found->get<std::int64_t>() == id;
        if (!sameID) {
            continue;
        }
        const auto result = reply->find("result");
        // A reply with the right id ends the wait even when its result is unusable, since nothing
        // further is expected for that id.
        if (result == reply->end() || !result->is_object()) {
            return std::nullopt;
        }
        return std::move(*result);
    }
    return std::nullopt;
}

} // namespace zav
