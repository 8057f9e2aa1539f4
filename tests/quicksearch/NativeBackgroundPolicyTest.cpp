/*
 * Checks the rules for staying in the background, which are kept as loosely typed values in the
 * model's state, and how they drive the login item. The readers are tested on plain JSON. The
 * model tests go through the calls that store the choice or migrate an older one, then read the
 * values back. A fake login item records each change it is asked for and fails when told to, which
 * shows both whether it was asked and that stored values do not depend on its success.
 */
#include "quicksearch/NativeBackgroundPolicy.h"
#include "BackgroundFakes.h"
#include "model/ModelFixture.h"

#include <gtest/gtest.h>

namespace zav {
namespace {

using NativeBackgroundPolicy::Status;
using testing::FakeLoginItem;

TEST(NativeBackgroundPolicy, theReadersCountOnlyValuesOfTheirType) {
    struct Case {
        nlohmann::json state;
        bool keeps;
        bool consent;
        bool asks;
    };
    // Consent must be an integer of at least 1, so 0, -1, "1" and 1.0 don't count. Keeping on
    // running needs consent and a keep-running value of true. The question on quitting is dropped
    // by consent, whatever keep-running says, or by a prompt-seen value of true; "yes" is not
    // enough. A state that is an array reads like an empty one.
    const std::vector<Case> cases = {
        {nlohmann::json::object(), false, false, true},
        {{{"native:keep-running", true}}, false, false, true},
        {{{"native:keep-running", true}, {"native:background-prompt-seen", true}}, false, false, false},
        {{{"native:background-consent", 1}, {"native:keep-running", false}}, false, true, false},
        {{{"native:background-consent", 1}, {"native:keep-running", true}}, true, true, false},
        {{{"native:background-consent", 3}, {"native:keep-running", true}}, true, true, false},
        {{{"native:background-consent", 0}, {"native:keep-running", true}}, false, false, true},
        {{{"native:background-consent", -1}, {"native:keep-running", true}}, false, false, true},
        {{{"native:background-consent", "1"}, {"native:keep-running", true}}, false, false, true},
        {{{"native:background-consent", 1.0}, {"native:keep-running", true}}, false, false, true},
        {{{"native:background-consent", 1}, {"native:keep-running", "true"}}, false, true, false},
        {{{"native:background-prompt-seen", "yes"}}, false, false, true},
        {nlohmann::json::array(), false, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NativeBackgroundPolicy::keepsRunning(c.state), c.keeps) << c.state.dump();
        EXPECT_EQ(NativeBackgroundPolicy::hasConsent(c.state), c.consent) << c.state.dump();
        EXPECT_EQ(NativeBackgroundPolicy::shouldAskOnQuit(c.state), c.asks) << c.state.dump();
    }
    // Consent as the stored file gives it back (an unsigned number).
    EXPECT_TRUE(
        NativeBackgroundPolicy::hasConsent(nlohmann::json::parse(R"({"native:background-consent": 1})")));
}

TEST(NativeBackgroundPolicy, theStatusFollowsTheLoginItemOnlyInBackgroundMode) {
    const nlohmann::json on = {{"native:background-consent", 1}, {"native:keep-running", true}};
    FakeLoginItem login;
    struct Case {
        LoginItem::Status reported;
        Status status;
    };
    // Two reports, notRegistered and notFound, give the same status, since in both cases the app
    // does not open at login.
    for (const Case& c : {Case{LoginItem::Status::enabled, Status::ready},
                          Case{LoginItem::Status::requiresApproval, Status::needsApproval},
                          Case{LoginItem::Status::notRegistered, Status::notAtLogin},
                          Case{LoginItem::Status::notFound, Status::notAtLogin}}) {
        login.reported = c.reported;
        EXPECT_EQ(NativeBackgroundPolicy::status(on, login), c.status);
        // Without consent the status is off for each of the four reports, even enabled.
        EXPECT_EQ(NativeBackgroundPolicy::status({{"native:keep-running", true}}, login), Status::off);
    }
}

class BackgroundPolicyModel : public testing::ModelFixture {
protected:
    void SetUp() override { open(); }

    // Begins each test as not registered and without a failure, because gtest builds a new fixture
    // object for every test.
    FakeLoginItem login;
};

TEST_F(BackgroundPolicyModel, recordingTheChoiceWritesThreeValuesThenSetsTheLoginItem) {
    // When the login item is asked, the three values are already stored.
    int checks = 0;
    // The fake calls this before it answers, so it sees the state as it is at the moment of
    // asking. Keep-running is only checked for being there, because it is true in the first call
    // and false in the second.
    login.onSet = [&] {
        ++checks;
        EXPECT_TRUE(model->stateValue("native:keep-running"));
        EXPECT_EQ(*model->stateValue("native:background-consent"), 1);
        EXPECT_EQ(*model->stateValue("native:background-login-v1"), true);
    };
    // The result is an optional failure, so an empty one means success.
    ASSERT_FALSE(NativeBackgroundPolicy::setKeepRunning(true, *model, login));
    EXPECT_EQ(*model->stateValue("native:keep-running"), true);
    EXPECT_EQ(*model->stateValue("native:background-consent"), 1);
    EXPECT_EQ(*model->stateValue("native:background-login-v1"), true);
    EXPECT_EQ(login.changes, std::vector<bool>{true});
    EXPECT_TRUE(NativeBackgroundPolicy::keepsRunning(model->state()));

    // The fake still records the request and runs the hook, then returns this failure without
    // changing its status.
    login.failure = Failure("Could not turn off opening at login.");
    const auto failure = NativeBackgroundPolicy::setKeepRunning(false, *model, login);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), "Could not turn off opening at login.");
    // The choice stays stored even though the login item could not follow.
    EXPECT_EQ(*model->stateValue("native:keep-running"), false);
    EXPECT_EQ(login.changes, (std::vector<bool>{true, false}));
    // Turning the mode off leaves the consent at 1, so quitting does not ask again.
    EXPECT_FALSE(NativeBackgroundPolicy::shouldAskOnQuit(model->state()));
    // Makes sure that the hook ran for both calls; otherwise its checks could be skipped unseen.
    EXPECT_EQ(checks, 2);
}

TEST_F(BackgroundPolicyModel, theLaunchMigrationTurnsOpeningAtLoginOnOnce) {
    // Outside background mode nothing happens.
    NativeBackgroundPolicy::migrateLoginItem(*model, login);
    // No mark is stored either, so the migration can still happen once background mode is on.
    EXPECT_EQ(model->stateValue("native:background-login-v1"), nullptr);
    EXPECT_TRUE(login.changes.empty());

    model->setStateValue("native:background-consent", 1);
    model->setStateValue("native:keep-running", true);
    NativeBackgroundPolicy::migrateLoginItem(*model, login);
    EXPECT_EQ(*model->stateValue("native:background-login-v1"), true);
    EXPECT_EQ(login.changes, std::vector<bool>{true});
    // Once only: the person may have removed the item since.
    login.reported = LoginItem::Status::notRegistered;
    // The stored mark decides this alone: the item is not registered, and still no change is asked
    // for.
    NativeBackgroundPolicy::migrateLoginItem(*model, login);
    EXPECT_EQ(login.changes, std::vector<bool>{true});

    // An item already there is left alone, and a failure is ignored.
    model->setStateValue("native:background-login-v1", "not a Boolean");
    // A mark that isn't a Boolean does not count as done, so here it is the enabled item that
    // prevents a second request.
    login.reported = LoginItem::Status::enabled;
    NativeBackgroundPolicy::migrateLoginItem(*model, login);
    EXPECT_EQ(login.changes, std::vector<bool>{true});
    // A mark of false does not count as done either, and with the item gone the migration asks
    // again.
    model->setStateValue("native:background-login-v1", false);
    login.reported = LoginItem::Status::notRegistered;
    login.failure = Failure("Could not turn on opening at login.");
    NativeBackgroundPolicy::migrateLoginItem(*model, login);
    EXPECT_EQ(login.changes, (std::vector<bool>{true, true}));
    // The mark is set although the request failed, so a later launch does not try again.
    EXPECT_EQ(*model->stateValue("native:background-login-v1"), true);
}

TEST(NativeBackgroundPolicy, onlyTheShippingIdentifierTouchesTheLoginItem) {
    FakeLoginItem login;
    // An empty result means no failure: for another identifier the call does nothing and reports
    // no problem.
    EXPECT_FALSE(setOpenAtLogin(true, login, "com.zavlib.mac.beta"));
    EXPECT_TRUE(login.changes.empty());
    // Set before the second foreign identifier, so a call that did reach the login item would
    // return this failure.
    login.failure = Failure("Could not turn on opening at login.");
    EXPECT_FALSE(setOpenAtLogin(true, login, "org.example"));
    const auto failure = setOpenAtLogin(true, login, "com.zavlib.mac");
    ASSERT_TRUE(failure);
    // The one recorded change comes from the last call, the only one with the shipping identifier.
    EXPECT_EQ(login.changes, std::vector<bool>{true});
}

} // namespace
} // namespace zav
