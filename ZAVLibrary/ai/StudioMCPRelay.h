#pragma once

#include "ai/StudioMCPConnection.h"
#include "platform/LineReader.h"

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

// The program started with "--mcp": an MCP server for the person's AI application over standard input
// and output (JSON-RPC 2.0, one object per line). It answers the handshake, pings, the tool list, the
// prompt and the playbook itself and forwards every tool call to the running application over the
// private socket. One thread; requests are answered strictly in order, and a tool call blocks until the
// application replies.
namespace zav {

inline constexpr std::string_view kStudioMCPUnreachable =
    "ZAV Vorlek isn't reachable. Open it and turn on Settings ▸ Your AI ▸ Connect Your AI…, then try again.";
inline constexpr std::string_view kStudioMCPTooLarge = "Request too large";
inline constexpr std::string_view kStudioMCPClosed =
    "The connection to ZAV Vorlek closed. Check it's open with AI turned on, then try again.";

// The protocol versions the relay speaks; the first is offered when the client asks for another.
inline constexpr std::string_view kStudioMCPProtocolVersions[] = {"2025-06-18", "2025-03-26", "2024-11-05"};

class StudioMCPRelay {
public:
    // Gives the folder of the exchange files, asked anew whenever a file is read; none when there is none.
    using Folder = std::function<std::optional<std::filesystem::path>()>;
    // Takes one whole message line, line feed included.
    using Output = std::function<void(std::string_view line)>;

    StudioMCPRelay(Folder folder, Output output);

    // Handles one line of standard input (without its line feed): a JSON object is answered (or not)
    // as its method asks; a line nested deeper than `kDeepestStudioMCPNesting` is answered as too
    // large; anything else is dropped without a reply.
    void handleLine(std::string_view line);

    // Answers a request the relay will not read (longer than `kLongestStudioMCPLine` or nested too
    // deep): the error -32600 "Request too large" with the id the line ends with (a last member "id",
    // as the MCP clients write it; else a null id), and one diagnostic line, so that the AI application
    // need not wait for its own time-out. `lineEnd`: the line's last bytes.
    void answerTooLarge(std::string_view lineEnd);

    // Reads lines from `read` and handles each until the input ends.
    void serve(LineReader::Read read);

    bool isConnected() const { return connection_.has_value(); }

private:
    void handle(const nlohmann::json& request);
    void sendResult(nlohmann::json result, const nlohmann::json& id);
    void sendError(int code, std::string message, const nlohmann::json& id);

    nlohmann::json initialize(const nlohmann::json& params);
    void greet();
    nlohmann::json callTool(const nlohmann::json& params);
    nlohmann::json resources();
    std::optional<nlohmann::json> readResource(const nlohmann::json& params);
    nlohmann::json prompt(const nlohmann::json& params) const;

    bool isFreeMode() const;
    // The current connection, opened when there is none; false when none can be opened.
    bool openConnection();
    // Sends the greeting on the current connection unless it was delivered already; false (and no
    // connection) when the connection broke.
    bool greetIfDue();

    Folder folder_;
    Output output_;
    std::optional<StudioMCPConnection> connection_;
    // The AI application's name, until the application has been greeted with it.
    std::optional<std::string> greeting_;
};

// The whole program in relay mode: ignores SIGPIPE, reads standard input line by line, answers on
// standard output, and exits with status 0 at the end of the input.
[[noreturn]] void runMCPRelay();

} // namespace zav
