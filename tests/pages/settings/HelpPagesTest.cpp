/*
 * Checks help from its parts up to its pages. The view tests build single keycaps, rows and
 * labels; the HowToPage tests drive the filterable card grid directly; the ReferencePages tests go
 * through the controller and a real model, as a search in the window would. Queries enter through
 * applyQuery or buildGuide, and the tests read back visible cards, row states and summary text.
 * Counters for filter passes, reflows and builds show that repeated input causes no second round
 * of work.
 */
#include "HelpPagesFixture.h"
#include "controls/buttons/NativePopup.h"
#include "controls/layout/NativeStackView.h"
#include "controls/text/NativeLabel.h"
#include "design/TypeScale.h"
#include "pages/settings/NativeHelpViews.h"
#include "pages/settings/NativeHowToContent.h"
#include "platform/NumberFormat.h"

#include <QFontMetricsF>
#include <QTest>
#include <QTextBlock>

#include <cmath>

namespace zav {
namespace {

// The tip is always "Tip of " plus the name, so a test can tell which feature a button took its
// tip from. Symbol and how text are the same for all rows, since the view tests do not compare
// them.
NativeHelpFeature helpFeature(const std::string& group, const std::string& name, bool actionable,
                              std::vector<std::string> shortcuts = {}, std::string note = {}) {
    NativeHelpFeature feature;
    feature.group = group;
    feature.name = name;
    feature.symbol = "star";
    feature.how = "What it does.";
    feature.note = std::move(note);
    feature.actionable = actionable;
    feature.shortcuts = std::move(shortcuts);
    feature.actionHelp = "Tip of " + name;
    return feature;
}

// The guide's section bodies, in order (the view class has no meta-object of its own).
std::vector<NativeGuideBodyView*> guideBodies(NativeReferenceController& page) {
    std::vector<NativeGuideBodyView*> bodies;
    for (QWidget* child : page.view().findChildren<QWidget*>()) {
        if (auto* body = dynamic_cast<NativeGuideBodyView*>(child)) {
            bodies.push_back(body);
        }
    }
    return bodies;
}

// ---- Views -------------------------------------------------------------------------------------------

TEST(HelpViews, keycapsFollowTheWidthRule) {
    // This has to be the font the keycap itself draws with, as the expected width below is
    // measured with it.
    const QFont font = systemFont(12, QFont::Medium);
    EXPECT_EQ(NativeHelpKeycap(QString()).size(), QSize(22, 22));
    EXPECT_EQ(NativeHelpKeycap(QStringLiteral("F")).width(), 22) << "a narrow key is 22 wide";
    const QString wide = QStringLiteral("Ctrl+Alt+L");
    // The advance is rounded up before 12 is added: a text 55.3 wide gives 56 + 12 = 68. Rounding
    // down could cut off the last letter. Short texts fall under the minimum of 22 checked above.
    const int expected = static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(wide))) + 12;
    EXPECT_EQ(NativeHelpKeycap(wide).width(), expected);
    EXPECT_EQ(NativeHelpKeycap(wide).accessibleName(), QStringLiteral("Shortcut: Ctrl+Alt+L"));
}

TEST(HelpViews, keyboardEntriesShowNeitherIconNorButton) {
    // The feature is marked actionable and has a symbol, yet the "keys" group suppresses both. Its
    // shortcut list is empty, so the one keycap comes from the name.
    NativeHelpFeatureRow keys(helpFeature("keys", "Ctrl+T", true), {});
    EXPECT_EQ(keys.icon(), nullptr);
    EXPECT_EQ(keys.actionButton(), nullptr);
    ASSERT_EQ(keys.keycaps().size(), 1u);
    EXPECT_EQ(keys.objectName(), QStringLiteral("helpFeature:Ctrl+T"));
}

TEST(HelpViews, actionButtonsTakeTheirSymbolAndTipAndCallWithTheName) {
    QStringList called;
    // Rows report through this callback; the list is compared after the loop, which checks both
    // the names and the order of the three clicks.
    const auto record = [&called](const QString& name) { called.push_back(name); };
    struct Case {
        const char* name;
        const char* symbol;
    };
    // Preview and Loop have symbols of their own, while Tabs gets the arrow. The symbol depends on
    // the name alone, since the features are otherwise alike.
    for (const Case c : {Case{"Preview", "play.fill"}, Case{"Loop", "repeat"}, Case{"Tabs", "arrow.up.right"}}) {
        NativeHelpFeatureRow row(helpFeature("app", c.name, true), record);
        // Stops the test here, because the lines below dereference the button.
        ASSERT_NE(row.actionButton(), nullptr) << c.name;
        EXPECT_EQ(helpActionSymbol(c.name), QString::fromLatin1(c.symbol));
        EXPECT_EQ(row.actionButton()->toolTip(), QStringLiteral("Tip of ") + QString::fromLatin1(c.name));
        // The row needs a size and has to be shown so that the button has a place where the
        // simulated click can land.
        row.resize(400, 60);
        row.show();
        QTest::mouseClick(row.actionButton(), Qt::LeftButton);
    }
    EXPECT_EQ(called, (QStringList{"Preview", "Loop", "Tabs"}));
    // A feature that is not actionable keeps its icon and loses just the button, the reverse of
    // what a keyboard entry would suggest if the two rules were mixed up.
    NativeHelpFeatureRow plain(helpFeature("app", "Motion", false), record);
    EXPECT_EQ(plain.actionButton(), nullptr);
    EXPECT_NE(plain.icon(), nullptr);
}

TEST(HelpViews, anEmptyNoteOrShortcutListAddsNothing) {
    // With an empty note no label is made at all, so callers of noteLabel() must expect null.
    NativeHelpFeatureRow bare(helpFeature("app", "Bare", false), {});
    EXPECT_EQ(bare.noteLabel(), nullptr);
    EXPECT_TRUE(bare.keycaps().empty());
    // Outside the "keys" group the keycaps come from the shortcut list: two entries, two caps. The
    // second is a symbol and not a word.
    NativeHelpFeatureRow full(helpFeature("app", "Full", false, {"Space", "↩"}, "A note."), {});
    ASSERT_NE(full.noteLabel(), nullptr);
    EXPECT_EQ(full.noteLabel()->text(), QStringLiteral("A note."));
    EXPECT_EQ(full.keycaps().size(), 2u);
}

TEST(HelpViews, metadataIsFixedOrFittedToItsText) {
    auto fixed = makeWrappingLabel(QStringLiteral("A summary far longer than a hundred and sixty points of text"),
                                   TextStyle::caption1, true);
    // With a width given, the text length does not matter: the long summary still reports 160 by
    // 18. release() ends the unique_ptr's hold, so it will not delete the label behind the
    // metadata view.
    NativeHelpMetadata fixedMetadata(*fixed.release(), 160.0);
    EXPECT_EQ(fixedMetadata.sizeHint(), QSize(160, 18));
    auto fitted = makeWrappingLabel(QStringLiteral("Topic"), TextStyle::body, true);
    // Measured while the unique_ptr still holds the label; after release() on the next line fitted
    // is null. An advance of 33.2 would give a width of 34.
    const int width = static_cast<int>(std::ceil(QFontMetricsF(fitted->font()).horizontalAdvance("Topic")));
    NativeHelpMetadata fittedMetadata(*fitted.release(), std::nullopt);
    EXPECT_EQ(fittedMetadata.sizeHint(), QSize(width, 18));
}

// ---- How-to page -------------------------------------------------------------------------------------

class HowToPage : public ::testing::Test {
protected:
    // Makes a new page and destroys the one before, so references from an earlier call end here.
    // The default catalogue is a temporary that ends with the calling statement; the content has
    // to take what it needs while it is constructed.
    NativeHowToContent& content(const nlohmann::json& catalog = testing::helpTestCatalog()) {
        page = std::make_unique<NativeHowToContent>(catalog, [this](const QString& name) { actions.push_back(name); });
        // The fixed size makes the layout repeatable; at this width the grid has one column.
        page->resize(760, 900);
        return *page;
    }
    // Reads the grid and not the full list of cards, so it gives what is shown, in order. A card
    // of another type than the group card is reported as "empty".
    std::vector<std::string> shownCards() const {
        std::vector<std::string> ids;
        for (QWidget* card : page->grid().cards()) {
            auto* group = dynamic_cast<NativeHelpGroupCard*>(card);
            ids.push_back(group != nullptr ? group->id() : "empty");
        }
        return ids;
    }
    std::unique_ptr<NativeHowToContent> page;
    QStringList actions;
};

TEST_F(HowToPage, unfilteredItShowsEveryCardAndTheTotals) {
    NativeHowToContent& howTo = content();
    EXPECT_EQ(shownCards(), (std::vector<std::string>{"find", "listen", "keys"}));
    // 3 + 2 + 2 rows make 7. "Sound details" counts too, although it has no action button.
    EXPECT_EQ(howTo.summary().text(), QStringLiteral("7 actions · 3 topics"));
    EXPECT_EQ(howTo.topic().itemTitles(),
              (std::vector<QString>{"All topics", "Find sounds", "Listen and shape", "Keyboard"}));
    EXPECT_EQ(howTo.topic().objectName(), QStringLiteral("helpTopic"));
    EXPECT_EQ(howTo.cards()[0]->count().text(), QStringLiteral("3"));
    // "Search" and its group both use the symbol "search", so the row's copy is hidden.
    // "Favorites" has "star" and keeps its icon.
    EXPECT_TRUE(howTo.cards()[0]->rows()[0]->icon()->isHidden()) << "the card's header shows that symbol";
    EXPECT_FALSE(howTo.cards()[0]->rows()[1]->icon()->isHidden());
    // A separator stands above its row, so the first row's is hidden and the second row's is
    // drawn.
    EXPECT_TRUE(howTo.cards()[0]->separators()[0]->isHidden());
    EXPECT_FALSE(howTo.cards()[0]->separators()[1]->isHidden());
}

TEST_F(HowToPage, aTopicShowsItsCardAlone) {
    NativeHowToContent& howTo = content();
    // Item 0 is "All topics", so the topics start at 1 and item 2 is "Listen and shape".
    howTo.topic().choose(2);
    EXPECT_EQ(shownCards(), (std::vector<std::string>{"listen"}));
    EXPECT_EQ(howTo.summary().text(), QStringLiteral("2 of 7 actions"));
    // Topic and query apply together. "star" is found in Favorites, which belongs to "find", so
    // nothing is left under "listen".
    howTo.applyQuery(QStringLiteral("star"));
    EXPECT_EQ(shownCards(), (std::vector<std::string>{"empty"})) << "the match lies in another topic";
    EXPECT_TRUE(howTo.emptyDetail().text().startsWith(QStringLiteral("No actions match “star”")));
}

TEST_F(HowToPage, aQueryFiltersRowsSeparatorsAndIconsAndTrimsFirst) {
    NativeHowToContent& howTo = content();
    // Blanks, a line break and a tab are stripped from the ends, while the space between the words
    // stays part of the query.
    howTo.applyQuery(QStringLiteral("  \nsound details\t"));
    EXPECT_EQ(howTo.query(), QStringLiteral("sound details"));
    EXPECT_EQ(shownCards(), (std::vector<std::string>{"find"}));
    const NativeHelpGroupCard& find = *howTo.cards()[0];
    // Filtered rows stay in the card and are hidden, so the indices into rows() and separators()
    // keep their meaning under any query.
    EXPECT_TRUE(find.rows()[0]->isHidden());
    EXPECT_TRUE(find.rows()[1]->isHidden());
    EXPECT_FALSE(find.rows()[2]->isHidden());
    // The rule follows the first visible row and not row 0: here it is the third row that loses
    // its line.
    EXPECT_TRUE(find.separators()[2]->isHidden()) << "the first shown row has no hairline";
    EXPECT_EQ(find.count().text(), QStringLiteral("1"));
    EXPECT_EQ(howTo.summary().text(), QStringLiteral("1 of 7 actions"));

    howTo.applyQuery(QStringLiteral("ctrl+t"));
    EXPECT_EQ(shownCards(), (std::vector<std::string>{"keys"})) << "shortcut and name texts are searched";
    // Case does not matter, and a match in the group's name counts for both of its rows although
    // neither contains the words.
    howTo.applyQuery(QStringLiteral("LISTEN AND"));
    EXPECT_EQ(howTo.visibleCount(), 2) << "the card's name finds all its rows";
}

TEST_F(HowToPage, aRepeatedQueryDoesNoWorkAndTheGridReflowsOnlyWhenItsListChanges) {
    NativeHowToContent& howTo = content();
    // The counters are compared with their values after construction, so passes made while
    // building the page do not matter.
    const int passes = howTo.filterPasses();
    const int reflows = howTo.grid().reflows();
    howTo.applyQuery(QStringLiteral(" "));
    EXPECT_EQ(howTo.filterPasses(), passes) << "a blank query is the empty query";
    // "preview" matches two rows, Preview by name and Loop by its text "Repeat the preview.". The
    // cards go from three to "listen" alone, which is the one reflow.
    howTo.applyQuery(QStringLiteral("preview"));
    // The trailing space is trimmed before the comparison with the current query, so this call
    // does nothing.
    howTo.applyQuery(QStringLiteral("preview "));
    EXPECT_EQ(howTo.filterPasses(), passes + 1);
    EXPECT_EQ(howTo.grid().reflows(), reflows + 1);
    // "loop" leaves one row in the same card: a new filter pass, but the card list is still
    // "listen" and the grid need not reflow.
    howTo.applyQuery(QStringLiteral("loop"));
    EXPECT_EQ(howTo.filterPasses(), passes + 2);
    EXPECT_EQ(howTo.grid().reflows(), reflows + 1) << "the same card list: no reflow";
    EXPECT_EQ(howTo.grid().columnCount(), 1);
}

TEST_F(HowToPage, aQueryOnTheShownPageLaysTheCardOutOnceNotOncePerRow) {
    nlohmann::json catalog = testing::helpTestCatalog();
    // Together with its own three rows the card now has 27, enough for a layout per row to show up
    // clearly in the count of resizes.
    for (int index = 0; index < 24; ++index) {
        catalog["features"].push_back({{"group", "find"}, {"name", "Extra " + std::to_string(index)}, {"icon", "star"},
                                       {"how", "A row that takes some height."}});
    }
    NativeHowToContent& howTo = content(catalog);
    page->show();
    // Lets the first layout finish; the full height read below is the reference for the rest of
    // the test.
    QCoreApplication::processEvents();
    NativeHelpGroupCard& find = *howTo.cards()[0];
    const int fullHeight = find.height();
    howTo.applyQuery(QStringLiteral("favorites"));
    QCoreApplication::processEvents();
    // One row of 27 is left, so the card must have shrunk well below a quarter. Without this the
    // growth measured next would prove nothing.
    ASSERT_LT(find.height(), fullHeight / 4);

    struct ResizeCounter : QObject {
        int resizes = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            // Only resize events are counted. Returning false lets the card handle them as usual,
            // so watching does not change the layout.
            resizes += event->type() == QEvent::Resize ? 1 : 0;
            return false;
        }
    } counter;
    find.installEventFilter(&counter);
    howTo.applyQuery(QString());
    QCoreApplication::processEvents();
    // Clearing the query brings back 26 rows. A layout for each of them would give a count near
    // that; two leaves room for one pass and a correction.
    EXPECT_LE(counter.resizes, 2) << "every row shown laid out the whole page";
    EXPECT_EQ(find.height(), fullHeight);
    const NativeHelpFeatureRow& last = *find.rows().back();
    EXPECT_TRUE(last.isVisible());
    // Maps the lower edge of the last row into the card's coordinates. The height alone could
    // match while the rows were still placed for another size.
    EXPECT_LE(last.mapTo(&find, QPoint(0, last.height())).y(), find.height()) << "the last row lies inside its card";
    find.removeEventFilter(&counter);
}

TEST_F(HowToPage, nothingMatchingShowsTheEmptyCardWithTheQuotedQuery) {
    NativeHowToContent& howTo = content();
    // 130 letters are cut to 120 and an ellipsis for display, so a pasted text cannot blow up the
    // message.
    howTo.applyQuery(QString(130, QChar('z')));
    EXPECT_EQ(shownCards(), (std::vector<std::string>{"empty"}));
    EXPECT_EQ(howTo.emptyDetail().text(), QStringLiteral("No actions match “") + QString(120, QChar('z')) +
                                              QStringLiteral("…”. Try another word or choose All topics."));
    // Same pointer before and after: the message text changes, the widget does not.
    QWidget* empty = howTo.empty();
    howTo.applyQuery(QStringLiteral("qqq"));
    EXPECT_EQ(howTo.empty(), empty) << "the empty card is made once";
    // A query of 100,000 letters must still end in the empty card, without a failure on the way.
    howTo.applyQuery(QString(100000, QChar('q')));
    EXPECT_EQ(shownCards(), (std::vector<std::string>{"empty"}));
}

TEST_F(HowToPage, groupsHoldingOtherThanStringsShowOnlyTheTopicHint) {
    auto catalog = testing::helpTestCatalog();
    // One number among the string values is enough to drop the whole group list, including the two
    // groups that are well formed.
    catalog["groups"][1]["order"] = 2;
    NativeHowToContent& howTo = content(catalog);
    EXPECT_TRUE(howTo.cards().empty());
    EXPECT_EQ(shownCards(), (std::vector<std::string>{"empty"}));
    // The query is empty here, so the message has no quoted text and gives the hint about topics
    // alone.
    EXPECT_EQ(howTo.emptyDetail().text(), QStringLiteral("Choose another topic to browse the available actions."));
    // The one item left is the entry for all topics.
    EXPECT_EQ(howTo.topic().count(), 1);
}

TEST_F(HowToPage, actionButtonsReportTheirFeature) {
    NativeHowToContent& howTo = content();
    howTo.show();
    // Card 1 is "listen" and its row 0 is Preview, which acts on the selected sound; row 1, Loop,
    // does not need one.
    NativeHelpActionButton* preview = howTo.cards()[1]->rows()[0]->actionButton();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->toolTip(), QStringLiteral("Play or pause the selected sound"));
    preview->click();
    EXPECT_EQ(actions, (QStringList{"Preview"}));

    howTo.setSoundActionsAvailable(false);
    EXPECT_FALSE(preview->isEnabled());
    // The reason is added to the usual tip. The last check of the test makes sure that it is taken
    // off again and the tip returns to its first form.
    EXPECT_EQ(preview->toolTip(), QStringLiteral("Play or pause the selected sound (select a sound first)"));
    EXPECT_TRUE(howTo.cards()[1]->rows()[1]->actionButton()->isEnabled()) << "Loop needs no sound";
    howTo.setSoundActionsAvailable(true);
    EXPECT_TRUE(preview->isEnabled());
    EXPECT_EQ(preview->toolTip(), QStringLiteral("Play or pause the selected sound"));
}

// ---- Controller and guide -----------------------------------------------------------------------------

class ReferencePages : public testing::HelpPagesFixture {};

TEST_F(ReferencePages, theHowToPageFiltersThroughBuildGuideOnceLoaded) {
    // The model is opened on the test catalogue first, as the controller takes its topics from the
    // model.
    openWithCatalog(testing::helpTestCatalog());
    NativeReferenceController& howTo = page(false);
    howTo.buildGuide(QStringLiteral("loop"));
    EXPECT_FALSE(howTo.isViewLoaded()) << "before its view is loaded it ignores the search";
    howTo.view();
    ASSERT_NE(howTo.howToContent(), nullptr);
    // All 7 rows are visible: the query passed before loading was dropped, not kept for later.
    EXPECT_EQ(howTo.howToContent()->visibleCount(), 7);
    howTo.buildGuide(QStringLiteral("loop"));
    EXPECT_EQ(howTo.howToContent()->visibleCount(), 1);
    EXPECT_EQ(howTo.workspaceSubtitle(), std::nullopt);
    QStringList actions;
    // The callback is set after the page was built and still gets the click, so the controller has
    // to look it up when an action is reported and not copy it while loading.
    howTo.onAction = [&actions](const QString& name) { actions.push_back(name); };
    howTo.howToContent()->cards()[1]->rows()[1]->actionButton()->click();
    EXPECT_EQ(actions, (QStringList{"Loop"}));
}

TEST_F(ReferencePages, theGuideIsFilledWithTheLibrarysCountsAndRebuiltOnlyWhenItsSignatureChanges) {
    // The expected "1,234" needs a locale with a comma for grouping.
    setFormattingLocale("en_US");
    openWithCatalog(testing::helpTestCatalog());
    // With one sound in one pack the nouns "sounds" and "packs" of the guide's template have to
    // become singular.
    setSounds({"Pack/a.wav"});
    NativeReferenceController& guide = page(true);
    EXPECT_EQ(guide.workspaceSubtitle(), QStringLiteral("The library, workflows and sound design explained."));
    guide.view();
    // Loading the view builds the guide once by itself; the later counts go on from 1.
    EXPECT_EQ(guide.guideBuilds(), 1);
    ASSERT_EQ(guide.stack().arrangedViews().size(), 1);
    // Joins the plain text of all sections with a bar between them, so that a match cannot run
    // from one section into the next.
    const QString text = [&guide] {
        QString all;
        for (const auto* body : guideBodies(guide)) {
            all += body->document().toPlainText() + "|";
        }
        return all;
    }();
    EXPECT_TRUE(text.contains(QStringLiteral("ZAV Vorlek keeps 1 sound in 1 pack.")));
    EXPECT_EQ(guideBodies(guide).size(), 3);

    guide.buildGuide(QString());
    EXPECT_EQ(guide.guideBuilds(), 1) << "same revision, count and query";
    // The word occurs in "Listening" alone ("press Space to hear it"), so one of the three
    // sections is left.
    guide.buildGuide(QStringLiteral("space"));
    EXPECT_EQ(guide.guideBuilds(), 2);
    EXPECT_EQ(guideBodies(guide).size(), 1);
    guide.buildGuide(QStringLiteral(" space "));
    EXPECT_EQ(guide.guideBuilds(), 3) << "the signature keeps the query untrimmed";
    EXPECT_EQ(guideBodies(guide).size(), 1);
    // This is build 4. Unlike the how-to page, the guide has no empty card.
    guide.buildGuide(QStringLiteral("nothing like it"));
    EXPECT_TRUE(guideBodies(guide).empty()) << "no message, just no sections";

    std::vector<std::string> many;
    for (int i = 0; i < 1234; ++i) {
        // i % 3 gives the packs P0, P1 and P2, and the running number keeps the 1234 paths
        // distinct.
        many.push_back("P" + std::to_string(i % 3) + "/s" + std::to_string(i) + ".wav");
    }
    setSounds(many);
    // Back to the empty query of the first build, but the library has changed since then, so the
    // guide is built a fifth time with new counts.
    guide.buildGuide(QString());
    EXPECT_EQ(guide.guideBuilds(), 5);
    // Has to hold before front() is called on the list in the next line.
    ASSERT_EQ(guideBodies(guide).size(), 3);
    const QString bodies = guideBodies(guide).front()->document().toPlainText();
    EXPECT_TRUE(bodies.contains(QStringLiteral("1,234 sounds in 3 packs"))) << bodies.toStdString();
    setFormattingLocale("");
}

TEST(HelpGuideBody, linesBecomeBulletsWithSemiboldShortcuts) {
    // Two sentences become two blocks. The first keeps its full stop, and the second needs none to
    // count as a line.
    const auto document = helpGuideBody(QStringLiteral("Press Space to play. Use Ctrl+T for a tab"));
    ASSERT_EQ(document->blockCount(), 2);
    EXPECT_EQ(document->begin().text(), QStringLiteral("•\tPress Space to play."));
    bool semiboldSpace = false;
    // A fragment is a run of text in one format. "Space" forms a fragment of its own only when it
    // is styled apart from its neighbours; otherwise no fragment matches and the flag stays false.
    for (auto fragment = document->begin().begin(); !fragment.atEnd(); ++fragment) {
        if (fragment.fragment().text() == QStringLiteral("Space")) {
            semiboldSpace = fragment.fragment().charFormat().fontWeight() == QFont::DemiBold;
        }
    }
    EXPECT_TRUE(semiboldSpace);
    // A null string gives a document without text, so no lone bullet appears for an empty body.
    EXPECT_TRUE(helpGuideBody(QString())->toPlainText().isEmpty());
}

} // namespace
} // namespace zav
