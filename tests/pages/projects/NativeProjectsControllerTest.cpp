// The Projects page driven as a person would: its overview (filter, search, sort, layout, cards, the
// card menu) and its detail pane (summary, review, history, references, status and the working project).
#include "ProjectsPageFixture.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeInformationBadge.h"
#include "controls/buttons/NativePopup.h"
#include "controls/buttons/NativeSlidingSegments.h"
#include "controls/motion/LayoutMorph.h"
#include "controls/tables/NativeTableView.h"
#include "controls/text/NativeLabel.h"
#include "pages/projects/NativeCardGrid.h"
#include "pages/projects/NativeProjectCard.h"
#include "pages/projects/NativeProjectCueCells.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace zav::testing {
namespace {

using json = nlohmann::json;

// Tests that need data put it into the model and the store before makePage(), so the page starts
// from stored state as it would after a launch. The checks then go both ways: through the widgets
// for what is shown, and through store() and model for what a command wrote.
class ProjectsPageTest : public ProjectsPageFixture {
protected:
    // Fills the library before the projects, because the cues of project A take their ids from the
    // items in sounds. The peaks carry the lengths: 2, 3 and 4 s for Door, Knock and Wind, which
    // the cues linked by id do not state themselves.
    void fill() {
        sounds = {sound("Foley/Door.wav"), sound("Foley/Knock.wav"), sound("Amb/Wind.wav")};
        setItems(sounds);
        PeaksByID peaks;
        for (std::size_t index = 0; index < sounds.size(); ++index) {
            PeakSnapshot peak;
            peak.d = 2.0 + double(index);
            // Ninety equal slices per sound at level 30, 50 or 70, so the values stay well inside
            // a byte and the three waveforms differ.
            peak.p.assign(90, std::uint8_t(30 + 20 * index));
            peaks[sounds[index].id] = peak;
        }
        model->setPeaks(peaks);
        // The records differ on purpose. A has a linked and used cue, a cue without an id that
        // brings its own length, and one link that is not a web address. B is in review, C has no
        // status and so falls under Active, and the last has no id. The "C" at the end makes that
        // project the working one, which puts it first in the order.
        setProjects(json::array({
            {{"id", "A"}, {"name", "Alpha promo"}, {"status", "active"}, {"updated", "2025-03-10T10:00:00Z"},
             {"notes", "Client call on Friday"}, {"deadline", "2025-03-13"},
             {"cues", {{{"id", sounds[0].id}, {"rel", sounds[0].rel}, {"name", "Door"}, {"used", true}},
                       {{"rel", "Gone/Missing.wav"}, {"name", "Missing"}, {"dur", 1.5}},
                       {{"id", sounds[1].id}, {"rel", sounds[1].rel}, {"name", "Knock"}}}},
             {"history", {{{"date", "2025-03-12T08:00:00Z"}, {"destination", "Resolve"},
                           {"sounds", {"Door", "Knock", "Wind", "Hit", "Tone"}}}}},
             {"urls", {{{"label", "Brief"}, {"url", "https://example.com/brief"}},
                       {{"label", "Bad"}, {"url", "javascript:alert(1)"}}}}},
            {{"id", "B"}, {"name", "Beta trailer"}, {"status", "review"}, {"updated", "2025-03-12T10:00:00Z"}},
            {{"id", "C"}, {"name", "Gamma spot"}, {"updated", "2025-03-11T10:00:00Z"}, {"color", "Teal"}},
            {{"name", "No id"}},
        }),
                    std::string("C"));
    }

    // Lists the ids in the order of the cards, so one comparison checks the filter and the sort
    // together.
    std::vector<std::string> cardIDs() const {
        std::vector<std::string> ids;
        for (const NativeProjectCard* card : page->cards()) {
            ids.push_back(card->summary().id);
        }
        return ids;
    }

    // Members of the fixture class rather than locals of fill(), so the items and the ids made for
    // them last for the whole test.
    std::vector<LibrarySnapshot::Item> sounds;
};

// No fill() here: the store holds no projects, so the invitation takes the place of the grid. The
// empty store is no failure, which is why the store notice stays hidden.
TEST_F(ProjectsPageTest, anEmptyStoreShowsTheFirstProjectInvitation) {
    makePage();
    show();
    EXPECT_EQ(page->overviewEmptyHeading()->text(), "Start your first project");
    EXPECT_TRUE(page->overviewEmptyDetail()->text().startsWith("A project gathers the sounds"));
    EXPECT_EQ(page->overviewCount()->text(), "0 projects");
    EXPECT_TRUE(page->overviewEmpty()->isVisible());
    EXPECT_FALSE(page->grid()->isVisible());
    EXPECT_FALSE(page->storeNotice()->isVisible());
    // These object names are a contract with whatever looks the widgets up by name. They have to
    // exist even with an empty store, so the workspace's widgets are built along with the page and
    // not when a project is first opened.
    for (const char* id : {"projectStatusFilter", "projectLayoutChoice", "projectOverviewCount", "projectOverviewActions",
                           "projectGrid", "projectEmptyWorkspace", "projectStoreNotice", "projectDetailColumn",
                           "projectOverview", "projectWorkspaceScroll", "projectWorkspace", "projectCuesTable",
                           "projectCuesScroll", "projectCollectionActions", "projectOpenSounds", "projectMoreActions",
                           "projectBack", "projectStatus", "projectWorkToggle", "projectSummaryRow",
                           "projectSummaryInfo", "projectReviewLinks", "projectHistory"}) {
        EXPECT_NE(page->view().findChild<QWidget*>(QString::fromLatin1(id)), nullptr) << id;
    }
    ASSERT_NE(page->headerActions(), nullptr);
    EXPECT_EQ(page->headerActions()->objectName(), "projectLibraryActions");
    // New projects can be made and packages imported.
    EXPECT_TRUE(page->newProjectButton()->isEnabled());
    EXPECT_TRUE(page->emptyNewProjectButton()->isEnabled());
    EXPECT_TRUE(page->importProjectButton()->isEnabled());
}

// Follows one page through filter, search, sort and a store change, in that order. The counters
// overviewRebuilds() and recordTextBuilds() tell reused work from repeated work, which the card
// ids alone could not show.
TEST_F(ProjectsPageTest, theOverviewFiltersSortsAndRebuildsOnlyWhenItsSignatureChanges) {
    fill();
    makePage();
    show();
    // Start-up filter "Active": the working project first, then newest change; the project without an id
    // is counted but has no card.
    EXPECT_EQ(cardIDs(), (std::vector<std::string>{"C", "A"}));
    // The three are A, C and the record without an id, which has no status either. B is in review
    // and is left out, so the count follows the filter.
    EXPECT_EQ(page->overviewCount()->text(), "3 projects");
    EXPECT_EQ(page->manifests().size(), 2u);
    // The count is taken after the first build, so the check shows that a refresh with the same
    // empty search and unchanged records leaves the cards alone.
    const int rebuilds = page->overviewRebuilds();
    page->refresh(QString());
    EXPECT_EQ(page->overviewRebuilds(), rebuilds);

    // Segment 4 lets every status through. C stays first as the working project, then B (12 March)
    // comes before A (10 March).
    page->statusFilter()->segmentPressed(4);
    EXPECT_EQ(cardIDs(), (std::vector<std::string>{"C", "B", "A"}));
    // The lower-case word finds "Client call on Friday" in A's notes, so the search ignores case
    // and reaches beyond the project name.
    page->refresh(QStringLiteral("client"));
    EXPECT_EQ(cardIDs(), (std::vector<std::string>{"A"}));
    EXPECT_EQ(page->overviewCount()->text(), "1 matching");
    page->refresh(QStringLiteral("nothing like it"));
    EXPECT_EQ(page->overviewEmptyHeading()->text(), "No matching projects");
    // The record texts are made once for every keystroke of one revision.
    EXPECT_EQ(page->recordTextBuilds(), 1);

    page->refresh(QString());
    // Item 1 sorts by name: after the working project C come Alpha and Beta. The choice is made in
    // code, so sortChanged() is called by hand to apply and save it.
    page->sortChoice()->selectItem(1);
    page->sortChanged();
    EXPECT_EQ(*model->stateValue("native:project-sort"), 1);
    EXPECT_EQ(cardIDs(), (std::vector<std::string>{"C", "A", "B"}));

    // No project of fill() belongs under this segment. With an empty search the heading speaks of
    // an empty status, not of a search without matches as above.
    page->statusFilter()->segmentPressed(3);
    EXPECT_EQ(page->overviewEmptyHeading()->text(), "Nothing here yet");

    // A change through the store shows at the next refresh.
    page->statusFilter()->segmentPressed(4);
    // Under the name sort the new name moves B ahead of A, since Aardvark comes before Alpha. The
    // store change also makes the record texts stale, so they are built a second time.
    store().updateProject("B", std::nullopt, [](json& record) { record["name"] = "Aardvark"; });
    page->refresh(QString());
    EXPECT_EQ(cardIDs(), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(page->recordTextBuilds(), 2);
}

// Stored values can be out of range or misspelt and must still give a usable page. Both are
// therefore set before makePage(), which reads them.
TEST_F(ProjectsPageTest, theLayoutIsSavedAndRestoredAndTheSortIsClamped) {
    fill();
    // 7 lies past the end of the sort choices and ends at the last one, Deadline.
    model->setStateValue("native:project-sort", 7);
    // The capital L matters: "List" is not the saved word "list", so the page falls back to the
    // grid.
    model->setStateValue("native:project-layout", "List");
    makePage();
    show();
    EXPECT_EQ(page->sortChoice()->titleOfSelectedItem(), "Deadline");
    EXPECT_EQ(page->overviewLayout(), ProjectOverviewLayout::grid);
    const auto before = cardIDs();
    page->layoutChoice()->segmentPressed(1);
    EXPECT_EQ(*model->stateValue("native:project-layout"), "list");
    // Changing the layout alters how the cards look and not which are shown or in what order. The
    // front card is still C, which has no deadline, hence the text checked below.
    EXPECT_EQ(cardIDs(), before);
    EXPECT_TRUE(page->cards().front()->compact());
    EXPECT_EQ(page->grid()->gap(), 8);
    EXPECT_EQ(page->grid()->maximumColumns(), 1);
    EXPECT_EQ(page->cards().front()->deadlineLabel()->text(), "No deadline");

    // The old page goes before the new one is made, so the list layout can come back only from the
    // value saved in the model.
    page.reset();
    makePage();
    show();
    EXPECT_EQ(page->overviewLayout(), ProjectOverviewLayout::list);
    EXPECT_EQ(page->layoutChoice()->selectedSegment(), 1);
}

// Opens cards by keyboard, mouse and accessibility press. All three must lead to the same
// selection, and the cards stand in the order C, B, A throughout.
TEST_F(ProjectsPageTest, cardsOpenOnReleaseInsideAndOnKeysAndMoveFocusInReadingOrder) {
    fill();
    makePage();
    page->statusFilter();
    show(1100, 760);
    page->statusFilter()->segmentPressed(4);
    ASSERT_EQ(page->cards().size(), 3u);
    NativeProjectCard* first = page->cards()[0];
    // Pressed inside, released outside: nothing opens.
    QTest::mousePress(first, Qt::LeftButton, {}, QPoint(20, 20));
    // The release point lies 40 pixels beyond the card's right edge but is still sent to the card
    // that took the press, as Qt does while a button is held. The card itself must notice that the
    // pointer has left.
    QTest::mouseRelease(first, Qt::LeftButton, {}, QPoint(first->width() + 40, 20));
    EXPECT_FALSE(page->selectedID());

    // The Tab reason marks this as keyboard focus, for which the card highlights its border. The
    // highlight has to leave together with the focus, as checked after the Down key.
    first->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(first->borderHighlighted());
    QTest::keyClick(first, Qt::Key_Up);
    EXPECT_TRUE(first->hasFocus()); // the first card keeps the focus
    QTest::keyClick(first, Qt::Key_Down);
    EXPECT_TRUE(page->cards()[1]->hasFocus()); // the next card in reading order, beside it
    EXPECT_FALSE(first->borderHighlighted());
    QTest::keyClick(page->cards()[2], Qt::Key_Down);

    // The key goes straight to the second card, B, whatever the Down key on the last card did
    // before.
    QTest::keyClick(page->cards()[1], Qt::Key_Return);
    EXPECT_EQ(page->selectedID(), QStringLiteral("B"));
    EXPECT_TRUE(page->workspace()->isVisible());
    EXPECT_FALSE(page->overview()->isVisible());
    // Opening a project also writes it to the store as the active one. This is separate from the
    // working project, which other tests change through their own command.
    EXPECT_EQ(store().document()["active"], "B");

    page->backButton()->click();
    EXPECT_FALSE(page->selectedID());
    EXPECT_TRUE(page->overview()->isVisible());
    EXPECT_EQ(store().document()["active"], "B"); // going back keeps the active project

    QTest::mouseClick(page->cards()[2], Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(page->selectedID(), QStringLiteral("A"));
    page->closeProject();
    // Pressing through accessibility has no pointer position or release, so it has to open the
    // card on a path of its own.
    page->cards()[0]->accessibilityPress();
    EXPECT_EQ(page->selectedID(), QStringLiteral("C"));
}

// The actions are reached by index, and the separator takes index 3. The four statuses therefore
// sit at 4 to 7, and inserting an action moves every index after it.
TEST_F(ProjectsPageTest, theCardMenuChangesTheWorkingProjectAndTheStatus) {
    fill();
    makePage();
    show();
    auto menu = page->cardMenu("A");
    QStringList titles;
    for (QAction* action : menu->actions()) {
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    EXPECT_EQ(titles, (QStringList{"Open", "Open in Explorer", "Work on this project", "-", "✓ Mark as Active",
                                   "Mark as In review", "Mark as Delivered", "Mark as Archived"}));
    // The page does not open the library itself. It hands the project's id to onOpenSounds, and
    // the test listens there.
    QString explored;
    page->onOpenSounds = [&](const QString& id) { explored = id; };
    menu->actions()[1]->trigger();
    EXPECT_EQ(explored, "A");
    // C was the working project until now; choosing A replaces it, since the store keeps a single
    // id.
    menu->actions()[2]->trigger();
    EXPECT_EQ(store().workingProjectID(), "A");
    menu->actions()[7]->trigger();
    EXPECT_EQ(store().project("A")->at("status"), "archived");
    // A new menu is asked for because the titles are set when it is built. That it offers to stop
    // also shows that archiving a project does not end the work on it.
    EXPECT_EQ(page->cardMenu("A")->actions()[2]->text(), "Stop working on this project");
    page->cardMenu("A")->actions()[2]->trigger();
    EXPECT_FALSE(store().workingProjectID());
}

// Walks project A through each part of the detail pane, then switches to B to see that nothing of
// A stays behind, and last removes B while it is open. The steps build on one another, so their
// order matters.
TEST_F(ProjectsPageTest, theDetailPaneShowsTheSelectedProject) {
    fill();
    makePage();
    show();
    page->selectProject(QStringLiteral("A"));
    EXPECT_EQ(page->heading()->text(), "Alpha promo");
    EXPECT_EQ(page->statusPopup()->titleOfSelectedItem(), "Active");
    // Door (2 s stored) + the missing cue's 1.5 s + Knock (3 s stored).
    EXPECT_EQ(page->detail()->text(), "3 sounds · 6.5 s");
    // The tooltip holds what the short line leaves out. The deadline of 13 March is overdue by one
    // day because the fixture's today is 14 March 2025, and the one used sound is Door.
    EXPECT_EQ(page->detail()->toolTip(), "Overdue by 1 day · 3 sounds · 6.5 s · 1 used in edits");
    EXPECT_FALSE(page->reviewLinks()->isHidden());
    // Of the three cues only Missing has no library sound, so it alone needs review.
    EXPECT_EQ(page->reviewLinks()->title(), "Review 1 sound file");
    EXPECT_EQ(page->descriptionLabel()->text(), "Client call on Friday");
    // Of the five sounds sent, three are named and the rest become "+2". The character between the
    // time and AM is a narrow no-break space; an ordinary space would make the comparison fail.
    EXPECT_EQ(page->historyLabel()->text(), "Mar 12, 2025, 8:00\u202FAM · Resolve · Door, Knock, Wind +2");
    EXPECT_EQ(page->cuesTable()->model()->rowCount(), 3);
    EXPECT_EQ(page->workButton()->title(), "Work on this project");
    EXPECT_EQ(page->workButton()->treatment(), ButtonTreatment::primary);

    // References: the web address only, opened with the desktop's handler.
    ASSERT_EQ(page->referenceMenu()->actions().size(), 1);
    EXPECT_EQ(page->referenceMenu()->actions()[0]->text(), "Brief");
    EXPECT_TRUE(page->referenceButton()->isEnabled());
    page->referenceMenu()->actions()[0]->trigger();
    EXPECT_EQ(opened, (std::vector<QString>{"https://example.com/brief"}));
    // openReference() checks the address again and does not rely on the menu having left it out,
    // so a file address handed to it directly is dropped and opened keeps its one entry.
    page->openReference(QUrl(QStringLiteral("file:///etc/passwd")));
    EXPECT_EQ(opened.size(), 1u);

    // The review button selects the rows it counts; the selection survives a rebuild by "rel".
    page->reviewSoundLinks();
    ASSERT_EQ(page->cuesTable()->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(page->cuesTable()->selectionModel()->selectedRows()[0].row(), 1);
    // The new cue goes in front and pushes Missing from row 1 to row 2. A selection kept by row
    // number would now stand on Door.
    store().updateProject("A", std::nullopt, [](json& record) {
        record["cues"].insert(record["cues"].begin(), json{{"rel", "New/Cue.wav"}, {"name", "Cue"}});
    });
    page->refresh(QString());
    ASSERT_EQ(page->cuesTable()->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(page->cuesTable()->selectionModel()->selectedRows()[0].row(), 2);
    EXPECT_EQ(page->referenceMenuBuilds(), 1); // the links did not change

    // The same button starts and stops the work on a project. Its title and treatment have to
    // follow the store after each click, and the second click leaves no working project at all.
    page->workButton()->click();
    EXPECT_EQ(store().workingProjectID(), "A");
    EXPECT_EQ(page->workButton()->title(), "Current project");
    EXPECT_EQ(page->workButton()->treatment(), ButtonTreatment::subtle);
    page->workButton()->click();
    EXPECT_FALSE(store().workingProjectID());

    // Item 2 is Delivered, in the same order as the card menu. selectItem() sets the popup and
    // statusChosen() then carries the choice to the store.
    page->statusPopup()->selectItem(2);
    page->statusChosen();
    EXPECT_EQ(store().project("A")->at("status"), "delivered");

    // Another project: no cues, no links, no history.
    page->selectProject(QStringLiteral("B"));
    EXPECT_EQ(page->detail()->text(), "0 sounds · 0.0 s");
    EXPECT_TRUE(page->reviewLinks()->isHidden());
    EXPECT_TRUE(page->historyBox()->isHidden());
    EXPECT_TRUE(page->cuesTable()->selectionModel()->selectedRows().isEmpty());
    EXPECT_FALSE(page->referenceButton()->isEnabled());
    EXPECT_EQ(page->referenceButton()->toolTip(), "No reference links. Add them in Details.");
    EXPECT_EQ(page->statusPopup()->titleOfSelectedItem(), "In review");

    // A project that disappears leaves the workspace at the next refresh.
    setProjects(json::array({{{"id", "A"}, {"name", "Alpha"}}}));
    page->refresh(QString());
    EXPECT_FALSE(page->selectedID());
    EXPECT_TRUE(page->overview()->isVisible());
}

// Narrowing gives up the path column first, at 900, and at 380 the title of the References button
// as well. The posted events run before each fitToWidth() so that it measures the new layout and
// not the old one.
TEST_F(ProjectsPageTest, theCueTableFitsItsWidth) {
    fill();
    makePage();
    show(1300, 760);
    page->selectProject(QStringLiteral("A"));
    test::runPostedEvents();
    page->fitToWidth();
    EXPECT_FALSE(page->cuesTable()->isColumnHidden(4));
    EXPECT_EQ(page->referenceButton()->title(), "References");
    page->view().resize(900, 760);
    test::runPostedEvents();
    page->fitToWidth();
    EXPECT_TRUE(page->cuesTable()->isColumnHidden(4));
    page->view().resize(380, 760);
    test::runPostedEvents();
    page->fitToWidth();
    EXPECT_EQ(page->referenceButton()->title(), "");
}

TEST_F(ProjectsPageTest, openingAProjectLeavesTheActionBarStill) {
    // The workspace was fitted while hidden, to a width it had never been laid out at: the References
    // button lost its title there and took it back when the project opened, and the whole cluster slid.
    fill();
    makePage();
    show(1300, 760);
    page->statusFilter()->segmentPressed(4);
    ASSERT_FALSE(page->cards().empty());
    // Opened by a click and without a call to fitToWidth(), because the fitting done by the page
    // itself while opening is what is tested.
    QTest::mouseClick(page->cards()[0], Qt::LeftButton, {}, QPoint(30, 30));
    test::runPostedEvents();
    ASSERT_TRUE(page->workspace()->isVisible());
    EXPECT_EQ(page->referenceButton()->title(), "References");
    auto* details = page->view().findChild<NativeButton*>(QStringLiteral("projectDetails"));
    ASSERT_NE(details, nullptr);
    // The References button is the one whose title could change and Details stands in the same
    // bar, so a slide would show on either. Neither a running morph nor a leftover graphics effect
    // may be found right after opening.
    for (QWidget* view : {static_cast<QWidget*>(page->referenceButton()), static_cast<QWidget*>(details)}) {
        EXPECT_FALSE(hasLayoutMorph(*view)) << view->objectName().toStdString();
        EXPECT_EQ(view->graphicsEffect(), nullptr) << view->objectName().toStdString();
    }

    // Narrowed while the overview shows, the table is fitted as the project opens, without a slide from
    // a look that was never on screen.
    page->backButton()->click();
    page->view().resize(380, 760);
    test::runPostedEvents();
    QTest::mouseClick(page->cards()[0], Qt::LeftButton, {}, QPoint(30, 30));
    test::runPostedEvents();
    ASSERT_TRUE(page->workspace()->isVisible());
    // The view is now 380 wide. A viewport below 368 shows that the table has taken on the narrow
    // width and not kept the one from the first opening.
    EXPECT_LT(page->cuesTable()->viewport()->width(), 368);
    EXPECT_EQ(page->referenceButton()->title(), "");
    EXPECT_FALSE(hasLayoutMorph(*details));
}

// Counts truncations with elisions() and compares pictures as well: the count shows that kept
// texts are used, the pictures that they are the right ones.
TEST_F(ProjectsPageTest, cueTextsAreTruncatedOncePerWidth) {
    fill();
    makePage();
    show(1300, 760);
    page->selectProject(QStringLiteral("A"));
    test::runPostedEvents();
    auto* delegate = dynamic_cast<NativeProjectCueTextDelegate*>(page->cuesTable()->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    QWidget& viewport = *page->cuesTable()->viewport();
    const QImage first = viewport.grab().toImage();
    const int truncated = delegate->elisions();
    EXPECT_GT(truncated, 0);
    // Painted again unchanged, every text is found kept and drawn the same.
    const QImage again = viewport.grab().toImage();
    EXPECT_EQ(delegate->elisions(), truncated);
    EXPECT_EQ(again, first);

    // A narrower path column truncates its texts anew, to the new width: each cell draws what a
    // delegate that keeps nothing draws.
    const int path = 4;
    ASSERT_FALSE(page->cuesTable()->isColumnHidden(path));
    const QModelIndex cell = page->cuesTable()->model()->index(0, path);
    // Draws one path cell into an image of its own, so the width is set by the option and not by
    // the column. Both delegates get the same option, font and white ground, which leaves their
    // kept texts as the one possible difference.
    const auto paintCell = [&](const NativeProjectCueTextDelegate& drawer, int width) {
        QImage image(width, 50, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.initFrom(page->cuesTable());
        option.font = page->cuesTable()->font();
        option.rect = QRect(0, 0, width, 50);
        drawer.paint(&painter, option, cell);
        return image;
    };
    const NativeProjectCueTextDelegate fresh;
    // Width 200 comes back after 90, so a text kept for one width but handed out for another would
    // show as a different picture.
    for (const int width : {200, 90, 200, 60}) {
        SCOPED_TRACE(width);
        EXPECT_EQ(paintCell(*delegate, width), paintCell(fresh, width));
    }
    page->cuesTable()->setColumnWidth(path, 90);
    (void)viewport.grab();
    EXPECT_GT(delegate->elisions(), truncated);
}

// The cells draw their kept, laid-out lines where the painter's own text drawing puts the truncated
// text, pixel for pixel: plain, truncated and control-character texts, other scripts, a font of the
// row's own, areas narrower than an ellipsis and rows lower than the text (then clipped to the area).
TEST(ProjectCueTextCells, keptLinesDrawWhatThePainterDraws) {
    QFont bold = QApplication::font();
    bold.setPixelSize(17);
    bold.setBold(true);
    QStandardItemModel texts;
    const QStringList samples = {
        QStringLiteral("Heavy Door Slam 12"),
        QStringLiteral("Pack 31/Heavy Door Slam 12345 – Trailer Mix Alternate Take.wav"),
        QStringLiteral("tab\tand\nline\rreturn"),
        QStringLiteral("Émigré naïve façade ÄÖÜ"),
        QStringLiteral("صوت الباب الثقيل"),
        QStringLiteral("W"),
    };
    // Each sample becomes two rows, one plain and one with a font and colour of its own, so the
    // six samples give twelve rows.
    for (const QString& sample : samples) {
        texts.appendRow(new QStandardItem(sample));
        auto* own = new QStandardItem(sample);
        own->setData(bold, Qt::FontRole);
        own->setData(QColor(200, 40, 90), Qt::ForegroundRole);
        texts.appendRow(own);
    }
    // Both ways of drawing get the same image, option and ground from here. The ground is dark on
    // the left half and light on the right, so glyph edges blended against the wrong ground would
    // differ in at least one of them.
    const auto paint = [](const std::function<void(QPainter&, const QStyleOptionViewItem&)>& draw,
                          QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(236, 238, 241));
        QPainter painter(&image);
        painter.fillRect(QRect(0, 0, size.width() / 2, size.height()), QColor(30, 34, 40));
        QStyleOptionViewItem option;
        option.rect = QRect(QPoint(0, 0), size);
        option.font = QApplication::font();
        option.palette.setColor(QPalette::Text, QColor(20, 20, 24));
        draw(painter, option);
        return image;
    };
    NativeProjectCueTextDelegate delegate;
    for (int row = 0; row < texts.rowCount(); ++row) {
        const QModelIndex index = texts.index(row, 0);
        for (const QSize size :
             {QSize(420, 50), QSize(140, 50), QSize(40, 50), QSize(20, 50), QSize(260, 9)}) {
            SCOPED_TRACE(QStringLiteral("%1 at %2 × %3")
                             .arg(texts.data(index).toString())
                             .arg(size.width())
                             .arg(size.height())
                             .toStdString());
            const QImage expected = paint(
                [&](QPainter& painter, const QStyleOptionViewItem& option) {
                    const QVariant font = index.data(Qt::FontRole);
                    const QVariant ink = index.data(Qt::ForegroundRole);
                    // The font has to be set before fontMetrics() is asked below, or the text of a
                    // bold row would be truncated by the measure of the plain font. A row without
                    // its own font or colour uses those of the option.
                    painter.setFont(font.isValid() ? font.value<QFont>() : option.font);
                    painter.setPen(ink.isValid() ? ink.value<QColor>()
                                                 : option.palette.color(QPalette::Text));
                    // The insets, 12 on the left and 6 on the right, must equal the delegate's
                    // own, since the pictures are compared pixel for pixel.
                    const QRect area = option.rect.adjusted(12, 0, -6, 0);
                    const QString shown = painter.fontMetrics().elidedText(index.data().toString(),
                                                                           Qt::ElideRight, area.width());
                    // TextSingleLine makes Qt draw tabs and line breaks as spaces, so the sample
                    // with control characters stays on one line here, and the delegate has to
                    // match that.
                    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
                },
                size);
            // Made and kept on the first paint, found kept on the second.
            for (int pass = 0; pass < 2; ++pass) {
                const QImage drawn = paint(
                    [&](QPainter& painter, const QStyleOptionViewItem& option) {
                        delegate.paint(&painter, option, index);
                    },
                    size);
                EXPECT_EQ(drawn, expected) << "pass " << pass;
            }
        }
    }
    // Twelve rows at five sizes make 60, although each was painted twice. Texts that fit are
    // counted too, so the count stands for every text and size prepared once.
    EXPECT_EQ(delegate.elisions(), texts.rowCount() * 5);
}

// Each field of W has a wrong type or an unusable value, and F has dates far in the future. The
// page has to show both with fallbacks, since one bad record must not take the others with it.
TEST_F(ProjectsPageTest, recordsOfTheWrongShapeNeverFail) {
    json wrong = json::array();
    wrong.push_back({{"id", "W"},   {"name", std::string(10000, 'n')}, {"status", 5}, {"deadline", "2024-02-30"},
                     {"updated", "soon"}, {"tags", json::array()}, {"urls", {{{"url", "https://"}}}},
                     {"history", {1, 2}}, {"color", "#GGGGGG"}, {"cues", json::array()}});
    for (int tag = 0; tag < 10000; ++tag) {
        wrong[0]["tags"].push_back("tag " + std::to_string(tag));
    }
    wrong.push_back({{"id", "F"}, {"deadline", "9999-12-31"}, {"updated", "2999-01-01T00:00:00Z"}});
    setProjects(wrong);
    makePage();
    show();
    ASSERT_EQ(page->cards().size(), 2u);
    // "soon" is compared as text and goes before any date.
    EXPECT_EQ(page->cards()[0]->summary().id, "W");
    // 30 February does not exist, so the deadline counts as absent and the card has no due label
    // at all, rather than an empty one.
    EXPECT_EQ(page->cards()[0]->dueLabel(), nullptr);
    EXPECT_EQ(page->cards()[0]->changeLabel()->text(), "");
    EXPECT_EQ(page->cards()[1]->dueLabel()->text(), "Due Dec 31, 9999");
    // 2999 less the fixture's year 2025 gives 974; in completed years it would be 973, as the
    // change lies on 1 January and today in March.
    EXPECT_EQ(page->cards()[1]->changeLabel()->text(), "in 974 years");
    page->selectProject(QStringLiteral("W"));
    // A status that is a number reads as Active. The history of plain numbers and the link without
    // a host yield no entries, which hides the box and disables the button below.
    EXPECT_EQ(page->statusPopup()->titleOfSelectedItem(), "Active");
    EXPECT_TRUE(page->historyBox()->isHidden());
    EXPECT_FALSE(page->referenceButton()->isEnabled());
}

} // namespace
} // namespace zav::testing
