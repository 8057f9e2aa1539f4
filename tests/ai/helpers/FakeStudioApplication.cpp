/*
 * Plays the server end of a JSON line exchange over a local socket. `start` opens the listener,
 * writes the token file and leaves the serving to one thread, which takes connections in turn: the
 * first line has to carry the token, and later lines that parse go to the answerer. `mutex_`
 * guards what that thread shares with the test: the received lines, the connection count and the
 * descriptor through which `stop` wakes a blocked read.
 */
#include "FakeStudioApplication.h"

#include "ai/StudioMCPExchange.h"
#include "ai/StudioMCPJSON.h"
#include "platform/AtomicFile.h"
#include "platform/LineReader.h"
#include "platform/Uuid.h"

#include <sys/socket.h>

namespace zav::testing {

using nlohmann::json;

std::string FakeStudioApplication::replyLine(const json& call, const json& result) {
    // A call without an integer id is answered under id 0.
    const json id = call.contains("id") && call["id"].is_number_integer() ? call["id"] : json(0);
    return studioMCPJSONData(json{{"id", id}, {"result", result}}) + '\n';
}

FakeStudioApplication::Answer FakeStudioApplication::echo(const json& call) {
    const json echoed{{"tool", call.value("tool", json())}, {"arguments", call.value("arguments", json())}};
    return {replyLine(call, studioMCPToolResult(studioMCPJSONData(echoed), false))};
}

FakeStudioApplication::FakeStudioApplication(std::filesystem::path folder, Answerer answer)
    : folder_(std::move(folder))
    , answer_(std::move(answer))
    , token_(newUuidText()) {}

FakeStudioApplication::~FakeStudioApplication() {
    // A std::thread destroyed while still joinable ends the program, so the thread is joined here
    // at the latest.
    stop();
}

bool FakeStudioApplication::start() {
    listener_ = LocalSocket::listen(folder_ / kStudioMCPSocketFile);
    if (!listener_) {
        return false;
    }
    // Written after the listener is made, so a client that finds this token can already connect.
    writeFileAtomically(folder_ / kStudioMCPTokenFile, token_, FileAccess::ownerOnly);
    thread_ = std::thread([this] { serve(); });
    return true;
}

void FakeStudioApplication::stop() {
    // Not started, or stopped before: this lets the destructor follow an explicit `stop`.
    if (!thread_.joinable()) {
        return;
    }
    listener_->shutdown();
    {
        // The serving thread clears `current_` under this lock before it closes the connection, so
        // the descriptor is still the right one here. The lock is released before the join,
        // because that thread needs it to finish.
        std::lock_guard lock(mutex_);
        if (current_ >= 0) {
            ::shutdown(current_, SHUT_RDWR);
        }
    }
    thread_.join();
    std::error_code ignored;
    std::filesystem::remove(folder_ / kStudioMCPSocketFile, ignored);
    std::filesystem::remove(folder_ / kStudioMCPTokenFile, ignored);
}

std::vector<std::string> FakeStudioApplication::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

int FakeStudioApplication::connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

void FakeStudioApplication::serve() {
    while (auto connection = listener_->accept()) {
        {
            std::lock_guard lock(mutex_);
            ++connections_;
            current_ = connection->descriptor();
        }
        LocalSocket* socket = &*connection;
        LineReader lines([socket](char* into, std::size_t size) { return socket->read(into, size); },
                         kLongestStudioMCPLine, false);
        bool authenticated = false;
        while (auto line = lines.next()) {
            {
                std::lock_guard lock(mutex_);
                received_.push_back(*line);
            }
            const auto message = parseStudioMCPLine(*line);
            if (!authenticated) {
                authenticated = message && message->value("token", std::string()) == token_;
                if (!authenticated) {
                    break;
                }
                continue;
            }
            // A line that doesn't parse is kept in `received_` but gets no reply, and the
            // connection goes on.
            if (!message) {
                continue;
            }
            const Answer answer = answer_(*message);
            // Empty bytes leave the call without a reply.
            if (!answer.bytes.empty() && !socket->write(answer.bytes)) {
                break;
            }
            if (answer.close) {
                break;
            }
        }
        std::lock_guard lock(mutex_);
        current_ = -1;
    }
}

} // namespace zav::testing
