/*
 * Drives the sidebar's edit and delete requests with scripted dialog answers and checks the
 * model's pools afterwards, then starts the menu's organize command and waits for its log entry.
 * Both tests act through a life object over the window controller, which the second builds itself
 * from an altered environment. An answer has to be queued before the command that asks for it.
 */
#include "ShellLifeFixture.h"

#include <QLineEdit>

namespace zav {
namespace {

using testing::ShellLifeFixture;

// The window's pool commands (the sidebar's pool menu and the library menu's Auto-organize) run the
// Organize page's dialogs in the composed application.
class WorkspacePoolCommands : public ShellLifeFixture {};

TEST_F(WorkspacePoolCommands, theSidebarsEditAndDeleteOpenTheBoardsDialogs) {
    openLife();
    ASSERT_NE(controller->poolBoard, nullptr);
    const std::string pool = *model->createCustomPool("Drones");

    // The answer is a callback because it must type the new name before it returns response 0. If
    // the field were not found, the pool would keep the name "Drones" and the name check below
    // would fail.
    prompts.answers.push_back([](const NativeAlert& alert) {
        if (auto* name = alert.accessory ? alert.accessory->findChild<QLineEdit*>(QStringLiteral("poolEditName")) : nullptr) {
            name->setText(QStringLiteral("Hums"));
        }
        return alertResponse(0);
    });
    controller->editSidebarPool(QString::fromStdString(pool));
    ASSERT_FALSE(prompts.alerts.empty());
    EXPECT_EQ(prompts.alerts.back().messageText, QStringLiteral("Edit pool"));
    EXPECT_EQ(model->poolName(pool), "Hums");

    prompts.answer(alertResponse(0));
    controller->deleteSidebarPool(QString::fromStdString(pool));
    EXPECT_EQ(prompts.alerts.back().messageText, QStringLiteral("Delete the pool \u2018Hums\u2019?"));
    for (const nlohmann::json& entry : model->poolList()) {
        EXPECT_NE(entry[0], pool);
    }
    // The catch-all pool is never offered for deletion.
    const std::size_t asked = prompts.alerts.size();
    controller->deleteSidebarPool(QStringLiteral("misc"));
    // The number of alerts is compared because the last message would still be the one about
    // "Hums" if nothing new had been asked.
    EXPECT_EQ(prompts.alerts.size(), asked);
}

TEST_F(WorkspacePoolCommands, autoOrganizeOfTheMenusRunsThePoolSuggestionsWithoutAHookOfItsOwn) {
    open(nlohmann::json{{"native:setup-version", 2}});
    environment = makeEnvironment();
    // With the hook empty, the log entry awaited below has to come from the route taken without
    // it.
    environment.library.findNewPools = nullptr;
    life = std::make_unique<WorkspaceLife>(*controller, environment);
    const std::size_t logged = model->activity().log().size();
    life->library.autoOrganizeFromMenu();
    ASSERT_TRUE(queue.runUntil([&] { return model->activity().log().size() > logged; }));
    EXPECT_EQ(model->activity().log().back().title, "Finding new pools");
}

} // namespace
} // namespace zav
