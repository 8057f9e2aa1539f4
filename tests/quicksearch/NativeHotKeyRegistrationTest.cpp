/*
 * Checks how a registration turns shortcut requests into grabs and releases on a desktop backend,
 * and how presses and late answers come back. The registration owns the fake backend, while the
 * fixture keeps a plain pointer to it for firing presses and answers. Grabs and releases are
 * written to a record that belongs to the fixture, so they can still be read once the backend is
 * gone. A press waits in a manual queue until the test runs it; an answer takes effect at once.
 */
#include "quicksearch/NativeHotKeyRegistration.h"
#include "QuickSearchTestSupport.h"
#include "platform/ManualMainQueue.h"

#include <gtest/gtest.h>

#include <set>

namespace zav {
namespace {

using quicksearch_test::SystemHotKeys;

// A desktop that grants what is not taken, records every grab and release, and answers later when
// told to ask.
struct DesktopRecord {
    // Holds refused requests as well as granted ones, in the order they were made.
    std::vector<NativeHotKey> grabs;
    int releases = 0;
    bool held = false;
};

class FakeBackend final : public GlobalShortcutBackend {
public:
    explicit FakeBackend(DesktopRecord& record)
        : record_(record) {}
    // Fails the running test if the registration lets its backend go while a shortcut is still
    // held.
    ~FakeBackend() override { EXPECT_FALSE(record_.held) << "released before it went"; }

    // Marks the shortcut as held before deciding, so even a refusal leaves held true until
    // release() is called. That is how the tests see that a refused grab is cleaned up. A taken
    // shortcut is refused even when asks is set.
    Grant grab(const NativeHotKey& hotKey) override {
        record_.grabs.push_back(hotKey);
        record_.held = true;
        if (taken.contains(hotKey.stateValue())) {
            return Grant::refused;
        }
        return asks ? Grant::asked : Grant::granted;
    }
    // Counts calls even when nothing is held, so a needless second release shows up in the total.
    void release() override {
        ++record_.releases;
        record_.held = false;
    }
    // Calls the callback whether or not a shortcut is held, which lets a test press one that was
    // already released.
    void press() { onPress(); }
    void answer(bool granted) { onAnswer(granted); }

    std::set<std::string> taken;
    bool asks = false;

private:
    DesktopRecord& record_;
};

class NativeHotKeyRegistrationTest : public ::testing::Test {
protected:
    // The pointer is taken before ownership moves into the registration. It is valid only until
    // the registration is dropped.
    NativeHotKeyRegistration& make() {
        auto owned = std::make_unique<FakeBackend>(record);
        backend = owned.get();
        registration =
            std::make_unique<NativeHotKeyRegistration>(std::move(owned), queue, [this] { ++presses; });
        return *registration;
    }

    ManualMainQueue queue;
    // Must outlive the registration, whose backend writes here while it is being destroyed;
    // members are destroyed in reverse order of declaration.
    DesktopRecord record;
    FakeBackend* backend = nullptr;
    std::unique_ptr<NativeHotKeyRegistration> registration;
    int presses = 0;
};

const NativeHotKey kControlOptionK{40, NativeHotKey::kControl | NativeHotKey::kOption};

TEST_F(NativeHotKeyRegistrationTest, aNewRegistrationHoldsNothing) {
    NativeHotKeyRegistration& hotKey = make();
    EXPECT_FALSE(hotKey.active());
    EXPECT_FALSE(hotKey.failure());
    EXPECT_TRUE(hotKey.isAvailable());
    EXPECT_TRUE(record.grabs.empty());
}

TEST_F(NativeHotKeyRegistrationTest, theSameCombinationTwiceGrabsOnceAndAChangePassesThroughEmpty) {
    NativeHotKeyRegistration& hotKey = make();
    EXPECT_TRUE(hotKey.registerHotKey(NativeHotKey::optionSpace()));
    // Asking again for the active shortcut succeeds without reaching the backend: still one grab
    // and no release.
    EXPECT_TRUE(hotKey.registerHotKey(NativeHotKey::optionSpace()));
    EXPECT_EQ(record.grabs.size(), 1u);
    EXPECT_EQ(record.releases, 0);
    EXPECT_EQ(hotKey.active(), NativeHotKey::optionSpace());

    EXPECT_TRUE(hotKey.registerHotKey(kControlOptionK));
    EXPECT_EQ(record.grabs, (std::vector<NativeHotKey>{NativeHotKey::optionSpace(), kControlOptionK}));
    EXPECT_EQ(record.releases, 1);
    EXPECT_EQ(hotKey.active(), kControlOptionK);

    hotKey.unregister();
    EXPECT_FALSE(hotKey.active());
    EXPECT_FALSE(record.held);
    hotKey.unregister(); // nothing held: nothing released again
    EXPECT_EQ(record.releases, 2);
}

TEST_F(NativeHotKeyRegistrationTest, aRefusalOrAConflictAnswersFalseAndTheOldShortcutIsGone) {
    NativeHotKeyRegistration& hotKey = make();
    ASSERT_TRUE(hotKey.registerHotKey(NativeHotKey::optionSpace()));
    backend->taken = {kControlOptionK.stateValue()};
    EXPECT_FALSE(hotKey.registerHotKey(kControlOptionK));
    EXPECT_FALSE(hotKey.active());
    // The fake sets held on a refusal too, so false here means the registration released the
    // refused grab.
    EXPECT_FALSE(record.held);
    EXPECT_EQ(hotKey.failure(), NativeHotKeyRegistration::Failure::refused);

    ASSERT_TRUE(hotKey.registerHotKey(NativeHotKey::optionSpace()));
    const SystemHotKeys reserved(nlohmann::json::array(
        {{{"enabled", true}, {"code", 96u}, {"modifiers", std::uint32_t{NativeHotKey::kControl}}}}));
    // Three grabs have been made by now: Option-Space, the refused one and Option-Space again. The
    // conflict must leave the count at three, yet still give up the shortcut held before it.
    const std::size_t grabs = record.grabs.size();
    EXPECT_FALSE(hotKey.registerHotKey({96, NativeHotKey::kControl}));
    EXPECT_EQ(record.grabs.size(), grabs); // a reserved shortcut is never asked for
    EXPECT_FALSE(hotKey.active());
    EXPECT_FALSE(record.held);
    EXPECT_EQ(hotKey.failure(), NativeHotKeyRegistration::Failure::conflict);

    // Presses of a released shortcut do nothing.
    backend->press();
    queue.runPending();
    EXPECT_EQ(presses, 0);
}

TEST_F(NativeHotKeyRegistrationTest, aPressRunsPressedAfterTheCurrentEvent) {
    NativeHotKeyRegistration& hotKey = make();
    ASSERT_TRUE(hotKey.registerHotKey(NativeHotKey::optionSpace()));
    backend->press();
    EXPECT_EQ(presses, 0);
    queue.runPending();
    EXPECT_EQ(presses, 1);
    // Two presses waiting in the queue are not merged into one: 1 + 2 gives 3.
    backend->press();
    backend->press();
    queue.runPending();
    EXPECT_EQ(presses, 3);
}

TEST_F(NativeHotKeyRegistrationTest, aDesktopThatAsksAnswersLaterAndTheAnswerUpdatesActive) {
    NativeHotKeyRegistration& hotKey = make();
    int changes = 0;
    hotKey.onChanged = [&] { ++changes; };
    backend->asks = true;
    EXPECT_TRUE(hotKey.registerHotKey(NativeHotKey::optionSpace()));
    // A shortcut the desktop is still asking about already counts as active, before any answer has
    // come.
    EXPECT_EQ(hotKey.active(), NativeHotKey::optionSpace());
    backend->answer(true);
    EXPECT_EQ(hotKey.active(), NativeHotKey::optionSpace());
    EXPECT_EQ(changes, 1);

    EXPECT_TRUE(hotKey.registerHotKey(kControlOptionK));
    backend->answer(false);
    EXPECT_FALSE(hotKey.active());
    EXPECT_FALSE(record.held);
    EXPECT_EQ(hotKey.failure(), NativeHotKeyRegistration::Failure::refused);
    EXPECT_EQ(changes, 2);
    // A late answer after unregistering changes nothing.
    EXPECT_TRUE(hotKey.registerHotKey(kControlOptionK));
    hotKey.unregister();
    backend->answer(true);
    // Still 2 after another registration, an unregister() and a late answer, so neither of those
    // calls reports a change; the two earlier counts came from the answers.
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(hotKey.active());
}

TEST_F(NativeHotKeyRegistrationTest, droppingTheRegistrationReleasesItAndSilencesPostedPresses) {
    NativeHotKeyRegistration& hotKey = make();
    ASSERT_TRUE(hotKey.registerHotKey(NativeHotKey::optionSpace()));
    backend->press();
    // Destroys the backend as well, so from here on hotKey and backend dangle and only the record
    // may be read. The press is still in the queue and must find nothing to call.
    registration.reset();
    EXPECT_FALSE(record.held);
    EXPECT_EQ(record.releases, 1);
    queue.runPending();
    EXPECT_EQ(presses, 0);
}

TEST_F(NativeHotKeyRegistrationTest, withoutGlobalShortcutsEveryRegistrationFailsAsUnavailable) {
    // Built directly because make() passes a backend, and a null one is the case under test.
    NativeHotKeyRegistration hotKey(nullptr, queue, [this] { ++presses; });
    EXPECT_FALSE(hotKey.isAvailable());
    EXPECT_FALSE(hotKey.registerHotKey(NativeHotKey::optionSpace()));
    EXPECT_FALSE(hotKey.active());
    EXPECT_EQ(hotKey.failure(), NativeHotKeyRegistration::Failure::unavailable);
    EXPECT_STREQ(
        NativeHotKeyRegistration::kUnavailableSentence,
        "This desktop offers no global shortcuts. Open quick search from the tray icon or the window.");
    // With no backend there is nothing to release; the call merely has to return.
    hotKey.unregister();
}

} // namespace
} // namespace zav
