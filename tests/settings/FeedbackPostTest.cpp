/*
 * Posts feedback with the curl client to an HTTPS server that runs inside the test, to check which
 * answers count as sent and that a post ends in time. The fixture first writes a self-signed
 * certificate into a temporary folder; the server presents it and the transport is told to trust
 * it. A test starts a server with the bytes it should answer, and post() then blocks the test's
 * thread while the server works on its own. What the server received is shared under a mutex and
 * can be read once the answer has come.
 */
#include "LoopbackServer.h"
#include "TemporaryFolder.h"
#include "platform/HttpClient.h"
#include "settings/BetaFeedbackRules.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace zav {
namespace {

// A key and a certificate for 127.0.0.1 the test makes and trusts, written as PEM files.
struct LoopbackCertificate {
    // The server loads both files; the client is given the certificate alone.
    std::filesystem::path certificate;
    std::filesystem::path key;

    explicit LoopbackCertificate(const std::filesystem::path& folder)
        : certificate(folder / "loopback.pem")
        , key(folder / "loopback-key.pem") {
        std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(EVP_RSA_gen(2048), &EVP_PKEY_free);
        std::unique_ptr<X509, decltype(&X509_free)> x509(X509_new(), &X509_free);
        // The field counts from zero, so 2 means version 3, the version that may carry the
        // extensions added below.
        X509_set_version(x509.get(), 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x509.get()), 1);
        // Validity starts a minute in the past, so a certificate used right after it was made is
        // not too new; it lasts an hour.
        X509_gmtime_adj(X509_getm_notBefore(x509.get()), -60);
        X509_gmtime_adj(X509_getm_notAfter(x509.get()), 3600);
        X509_set_pubkey(x509.get(), pkey.get());
        X509_NAME* name = X509_get_subject_name(x509.get());
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        // Issuer and subject are the same name, which makes the certificate self-signed and lets
        // one file serve as the trusted root.
        X509_set_issuer_name(x509.get(), name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, x509.get(), x509.get(), nullptr, nullptr, 0);
        // The address stands in the subject alternative name, where a client looks for an IP
        // address it connected to. CA:TRUE lets the certificate act as its own issuer.
        for (const auto& [id, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                        std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, id, value);
            X509_add_ext(x509.get(), extension, -1);
            // X509_add_ext stores a copy, so the extension made here still has to be freed.
            X509_EXTENSION_free(extension);
        }
        // Signing comes after the fields and extensions are set, because the signature covers
        // them; a change made later would break it.
        X509_sign(x509.get(), pkey.get(), EVP_sha256());
        FILE* certificateFile = std::fopen(certificate.c_str(), "w");
        PEM_write_X509(certificateFile, x509.get());
        std::fclose(certificateFile);
        FILE* keyFile = std::fopen(key.c_str(), "w");
        // No cipher and no password: the key is written unencrypted, so the server can load it
        // without asking for a passphrase.
        PEM_write_PrivateKey(keyFile, pkey.get(), nullptr, nullptr, 0, nullptr, nullptr);
        std::fclose(keyFile);
    }
};

// An HTTPS server on the loopback interface answering one request at a time with the test's bytes
// (none: it reads the request and never answers until it is stopped).
class LoopbackTLSServer {
public:
    // The thread starts last, since serve() uses the answer, the context and the listener. The
    // port is known by then, so url() works as soon as the constructor returns.
    LoopbackTLSServer(const LoopbackCertificate& certificate, std::string answer)
        : answer_(std::move(answer))
        , context_(SSL_CTX_new(TLS_server_method()), &SSL_CTX_free) {
        SSL_CTX_use_certificate_file(context_.get(), certificate.certificate.c_str(), SSL_FILETYPE_PEM);
        SSL_CTX_use_PrivateKey_file(context_.get(), certificate.key.c_str(), SSL_FILETYPE_PEM);
        const testing::LoopbackListener listener = testing::listenOnLoopback(4);
        listener_ = listener.socket;
        port_ = listener.port;
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackTLSServer() {
        // The flag is raised before the shutdown wakes accept4, so the loops find it set. The join
        // has to finish before the members the thread uses are destroyed.
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }

    std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }
    std::string request() const {
        // The serving thread writes this text while the test's thread may read it.
        std::lock_guard lock(mutex_);
        return request_;
    }

private:
    void serve() {
        while (!stopping_) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            // The destructor's shutdown makes accept4 fail, and that ends the thread.
            if (client < 0) {
                return;
            }
            // Reads give up after 200 ms, so a quiet client cannot keep the loop below from
            // looking at stopping_.
            timeval wait{0, 200'000};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            SSL* ssl = SSL_new(context_.get());
            SSL_set_fd(ssl, client);
            // A client that rejects the certificate fails the handshake; the connection is then
            // closed and the next one accepted.
            if (SSL_accept(ssl) == 1) {
                std::string received;
                char buffer[4096];
                // The head and the announced body.
                while (!stopping_) {
                    const int read = SSL_read(ssl, buffer, sizeof buffer);
                    if (read > 0) {
                        received.append(buffer, static_cast<std::size_t>(read));
                        // The body starts four bytes after "end", and 16 is the length of
                        // "Content-Length: ". With the blank line found at 100 and an announced
                        // length of 70, reading stops at 174 bytes.
                        const auto end = received.find("\r\n\r\n");
                        const auto length = received.find("Content-Length: ");
                        if (end != std::string::npos && length != std::string::npos &&
                            received.size() >= end + 4 + std::stoul(received.substr(length + 16))) {
                            break;
                        }
                    } else if (SSL_get_error(ssl, read) != SSL_ERROR_WANT_READ && errno != EAGAIN) {
                        // A read timeout shows as WANT_READ or EAGAIN and is tried again; the loop
                        // ends here when neither is reported, such as after the client closed.
                        break;
                    }
                }
                {
                    // The request is stored before the answer goes out, so a test whose post got
                    // its answer finds it complete.
                    std::lock_guard lock(mutex_);
                    request_ = received;
                }
                if (answer_.empty()) {
                    while (!stopping_) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    }
                } else {
                    SSL_write(ssl, answer_.data(), static_cast<int>(answer_.size()));
                    // A body announced as huge trickles on until the client goes.
                    const std::string more(16 * 1024, 'x');
                    // Applies to the answer that announces 1,073,741,824 bytes. The writes go on
                    // in 16 KiB pieces until one fails or the server is stopped.
                    while (!stopping_ && answer_.find("Content-Length: 1073741824") != std::string::npos &&
                           SSL_write(ssl, more.data(), static_cast<int>(more.size())) > 0) {
                    }
                }
            }
            SSL_free(ssl);
            ::close(client);
        }
    }

    std::string answer_;
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context_;
    int listener_ = -1;
    int port_ = 0;
    // Set by the destructor's thread and polled by the serving one, hence atomic.
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::string request_;
    std::thread thread_;
};

class FeedbackPost : public ::testing::Test {
protected:
    // The time limit is for a server that does not answer; the ones that answer do so at once.
    bool post(const LoopbackTLSServer& server, std::chrono::milliseconds timeout = std::chrono::minutes(1)) {
        // The transport borrows the fixture's client and trusts the test's certificate, so the
        // handshake can succeed without the system's roots.
        BetaFeedbackTransport transport;
        transport.client = client.get();
        transport.timeout = timeout;
        transport.trustedCertificates = certificate.certificate.string();
        return postBetaFeedback(payload, server.url("/v1/feedback"), transport);
    }

    // Must be declared before the certificate, whose constructor writes its files into this
    // folder.
    testing::TemporaryFolder folder;
    LoopbackCertificate certificate{folder.path()};
    std::unique_ptr<HttpClient> client = makeCurlHttpClient();
    BetaFeedbackPayload payload = BetaFeedbackPayload::make(5, "Works well.", "1.0 (1)", "settings");
};

TEST_F(FeedbackPost, onlyStatus200CountsAsSent) {
    LoopbackTLSServer ok(certificate, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    EXPECT_TRUE(post(ok));
    const std::string request = ok.request();
    EXPECT_TRUE(request.starts_with("POST /v1/feedback HTTP/1.1\r\n")) << request;
    EXPECT_NE(request.find("Content-Type: application/json\r\n"), std::string::npos);
    EXPECT_TRUE(request.ends_with(payload.encoded())) << request;

    // 201 and 204 are successes in HTTP, but they do not count as sent here.
    for (const char* status : {"201 Created", "204 No Content", "500 Internal Server Error"}) {
        LoopbackTLSServer other(certificate, std::string("HTTP/1.1 ") + status + "\r\nContent-Length: 0\r\n\r\n");
        EXPECT_FALSE(post(other)) << status;
    }
}

TEST_F(FeedbackPost, aRedirectToPlainHttpIsNotFollowed) {
    LoopbackTLSServer redirect(certificate,
                               "HTTP/1.1 301 Moved\r\nLocation: http://127.0.0.1:9/v1/feedback\r\nContent-Length: 0\r\n\r\n");
    EXPECT_FALSE(post(redirect));
}

TEST_F(FeedbackPost, aServerThatNeverAnswersTimesOut) {
    LoopbackTLSServer silent(certificate, "");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(post(silent, std::chrono::milliseconds(600)));
    // The limit is 600 ms; the 30 seconds leave room for a slow machine and still lie below the
    // fixture's default of one minute.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST_F(FeedbackPost, aHugeAnswerIsNotRead) {
    LoopbackTLSServer huge(certificate, "HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\n\r\n");
    const auto start = std::chrono::steady_clock::now();
    // The status in the head decides; the post succeeds though the announced body is never
    // completed.
    EXPECT_TRUE(post(huge));
    // The body never comes: a post that waited for it would end only at its minute's limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST_F(FeedbackPost, anUntrustedCertificateFails) {
    // The same answer is accepted in the first test. Here the transport names no trusted
    // certificate, so the post has to fail.
    LoopbackTLSServer ok(certificate, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    BetaFeedbackTransport transport;
    transport.client = client.get();
    transport.timeout = std::chrono::seconds(5);
    EXPECT_FALSE(postBetaFeedback(payload, ok.url("/v1/feedback"), transport));
}

} // namespace
} // namespace zav
