#pragma once

#include "platform/LocalSocket.h"

#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The running application's side of the AI socket as the tests need it: it writes a token file, listens
// in a folder, checks the token line of each connection (a wrong one closes it) and answers each call
// line with what `answer` gives. One connection at a time, on a thread of its own.
namespace zav::testing {

class FakeStudioApplication {
public:
    // What to write back for one call: raw bytes (a reply line, a part of one, several) and whether to
    // close the connection afterwards.
    struct Answer {
        std::string bytes;
        bool close = false;
    };
    using Answerer = std::function<Answer(const nlohmann::json& call)>;

    // The reply line {"id", "result"} for `call` with `result`.
    static std::string replyLine(const nlohmann::json& call, const nlohmann::json& result);
    // Answers every call with a text result holding the call's tool and arguments as JSON.
    static Answer echo(const nlohmann::json& call);

    FakeStudioApplication(std::filesystem::path folder, Answerer answer = echo);
    ~FakeStudioApplication();
    FakeStudioApplication(const FakeStudioApplication&) = delete;
    FakeStudioApplication& operator=(const FakeStudioApplication&) = delete;

    // Listens and serves until `stop`; false when the socket cannot be made.
    bool start();
    void stop();

    const std::string& token() const { return token_; }
    // The lines received, token lines included, in order.
    std::vector<std::string> received() const;
    int connections() const;

private:
    void serve();

    std::filesystem::path folder_;
    Answerer answer_;
    std::string token_;
    std::optional<LocalSocket> listener_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> received_;
    int connections_ = 0;
    int current_ = -1; // descriptor of the connection being served, to wake it at stop
};

} // namespace zav::testing
