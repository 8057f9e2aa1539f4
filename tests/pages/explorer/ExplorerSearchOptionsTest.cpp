// The search settings: how stored values read, what Apply, Cancel and Reset store, the sort pop-up and
// the search-kind switch.
#include "ExplorerPageFixture.h"

#include "controls/buttons/NativeCheck.h"
#include "controls/buttons/NativePopup.h"
#include "controls/dialogs/NativeAlert.h"
#include "pages/explorer/ExplorerSearchOptions.h"
#include "pages/explorer/NativeSearchKindSwitch.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

// The first two numbers are the places of the choices in their pop-ups, so "keyword" reads as 2
// and "category" as 3. An unknown word or a value of the wrong type gives the default of that
// option alone: the text "false" and the number 0 do not switch anything off.
TEST(ExplorerSearchOptionValues, readStoredValuesWithTheirRules) {
    struct Case {
        const char* name;
        nlohmann::json state;
        ExplorerSearchOptions expected;
    };
    const std::vector<Case> cases = {
        {"nothing stored", nlohmann::json::object(), {}},
        {"stored values",
         {{"native:search-mode", "keyword"},
          {"native:search-columns", "category"},
          {"native:search-translate", false},
          {"native:search-thesaurus", false},
          {"native:search-exact", "door slam"},
          {"native:search-exclude", "wind"}},
         {2, 3, false, false, "door slam", "wind"}},
        {"unknown and wrongly typed values",
         {{"native:search-mode", "unknown"},
          {"native:search-columns", 3},
          {"native:search-translate", "false"},
          {"native:search-thesaurus", 0},
          {"native:search-exact", 12},
          {"native:search-exclude", nullptr}},
         {}},
    };
    for (const Case& c : cases) {
        // Gives a null pointer for a key that was never stored, while a stored null is found and
        // handed over as a value. Both must end in the default.
        const auto lookup = [&](const std::string& key) -> const nlohmann::json* {
            const auto found = c.state.find(key);
            return found == c.state.end() ? nullptr : &*found;
        };
        EXPECT_EQ(readExplorerSearchOptions(lookup), c.expected) << c.name;
    }
}

// Compares lists of pairs, so the order of the writes counts as well as their values. All six keys
// are written even when an option has its default.
TEST(ExplorerSearchOptionValues, applyAndResetWriteTheSixKeysInOrder) {
    const auto writes = explorerSearchOptionWrites({1, 2, false, true, "a, b", "c"});
    const std::vector<std::pair<std::string, nlohmann::json>> expected = {
        {"native:search-mode", "describe"}, {"native:search-columns", "tags"},
        {"native:search-translate", false}, {"native:search-thesaurus", true},
        {"native:search-exact", "a, b"},    {"native:search-exclude", "c"}};
    EXPECT_EQ(writes, expected);
    const std::vector<std::pair<std::string, nlohmann::json>> defaults = {
        {"native:search-mode", "balanced"}, {"native:search-columns", "all"},
        {"native:search-translate", true},  {"native:search-thesaurus", true},
        {"native:search-exact", ""},        {"native:search-exclude", ""}};
    EXPECT_EQ(explorerSearchOptionWrites({}), defaults);
}

class ExplorerOptions : public ExplorerPageFixture {
protected:
    // Opens the dialog, lets `act` change the form, answers with button `index`; the alert shown.
    NativeAlert answer(int index, const std::function<void(NativeExplorerSearchOptionsForm&)>& act = {}) {
        NativeAlert shown;
        NativeExplorerController::Prompts prompts;
        // Stands in for the user: the form is changed while the alert is being presented, and the
        // answer is returned only after that, so Apply reads the changed form.
        prompts.presentAlert = [&](const NativeAlert& alert) {
            shown = alert;
            auto* form = dynamic_cast<NativeExplorerSearchOptionsForm*>(alert.accessory.data());
            EXPECT_NE(form, nullptr);
            // The expectation above only records a failure and goes on, so the null case still has
            // to be kept away from the call.
            if (form != nullptr && act) {
                act(*form);
            }
            return alertResponse(index);
        };
        page->setPrompts(prompts);
        page->showSearchOptions();
        return shown;
    }
};

TEST_F(ExplorerOptions, theDialogShowsTheStoredValuesAndApplyStoresTheFormsChoices) {
    setLibrary({"Foley/Door.wav"});
    show();
    model->setStateValue("native:search-mode", "unknown");
    model->setStateValue("native:search-translate", "false");
    model->setStateValue("native:search-exact", "slam");
    // The signature and list revision below must already include the values stored above;
    // otherwise the differences checked at the end could come from these writes and not from
    // Apply.
    page->refresh();
    const std::int64_t list = model->listRevision();
    const std::string signature = page->renderSignature();
    const NativeAlert alert = answer(0, [](NativeExplorerSearchOptionsForm& form) {
        EXPECT_EQ(form.modePopup().indexOfSelectedItem(), 0); // "Smart" for an unknown mode
        // The stored text "false" is not a boolean, so the check shows the default, on.
        EXPECT_EQ(form.translateCheck().state(), CheckState::on);
        EXPECT_EQ(form.exactField().text(), QStringLiteral("slam"));
        EXPECT_EQ(form.size(), QSize(360, 336));
        form.columnsPopup().selectItem(3);
        form.thesaurusCheck().setState(CheckState::off);
        form.excludeField().setText(QStringLiteral("wind, rain"));
    });
    EXPECT_EQ(alert.messageText, QStringLiteral("Search options"));
    EXPECT_TRUE(alert.anchored);
    EXPECT_EQ(alert.buttonTitles(), (std::vector<QString>{"Apply", "Cancel", "Reset"}));
    // Apply stores every option as the form shows it, including those left untouched. The unknown
    // mode and the text "false" are thereby replaced by the proper values "balanced" and true.
    EXPECT_EQ(*model->stateValue("native:search-mode"), "balanced");
    EXPECT_EQ(*model->stateValue("native:search-columns"), "category");
    EXPECT_EQ(*model->stateValue("native:search-translate"), true);
    EXPECT_EQ(*model->stateValue("native:search-thesaurus"), false);
    EXPECT_EQ(*model->stateValue("native:search-exact"), "slam");
    EXPECT_EQ(*model->stateValue("native:search-exclude"), "wind, rain");
    EXPECT_GT(model->listRevision(), list);        // the new options start new searches
    EXPECT_NE(page->renderSignature(), signature); // and the page refreshed with them
}

TEST_F(ExplorerOptions, cancelChangesNothingAndResetStoresTheDefaults) {
    setLibrary({"Foley/Door.wav"});
    show();
    model->setStateValue("native:search-mode", "keyword");
    model->setStateValue("native:search-exclude", "wind");
    page->refresh();
    const std::string signature = page->renderSignature();
    // Taken after the setup, so any write made by Cancel would raise it. The form is changed
    // before cancelling to show that the choice is dropped.
    const std::int64_t writes = model->stateWriteRevision();
    answer(1, [](NativeExplorerSearchOptionsForm& form) { form.modePopup().selectItem(1); });
    EXPECT_EQ(model->stateWriteRevision(), writes);
    EXPECT_EQ(*model->stateValue("native:search-mode"), "keyword");
    EXPECT_EQ(page->renderSignature(), signature);

    // Reset takes nothing from the form: the three changes made here must not be stored, and
    // neither may the earlier "keyword" and "wind" remain.
    answer(2, [](NativeExplorerSearchOptionsForm& form) {
        form.modePopup().selectItem(2);
        form.translateCheck().setState(CheckState::off);
        form.exactField().setText(QStringLiteral("typed"));
    });
    for (const auto& [key, value] : explorerSearchOptionWrites({})) {
        // Ends the test for a missing key, as the next line reads through the pointer.
        ASSERT_NE(model->stateValue(key), nullptr) << key;
        EXPECT_EQ(*model->stateValue(key), value) << key;
    }
}

TEST_F(ExplorerOptions, theSortPopupClearsTheColumnSortAndStoresItsValue) {
    setLibrary({"Foley/Door.wav", "Foley/Wind.wav"});
    show();
    // Sets a sort by column first, so that there is something for the pop-up to clear. The two
    // ways of sorting exclude each other, and the last one used wins.
    page->headerClicked(kDurationColumn);
    ASSERT_TRUE(page->columnSort());
    page->searchSort()->selectItem(2);
    // Called directly with the selected index, as a choice by the user would report it. Index 2 is
    // the one stored as "za".
    page->sortPopupChanged(page->searchSort()->indexOfSelectedItem());
    EXPECT_FALSE(page->columnSort());
    EXPECT_FALSE(page->table()->horizontalHeader()->isSortIndicatorShown());
    EXPECT_EQ(*model->stateValue("native:search-sort"), "za");
    // A stored value the pop-up does not know selects its first item at the next refresh.
    model->setStateValue("native:search-sort", "sideways");
    page->refresh();
    EXPECT_EQ(page->searchSort()->indexOfSelectedItem(), 0);
}

TEST_F(ExplorerOptions, theKindSwitchWritesOnlyAChangeButTheRefreshAlwaysRuns) {
    setLibrary({"Foley/Door.wav"});
    show();
    model->setStateValue("native:search-result-kind", "meaning");
    // Brings the page up to date with the stored kind, so that the revisions and the signature
    // taken next change only through the switch.
    page->refresh();
    const std::int64_t search = model->searchRevision();
    const std::int64_t writes = model->stateWriteRevision();
    const std::string before = page->renderSignature();
    // False stands for "meaning" and true for "name". Choosing the stored kind again must neither
    // write nor start a new search, so the refresh that follows finds the same signature.
    page->searchKind()->onChange(false); // the kind already stored
    EXPECT_EQ(model->searchRevision(), search);
    EXPECT_EQ(model->stateWriteRevision(), writes);
    EXPECT_EQ(page->renderSignature(), before);
    page->searchKind()->onChange(true);
    EXPECT_EQ(*model->stateValue("native:search-result-kind"), "name");
    EXPECT_GT(model->searchRevision(), search);
    EXPECT_NE(page->renderSignature(), before); // the refresh saw the new search revision
}

} // namespace
} // namespace zav::testing
