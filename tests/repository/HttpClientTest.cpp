#include "platform/HttpClient.h"

#include "../LoopbackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace zav {
namespace {

using testing::LoopbackServer;

HttpRequest requestFor(const std::string& url,
                       std::vector<std::pair<std::string, std::string>> headers = {}) {
    HttpRequest request;
    request.url = url;
    request.headers = std::move(headers);
    return request;
}

class Recorder final : public HttpReceiver {
public:
    void head(const HttpResponseHead& answer) override {
        EXPECT_TRUE(body.empty()) << "the head comes first";
        heads.push_back(answer);
    }
    void chunk(std::string_view bytes) override { body += bytes; }

    std::vector<HttpResponseHead> heads;
    std::string body;
};

TEST(HttpClientTest, theFinalAnswersHeadComesOnceBeforeItsBody) {
    LoopbackServer server(
        [](const std::string& path, const LoopbackServer::Send& send, const std::atomic<bool>&) {
            if (path == "/moved") {
                send(LoopbackServer::response("301 Moved", "Location: /chunked\r\n", "old body"));
                return;
            }
            send("HTTP/1.1 200 OK\r\nContent-Type:  Audio/WAV ; rate=44100\r\nTransfer-Encoding: chunked\r\n"
                 "Connection: close\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n");
        });
    const auto client = makeCurlHttpClient();
    Recorder recorder;
    client->get(requestFor(server.url("/moved"), {{"User-Agent", "test agent"}}), recorder, {});
    ASSERT_EQ(recorder.heads.size(), 1u);
    EXPECT_EQ(recorder.heads[0].status, 200);
    EXPECT_EQ(recorder.heads[0].expectedLength, -1);
    EXPECT_EQ(recorder.heads[0].contentType, "Audio/WAV");
    EXPECT_EQ(recorder.heads[0].finalURL, server.url("/chunked"));
    EXPECT_EQ(recorder.body, "hello world");
    EXPECT_NE(server.lastRequest().find("User-Agent: test agent"), std::string::npos);

    Recorder plain;
    LoopbackServer lengthOnly(
        [](const std::string&, const LoopbackServer::Send& send, const std::atomic<bool>&) {
            send(LoopbackServer::response("200 OK", "", "12345"));
        });
    client->get(requestFor(lengthOnly.url("/x")), plain, {});
    ASSERT_EQ(plain.heads.size(), 1u);
    EXPECT_EQ(plain.heads[0].expectedLength, 5);
    EXPECT_FALSE(plain.heads[0].contentType.has_value());
}

// Sends a head and then six bytes, one every `pause`.
LoopbackServer::Handler trickle(std::chrono::milliseconds pause) {
    return [pause](const std::string&, const LoopbackServer::Send& send, const std::atomic<bool>& stopping) {
        send("HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\n");
        for (int i = 0; i < 6 && !stopping; ++i) {
            for (auto waited = std::chrono::milliseconds(0); waited < pause && !stopping;
                 waited += std::chrono::milliseconds(50)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (!send("b")) {
                return;
            }
        }
    };
}

TEST(HttpClientTest, anIdleAnswerTimesOutWhileASlowOneGoesOn) {
    const auto client = makeCurlHttpClient();
    // A byte every two minutes: the idle limit of three seconds ends the answer long before the next one,
    // however slowly the machine runs; waiting for them all would take twelve minutes.
    LoopbackServer idleServer(trickle(std::chrono::minutes(2)));
    HttpRequest request = requestFor(idleServer.url("/idle"));
    request.idleTimeout = std::chrono::milliseconds(3000);
    Recorder idle;
    const auto started = std::chrono::steady_clock::now();
    try {
        client->get(request, idle, {});
        ADD_FAILURE() << "an idle answer finished";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.kind(), HttpError::Kind::timedOut);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::minutes(1)) << "it waited for the next byte";

    // Six bytes over about two seconds: never idle for a tenth of the limit, so the transfer is not cut
    // short.
    LoopbackServer slowServer(trickle(std::chrono::milliseconds(300)));
    request.url = slowServer.url("/slow");
    Recorder slow;
    client->get(request, slow, {});
    EXPECT_EQ(slow.body, "bbbbbb");
}

TEST(HttpClientTest, linksAreTakenApartOrRefused) {
    const auto link = HttpLink::parse("HTTPS://user:pw@example.org:8443/a%20b/c.wav?x=1#frag");
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->scheme, "https");
    EXPECT_EQ(link->path, "/a%20b/c.wav");
    const auto v6 = HttpLink::parse("http://[::1]:8080/x");
    ASSERT_TRUE(v6.has_value());
    EXPECT_EQ(v6->path, "/x");
    for (const std::string& text : {std::string(""), std::string("no scheme"), std::string("http://h:70000/"),
                                    std::string("http://h/a b"), std::string("http://h/\0x", 11)}) {
        EXPECT_FALSE(HttpLink::parse(text).has_value()) << text;
    }
}

} // namespace
} // namespace zav
