/*
 * Checks the credential store in layers, from its cache down to a real keyring. A scripted backend
 * counts requests and shows when a read is answered from the cache; tables then check how Secret
 * Service answers, bus error names and status numbers become outcomes, statuses and sentences. The
 * in-memory store is tested next, including the shared one that a test run gets. Last, a fixture
 * starts a private session bus with gnome-keyring and takes one item through writing, reading,
 * removal and locking; it is skipped where the programs are not installed or do not start.
 */
#include "storage/app/NativeCredentialStore.h"

#include "platform/ChildProcess.h"
#include "platform/SecretService.h"
#include "platform/TestRun.h"

#include <cstdlib>
#include <deque>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;
using Read = NativeCredentialRead;

const std::string kService = "com.zavlib.mac";
const std::string kAccount = "freesound-api-key";

// Turns an outcome into text so that the step table can compare reads, writes and removals as
// plain strings. The payload is included, so two failures with different statuses do not look
// alike.
std::string describe(const Read& read) {
    switch (read.kind) {
    case Read::Case::available:
        return "available(" + read.text + ")";
    case Read::Case::failed:
        return "failed(" + std::to_string(read.status) + ")";
    case Read::Case::missing:
        return "missing";
    case Read::Case::locked:
        return "locked";
    case Read::Case::authorizationRequired:
        return "authorizationRequired";
    }
    return "?";
}

// A backend that answers what the test scripted and counts the requests.
struct ScriptedBackend {
    // While this is empty a read that reaches the backend answers missing, so a step that expects
    // a cached secret fails if the store asks after all.
    std::optional<Read> nextRead;
    // Shared by writes and removals; 0 lets both succeed.
    std::int32_t nextStatus = 0;
    int reads = 0;
    int writes = 0;
    int removes = 0;
    // Gets one entry for each read that reaches the backend, so its length also tells how many
    // reads were not answered from the cache.
    std::vector<bool> interactiveFlags;

    // The three closures keep a pointer to this backend, so it must outlive the store and must not
    // be moved. The tests declare it before the store for that reason.
    std::unique_ptr<NativeCredentialStore> makeStore() {
        return std::make_unique<NativeCredentialStore>(
            [this](const std::string&, const std::string&, bool interactive) {
                ++reads;
                interactiveFlags.push_back(interactive);
                return nextRead.value_or(Read::missing());
            },
            [this](const std::string&, const std::string&, const std::string&, bool) {
                ++writes;
                return nextStatus;
            },
            [this](const std::string&, const std::string&) {
                ++removes;
                return nextStatus;
            });
    }
};

// Every story is a sequence on one store, and `requests` counts up over its steps. A count that
// stays the same therefore means that the cache answered or the call was refused early.
TEST(NativeCredentialStore, theCacheRulesHoldStepByStep) {
    enum class Op { quietRead, interactiveRead, write, remove };
    struct Step {
        Op op;
        std::optional<Read> backendRead; // what the secret store would say to a read
        std::int32_t backendStatus;      // what it would say to a write or removal
        std::string value;               // for writes
        std::string expected;            // the outcome (reads) or "true"/"false"
        int requests;                    // requests to the backend so far
    };
    struct Case {
        const char* story;
        std::vector<Step> steps;
    };
    // A scripted answer often differs from the expected one on purpose. In the first story the
    // second step would get missing from the backend, but expects the key and still one request.
    const Read key = Read::available("key");
    // A known secret gives way only to a new secret, to missing or to a successful write or
    // removal; a lock, refusal or failure leaves it in place. Without a known secret, whatever the
    // backend says is cached, so a quiet read can repeat a lock or failure without asking. After
    // the removal in the lock story, for example, missing is cached, and the next interactive read
    // replaces it with locked. A successful write caches its value, so the following quiet read
    // needs no request.
    const Case cases[] = {
        {"a second quiet read is answered from the cache",
         {{Op::quietRead, key, 0, "", "available(key)", 1},
          {Op::quietRead, Read::missing(), 0, "", "available(key)", 1}}},
        {"an interactive read always asks",
         {{Op::quietRead, key, 0, "", "available(key)", 1},
          {Op::interactiveRead, Read::available("new"), 0, "", "available(new)", 2},
          {Op::quietRead, std::nullopt, 0, "", "available(new)", 2}}},
        {"a refusal, a failure or a lock never hides a secret already read",
         {{Op::quietRead, key, 0, "", "available(key)", 1},
          {Op::interactiveRead, Read::authorizationRequired(), 0, "", "available(key)", 2},
          {Op::interactiveRead, Read::failed(-36), 0, "", "available(key)", 3},
          {Op::interactiveRead, Read::locked(), 0, "", "available(key)", 4},
          {Op::quietRead, std::nullopt, 0, "", "available(key)", 4}}},
        {"an item deleted elsewhere is forgotten on the next interactive read",
         {{Op::quietRead, key, 0, "", "available(key)", 1},
          {Op::interactiveRead, Read::missing(), 0, "", "missing", 2},
          {Op::quietRead, key, 0, "", "missing", 2}}},
        {"a cached lock answers quiet reads until a write changes it",
         {{Op::quietRead, Read::locked(), 0, "", "locked", 1},
          {Op::quietRead, key, 0, "", "locked", 1},
          {Op::write, std::nullopt, 0, "written", "true", 2},
          {Op::quietRead, Read::locked(), 0, "", "available(written)", 2}}},
        {"a cached lock goes with a removal or an interactive read",
         {{Op::quietRead, Read::locked(), 0, "", "locked", 1},
          {Op::remove, std::nullopt, 0, "", "true", 2},
          {Op::quietRead, key, 0, "", "missing", 2},
          {Op::interactiveRead, Read::locked(), 0, "", "locked", 3},
          {Op::interactiveRead, key, 0, "", "available(key)", 4}}},
        {"failures are cached like other outcomes when no secret was known",
         {{Op::quietRead, Read::failed(-26276), 0, "", "failed(-26276)", 1},
          {Op::quietRead, key, 0, "", "failed(-26276)", 1}}},
        {"an empty value is refused without asking the store",
         {{Op::quietRead, key, 0, "", "available(key)", 1},
          {Op::write, std::nullopt, 0, "", "false", 1},
          {Op::quietRead, std::nullopt, 0, "", "available(key)", 1}}},
        {"a failed write leaves the cache as it was",
         {{Op::quietRead, key, 0, "", "available(key)", 1},
          {Op::write, std::nullopt, SecretStatus::notAvailable, "other", "false", 2},
          {Op::quietRead, std::nullopt, 0, "", "available(key)", 2}}},
        {"removing an item that is not there succeeds and caches missing",
         {{Op::remove, std::nullopt, SecretStatus::itemNotFound, "", "true", 1},
          {Op::quietRead, key, 0, "", "missing", 1}}},
        {"a failed removal leaves the cache as it was",
         {{Op::quietRead, key, 0, "", "available(key)", 1},
          {Op::remove, std::nullopt, SecretStatus::authFailed, "", "false", 2},
          {Op::quietRead, std::nullopt, 0, "", "available(key)", 2}}},
    };
    for (const auto& item : cases) {
        // A new backend and store for each story, so cache and counters start empty; the backend
        // comes first because the store's closures point to it.
        ScriptedBackend backend;
        auto store = backend.makeStore();
        int index = 0;
        for (const auto& step : item.steps) {
            // Both answers are set before the call, whichever operation the step runs, so nothing
            // is left over from the step before.
            backend.nextRead = step.backendRead;
            backend.nextStatus = step.backendStatus;
            std::string got;
            switch (step.op) {
            case Op::quietRead:
                got = describe(store->read(kService, kAccount, false));
                break;
            case Op::interactiveRead:
                got = describe(store->read(kService, kAccount, true));
                break;
            case Op::write:
                got = store->write(step.value, kService, kAccount, false) ? "true" : "false";
                break;
            case Op::remove:
                got = store->remove(kService, kAccount) ? "true" : "false";
                break;
            }
            EXPECT_EQ(got, step.expected) << item.story << ", step " << index;
            // The sum covers all three kinds of request, so a call that reached the wrong one of
            // them with the right count would still show in the outcome above.
            EXPECT_EQ(backend.reads + backend.writes + backend.removes, step.requests)
                << item.story << ", step " << index;
            ++index;
        }
    }
}

// The second read differs from the first in its service, the third in its account. If either part
// were left out of the cache key, one of them would answer "one" or the last read would answer
// "two".
TEST(NativeCredentialStore, itemsAreKeptApartByServiceAndAccountAndReadsPassTheInteractiveFlag) {
    ScriptedBackend backend;
    auto store = backend.makeStore();
    backend.nextRead = Read::available("one");
    store->read("com.zavlib.mac", "a", false);
    backend.nextRead = Read::available("two");
    EXPECT_EQ(store->read("com.zavlib.mac.a251", "a", false), Read::available("two"));
    EXPECT_EQ(store->read("com.zavlib.mac", "b", true), Read::available("two"));
    EXPECT_EQ(store->read("com.zavlib.mac", "a", false), Read::available("one"));
    // Four reads but three flags: the last read was answered from the cache.
    EXPECT_EQ(backend.interactiveFlags, (std::vector<bool>{false, false, true}));
}

// The kind counts as well as the payload, so missing differs from a failure even when that failure
// carries status 0.
TEST(NativeCredentialStore, outcomesAreEqualOnlyWithEqualPayloads) {
    EXPECT_EQ(Read::missing(), Read::missing());
    EXPECT_EQ(Read::failed(-1), Read::failed(-1));
    EXPECT_NE(Read::failed(-1), Read::failed(-2));
    EXPECT_NE(Read::available("a"), Read::available("b"));
    EXPECT_NE(Read::locked(), Read::authorizationRequired());
    EXPECT_NE(Read::missing(), Read::failed(0));
}

// For interactionNotAllowed the third field of the lookup decides: true gives locked, false gives
// authorizationRequired. A refused or cancelled prompt gives authorizationRequired as well, so a
// caller can tell these apart from real failures.
TEST(NativeCredentialStore, secretServiceAnswersMapToTheFiveOutcomes) {
    struct Case {
        SecretLookup lookup;
        Read expected;
    };
    // A successful lookup still fails when its bytes are not valid UTF-8. The surrogate row
    // encodes U+D800, which UTF-8 does not allow, and in the row that is cut short 0xE2 announces
    // three bytes but only two are there. Several expected statuses are written as numbers, so a
    // change to the value of a constant shows up here.
    const Case cases[] = {
        {{SecretStatus::success, "abc123", false}, Read::available("abc123")},
        {{SecretStatus::success, "naïve ключ", false}, Read::available("naïve ключ")},
        {{SecretStatus::success, "", false}, Read::failed(SecretStatus::decode)},
        {{SecretStatus::success, "\xff\xfe", false}, Read::failed(-26275)},
        {{SecretStatus::success, "\xc0\xaf", false}, Read::failed(-26275)},     // overlong "/"
        {{SecretStatus::success, "\xed\xa0\x80", false}, Read::failed(-26275)}, // a lone surrogate
        {{SecretStatus::success, "ab\xe2\x82", false}, Read::failed(-26275)},   // cut short
        {{SecretStatus::itemNotFound, "", false}, Read::missing()},
        {{SecretStatus::interactionNotAllowed, "", true}, Read::locked()},
        {{SecretStatus::interactionNotAllowed, "", false}, Read::authorizationRequired()},
        {{SecretStatus::authFailed, "", false}, Read::authorizationRequired()},
        {{SecretStatus::userCanceled, "", false}, Read::authorizationRequired()},
        {{SecretStatus::notAvailable, "", false}, Read::failed(-25291)},
        {{SecretStatus::ioFailure, "", false}, Read::failed(-36)},
        {{SecretStatus::internalFailure, "", false}, Read::failed(-26276)},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(credentialReadFromLookup(item.lookup), item.expected)
            << item.lookup.status << " " << item.lookup.secret << " → "
            << describe(credentialReadFromLookup(item.lookup));
    }
}

// The names fall into groups: no bus or service to talk to, access refused, and a connection that
// broke or did not answer in time. Names without a rule of their own, such as UnknownMethod, end
// as internalFailure, so an unfamiliar error is still reported as an error and not as a missing
// item.
TEST(NativeCredentialStore, busAndServiceErrorsMapToStatuses) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"org.freedesktop.DBus.Error.ServiceUnknown", SecretStatus::notAvailable},
        {"org.freedesktop.DBus.Error.NameHasNoOwner", SecretStatus::notAvailable},
        {"org.freedesktop.DBus.Error.NoServer", SecretStatus::notAvailable},
        {"org.freedesktop.DBus.Error.FileNotFound", SecretStatus::notAvailable},
        {"org.freedesktop.DBus.Error.Spawn.ChildExited", SecretStatus::notAvailable},
        {"org.freedesktop.DBus.Error.Spawn.ExecFailed", SecretStatus::notAvailable},
        {"org.freedesktop.DBus.Error.AccessDenied", SecretStatus::authFailed},
        {"org.freedesktop.DBus.Error.AuthFailed", SecretStatus::authFailed},
        {"org.freedesktop.DBus.Error.NoReply", SecretStatus::ioFailure},
        {"org.freedesktop.DBus.Error.Timeout", SecretStatus::ioFailure},
        {"org.freedesktop.DBus.Error.Disconnected", SecretStatus::ioFailure},
        {"org.freedesktop.Secret.Error.IsLocked", SecretStatus::interactionNotAllowed},
        {"org.freedesktop.Secret.Error.NoSuchObject", SecretStatus::itemNotFound},
        {"org.freedesktop.Secret.Error.NoSession", SecretStatus::internalFailure},
        {"org.freedesktop.DBus.Error.UnknownMethod", SecretStatus::internalFailure},
        {"org.gtk.GDBus.UnmappedGError.Quark._g_2dio_2derror_2dquark.Code0", SecretStatus::internalFailure},
        {"", SecretStatus::internalFailure},
    };
    for (const auto& [name, status] : cases) {
        EXPECT_EQ(secretStatusForErrorName(name), status) << name;
    }
}

// Three sentences are compared word for word, because they are what the user reads; changing the
// wording means changing it here too.
TEST(NativeCredentialStore, failureSentencesSayWhatToDo) {
    EXPECT_EQ(
        credentialFailureSentence(SecretStatus::notAvailable),
        "No secret service is running, so the key cannot be kept. Start your desktop's keyring (such as "
        "GNOME Keyring or KWallet) and try again.");
    EXPECT_EQ(credentialFailureSentence(SecretStatus::interactionNotAllowed),
              "Your keyring is locked. Unlock it and try again.");
    // An unknown status has no words of its own, so its number goes into the text.
    EXPECT_EQ(credentialFailureSentence(-99), "Your keyring reported an error (status -99). Try again.");
    // These statuses must not fall through to the general sentence, which is recognised by the
    // word "status" that it contains.
    for (const std::int32_t status :
         {SecretStatus::ioFailure, SecretStatus::invalidValue, SecretStatus::userCanceled,
          SecretStatus::authFailed, SecretStatus::itemNotFound, SecretStatus::decode}) {
        const std::string sentence = credentialFailureSentence(status);
        EXPECT_EQ(sentence.back(), '.') << status;
        EXPECT_EQ(sentence.find("status"), std::string::npos)
            << status << ": a known status has its own words";
    }
}

TEST(NativeCredentialStore, theMemoryStoreKeepsItemsApartAndTheSharedStoreOfATestRunIsInMemory) {
    auto store = NativeCredentialStore::memory();
    EXPECT_EQ(store->read(kService, kAccount, false), Read::missing());
    EXPECT_TRUE(store->write("k1", kService, kAccount, false));
    EXPECT_TRUE(store->write("k2", "com.zavlib.mac.a251", kAccount, true));
    // Interactive reads bypass the cache, as the step table shows, so these answers come from the
    // memory backend and not from what the write left in the cache.
    EXPECT_EQ(store->read(kService, kAccount, true), Read::available("k1"));
    EXPECT_EQ(store->read("com.zavlib.mac.a251", kAccount, true), Read::available("k2"));
    EXPECT_TRUE(store->write("k3", kService, kAccount, false));
    EXPECT_EQ(store->read(kService, kAccount, true), Read::available("k3"));
    EXPECT_TRUE(store->remove(kService, kAccount));
    EXPECT_EQ(store->read(kService, kAccount, true), Read::missing());
    // The item is already gone, and removing it still counts as success: what matters is that it
    // is not there afterwards.
    EXPECT_TRUE(store->remove(kService, kAccount));
    // Gives the reason for a refusal, where write would answer just false.
    EXPECT_EQ(store->writeReportingStatus("", kService, kAccount, false), SecretStatus::invalidValue);

    // Two memory stores share nothing.
    auto other = NativeCredentialStore::memory();
    EXPECT_EQ(other->read("com.zavlib.mac.a251", kAccount, true), Read::missing());

    // Has to stop the test if it fails, because the lines below write to the shared store, which
    // is expected to be in memory only during a test run.
    ASSERT_TRUE(isTestRun());
    NativeCredentialStore& shared = NativeCredentialStore::shared();
    // Comparing addresses shows that it is one store for the whole process, so what is written
    // there can be seen by other tests.
    EXPECT_EQ(&shared, &NativeCredentialStore::shared());
    // Even with the session bus pointed nowhere, the test run's shared store keeps what it is given.
    const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied into a string because the pointer from getenv may no longer be valid after setenv
    // changes the variable.
    const std::optional<std::string> saved = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    // These checks use EXPECT, so a failure does not leave the test before the environment is put
    // back below.
    EXPECT_TRUE(shared.write("in memory", kService, "shared-test", false));
    EXPECT_EQ(shared.read(kService, "shared-test", true), Read::available("in memory"));
    // The shared store outlives this test, so the item is taken out again.
    EXPECT_TRUE(shared.remove(kService, "shared-test"));
    if (saved) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", saved->c_str(), 1);
    } else {
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
}

// The real secret store: a private session bus (dbus-run-session, with no services it could start by
// itself) and gnome-keyring started on it, with its keyrings in a folder of the test run.
class SecretServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both programs are optional on a build machine, so a missing one skips the test and does
        // not fail it.
        if (!findExecutable("dbus-run-session") || !findExecutable("gnome-keyring-daemon")) {
            GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";
        }
        folder_ = testRunFolder() / "secret-service";
        // Clears what an earlier run left in this folder, since an old keyring file would bring
        // old items or another password with it.
        fs::remove_all(folder_);
        for (const char* name : {"data", "runtime", "home"}) {
            fs::create_directories(folder_ / name);
            // Gives access to the owner alone, which the XDG base directory rules demand for the
            // runtime folder.
            fs::permissions(folder_ / name, fs::perms::owner_all);
        }
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the bus reads it. The configuration names no service folder, so the bus
        // cannot start a secret service on its own, which the first part of the test relies on.
        // With tmpdir the bus picks its own socket name, and so the address has to be read back.
        std::ofstream(folder_ / "session.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>\n"
               "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";

        ChildProcessOptions busOptions;
        // dbus-run-session starts further processes, the bus daemon and the shell; a process group
        // of their own holds them together.
        busOptions.ownProcessGroup = true;
        busOptions.environment = environment();
        const fs::path addressFile = folder_ / "address";
        // The argument after the shell script becomes its $0, which passes the file path without
        // quoting it into the script. The bus lives as long as the command it runs, so the sleep
        // keeps it up and also limits it to 600 seconds.
        bus_.emplace("dbus-run-session",
                     std::vector<std::string>{
                         "--config-file=" + (folder_ / "session.conf").string(), "--", "/bin/sh", "-c",
                         "echo \"$DBUS_SESSION_BUS_ADDRESS\" > \"$0\"; exec sleep 600", addressFile.string()},
                     busOptions);
        // Until the bus has written its address, or has ended (it could not start here).
        for (int round = 0; round < 6'000 && address_.empty() && !bus_->poll(); ++round) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::ifstream file(addressFile);
            std::getline(file, address_);
        }
        if (address_.empty()) {
            GTEST_SKIP() << "the private session bus did not start";
        }
        if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
            savedAddress_ = old;
        }
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }

    void TearDown() override {
        // The keyring goes first because it is connected to the bus.
        keyring_.reset();
        bus_.reset();
        if (savedAddress_) {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", savedAddress_->c_str(), 1);
        } else {
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        }
    }

    // Points both child processes at folders of this test. gnome-keyring keeps its files below
    // XDG_DATA_HOME, so the keyrings of whoever runs the test are not touched.
    std::vector<std::pair<std::string, std::string>> environment() const {
        return {{"XDG_DATA_HOME", (folder_ / "data").string()},
                {"XDG_RUNTIME_DIR", (folder_ / "runtime").string()},
                {"HOME", (folder_ / "home").string()}};
    }

    // Starts gnome-keyring with an unlocked login keyring; false when it does not come up.
    bool startKeyring() {
        ChildProcessOptions options;
        options.ownProcessGroup = true;
        options.environment = environment();
        options.environment.emplace_back("DBUS_SESSION_BUS_ADDRESS", address_);
        // With --unlock the daemon reads the password of the login keyring from its standard input
        // and creates that keyring if needed, so no prompt is involved.
        options.standardInput = "test password";
        keyring_.emplace("gnome-keyring-daemon",
                         std::vector<std::string>{"--foreground", "--unlock", "--components=secrets"},
                         options);
        // Any status other than notAvailable means that the service answers, even if it is just
        // that the probe item does not exist. The pauses add up to 200 times 50 ms, so it gives up
        // after about 10 seconds.
        for (int round = 0; round < 200; ++round) {
            if (lookupSecret(kService, "probe", false).status != SecretStatus::notAvailable) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // True when `text` appears in any file below `folder`.
    static bool appearsInFiles(const fs::path& folder, const std::string& text) {
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::end(it);
             it.increment(error)) {
            if (!it->is_regular_file()) {
                continue;
            }
            std::ifstream file(it->path(), std::ios::binary);
            const std::string content((std::istreambuf_iterator<char>(file)),
                                      std::istreambuf_iterator<char>());
            if (content.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // Root of everything the fixture writes: configuration, address file and the three folders
    // given to the children.
    fs::path folder_;
    // Empty until the bus has reported. SetUp puts it into the environment of the test process and
    // startKeyring passes it to the daemon, so the two meet on the same bus.
    std::string address_;
    std::optional<std::string> savedAddress_;
    // Optional because the processes start late: the bus in SetUp, the keyring only when the test
    // asks for it.
    std::optional<ChildProcess> bus_;
    std::optional<ChildProcess> keyring_;
};

TEST_F(SecretServiceTest, storesReadsLocksAndRemovesInGnomeKeyring) {
    // No secret service on the bus yet: storing fails and says why.
    auto early = NativeCredentialStore::secretService();
    const std::int32_t unavailable = early->writeReportingStatus("early key", kService, kAccount, false);
    EXPECT_EQ(unavailable, SecretStatus::notAvailable);
    EXPECT_NE(credentialFailureSentence(unavailable).find("No secret service is running"), std::string::npos);
    // The failure is now cached in `early`, and later quiet reads on it would repeat it even with
    // a running keyring. The rest of the test therefore uses new stores.
    EXPECT_EQ(early->read(kService, kAccount, false), Read::failed(SecretStatus::notAvailable));

    if (!startKeyring()) {
        GTEST_SKIP() << "gnome-keyring-daemon did not start on the private bus";
    }
    // The process id makes the value differ between runs, so the later search through the files
    // cannot hit something left by another run.
    const std::string secret = "fs-" + std::to_string(::getpid()) + "-Zq7xW2";

    auto store = NativeCredentialStore::secretService();
    // Caches missing in this store; the writes below have to replace that entry.
    EXPECT_EQ(store->read(kService, kAccount, false), Read::missing());
    EXPECT_TRUE(store->write(secret + "-old", kService, kAccount, false));
    EXPECT_TRUE(store->write(secret, kService, kAccount, true)) << "a second write updates the item";
    // A new store has no cache: these answers come from the keyring.
    EXPECT_EQ(NativeCredentialStore::secretService()->read(kService, kAccount, false),
              Read::available(secret));
    // The same account under another service must not find the item.
    EXPECT_EQ(NativeCredentialStore::secretService()->read("com.zavlib.mac.a251", kAccount, false),
              Read::missing());
    // Asks the service directly, below the store and its cache, and so confirms what was really
    // saved.
    EXPECT_EQ(lookupSecret(kService, kAccount, false).secret, secret);

    // Bytes that are not UTF-8 read as a decoding failure.
    ASSERT_EQ(storeSecret(kService, "binary", std::string("\xff\xfe\x00\x01", 4), "binary"),
              SecretStatus::success);
    // The item was saved with storeSecret, past the store, and with an explicit length of 4,
    // because the zero byte would otherwise cut the string short. The byte 0xFF cannot occur in
    // UTF-8.
    EXPECT_EQ(NativeCredentialStore::secretService()->read(kService, "binary", false),
              Read::failed(SecretStatus::decode));

    // Removing deletes the item; removing again is fine.
    EXPECT_TRUE(store->remove(kService, "binary"));
    // A new store again, since the one that removed the item would answer from its cache.
    EXPECT_EQ(NativeCredentialStore::secretService()->read(kService, "binary", true), Read::missing());
    EXPECT_TRUE(store->remove(kService, "binary"));

    // The secret lives only in the keyring's own encrypted file, never in a plain file of ours.
    EXPECT_FALSE(appearsInFiles(testRunFolder(), secret));

    // A locked keyring: a quiet read says so; the store that already read the secret keeps answering it.
    EXPECT_EQ(store->read(kService, kAccount, false), Read::available(secret));
    // Must succeed for the remaining checks to mean anything, hence ASSERT.
    ASSERT_EQ(lockDefaultKeyring(), SecretStatus::success);
    // Has no cache yet, unlike `store`, which still holds the secret from its write. The two show
    // the same locked keyring from both sides.
    auto fresh = NativeCredentialStore::secretService();
    EXPECT_EQ(fresh->read(kService, kAccount, false), Read::locked());
    // This second quiet read repeats the lock that the first one cached.
    EXPECT_EQ(fresh->read(kService, kAccount, false), Read::locked());
    EXPECT_EQ(store->read(kService, kAccount, false), Read::available(secret));
    // Unlocking needs the desktop's prompt, which this session cannot show: the answer is a refusal, and
    // a store that knew the secret keeps it.
    EXPECT_EQ(fresh->read(kService, kAccount, true), Read::authorizationRequired());
    // An interactive read does ask the keyring, and gets the same refusal as `fresh`, but a
    // refusal does not replace a secret that is already known.
    EXPECT_EQ(store->read(kService, kAccount, true), Read::available(secret));
}

} // namespace
} // namespace zav
