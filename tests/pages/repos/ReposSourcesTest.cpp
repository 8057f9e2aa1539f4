// The Sources workspace: built-in sources from the catalogue and the user's own links from the state,
// rebuilt only when either list changes, added through two prompts and removed by id.
#include "ReposPageFixture.h"

#include "controls/buttons/NativeButton.h"
#include "controls/layout/NativeStackView.h"
#include "controls/text/NativeLabel.h"
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>


namespace zav::testing {
namespace {

// The tests work the page by clicking its real buttons, then read two sides: the row widgets in
// page->sources() and the JSON stored under kRepositoryLinksKey. The two can differ on purpose,
// since a stored link may have no row. A test that needs catalogue sources calls
// reopenWithRepositories first, because that replaces the model the other helpers use.
class ReposSourcesTest : public ReposPageFixture {
protected:
    // The model again, now with a catalogue holding `repositories`.
    void reopenWithRepositories(const nlohmann::json& repositories) {
        // The old model must finish its background work before it is destroyed, so the queue runs
        // until that work has ended and only then is the pointer reset.
        model->shutDown();
        ASSERT_TRUE(queue.runUntil([this] { return backgroundWorkEnded(); }));
        model.reset();
        const std::filesystem::path catalogue = folder / "catalog.json";
        // The inner pair starts with a string, so nlohmann builds an object with one key here, not
        // an array. The file is written before the new model is made with its path.
        writeFileAtomically(catalogue, nlohmann::json{{"repositories", repositories}}.dump());
        NativeLibraryModel::Services withCatalogue = services();
        withCatalogue.catalogFile = catalogue;
        model = NativeLibraryModel::make(queue, withCatalogue, folder);
        // The override belonged to the library of the model just destroyed, so it has to be set
        // again on the new one.
        model->library().rootURLOverride = folder / "library";
    }

    // Links stored before this call are in the rows from the start. A test that stores links
    // itself afterwards calls refresh to bring them in.
    void openSources() {
        makePage();
        show();
        page->showWorkspace(NativeReposController::Workspace::sources);
        settle();
    }

    // The title buttons of the rows, in order.
    std::vector<NativeButton*> titleButtons() const {
        // A row can hold two kinds of button, told apart by their text: the link has a title, the
        // remove button has none. An index into the result equals the row index only because each
        // row has one titled button, with a fallback title where the source has no name.
        std::vector<NativeButton*> buttons;
        for (QWidget* row : page->sources()->arrangedViews()) {
            for (auto* button : row->findChildren<NativeButton*>()) {
                if (!button->title().isEmpty()) {
                    buttons.push_back(button);
                }
            }
        }
        return buttons;
    }

    // Gives null when every button in the row has a title, which is how a test recognises a row
    // that cannot be removed. The row must exist.
    NativeButton* removeButton(int row) const {
        for (auto* button : page->sources()->arrangedViews().at(row)->findChildren<NativeButton*>()) {
            if (button->title().isEmpty()) {
                return button;
            }
        }
        return nullptr;
    }

    // Returns a copy, so a value taken earlier does not follow later changes. A key that was never
    // written gives a null value, whose size() is 0.
    nlohmann::json storedLinks() const {
        const nlohmann::json* value = model->stateValue(kRepositoryLinksKey);
        return value != nullptr ? *value : nlohmann::json();
    }
};

TEST_F(ReposSourcesTest, builtInSourcesComeFirstAndEveryRowOpensItsWebsite) {
    reopenWithRepositories(nlohmann::json::array(
        {{{"name", "Freesound"}, {"site", "https://freesound.org"}, {"license", "Creative Commons"}},
         {{"site", "https://sonniss.com"}}}));
    // Two catalogue entries and two links give three rows: the upper-case HTTPS scheme is accepted
    // for a stored link, ftp is not.
    model->setStateValue(kRepositoryLinksKey,
                         nlohmann::json::array({{{"id", "A"}, {"name", "Mine"}, {"url", "HTTPS://mine.example"}},
                                                {{"id", "B"}, {"name", "Old"}, {"url", "ftp://old.example"}}}));
    openSources();
    const std::vector<NativeButton*> titles = titleButtons();
    ASSERT_EQ(titles.size(), 3U) << "the ftp link is not listed";
    EXPECT_EQ(titles[0]->title(), QStringLiteral("Freesound"));
    EXPECT_EQ(titles[0]->toolTip(), QStringLiteral("Freesound\nhttps://freesound.org"));
    // The second catalogue entry has only a site, so its title falls back to "Source". A user's
    // link without a name falls back to "Repository" instead.
    EXPECT_EQ(titles[1]->title(), QStringLiteral("Source"));
    EXPECT_EQ(titles[2]->title(), QStringLiteral("Mine"));
    EXPECT_EQ(page->sourceCount()->text(), QStringLiteral("3 sources"));
    const QList<NativeLabel*> licence = page->sources()->arrangedViews().at(0)->findChildren<NativeLabel*>();
    ASSERT_EQ(licence.size(), 1);
    EXPECT_EQ(licence.front()->text(), QStringLiteral("Creative Commons"));
    EXPECT_EQ(removeButton(0), nullptr) << "built-in sources stay";
    ASSERT_NE(removeButton(2), nullptr);
    EXPECT_EQ(removeButton(2)->toolTip(), QStringLiteral("Remove repository"));

    for (NativeButton* title : titles) {
        title->click();
    }
    // The addresses arrive in row order and exactly as stored: the upper-case scheme is not
    // rewritten on the way.
    EXPECT_EQ(openedURLs, (std::vector<std::string>{"https://freesound.org", "https://sonniss.com", "HTTPS://mine.example"}));
    EXPECT_EQ(storedLinks().size(), 2U) << "the unlisted link stays stored";
}

TEST_F(ReposSourcesTest, noListsShowNothingAndOneRowTheSingular) {
    openSources();
    EXPECT_TRUE(page->sources()->arrangedViews().isEmpty());
    EXPECT_EQ(page->sourceCount()->text(), QStringLiteral("0 sources"));
    model->setStateValue(kRepositoryLinksKey, nlohmann::json::array({{{"id", "A"}, {"url", "https://a.example"}}}));
    page->refresh(false);
    settle();
    EXPECT_EQ(page->sourceCount()->text(), QStringLiteral("1 source"));
    ASSERT_EQ(titleButtons().size(), 1U);
    EXPECT_EQ(titleButtons().front()->title(), QStringLiteral("Repository"));

    // Numbers where the links belong count as no links.
    model->setStateValue(kRepositoryLinksKey, nlohmann::json::array({1, 2}));
    page->refresh(false);
    settle();
    EXPECT_EQ(page->sourceCount()->text(), QStringLiteral("0 sources"));
}

TEST_F(ReposSourcesTest, anUnchangedRefreshKeepsTheRows) {
    model->setStateValue(kRepositoryLinksKey, nlohmann::json::array({{{"id", "A"}, {"url", "https://a.example"}}}));
    openSources();
    // Opening the page builds rows too, so the count is taken afterwards as the baseline. The
    // count and the row pointer back each other up: a rebuilt row could happen to get the old
    // address, which the pointer check alone would not notice.
    const int rebuilds = page->sourceRebuilds();
    QWidget* row = page->sources()->arrangedViews().at(0);
    page->refresh(false);
    page->refresh(true);
    settle();
    EXPECT_EQ(page->sourceRebuilds(), rebuilds);
    EXPECT_EQ(page->sources()->arrangedViews().at(0), row);
}

TEST_F(ReposSourcesTest, addingAsksForANameAndAWebLinkAndAppendsARecord) {
    openSources();
    // Cancel at the name, a blank name, a refused scheme: nothing is stored.
    page->addRepositoryButton()->click();
    answerText(QStringLiteral("   "));
    page->addRepositoryButton()->click();
    // An upper-case scheme is refused when typed here, although a link already stored with one is
    // listed.
    answerText(QStringLiteral("Mine"));
    answerText(QStringLiteral("HTTPS://mine.example"));
    page->addRepositoryButton()->click();
    answerText(QStringLiteral("Mine"));
    answerText(QStringLiteral("javascript:alert(1)"));
    page->addRepositoryButton()->click();
    // Null, not an empty array: the refused attempts never wrote the key at all.
    EXPECT_EQ(storedLinks(), nlohmann::json());
    // Four clicks give 1 + 1 + 2 + 2 titles. A cancelled or blank name ends before the address is
    // asked for, and a refused address brings up no further alert.
    EXPECT_EQ(alerts, (std::vector<std::string>{"Repository name", "Repository name", "Repository name",
                                                "Repository URL", "Repository name", "Repository URL"}));

    QString preset;
    answerText(QStringLiteral(" My sounds "));
    // The callback gets the alert while its text field still holds the preset, so it reads that
    // text before replacing it.
    answer(0, [&preset](const NativeAlert& alert) {
        preset = qobject_cast<QLineEdit*>(alert.accessory.data())->text();
        qobject_cast<QLineEdit*>(alert.accessory.data())->setText(QStringLiteral("https://mine.example/sounds"));
    });
    page->addRepositoryButton()->click();
    settle();
    EXPECT_EQ(preset, QStringLiteral("https://"));
    ASSERT_EQ(storedLinks().size(), 1U);
    const nlohmann::json record = storedLinks()[0];
    EXPECT_EQ(record["name"], "My sounds");
    EXPECT_EQ(record["url"], "https://mine.example/sounds");
    const std::string id = record["id"];
    EXPECT_EQ(id.size(), 36U);
    // Equal to its own upper-case form, so the id contains no lower-case letter.
    EXPECT_EQ(id, QString::fromStdString(id).toUpper().toStdString());
    ASSERT_EQ(titleButtons().size(), 1U);
    EXPECT_EQ(titleButtons().front()->title(), QStringLiteral("My sounds"));

    // The same link again is a second record with its own id.
    answerText(QStringLiteral("Again"));
    answerText(QStringLiteral("https://mine.example/sounds"));
    page->addRepositoryButton()->click();
    // No settle is needed before reading the store: the record is there when the click returns.
    ASSERT_EQ(storedLinks().size(), 2U);
    EXPECT_NE(storedLinks()[0]["id"], storedLinks()[1]["id"]);
}

TEST_F(ReposSourcesTest, removingGoesByIdAndTakesEveryRecordWithoutOne) {
    // "One" and "Two" share an address but not an id, which shows that the address plays no part
    // in removal. "Three" and "Four" have no id and so cannot be told apart by it.
    model->setStateValue(kRepositoryLinksKey,
                         nlohmann::json::array({{{"id", "A"}, {"name", "One"}, {"url", "https://a.example"}},
                                                {{"id", "B"}, {"name", "Two"}, {"url", "https://a.example"}},
                                                {{"name", "Three"}, {"url", "https://c.example"}},
                                                {{"name", "Four"}, {"url", "https://d.example"}}}));
    openSources();
    ASSERT_EQ(titleButtons().size(), 4U);
    removeButton(0)->click();
    settle();
    ASSERT_EQ(titleButtons().size(), 3U);
    EXPECT_EQ(titleButtons().front()->title(), QStringLiteral("Two")) << "the same link under another id stays";
    // After the first removal the rows are Two, Three, Four, so index 1 is "Three". Removing it
    // takes "Four" along, and the store goes from three records to one.
    removeButton(1)->click(); // "Three", without an id
    settle();
    ASSERT_EQ(storedLinks().size(), 1U);
    EXPECT_EQ(storedLinks()[0]["name"], "Two");
    EXPECT_TRUE(alerts.empty()) << "no confirmation";
}

TEST_F(ReposSourcesTest, tenThousandStoredLinksShowTheFirstRowsAndStayStored) {
    nlohmann::json links = nlohmann::json::array();
    // Ids and names carry the position, so a title such as "Link 499" tells which stored link a
    // row came from.
    for (int index = 0; index < 10'000; ++index) {
        links.push_back({{"id", std::to_string(index)}, {"name", "Link " + std::to_string(index)},
                         {"url", "https://example.com/" + std::to_string(index)}});
    }
    model->setStateValue(kRepositoryLinksKey, links);
    openSources();
    EXPECT_EQ(page->sources()->arrangedViews().size(), static_cast<int>(kMostSourceRows));
    // The label counts the rows shown, not the 10,000 links stored.
    EXPECT_EQ(page->sourceCount()->text(), QStringLiteral("500 sources"));
    EXPECT_EQ(titleButtons().back()->title(), QStringLiteral("Link 499"));
    // Removing link 0 leaves links 1 to 9,999 stored. The rows are filled again up to the limit,
    // so they now run from 1 to 500 and the last title moves on by one.
    removeButton(0)->click();
    settle();
    EXPECT_EQ(storedLinks().size(), 9'999U) << "only the removed link goes";
    EXPECT_EQ(titleButtons().back()->title(), QStringLiteral("Link 500"));
}

} // namespace
} // namespace zav::testing
