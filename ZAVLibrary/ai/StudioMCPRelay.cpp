/*
 * Answers the JSON-RPC lines of an AI client, one after the other, and passes tool calls on to the
 * running application. A line goes from serve through handleLine to handle, which picks the
 * method, and each reply leaves through sendResult or sendError as one line. Handshake, prompts
 * and playbook are answered without the application; only tool calls and the greeting use the
 * connection, which is opened when needed and dropped when a call fails. The greeting is set by
 * initialize and kept until it has been delivered. The mode is looked up again for each request
 * that depends on it.
 */
#include "ai/StudioMCPRelay.h"

#include "ai/StudioMCPExchange.h"
#include "ai/StudioMCPGuidance.h"
#include "ai/StudioMCPJSON.h"
#include "ai/StudioMCPTools.h"
#include "platform/Diagnostics.h"
#include "platform/JSONShape.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <utility>

namespace zav {

namespace {

using nlohmann::json;

// The client sees these numbers: the first two are defined by JSON-RPC, the third is the one MCP
// uses for a resource that is not found.
constexpr int kInvalidRequest = -32600;
constexpr int kUnknownMethod = -32601;
constexpr int kUnknownResource = -32002;
constexpr std::size_t kLongestClientName = 60;

// The member `key` of `object` when it is a string, else none.
std::optional<std::string> stringMember(const json& object, const char* key) {
    const auto found = object.find(key);
    // A member of the wrong type counts as missing, so a request with "method": 5 is treated as
    // one with an empty method name.
    if (found == object.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

// The member `key` of `object` when it is an object, else an empty object.
json objectMember(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_object()) {
        return json::object();
    }
    return *found;
}

} // namespace

StudioMCPRelay::StudioMCPRelay(Folder folder, Output output)
    : folder_(std::move(folder))
    , output_(std::move(output)) {}

void StudioMCPRelay::handleLine(std::string_view line) {
    // Tested ahead of the parse because parseStudioMCPLine gives none for deep nesting and for
    // broken text alike. Here the first gets an error reply, the second no reply.
    if (nestsDeeperThan(line, static_cast<int>(kDeepestStudioMCPNesting))) {
        // A line shorter than the tail is passed whole; a plain subtraction would wrap round to a
        // huge position.
        answerTooLarge(line.substr(line.size() - std::min(line.size(), LineReader::kOversizedTail)));
        return;
    }
    if (const auto request = parseStudioMCPLine(line)) {
        handle(*request);
    }
}

// Serves both lines that are too long and lines nested too deeply, which is why it takes just the
// end of the line. When no id can be recovered there, the error carries a null id, as JSON-RPC
// asks.
void StudioMCPRelay::answerTooLarge(std::string_view lineEnd) {
    logDiagnostic("MCP relay: a request longer than " + std::to_string(kLongestStudioMCPLine / (1024 * 1024)) +
                      " MiB or nested deeper than " + std::to_string(kDeepestStudioMCPNesting) +
                      " levels was answered as too large",
                  false);
    sendError(kInvalidRequest, std::string(kStudioMCPTooLarge), trailingStudioMCPRequestID(lineEnd).value_or(nullptr));
}

void StudioMCPRelay::serve(LineReader::Read read) {
    LineReader input(std::move(read), kLongestStudioMCPLine, /*keepLastLine=*/true);
    // The callback holds this relay by pointer, which is fine because the reader is local to this
    // call and ends before the relay does.
    input.onOversizedLine([this](std::string_view tail) { answerTooLarge(tail); });
    while (const auto line = input.next()) {
        handleLine(*line);
    }
}

void StudioMCPRelay::handle(const json& request) {
    const auto idMember = request.find("id");
    // A missing id and a null id look the same in the reply but not here: an unknown method with
    // "id": null still gets an error, while one without the member is a notification and stays
    // unanswered.
    const bool hasID = idMember != request.end();
    const json id = hasID ? *idMember : json(nullptr);
    const std::string method = stringMember(request, "method").value_or("");
    const json params = objectMember(request, "params");

    // Listed methods are answered also without an id (with a null one), though JSON-RPC would call
    // them notifications: clients that leave the id out still get their answer.
    if (method == "initialize") {
        // The reply goes out before the greeting, since greeting may open a connection and wait
        // for the application, and the client's handshake should not depend on that.
        sendResult(initialize(params), id);
        greet();
    } else if (method == "notifications/initialized" || method == "notifications/cancelled") {
        // Nothing to answer; a running call cannot be interrupted.
    } else if (method == "ping") {
        sendResult(json::object(), id);
    } else if (method == "tools/list") {
        sendResult(json{{"tools", studioMCPTools()}}, id);
    } else if (method == "resources/list") {
        sendResult(json{{"resources", resources()}}, id);
    } else if (method == "resources/read") {
        if (auto contents = readResource(params)) {
            sendResult(json{{"contents", std::move(*contents)}}, id);
        } else {
            sendError(kUnknownResource, "No such resource", id);
        }
    } else if (method == "resources/templates/list") {
        sendResult(json{{"resourceTemplates", json::array()}}, id);
    } else if (method == "prompts/list") {
        sendResult(json{{"prompts", isFreeMode() ? json::array() : studioMCPPrompts()}}, id);
    } else if (method == "prompts/get") {
        sendResult(prompt(params), id);
    } else if (method == "tools/call") {
        sendResult(callTool(params), id);
    } else if (hasID) {
        sendError(kUnknownMethod, "Unknown method " + method, id);
    }
}

// Line breaks inside strings are escaped by the encoder, so the line feed added here is the only
// one and marks the end of the message.
void StudioMCPRelay::sendResult(json result, const json& id) {
    const json message{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
    output_(studioMCPJSONData(message) + '\n');
}

void StudioMCPRelay::sendError(int code, std::string message, const json& id) {
    const json reply{
        {"jsonrpc", "2.0"}, {"id", id}, {"error", json{{"code", code}, {"message", std::move(message)}}}};
    output_(studioMCPJSONData(reply) + '\n');
}

json StudioMCPRelay::initialize(const json& params) {
    const std::string asked = stringMember(params, "protocolVersion").value_or("");
    // The first version in the list is the fallback for a client that names none or an unknown
    // one; a known version is given back as asked.
    std::string_view version = kStudioMCPProtocolVersions[0];
    for (const std::string_view known : kStudioMCPProtocolVersions) {
        if (asked == known) {
            version = known;
        }
    }
    const std::string_view instructions =
        isFreeMode() ? studioMCPFreeInstructions() : studioMCPGuidedInstructions();

    const json client = objectMember(params, "clientInfo");
    const std::string name =
        stringMember(client, "title").value_or(stringMember(client, "name").value_or(""));
    // Set even when the client gives no name, because a present greeting, empty or not, is what
    // makes greetIfDue send one. Another initialize sets it again.
    greeting_ = firstCharacters(name, kLongestClientName);

    return json{
        {"protocolVersion", version},
        {"capabilities",
         json{{"tools", json::object()}, {"prompts", json::object()}, {"resources", json::object()}}},
        {"serverInfo", json{{"name", "zav-vorlek-studio"}, {"title", "ZAV Vorlek Studio"}, {"version", "1"}}},
        {"instructions", instructions}};
}

void StudioMCPRelay::greet() {
    // Without an application the handshake is complete all the same; the greeting then waits for the
    // first connection, so that the application's panel learns who is calling.
    if (openConnection()) {
        greetIfDue();
    }
}

// An existing connection is taken as it is, without a test whether the other side is still there.
// A broken one shows itself in the next call, whose failure clears it, and the request after that
// opens a new one.
bool StudioMCPRelay::openConnection() {
    if (!connection_) {
        if (const auto folder = folder_()) {
            connection_ = StudioMCPConnection::open(*folder);
        }
    }
    return connection_.has_value();
}

// Needs an open connection unless no greeting is due; both callers make sure of that with
// openConnection. After a failure the greeting is kept, so the next connection gets it before any
// tool call.
bool StudioMCPRelay::greetIfDue() {
    if (!greeting_) {
        return true;
    }
    // The reply is not looked at; only a broken connection counts.
    if (!connection_->call("_hello", json{{"client", *greeting_}})) {
        connection_.reset();
        return false;
    }
    greeting_.reset();
    return true;
}

// Failures come back as tool results with isError set, not as JSON-RPC errors. The text tells
// apart an application that could not be reached and a connection that broke off.
json StudioMCPRelay::callTool(const json& params) {
    const std::string name = stringMember(params, "name").value_or("");
    const json arguments = objectMember(params, "arguments");
    if (!openConnection()) {
        return studioMCPToolResult(kStudioMCPUnreachable, true);
    }
    if (greetIfDue()) {
        if (auto result = connection_->call(name, arguments)) {
            return std::move(*result);
        }
    }
    // Reached when the greeting or the call failed. The call is not repeated, because a lost reply
    // does not tell whether the application had already carried it out, and a second run could
    // apply an edit twice.
    connection_.reset();
    return studioMCPToolResult(kStudioMCPClosed, true);
}

json StudioMCPRelay::resources() {
    json list = json::array();
    // Free mode gives an empty list, not an error, and readResource refuses in step with it.
    if (isFreeMode()) {
        return list;
    }
    for (const StudioMCPPlaybookEntry& entry : studioMCPPlaybook()) {
        list.push_back(json{{"uri", entry.uri},
                            {"name", entry.name},
                            {"description", entry.description},
                            {"mimeType", "text/plain"}});
    }
    return list;
}

std::optional<json> StudioMCPRelay::readResource(const json& params) {
    if (isFreeMode()) {
        return std::nullopt;
    }
    const std::string uri = stringMember(params, "uri").value_or("");
    for (const StudioMCPPlaybookEntry& entry : studioMCPPlaybook()) {
        // The complete URI must match, upper and lower case included; there is no search by name.
        if (entry.uri == uri) {
            return json::array({json{{"uri", uri}, {"mimeType", "text/plain"}, {"text", entry.text}}});
        }
    }
    return std::nullopt;
}

// A missing brief, or one that is not a string, becomes empty here and so selects the default
// brief. The whole text goes out as a single message in the user's role.
json StudioMCPRelay::prompt(const json& params) const {
    const std::string brief = stringMember(objectMember(params, "arguments"), "brief").value_or("");
    const json message{{"role", "user"},
                       {"content", json{{"type", "text"}, {"text", studioMCPPromptText(brief)}}}};
    return json{{"description", kStudioMCPPromptDescription}, {"messages", json::array({message})}};
}

// Without a folder the answer is guided mode. The file is read on each call, so a mode the
// application has just written counts from the next request on.
bool StudioMCPRelay::isFreeMode() const {
    const auto folder = folder_();
    return folder && isStudioMCPFreeMode(*folder);
}

void runMCPRelay() {
    // With the signal ignored, a write to a pipe or socket closed at the other end returns an
    // error, which the code can handle, where the default would end the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Every message goes out in one write of its own, so nothing waits in a buffer of ours.
    const auto writeOut = [](std::string_view line) {
        // A write may take only part of the line: if 65536 of 70000 bytes are accepted, the next
        // round sends the remaining 4464.
        while (!line.empty()) {
            const ssize_t written = ::write(STDOUT_FILENO, line.data(), line.size());
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                return; // the client is gone; its end of our input follows
            }
            line.remove_prefix(static_cast<std::size_t>(written));
        }
    };
    // Declared ahead of the relay because the callback below refers to it. A folder once found is
    // kept, while a failed lookup is tried again at the next request.
    std::optional<std::filesystem::path> folder;
    StudioMCPRelay relay(
        [&folder] {
            if (!folder) {
                folder = studioMCPExchangeFolder();
            }
            return folder;
        },
        writeOut);
    relay.serve(readFromDescriptor(STDIN_FILENO));
    // Reached when the input has ended. std::exit does not destroy the locals of this function, so
    // an open connection is closed by the system as the process ends.
    std::exit(0);
}

} // namespace zav
