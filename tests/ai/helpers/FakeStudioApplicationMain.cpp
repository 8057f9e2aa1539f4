// The application's side of the AI socket for the MCP client test: serves in the folder given until its
// standard input ends. Every call is answered with its tool and arguments as a text result; the
// greeting with "Hello."; `video_frames` with a text and a picture item, so that a result with several
// items of several kinds is seen to pass the relay unchanged. Prints "ready" once it listens, and
// each line it receives to the log file given. With `--studio` every other call runs the real tool
// executor on an in-memory Studio sound instead, with a person who answers every question with its first
// choice.
#include "FakeStudioApplication.h"
#include "helpers/AIToolCall.h"
#include "helpers/FakeStudioAIHost.h"

#include "ai/StudioAIConversation.h"
#include "ai/StudioMCPJSON.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

using nlohmann::json;
using zav::testing::FakeStudioApplication;

namespace {

// The person at the panel: picks the first choice, or answers "Yes" when there is none; keeps no plan.
class FirstChoicePerson final : public zav::StudioAIConversation {
public:
    zav::Task<std::optional<std::string>> ask(std::string, std::vector<std::string> choices) override {
        co_return choices.empty() ? std::string("Yes") : choices.front();
    }
    void showPlan(std::vector<std::string>) override {}
    void markStep(long long, const std::string&, const std::optional<std::string>&) override {}
};

} // namespace

int main(int argc, char** argv) {
    const bool studio = argc == 4 && std::string(argv[3]) == "--studio";
    if (argc != 3 && !studio) {
        std::fputs("usage: mcp-fake-application <folder> <log file> [--studio]\n", stderr);
        return 2;
    }
    // Touched only on the application's serving thread.
    zav::testing::FakeStudioAIHost host;
    // Studio as the program finds it before the first tool call: never built, so the first call opens a
    // new sound.
    host.isComposed = false;
    FirstChoicePerson person;
    if (studio) {
        zav::setStudioAIConversation(&person);
    }
    FakeStudioApplication application(argv[1], [&](const json& call) {
        const std::string tool = call.value("tool", std::string());
        if (tool == "_hello") {
            return FakeStudioApplication::Answer{
                FakeStudioApplication::replyLine(call, zav::studioMCPToolResult("Hello.", false))};
        }
        if (tool == "video_frames") {
            json result = zav::studioMCPToolResult("Frames 0.00 to 0.10 s.", false);
            result["content"].push_back(
                json{{"type", "image"}, {"mimeType", "image/jpeg"}, {"data", "/9j/4AAQSkZJRg=="}});
            return FakeStudioApplication::Answer{FakeStudioApplication::replyLine(call, result)};
        }
        if (studio) {
            const json arguments = call.value("arguments", json::object());
            return FakeStudioApplication::Answer{
                FakeStudioApplication::replyLine(call, zav::testing::callAITool(host, tool, arguments))};
        }
        return FakeStudioApplication::echo(call);
    });
    if (!application.start()) {
        std::fputs("mcp-fake-application: cannot listen\n", stderr);
        return 1;
    }
    std::cout << "ready" << std::endl;
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    application.stop();
    std::ofstream log(argv[2]);
    for (const std::string& line : application.received()) {
        log << line << '\n';
    }
    return 0;
}
