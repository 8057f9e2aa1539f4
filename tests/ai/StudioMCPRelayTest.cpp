/*
 * Drives the relay that stands between an AI client, which sends JSON-RPC lines, and the Studio
 * application behind a local socket. A line goes in through handleLine, or as raw bytes through
 * serve, and the replies come back through the output callback. Handshake, lists, prompts and
 * playbook texts are answered by the relay itself, some of them depending on the mode file, while
 * tool calls are passed to the application. The relay connects when it needs to, keeps the
 * connection between calls and drops it when a reply fails. Most tests use a fixture with its own
 * exchange folder and start a fake application there if they need one.
 */
#include "ai/StudioMCPRelay.h"
#include "ai/StudioMCPExchange.h"
#include "ai/StudioMCPGuidance.h"
#include "ai/StudioMCPJSON.h"
#include "ai/StudioMCPTools.h"
#include "helpers/FakeStudioApplication.h"
#include "helpers/ScratchFolder.h"
#include "platform/AtomicFile.h"
#include "platform/Diagnostics.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zav {
namespace {

using nlohmann::json;
using testing::FakeStudioApplication;
using testing::ScratchFolder;

// Each test gets a new folder, so it starts without a token, a mode file or a running application.
class StudioMCPRelayTest : public ::testing::Test {
protected:
    // Both callbacks reach into the fixture through this, so the relay must not be used beyond the
    // fixture's life.
    StudioMCPRelayTest()
        : relay_([this] { return std::optional(folder_.path()); },
                 [this](std::string_view line) { output_.emplace_back(line); }) {}

    // The lines the relay writes for one input line.
    std::vector<std::string> send(std::string_view line) {
        // Emptied first, so that the result holds only what this one line caused. An empty result
        // means the relay stayed silent.
        output_.clear();
        relay_.handleLine(line);
        return output_;
    }
    // For requests that must get exactly one reply. On any other count it records a failure and
    // returns null, which lets the caller's checks fail without reading a line that is not there.
    json answer(const json& request) {
        const auto lines = send(request.dump());
        EXPECT_EQ(lines.size(), 1u) << request.dump();
        if (lines.size() != 1) {
            return json();
        }
        EXPECT_EQ(lines[0].back(), '\n');
        return json::parse(lines[0]);
    }
    // Gives null when the reply is an error, because an error reply has no "result" member.
    json result(const json& request) { return answer(request)["result"]; }
    static json call(int id, const std::string& tool, json arguments = json::object()) {
        return json{{"jsonrpc", "2.0"},
                    {"id", id},
                    {"method", "tools/call"},
                    {"params", json{{"name", tool}, {"arguments", std::move(arguments)}}}};
    }
    // Expects a tool result whose first content item is text; the members must exist, since they
    // are read from a constant value.
    static std::string textOf(const json& toolResult) { return toolResult["content"][0]["text"]; }
    // Can be called at any point in a test, because the relay looks at the mode file again for
    // later requests.
    void setMode(std::string_view mode) { writeStudioMCPMode(folder_.path(), mode); }
    // The calls the application received, token lines left out.
    static std::vector<json> callsOf(const FakeStudioApplication& application) {
        std::vector<json> calls;
        for (const std::string& line : application.received()) {
            json message = json::parse(line);
            if (!message.contains("token")) {
                calls.push_back(std::move(message));
            }
        }
        return calls;
    }

    // Declared before the relay because members are destroyed in reverse order: the relay goes
    // first, while the folder and the output its callbacks use still exist.
    ScratchFolder folder_;
    std::vector<std::string> output_;
    StudioMCPRelay relay_;
};

TEST_F(StudioMCPRelayTest, aPingIsAnsweredWithOneCompactLineInKeyOrder) {
    EXPECT_EQ(send(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"),
              std::vector<std::string>{"{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n"});
}

TEST_F(StudioMCPRelayTest, theRequestIdComesBackUnchangedAndAMissingOneAsNull) {
    struct Case {
        const char* request;
        const char* reply;
    };
    // The id is written in the relay's own form, with an object's keys sorted and 2.0 shortened to
    // 2, but its value stays the same. 9007199254740993 is 2^53 + 1, which a double would round to
    // 9007199254740992, so the case shows that whole numbers do not pass through one.
    for (const Case c : {
             Case{R"({"id":"abc","method":"ping"})", R"({"id":"abc","jsonrpc":"2.0","result":{}})"},
             Case{R"({"id":null,"method":"ping"})", R"({"id":null,"jsonrpc":"2.0","result":{}})"},
             Case{R"({"method":"ping"})", R"({"id":null,"jsonrpc":"2.0","result":{}})"},
             Case{R"({"id":{"b":[1,2],"a":"\/"},"method":"ping"})",
                  R"({"id":{"a":"\/","b":[1,2]},"jsonrpc":"2.0","result":{}})"},
             Case{R"({"id":2.0,"method":"ping"})", R"({"id":2,"jsonrpc":"2.0","result":{}})"},
             Case{R"({"id":-7.25,"method":"ping"})", R"({"id":-7.25,"jsonrpc":"2.0","result":{}})"},
             Case{R"({"id":9007199254740993,"method":"ping"})",
                  R"({"id":9007199254740993,"jsonrpc":"2.0","result":{}})"},
         }) {
        EXPECT_EQ(send(c.request), std::vector<std::string>{std::string(c.reply) + "\n"}) << c.request;
    }
}

TEST_F(StudioMCPRelayTest, unknownMethodsAreErrorsOnlyWithAnIdAndNotificationsAreNeverAnswered) {
    EXPECT_TRUE(send(R"({"jsonrpc":"2.0","method":"notifications/whatever"})").empty());
    EXPECT_TRUE(send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})").empty());
    // This one carries an id and is still not answered: the method name makes it a notification,
    // not the absence of an id.
    EXPECT_TRUE(
        send(R"({"jsonrpc":"2.0","id":3,"method":"notifications/cancelled","params":{"requestId":2}})")
            .empty());
    EXPECT_EQ(
        send(R"({"jsonrpc":"2.0","id":4,"method":"sampling/create"})"),
        std::vector<std::string>{
            R"({"error":{"code":-32601,"message":"Unknown method sampling\/create"},"id":4,"jsonrpc":"2.0"})"
            "\n"});
    // A method that is not a string counts as the empty method, whose message keeps its trailing blank.
    for (const char* method : {"42", "null", "true", "[\"ping\"]", "{\"m\":\"ping\"}", "\"\"", "\"PING\""}) {
        const json reply = answer(json::parse(std::string(R"({"id":5,"method":)") + method + "}"));
        EXPECT_EQ(reply["error"]["code"], -32601) << method;
        // "PING" is a string, so its message names the method. It is here to show that method
        // names are case-sensitive.
        if (std::string(method) != "\"PING\"") {
            EXPECT_EQ(reply["error"]["message"], "Unknown method ") << method;
        }
    }
    // Without an id an unknown method gets no reply at all, whereas a ping without one is answered
    // with a null id.
    EXPECT_TRUE(send(R"({"method":7})").empty());
}

TEST_F(StudioMCPRelayTest, linesThatAreNotOneJsonObjectGetNoReply) {
    // A batch is refused as a whole, even though each of its elements would be a good request. The
    // strings with zero bytes are built with a length, because the literal alone would end at the
    // first zero.
    const std::string refused[] = {
        "",
        "   ",
        R"([{"jsonrpc":"2.0","id":1,"method":"ping"},{"jsonrpc":"2.0","id":2,"method":"ping"}])",
        R"("ping")",
        "{\"id\":1,\"method\":\"ping\"",
        "{\"id\":1,\"method\":\"p\xffing\"}",
        std::string("{\"id\":1,\"method\":\"ping\"}\0{}", 26),
        std::string("{\"id\":1,\0\"method\":\"ping\"}", 26),
    };
    for (const std::string& line : refused) {
        EXPECT_TRUE(send(line).empty()) << line.substr(0, 80);
    }
}

TEST_F(StudioMCPRelayTest, aRequestNestedTooDeepIsAnsweredAsTooLargeWithANullId) {
    const std::string tooLarge = R"({"error":{"code":-32600,"message":"Request too large"},"id":null,"jsonrpc":"2.0"})"
                                 "\n";
    const std::string deepest(kDeepestStudioMCPNesting - 1, '[');
    const std::string closing(kDeepestStudioMCPNesting - 1, ']');
    // Two of these lines have an id, but near their beginning. The relay does not parse a line
    // this deep and looks for an id only at its end, so the replies carry null.
    const std::vector<std::string> deep = {
        std::string(200000, '[') + std::string(200000, ']'),
        R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"x","arguments":{"a":)" +
            std::string(200000, '[') + std::string(200000, ']') + "}}}",
        R"({"id":1,"method":"ping","params":)" + std::string(200, '[') + std::string(200, ']') + "}",
    };
    for (const std::string& line : deep) {
        // The diagnostic lines collect across requests, so the count before the request is needed
        // to show that each refusal adds exactly one.
        const auto diagnostics = diagnosticLines().size();
        EXPECT_EQ(send(line), std::vector<std::string>{tooLarge}) << line.substr(0, 80);
        const auto lines = diagnosticLines();
        ASSERT_EQ(lines.size(), diagnostics + 1);
        EXPECT_NE(lines.back().find("too large"), std::string::npos) << lines.back();
    }
    // As deep as allowed is still a request.
    EXPECT_EQ(send(R"({"id":1,"method":"ping","params":{"a":)" + deepest.substr(2) + closing.substr(2) + "}}"),
              std::vector<std::string>{"{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n"});
}

TEST_F(StudioMCPRelayTest, aLineOverTheLengthCapIsAnsweredAsTooLargeAndTheNextOneServed) {
    // 9 MiB of one request, then a ping, arriving in pieces as a pipe gives them.
    std::string input = R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":"x","arguments":{"pad":")";
    // The padding alone exceeds the length cap, so the line is refused for its size although it is
    // well-formed JSON.
    input.append(9u * 1024 * 1024, 'x');
    input += "\"}}}\n";
    input += R"({"jsonrpc":"2.0","id":6,"method":"ping"})"
             "\n";
    input.append(kLongestStudioMCPLine + 1, ' '); // one byte too long, and no line feed before the end
    std::size_t offset = 0;
    output_.clear();
    relay_.serve([&](char* into, std::size_t size) -> long {
        // A read is limited by the room offered, by 50000 bytes and by what is left. The padding's
        // 9437184 bytes therefore take at least 189 reads, and line ends fall at arbitrary places
        // in a piece. Once everything is handed out the count is 0, which tells serve that the
        // input has ended.
        const std::size_t count = std::min({size, std::size_t{50000}, input.size() - offset});
        std::memcpy(into, input.data() + offset, count);
        offset += count;
        return static_cast<long>(count);
    });
    const std::string tooLarge = R"({"error":{"code":-32600,"message":"Request too large"},"id":null,"jsonrpc":"2.0"})"
                                 "\n";
    // The first reply has a null id because the id 5 stands at the front of its line. The ping in
    // the middle shows that reading resumes right after the line feed of the refused line. The
    // last reply shows that an overlong line is reported even if the input ends before a line
    // feed.
    EXPECT_EQ(output_, (std::vector<std::string>{tooLarge, "{\"id\":6,\"jsonrpc\":\"2.0\",\"result\":{}}\n", tooLarge}));
}

TEST_F(StudioMCPRelayTest, aRequestTheRelayWillNotReadIsAnsweredWithTheIdItEndsWith) {
    // As the official client writes its requests: the id last.
    std::string input = R"({"method":"tools/call","params":{"name":"x","arguments":{"pad":")";
    input.append(9u * 1024 * 1024, 'x');
    input += R"("}},"jsonrpc":"2.0","id":11})"
             "\n";
    // This line is short and is refused for its 300 levels of nesting, while the one before it is
    // refused for its length. Both ways have to find the id at the end.
    input += R"({"method":"ping","params":{"a":)" + std::string(300, '[') + std::string(300, ']') +
             R"(},"jsonrpc":"2.0","id":"twelve"})"
             "\n";
    std::size_t offset = 0;
    output_.clear();
    relay_.serve([&](char* into, std::size_t size) -> long {
        const std::size_t count = std::min({size, std::size_t{50000}, input.size() - offset});
        std::memcpy(into, input.data() + offset, count);
        offset += count;
        return static_cast<long>(count);
    });
    // The ids keep their types: 11 comes back as a number and "twelve" as a string.
    EXPECT_EQ(output_,
              (std::vector<std::string>{
                  R"({"error":{"code":-32600,"message":"Request too large"},"id":11,"jsonrpc":"2.0"})"
                  "\n",
                  R"({"error":{"code":-32600,"message":"Request too large"},"id":"twelve","jsonrpc":"2.0"})"
                  "\n"}));
}

TEST_F(StudioMCPRelayTest, aNumberTooLargeForADoubleIsAnsweredAsAMissingValue) {
    FakeStudioApplication application(folder_.path());
    ASSERT_TRUE(application.start());
    const auto lines = send(R"({"method":"tools/call","params":{"name":"set_tempo","arguments":{"bpm":1e309}},)"
                            R"("jsonrpc":"2.0","id":4})");
    ASSERT_EQ(lines.size(), 1u);
    const json reply = json::parse(lines[0]);
    EXPECT_EQ(reply["id"], 4);
    const auto calls = callsOf(application);
    ASSERT_FALSE(calls.empty());
    // The application gets the argument by name with the value null, so it can tell which one was
    // unusable. The rest of the request is unharmed, as the id 4 above shows.
    EXPECT_EQ(calls.back()["arguments"], (json{{"bpm", nullptr}}));
    application.stop();
}

TEST_F(StudioMCPRelayTest, theHandshakeNegotiatesTheVersionAndGivesTheInstructionsOfTheMode) {
    struct Case {
        json protocolVersion;
        const char* expected;
    };
    // A version the relay knows is returned as asked. An unknown one, a missing one and one that
    // is not a string all lead to 2025-06-18.
    for (const Case& c : {Case{"2024-11-05", "2024-11-05"}, Case{"2025-03-26", "2025-03-26"},
                          Case{"2025-06-18", "2025-06-18"}, Case{"2099-01-01", "2025-06-18"},
                          Case{json(), "2025-06-18"}, Case{20241105, "2025-06-18"}}) {
        json params = json::object();
        // The null case leaves the member out altogether instead of sending an explicit null.
        if (!c.protocolVersion.is_null()) {
            params["protocolVersion"] = c.protocolVersion;
        }
        const json handshake = result(json{{"id", 1}, {"method", "initialize"}, {"params", params}});
        EXPECT_EQ(handshake["protocolVersion"], c.expected) << c.protocolVersion;
    }
    // A handshake without any params is accepted as well, and without a mode file it gives the
    // guided instructions.
    const json guided = result(json{{"id", 1}, {"method", "initialize"}});
    EXPECT_EQ(studioMCPJSONData(guided["capabilities"]), R"({"prompts":{},"resources":{},"tools":{}})");
    EXPECT_EQ(studioMCPJSONData(guided["serverInfo"]),
              R"({"name":"zav-vorlek-studio","title":"ZAV Vorlek Studio","version":"1"})");
    EXPECT_EQ(guided["instructions"], std::string(studioMCPGuidedInstructions()));
    // The four members are the protocol version, the capabilities, the server information and the
    // instructions; a new one has to be added here too.
    EXPECT_EQ(guided.size(), 4u);
    setMode("free\n");
    // The same relay now gives the other text, so the mode is not fixed when the relay is built.
    EXPECT_EQ(result(json{{"id", 1}, {"method", "initialize"}})["instructions"],
              std::string(studioMCPFreeInstructions()));
}

TEST_F(StudioMCPRelayTest, freeModeEmptiesThePromptAndResourceListsButNotTheToolsOrThePrompt) {
    const json readWorkflow{
        {"id", 8}, {"method", "resources/read"}, {"params", {{"uri", "studio://playbook/workflow"}}}};
    // "free mode" counts as free because only the beginning matters, while "Free" and the empty
    // text mean guided mode.
    for (const char* mode : {"guided", "free", "Free", "free mode", ""}) {
        SCOPED_TRACE(mode);
        setMode(mode);
        const bool free = std::string_view(mode).starts_with("free");
        EXPECT_EQ(result(json{{"id", 1}, {"method", "tools/list"}})["tools"], studioMCPTools());
        EXPECT_EQ(result(json{{"id", 2}, {"method", "prompts/list"}})["prompts"].size(), free ? 0u : 1u);
        EXPECT_EQ(result(json{{"id", 3}, {"method", "resources/list"}})["resources"].size(), free ? 0u : 5u);
        EXPECT_EQ(result(json{{"id", 4}, {"method", "resources/templates/list"}}),
                  json({{"resourceTemplates", json::array()}}));
        // The prompt is served whatever name is asked for, and in free mode too, where the list no
        // longer shows it.
        EXPECT_EQ(result(json{
                      {"id", 5}, {"method", "prompts/get"}, {"params", {{"name", "other"}}}})["description"],
                  "Sound designer");
        // In free mode the playbook cannot be read either, even by a client that remembers a URI
        // from an earlier list. The error is the one with code -32002 that an unknown URI gets.
        const json read = answer(readWorkflow);
        if (free) {
            EXPECT_EQ(studioMCPJSONData(read["error"]), R"({"code":-32002,"message":"No such resource"})");
        } else {
            EXPECT_EQ(read["result"]["contents"][0]["text"], std::string(studioMCPPlaybook()[0].text));
        }
    }
}

TEST_F(StudioMCPRelayTest, playbookResourcesAreListedInOrderAndReadOnlyByTheirExactUri) {
    const json listed = result(json{{"id", 1}, {"method", "resources/list"}})["resources"];
    ASSERT_EQ(listed.size(), studioMCPPlaybook().size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const StudioMCPPlaybookEntry& entry = studioMCPPlaybook()[i];
        EXPECT_EQ(listed[i], json({{"uri", entry.uri},
                                   {"name", entry.name},
                                   {"description", entry.description},
                                   {"mimeType", "text/plain"}}));
        // Compared as raw text rather than parsed JSON, so that key order and escaping are checked
        // for the long playbook texts as well.
        const auto lines =
            send(json{{"id", 2}, {"method", "resources/read"}, {"params", {{"uri", entry.uri}}}}.dump());
        ASSERT_EQ(lines.size(), 1u);
        // Serialising the URI alone gives it quotes and escaped slashes, as in
        // "studio:\/\/playbook\/workflow", ready to be put into the expected line.
        const std::string escapedUri = studioMCPJSONData(json(entry.uri));
        EXPECT_EQ(lines[0], "{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{\"contents\":[{\"mimeType\":\"text\\/"
                            "plain\",\"text\":" +
                                studioMCPJSONData(json(entry.text)) + ",\"uri\":" + escapedUri + "}]}}\n");
    }
    // The URIs miss by a capital letter, a trailing blank, an absent name and a wrong type. All of
    // them give the same error code, so the match is neither trimmed nor loosened.
    for (const json& uri : {json("studio://playbook/Workflow"), json("studio://playbook/workflow "),
                            json("studio://playbook/"), json(nullptr), json(7)}) {
        const json reply = answer(json{{"id", 3}, {"method", "resources/read"}, {"params", {{"uri", uri}}}});
        EXPECT_EQ(reply["error"]["code"], -32002) << uri;
    }
}

TEST_F(StudioMCPRelayTest, thePromptAppendsTheBriefOrTheDefaultBrief) {
    const auto promptText = [this](const json& arguments) {
        json params = json::object();
        // Null stands for a request without the "arguments" member, the first of the cases below.
        if (!arguments.is_null()) {
            params["arguments"] = arguments;
        }
        const json got = result(json{{"id", 1}, {"method", "prompts/get"}, {"params", params}});
        EXPECT_EQ(got["messages"].size(), 1u);
        EXPECT_EQ(got["messages"][0]["role"], "user");
        EXPECT_EQ(got["messages"][0]["content"]["type"], "text");
        return got["messages"][0]["content"]["text"].get<std::string>();
    };
    // The default is passed in explicitly here, which gives the text that all unusable briefs have
    // to produce.
    const std::string withDefault = promptText(json{{"brief", std::string(kStudioMCPDefaultBrief)}});
    // Covers missing arguments, a missing, empty or numeric brief, and arguments that are not an
    // object. None of them is an error; each one falls back to the default.
    for (const json& arguments :
         {json(), json::object(), json{{"brief", ""}}, json{{"brief", 5}}, json("brief")}) {
        EXPECT_EQ(promptText(arguments), withDefault) << arguments;
    }
    const std::string text = promptText(json{{"brief", "A door in a cave."}});
    const std::string head = std::string(studioMCPGuidedInstructions()) + "\n\nBrief: ";
    EXPECT_EQ(text, head + "A door in a cave.");
    EXPECT_EQ(withDefault, head + std::string(kStudioMCPDefaultBrief));
}

TEST_F(StudioMCPRelayTest, toolCallsWithoutAnApplicationAreErrorResultsAndTheNextOneReachesItOnceItRuns) {
    // The failure comes as an ordinary result with isError set, not as a JSON-RPC error, so the
    // text can reach the AI that made the call.
    const json first = result(call(1, "get_project"));
    EXPECT_EQ(first, studioMCPToolResult(kStudioMCPUnreachable, true));
    EXPECT_FALSE(relay_.isConnected());

    FakeStudioApplication application(folder_.path());
    ASSERT_TRUE(application.start());
    // The relay tries again for each call, so the earlier failure does not matter. The fake
    // application echoes the tool and its arguments as text, which shows what arrived.
    const json second = result(call(2, "add_block", json{{"block_id", "whoosh"}, {"at", 1.5}}));
    EXPECT_EQ(second["isError"], false);
    EXPECT_EQ(json::parse(textOf(second)),
              json({{"tool", "add_block"}, {"arguments", {{"block_id", "whoosh"}, {"at", 1.5}}}}));
    relay_ = StudioMCPRelay([] { return std::optional<std::filesystem::path>(); }, [](std::string_view) {});
    application.stop();
    const auto received = application.received();
    // Just the token line and one call: the first attempt left nothing behind to be sent later,
    // and without a handshake there is no greeting.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], "{\"token\":\"" + application.token() + "\"}");
    // The id is 1 although the client's request had the id 2, because the relay numbers its calls
    // to the application itself.
    EXPECT_EQ(received[1], R"({"arguments":{"at":1.5,"block_id":"whoosh"},"id":1,"tool":"add_block"})");
}

TEST_F(StudioMCPRelayTest, theHandshakeGreetsTheApplicationWithTheClientNameCutToSixtyCharacters) {
    FakeStudioApplication application(folder_.path());
    ASSERT_TRUE(application.start());
    // 79 letters and one accented letter make 80 characters, of which the first 60 are announced.
    const std::string title80 = std::string(79, 'T') + "é";
    struct Case {
        json clientInfo;
        std::string announced;
    };
    // A title is preferred to a name, but only if it is a string, so the title 3 gives way to
    // "Claude". Without either the announced name is empty. The last case counts characters as a
    // reader sees them: the e and its two combining marks are one, so 59 of the 60 x fit after it.
    for (const Case& c : {Case{json{{"title", title80}, {"name", "n"}}, std::string(60, 'T')},
                          Case{json{{"name", "Claude"}, {"title", 3}}, "Claude"},
                          Case{json{{"version", "1"}}, ""}, Case{json("client"), ""},
                          Case{json{{"title", "e\u0301\u0301" + std::string(60, 'x')}},
                               "e\u0301\u0301" + std::string(59, 'x')}}) {
        const json handshake =
            result(json{{"id", 1}, {"method", "initialize"}, {"params", {{"clientInfo", c.clientInfo}}}});
        EXPECT_EQ(handshake["serverInfo"]["name"], "zav-vorlek-studio");
        const auto calls = callsOf(application);
        ASSERT_FALSE(calls.empty());
        // Each handshake sends one more greeting over the same connection, so the id of the latest
        // equals the number of calls received so far.
        EXPECT_EQ(calls.back(),
                  json({{"id", calls.size()}, {"tool", "_hello"}, {"arguments", {{"client", c.announced}}}}))
            << c.clientInfo;
    }
    EXPECT_EQ(application.connections(), 1) << "one connection for all greetings";
    // The application is a local variable and would be destroyed before the fixture's relay.
    // Replacing the relay here makes it give up its connection first.
    relay_ = StudioMCPRelay([] { return std::optional<std::filesystem::path>(); }, [](std::string_view) {});
}

TEST_F(StudioMCPRelayTest, aGreetingThatFoundNoApplicationIsSentOnceOnTheFirstConnection) {
    // Nobody listens yet, so the relay has to remember the client's name until a connection
    // succeeds.
    result(json{{"id", 1}, {"method", "initialize"}, {"params", {{"clientInfo", {{"name", "Late AI"}}}}}});
    FakeStudioApplication application(folder_.path(), [](const json& message) {
        if (message["tool"] == "play") {
            return FakeStudioApplication::Answer{"", true}; // the connection breaks during the call
        }
        return FakeStudioApplication::echo(message);
    });
    ASSERT_TRUE(application.start());
    // This call opens the connection. The remembered greeting goes out ahead of it with id 1, and
    // the call itself gets id 2.
    EXPECT_EQ(result(call(2, "get_project"))["isError"], false);
    // An application lost during a call gives a different text from one that was never reached.
    EXPECT_EQ(result(call(3, "play"))["content"][0]["text"], std::string(kStudioMCPClosed));
    EXPECT_FALSE(relay_.isConnected());
    // The relay connects again by itself for the next call, and this time sends no greeting.
    EXPECT_EQ(result(call(4, "list_effects"))["isError"], false);
    relay_ = StudioMCPRelay([] { return std::optional<std::filesystem::path>(); }, [](std::string_view) {});
    application.stop();

    std::vector<std::pair<std::int64_t, std::string>> seen;
    for (const json& message : callsOf(application)) {
        seen.emplace_back(message["id"].get<std::int64_t>(), message["tool"].get<std::string>());
    }
    // The first three belong to the first connection. The 1 at the end shows that the numbering
    // belongs to the connection and not to the relay.
    const std::vector<std::pair<std::int64_t, std::string>> expected = {
        {1, "_hello"}, {2, "get_project"}, {3, "play"}, {1, "list_effects"}};
    EXPECT_EQ(seen, expected) << "greeted once; a new connection counts its ids from 1 again";
    EXPECT_EQ(application.connections(), 2);
}

TEST_F(StudioMCPRelayTest, toolCallParametersOfTheWrongTypeCountAsEmpty) {
    FakeStudioApplication application(folder_.path());
    ASSERT_TRUE(application.start());
    // The cases go from wrong types inside the params to params that are no object at all. None is
    // refused by the relay; the application is asked for a tool with an empty name and can answer
    // that itself.
    for (const char* params :
         {R"({"name":5,"arguments":[1]})", R"({"arguments":"x"})", R"("tools")", R"([])", "null"}) {
        // The request is put together as text, since each case is a fragment of JSON.
        const json got =
            result(json::parse(std::string(R"({"id":1,"method":"tools/call","params":)") + params + "}"));
        EXPECT_EQ(json::parse(textOf(got)), json({{"tool", ""}, {"arguments", json::object()}})) << params;
    }
    relay_ = StudioMCPRelay([] { return std::optional<std::filesystem::path>(); }, [](std::string_view) {});
}

TEST_F(StudioMCPRelayTest, aResultIsPassedOnUnchangedAndAReplyWithoutOneClosesTheConnection) {
    // Holds an image, an error mark and a member the protocol does not need, so a relay that
    // rebuilt the result from known parts would lose something.
    const json rich = json{
        {"content", json::array({json{{"type", "text"}, {"text", "a/b"}},
                                 json{{"type", "image"}, {"data", "AAAA"}, {"mimeType", "image/jpeg"}}})},
        {"isError", true},
        {"extra", 0.5}};
    // The result is captured by reference, so it has to be declared before the application that
    // uses it.
    FakeStudioApplication application(folder_.path(), [&rich](const json& message) {
        if (message["tool"] == "check_mix") {
            return FakeStudioApplication::Answer{FakeStudioApplication::replyLine(message, rich)};
        }
        return FakeStudioApplication::Answer{FakeStudioApplication::replyLine(message, "not an object")};
    });
    ASSERT_TRUE(application.start());
    EXPECT_EQ(result(call(1, "check_mix")), rich);
    // A result that is not an object cannot be passed on as a tool result. The relay treats it
    // like a broken connection and drops the connection, as the next check shows.
    EXPECT_EQ(result(call(2, "step")), studioMCPToolResult(kStudioMCPClosed, true));
    EXPECT_FALSE(relay_.isConnected());
    relay_ = StudioMCPRelay([] { return std::optional<std::filesystem::path>(); }, [](std::string_view) {});
}

TEST_F(StudioMCPRelayTest, aWrongTokenOrAnApplicationThatClosesMidLineGivesTheClosedText) {
    {
        // The inner scope ends this application before the second one starts in the same folder,
        // where both would use the same socket path.
        FakeStudioApplication application(folder_.path(), [](const json& message) {
            const std::string line =
                FakeStudioApplication::replyLine(message, studioMCPToolResult("ok", false));
            // Half a line followed by the close leaves a reply that can never be completed.
            return FakeStudioApplication::Answer{line.substr(0, line.size() / 2), true};
        });
        ASSERT_TRUE(application.start());
        EXPECT_EQ(result(call(1, "play")), studioMCPToolResult(kStudioMCPClosed, true));
    }
    FakeStudioApplication application(folder_.path());
    ASSERT_TRUE(application.start());
    // Overwritten after the start, so the application still expects its own token while the relay
    // reads this one when it connects again.
    writeFileAtomically(folder_.path() / kStudioMCPTokenFile, "00000000-0000-0000-0000-000000000000",
                        FileAccess::ownerOnly);
    // The connection itself was made, so the client gets the closed text and not the unreachable
    // one.
    EXPECT_EQ(result(call(2, "play")), studioMCPToolResult(kStudioMCPClosed, true));
    relay_ = StudioMCPRelay([] { return std::optional<std::filesystem::path>(); }, [](std::string_view) {});
}

TEST_F(StudioMCPRelayTest, withoutAnExchangeFolderEverythingButToolCallsStillWorks) {
    std::vector<std::string> lines;
    // A separate relay is needed because the fixture's always has a folder. The lines are declared
    // first, since the output callback holds a reference to them.
    StudioMCPRelay relay([] { return std::optional<std::filesystem::path>(); },
                         [&lines](std::string_view line) { lines.emplace_back(line); });
    relay.handleLine(R"({"id":1,"method":"initialize","params":{"clientInfo":{"name":"x"}}})");
    relay.handleLine(R"({"id":2,"method":"prompts/list"})");
    relay.handleLine(R"({"id":3,"method":"tools/call","params":{"name":"get_project"}})");
    // The handshake is answered too, although its greeting has nowhere to go.
    ASSERT_EQ(lines.size(), 3u);
    // Without a folder there is no mode file to read, and the prompt is listed as in guided mode.
    EXPECT_EQ(json::parse(lines[1])["result"]["prompts"], studioMCPPrompts());
    EXPECT_EQ(json::parse(lines[2])["result"], studioMCPToolResult(kStudioMCPUnreachable, true));
}

} // namespace
} // namespace zav
