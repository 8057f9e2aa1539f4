/*
 * Tests how pools are renamed, recoloured, reset and deleted, from the colour text and the stored
 * edits up to the dialogs and the pool menu. The fixture stands in for the user: its alert hook
 * records what a dialog shows, fills in the prepared name and colour, and returns the chosen
 * button. A test therefore sets its answers first, calls the dialog function, and then reads both
 * the recorded texts and the model. The answers stay in force until they are changed, so later
 * steps in a test often build on earlier ones. The last test sends the same hooks through the page
 * to cover the route from its commands to the dialogs.
 */
#include "OrganizePageFixture.h"

#include "PoolTextsInEnglish.h"
#include "controls/dialogs/NativeAlert.h"
#include "controls/menus/NativeCommandMenu.h"
#include "pages/organize/PoolEditing.h"

#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>

namespace zav::testing {
namespace {


// The pool dialogs over a real model; the test answers each alert after filling its form.
class PoolEditing : public OrganizePageFixture {
protected:
    void SetUp() override {
        OrganizePageFixture::SetUp();
        // Counts the model's change notices. Tests compare with a count taken after their own
        // set-up, since that may raise notices too.
        model->onChange = [this] { ++modelChanges; };
        // Runs at the moment the alert would appear. The texts are kept in lists, so a test can
        // look at the last alert or see from the size that none was opened.
        prompts.present = [this](const NativeAlert& alert) {
            alerts.push_back(alert.messageText);
            informative.push_back(alert.informativeText);
            buttons.push_back(alert.buttonTitles());
            if (alert.accessory) {
                auto* name = alert.accessory->findChild<QLineEdit*>(QStringLiteral("poolEditName"));
                auto* well = alert.accessory->findChild<NativePoolColourWell*>(QStringLiteral("poolEditColour"));
                // What the form shows is read before anything is typed, otherwise the recorded
                // name would be the test's own. A field that is not found is recorded as no value.
                shownName = name ? std::optional(name->text()) : std::nullopt;
                shownColour = well ? std::optional(well->colour()) : std::nullopt;
                if (name != nullptr && typedName) {
                    name->setText(*typedName);
                }
                if (well != nullptr && pickedColour) {
                    // The colour goes in through the well's own choice, which asks the colour
                    // prompt below, so that path is tested too and not just the result.
                    well->choose();
                }
            }
            // The response is the button's position: in the edit dialog 0 is Save, 1 Cancel and 2
            // Reset; in the delete dialog 0 is Delete pool and 1 Cancel.
            return alertResponse(response);
        };
        prompts.chooseColour = [this](const QColor&, QWidget*) { return pickedColour; };
    }

    // Returns a null value if nothing is stored, so the caller needs no pointer check.
    nlohmann::json edits() const {
        const nlohmann::json* value = model->stateValue("zavlib:pooledits");
        return value ? *value : nlohmann::json();
    }

    PoolBoardPrompts prompts;
    // Starts at the first button, so a test that sets nothing confirms its dialog.
    int response = 0;
    // No value leaves the form's field as the dialog filled it. The same holds for the colour
    // below.
    std::optional<QString> typedName;
    std::optional<QColor> pickedColour;
    std::optional<QString> shownName;
    std::optional<QColor> shownColour;
    std::vector<QString> alerts;
    std::vector<QString> informative;
    std::vector<std::vector<QString>> buttons;
    int modelChanges = 0;
};

TEST(PoolColourText, isSRGBHexCutTowardZero) {
    struct Case {
        QColor colour;
        const char* text;
    };
    // Components are cut, not rounded: 0.5 * 255 = 127.5 becomes 7f and not 80, and 0.999 * 255 =
    // 254.7 becomes fe. The HSV and CMYK entries show that other colour models are converted to
    // RGB first.
    for (const Case& entry : {Case{QColor(255, 0, 0), "#ff0000"}, Case{QColor::fromRgbF(0.5F, 0.5F, 0.5F), "#7f7f7f"},
                              Case{QColor::fromRgbF(0.999F, 0.0039F, 1.0F), "#fe00ff"},
                              Case{QColor::fromHsv(120, 255, 255), "#00ff00"},
                              Case{QColor::fromCmykF(0, 0, 0, 1), "#000000"},
                              // Wide-gamut components stop at the edge of sRGB.
                              Case{QColor::fromRgbF(1.4F, -0.2F, 0.5F).toExtendedRgb(), "#ff007f"}}) {
        EXPECT_EQ(hexColourText(entry.colour).toStdString(), entry.text) << entry.colour.name().toStdString();
    }
    // An invalid colour does not turn into black; it takes the text of the system's accent colour.
    EXPECT_EQ(hexColourText(QColor()), hexColourText(systemAccentColour()));
}

TEST(PoolEditAnswer, saveKeepsTheNameAsTypedAndOtherKeysResetRemovesOnlyNameAndColour) {
    // One entry has a key that the dialog does not edit, and one is not an object at all, to show
    // what an edit keeps and what it replaces.
    nlohmann::json edits = {{"custom-1", {{"description", "Low hums"}, {"name", "Old"}}}, {"other", "not a dict"}};
    // Blank names (spaces and tabs) change nothing, also not the colour.
    EXPECT_FALSE(applyPoolEdit(edits, "custom-1", PoolEditChoice::save, QStringLiteral(" \t "), Qt::red));
    EXPECT_FALSE(applyPoolEdit(edits, "custom-1", PoolEditChoice::cancel, QStringLiteral("New"), Qt::red));
    EXPECT_EQ(edits["custom-1"]["name"], "Old");
    EXPECT_FALSE(edits["custom-1"].contains("color"));

    // The leading space and the line break are kept, so the blank test looks at the trimmed name
    // while the typed one is stored.
    ASSERT_TRUE(applyPoolEdit(edits, "custom-1", PoolEditChoice::save, QStringLiteral(" Drones\n2"), Qt::red));
    EXPECT_EQ(edits["custom-1"], (nlohmann::json{{"description", "Low hums"}, {"name", " Drones\n2"}, {"color", "#ff0000"}}));
    ASSERT_TRUE(applyPoolEdit(edits, "custom-1", PoolEditChoice::reset, {}, {}));
    // The entry survives the reset because its description remains. The entry "other" below has
    // nothing left once its name and colour go, and is removed as a whole.
    EXPECT_EQ(edits["custom-1"], (nlohmann::json{{"description", "Low hums"}}));
    // An entry that is not a dictionary is replaced; one left empty by Reset goes.
    ASSERT_TRUE(applyPoolEdit(edits, "other", PoolEditChoice::save, QStringLiteral("x"), Qt::blue));
    ASSERT_TRUE(applyPoolEdit(edits, "other", PoolEditChoice::reset, {}, {}));
    EXPECT_FALSE(edits.contains("other"));

    // A missing value and one of the wrong type both give an empty object, so an edit can look up
    // a pool's key without checking the type first.
    EXPECT_EQ(storedPoolEdits(nullptr), nlohmann::json::object());
    const nlohmann::json list = nlohmann::json::array({1, 2});
    EXPECT_EQ(storedPoolEdits(&list), nlohmann::json::object());
}

TEST(PoolDeleteTexts, countTheSoundsWithGroupingAndTheSingular) {
    // Kept in a named variable so that it lasts until the test ends and covers all the texts
    // below.
    const PoolTextsInEnglish english;
    EXPECT_EQ(deletePoolMessage("Drones"), QStringLiteral("Delete the pool \u2018Drones\u2019?"));
    EXPECT_EQ(deletePoolInformativeText(1, "Everything else"),
              QStringLiteral("Its 1 sound move to Everything else. The pool can't be brought back."));
    EXPECT_EQ(deletePoolInformativeText(1234, "Misc"),
              QStringLiteral("Its 1,234 sounds move to Misc. The pool can't be brought back."));
    // With no sounds there is nothing to move, so the sentence leaves out the number and the
    // target pool.
    EXPECT_EQ(deletePoolInformativeText(0, "Misc"), QStringLiteral("It has no sounds. The pool can't be brought back."));
}

TEST_F(PoolEditing, saveStoresNameAndColourAndRefreshesCancelAndBlankChangeNothing) {
    const std::string pool = *model->createCustomPool("Drones");
    // Stores a key that the dialog does not show, to check later that saving a name and colour
    // leaves it in place.
    model->setStateValue("zavlib:pooledits", {{pool, {{"description", "low hums"}}}});
    const int before = modelChanges;

    // A custom pool never recoloured opens with the accent colour; Cancel leaves everything.
    typedName = QStringLiteral("Hums");
    response = 1;
    // A name is typed and then Cancel is pressed, so the checks show that the typed text is
    // dropped and not merely that nothing was entered.
    editPool(*model, pool, prompts);
    EXPECT_EQ(shownName, QStringLiteral("Drones"));
    EXPECT_EQ(shownColour, systemAccentColour());
    EXPECT_EQ(buttons.back(), (std::vector<QString>{QStringLiteral("Save"), QStringLiteral("Cancel"), QStringLiteral("Reset")}));
    EXPECT_EQ(alerts.back(), QStringLiteral("Edit pool"));
    EXPECT_EQ(model->poolName(pool), "Drones");
    EXPECT_EQ(modelChanges, before);

    // Save with only blanks: nothing, also not the picked colour.
    typedName = QStringLiteral("   ");
    pickedColour = QColor(255, 0, 0);
    response = 0;
    editPool(*model, pool, prompts);
    EXPECT_EQ(model->poolName(pool), "Drones");
    // Empty means that no colour was ever stored for the pool, which differs from a stored colour
    // that equals the default.
    EXPECT_EQ(model->storedPoolColor(pool), "");

    // A leading blank stays part of the name; the picked colour is stored as text.
    typedName = QStringLiteral(" Hums");
    pickedColour = QColor::fromRgbF(0.5F, 0, 0);
    editPool(*model, pool, prompts);
    EXPECT_EQ(model->poolName(pool), " Hums");
    EXPECT_EQ(model->storedPoolColor(pool), "#7f0000");
    EXPECT_EQ(edits()[pool]["description"], "low hums");
    // Exactly one more than at the start: name and colour are saved as a single change, and the
    // cancelled and blank attempts before it raised none.
    EXPECT_EQ(modelChanges, before + 1);

    // The next dialog opens with what is stored.
    response = 1;
    editPool(*model, pool, prompts);
    // The fixture would type the same name again, but it reads the field first, so this is the
    // text that came from the store.
    EXPECT_EQ(shownName, QStringLiteral(" Hums"));
    EXPECT_EQ(shownColour, QColor(0x7f, 0, 0));
}

TEST_F(PoolEditing, resetBringsBackTheCatalogueNameAndColourAndFoldersOpenNoDialog) {
    std::string pool;
    // Looks for the first pool that is neither "misc" nor custom, because Reset needs a name and
    // colour of the catalogue's own to go back to. The first element of an entry is the pool's id.
    for (const nlohmann::json& entry : model->poolList()) {
        if (entry[0] != "misc" && !entry[0].get<std::string>().starts_with("custom-")) {
            pool = entry[0].get<std::string>();
            break;
        }
    }
    ASSERT_FALSE(pool.empty());
    // Read before the edit, so the test does not have to know the catalogue's texts and colours.
    const std::string name = model->poolName(pool);
    const std::string colour = model->poolColorHex(pool);
    typedName = QStringLiteral("Renamed");
    pickedColour = QColor(1, 2, 3);
    editPool(*model, pool, prompts);
    ASSERT_EQ(model->poolName(pool), "Renamed");
    ASSERT_EQ(model->poolColorHex(pool), "#010203");

    // Without these two lines the fixture would type the new name and colour again before pressing
    // Reset.
    typedName.reset();
    pickedColour.reset();
    response = 2;
    editPool(*model, pool, prompts);
    EXPECT_EQ(model->poolName(pool), name);
    EXPECT_EQ(model->poolColorHex(pool), colour);

    // The number of alerts stays the same, which shows that the call for a folder column returned
    // without asking.
    const std::size_t asked = alerts.size();
    editPool(*model, "folder:Doors", prompts);
    EXPECT_EQ(alerts.size(), asked);
}

TEST_F(PoolEditing, deleteAsksWithTheCountsAndNeverForMisc) {
    const PoolTextsInEnglish english;
    const auto items = setLibrary({"A/one.wav", "A/two.wav"});
    const std::string pool = *model->createCustomPool("Drones");
    const std::string empty = *model->createCustomPool("Empty");
    model->moveSoundsToPool({items[0].id}, pool);

    // The refusal comes before the question. An empty alert list is checked as well, because a
    // cancelled dialog would return false too.
    EXPECT_FALSE(confirmDeletePool(*model, "misc", prompts));
    EXPECT_TRUE(alerts.empty());

    response = 1; // Cancel
    EXPECT_FALSE(confirmDeletePool(*model, pool, prompts));
    EXPECT_EQ(alerts.back(), QStringLiteral("Delete the pool \u2018Drones\u2019?"));
    // The name of the target pool is taken from the model, so the expected text follows whatever
    // that pool is called.
    EXPECT_EQ(informative.back(), QStringLiteral("Its 1 sound move to ") + QString::fromStdString(model->poolName("misc")) +
                                      QStringLiteral(". The pool can't be brought back."));
    EXPECT_EQ(buttons.back(), (std::vector<QString>{QStringLiteral("Delete pool"), QStringLiteral("Cancel")}));
    EXPECT_EQ(model->poolName(pool), "Drones");

    response = 0;
    EXPECT_TRUE(confirmDeletePool(*model, pool, prompts));
    // The deleted pool's sound is not lost: it falls back to "misc", as the question announced.
    EXPECT_EQ(model->poolID(items[0]), "misc");
    EXPECT_TRUE(confirmDeletePool(*model, empty, prompts));
    EXPECT_EQ(informative.back(), QStringLiteral("It has no sounds. The pool can't be brought back."));
    for (const nlohmann::json& entry : model->poolList()) {
        EXPECT_NE(entry[0], pool);
        EXPECT_NE(entry[0], empty);
    }
}

TEST_F(PoolEditing, thePoolMenuListsItsItemsAndDeleteIsOffForMisc) {
    int edited = 0;
    int added = 0;
    int removed = 0;
    // The callbacks are given in the order edit, add, delete, and the counters below show that
    // each item reaches its own.
    const auto menu = makePoolMenu(QStringLiteral("Drones"), "custom-1",
                                   {[&] { ++edited; }, [&] { ++added; }, [&] { ++removed; }});
    EXPECT_EQ(menu->title(), QStringLiteral("Drones"));
    EXPECT_GE(menu->minimumWidth(), 240);
    QStringList titles;
    for (QAction* action : menu->actions()) {
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
        EXPECT_TRUE(action->isSeparator() || !action->icon().isNull());
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Rename and color\u2026"), QStringLiteral("New pool\u2026"),
                                   QStringLiteral("-"), QStringLiteral("Delete pool\u2026")}));
    // Separators are triggered too but have no callback, so each counter must end at exactly 1.
    for (QAction* action : menu->actions()) {
        action->trigger();
    }
    EXPECT_EQ(std::tuple(edited, added, removed), std::tuple(1, 1, 1));
    EXPECT_TRUE(menu->actions().back()->isEnabled());

    // Empty callbacks are enough here, as the items are only inspected and not triggered.
    const auto misc = makePoolMenu(QStringLiteral("Misc"), "misc", {});
    EXPECT_FALSE(misc->actions().back()->isEnabled());
    EXPECT_TRUE(misc->actions().front()->isEnabled());

    // A name with "&" is the menu's title as written, not a shortcut mark.
    const auto named = makePoolMenu(QStringLiteral("Nature & Weather"), "custom-2", {});
    EXPECT_EQ(menuItemTitle(*named->menuAction()), QStringLiteral("Nature & Weather"));
}

TEST_F(PoolEditing, theWindowsPoolCommandsReachThePagesDialogs) {
    // The page takes its hooks when it is built, so it is replaced by one that has them.
    page.reset();
    NativeOrganizeController::Hooks hooks;
    // Copies of the fixture's prompts, so dialogs opened by the page write to the same records and
    // use the same prepared answers.
    hooks.present = prompts.present;
    hooks.chooseColour = prompts.chooseColour;
    page = std::make_unique<NativeOrganizeController>(*model, queue, std::move(hooks));
    const std::string pool = *model->createCustomPool("Drones");
    typedName = QStringLiteral("Hums");
    page->editPool(QString::fromStdString(pool));
    EXPECT_EQ(model->poolName(pool), "Hums");
    // The response is still 0, which meant Save in the dialog before and means Delete pool here.
    // The question has to carry the name just saved.
    page->confirmDeletePool(QString::fromStdString(pool));
    EXPECT_EQ(alerts.back(), QStringLiteral("Delete the pool \u2018Hums\u2019?"));
    EXPECT_EQ(model->poolSoundCount(pool), 0U);
}

} // namespace
} // namespace zav::testing
