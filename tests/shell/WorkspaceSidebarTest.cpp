/*
 * Checks the sidebar in two layers. The plain tests feed hand-made values to the free functions
 * and to a NativeSidebarModel of their own, with no window. The fixture tests open the whole
 * chrome and change the library model or the project store, and most of them then call
 * refreshWorkspace before reading rows, counts and menus from the controller, because the tree
 * follows a refresh and not the edit itself. Rows are found by string IDs such as "pool:misc" or
 * "folder:A/B", whose prefix tells the kind of row, so the tests depend on that spelling
 * throughout.
 */
#include "shell/WorkspaceSidebar.h"
#include "ChromeFixture.h"
#include "QtTestSupport.h"
#include "controls/layout/NativeBoardScrollViews.h"
#include "controls/tables/NativeOutlineView.h"
#include "controls/tables/NativeSidebarCell.h"
#include "delivery/views/SoundDragData.h"
#include "model/LibraryPools.h"
#include "storage/analysis/SoundClasses.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>

#include <climits>
#include <unordered_map>

namespace zav {
namespace {

using testing::ChromeFixture;
using json = nlohmann::json;

TEST(SidebarValues, poolColoursWrapAndNamesResolve) {
    // The colours repeat every ten indices, and negative indices wrap as a floored remainder does:
    // -1 gives the colour of 9, and -11 is -2 * 10 + 9, so 9 again. LLONG_MIN leaves -8 under %,
    // which becomes 2 after adding 10. It is in the table because negating it or taking its
    // absolute value would overflow.
    const std::pair<long long, const char*> cases[] = {
        {0, "#FF3B30"},  {9, "#FF2D55"},   {10, "#FF3B30"},  {13, "#34C759"},       {65535, "#30B0C7"},
        {-1, "#FF2D55"}, {-10, "#FF3B30"}, {-11, "#FF2D55"}, {LLONG_MIN, "#FFCC00"}};
    for (const auto& [n, hex] : cases) {
        EXPECT_EQ(poolColorForIndex(n), QString::fromLatin1(hex)) << n;
    }
    // Eighty neighbouring indices pass through the cycle of ten several times on both sides of
    // zero, so a colour that only negative input could reach would show up too.
    for (long long n = -40; n < 40; ++n) {
        EXPECT_NE(poolColorForIndex(n), QStringLiteral("#A2845E")); // Brown never comes automatically
        EXPECT_NE(poolColorForIndex(n), QStringLiteral("#8E8E93")); // nor Gray
    }
    // Text starting with "#" comes back unchanged, even when it is no valid colour, as "#zz"
    // shows; a caller cannot take a non-empty answer for a usable colour. Other text must be a
    // known name in any letter case. Nothing is trimmed, so the trailing space makes "teal " an
    // unknown name with an empty result.
    EXPECT_EQ(poolColorHex("#123456"), QStringLiteral("#123456"));
    EXPECT_EQ(poolColorHex("#zz"), QStringLiteral("#zz"));
    EXPECT_EQ(poolColorHex("blue"), QStringLiteral("#007AFF"));
    EXPECT_EQ(poolColorHex("BROWN"), QStringLiteral("#A2845E"));
    EXPECT_EQ(poolColorHex("teal "), QString());
    EXPECT_EQ(poolColorHex(""), QString());
}

TEST(SidebarValues, projectRowsListTheWorkingProjectFirstThenActiveOnesNewestFirst) {
    const json projects = json::array({
        {{"id", "a"}, {"name", "Alpha"}, {"updated", "2026-01-01"}},
        {{"id", "b"}, {"name", "Beta"}, {"status", "archived"}, {"updated", "2026-09-01"}},
        {{"id", "c"}, {"status", "delivered"}, {"name", "Gamma"}},
        {{"id", 4}, {"name", "Not listed"}},
        {{"id", "d"}, {"updated", "2026-05-01"}, {"color", "Blue"}},
        {{"id", "e"}, {"name", "Epsilon"}, {"updated", "2026-05-01"}},
    });
    // The counting callback returns the first character of the ID it gets, which lets the cueCount
    // check below prove that each row was counted under its own ID: row "a" must carry 'a', that
    // is 97.
    const auto rows = sidebarProjectRows(
        projects, std::string("c"), [](const std::string& id) { return static_cast<std::int64_t>(id[0]); });
    // Six entries give four rows. "b" is archived and the entry whose ID is the number 4 has no
    // text ID, so both drop out. "c" is delivered and is here only because it is the working
    // project, which also puts it first and gives it the dot before its name.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].title, QStringLiteral("● Gamma"));
    // "d" and "e" share the date 2026-05-01 and come before "a" from January. A sort that is not
    // stable could swap the two.
    EXPECT_EQ(rows[1].title, QStringLiteral("Project")); // "d", no name
    EXPECT_EQ(rows[1].color, QStringLiteral("Blue"));
    EXPECT_EQ(rows[2].id, QStringLiteral("e")); // same date: store order
    EXPECT_EQ(rows[3].id, QStringLiteral("a"));
    EXPECT_EQ(rows[3].cueCount, 'a');
    // Without a working project the delivered one is not listed.
    EXPECT_EQ(sidebarProjectRows(projects, std::nullopt, [](const std::string&) { return 0; }).size(), 3u);
}

TEST(SidebarValues, foldersTagsAndIndentation) {
    NativeFolderPoolIndex index;
    index.rootName = "Sounds";
    // "A" is missing from the paths and occurs only as a parent in the children map. That is what
    // makes it a "folder-group:" row, while the root and "A/B" become plain "folder:" rows. The
    // root row stands beside "A" and not above it.
    index.paths = {"", "A/B"};
    index.children = {{"", {"A"}}, {"A", {"A/B"}}};
    index.counts = {{"", 1}, {"A/B", 1}};
    const SidebarItems rows = folderSidebarItems(index);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->id, QStringLiteral("folder:"));
    EXPECT_EQ(rows[0]->title, QStringLiteral("Sounds"));
    EXPECT_EQ(rows[1]->id, QStringLiteral("folder-group:A"));
    ASSERT_EQ(rows[1]->children.size(), 1u);
    EXPECT_EQ(rows[1]->children[0]->id, QStringLiteral("folder:A/B"));
    EXPECT_EQ(rows[1]->children[0]->title, QStringLiteral("B"));
    EXPECT_TRUE(isSidebarGroupRow(rows[1]->id));
    EXPECT_FALSE(isSidebarGroupRow(rows[0]->id));

    // The tags of all sounds merge into one list without repeats, so "Zebra" appears once.
    // Ordering is by code point: capitals come before small letters and "é" after all of ASCII.
    // "Apple" and "apple" differ in case and stay two tags.
    const auto tags = sortedSidebarTags({{"1", {"apple", "Zebra"}}, {"2", {"Zebra", "éclair", "Apple"}}});
    EXPECT_EQ(tags, (std::vector<std::string>{"Apple", "Zebra", "apple", "éclair"}));

    // Each slash in the path adds 14, up to a limit of 70: "a/b/c/d" has three slashes and gives
    // 42, five slashes give 70, and seven would give 98 but stay at 70. The prefix matters as
    // well, since a slash in a pool's ID indents nothing.
    EXPECT_EQ(sidebarRowIndentation("folder:"), 0);
    EXPECT_EQ(sidebarRowIndentation("folder:A"), 0);
    EXPECT_EQ(sidebarRowIndentation("folder:a/b/c/d"), 42);
    EXPECT_EQ(sidebarRowIndentation("folder-group:a/b/c/d/e/f"), 70);
    EXPECT_EQ(sidebarRowIndentation("folder:a/b/c/d/e/f/g/h"), 70);
    EXPECT_EQ(sidebarRowIndentation("pool:a/b"), 0);
    EXPECT_EQ(sidebarFolderTitle("A/B", "Root"), QStringLiteral("A / B"));
    EXPECT_EQ(sidebarFolderTitle("", "Root"), QStringLiteral("Root"));
}

TEST(SidebarValues, dropsAreTakenOnlyOnProjectRowsWithSoundIDs) {
    // The smallest tree with every case: a group row, a project inside it, and a pool at the top
    // level. Only the project may take a drop.
    NativeSidebarModel model;
    model.setItems({std::make_shared<NativeSidebarItem>(
                        "projects", "Open projects", "folder",
                        SidebarItems{std::make_shared<NativeSidebarItem>("project:p", "Film", "zav.dot")}),
                    std::make_shared<NativeSidebarItem>("pool:misc", "Misc", "zav.dot")});
    // Filled only by the handler, so its being empty after the refused drop shows that the refusal
    // happened before onDropSounds was called.
    std::vector<std::string> dropped;
    model.onDropSounds = [&](const NativeSidebarItem& item, const std::vector<std::string>& ids) {
        EXPECT_EQ(item.id, QStringLiteral("project:p"));
        dropped = ids;
        return true;
    };
    const QModelIndex projects = model.index(0, 0);
    const QModelIndex project = model.index(0, 0, projects);
    const QModelIndex pool = model.index(1, 0);
    QMimeData sounds;
    // The IDs travel as text with one ID per line. The line break at the end must not produce a
    // third, empty ID, which the comparison with {"one", "two"} below would catch.
    sounds.setData(kSoundIDsMimeType, "one\ntwo\n");
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/a.wav")});
    // In Qt's drop protocol, row and column -1 with a parent mean a drop on that item itself,
    // while row 0 under a parent means the gap before its first child. Only the first form names a
    // project to add to.
    EXPECT_TRUE(model.canDropMimeData(&sounds, Qt::CopyAction, -1, -1, project));
    EXPECT_FALSE(model.canDropMimeData(&sounds, Qt::CopyAction, 0, 0, projects)); // between rows
    EXPECT_FALSE(model.canDropMimeData(&sounds, Qt::CopyAction, -1, -1, pool));
    EXPECT_FALSE(model.canDropMimeData(&sounds, Qt::CopyAction, -1, -1, projects));
    EXPECT_FALSE(model.canDropMimeData(&files, Qt::CopyAction, -1, -1, project));
    // dropMimeData has to refuse by itself and not lean on an earlier canDropMimeData, since code
    // can call it directly.
    EXPECT_FALSE(model.dropMimeData(&files, Qt::CopyAction, -1, -1, project));
    EXPECT_TRUE(dropped.empty());
    EXPECT_TRUE(model.dropMimeData(&sounds, Qt::CopyAction, -1, -1, project));
    EXPECT_EQ(dropped, (std::vector<std::string>{"one", "two"}));
    // The group heading cannot be selected, so a click on it cannot turn into a filter; it is also
    // taller than an ordinary row, 34 against 28.
    EXPECT_TRUE(model.flags(project) & Qt::ItemIsSelectable);
    EXPECT_FALSE(model.flags(projects) & Qt::ItemIsSelectable);
    EXPECT_EQ(model.data(projects, Qt::SizeHintRole).toSize().height(), 34);
    EXPECT_EQ(model.data(project, Qt::SizeHintRole).toSize().height(), 28);
}

// Lookups by row ID on top of the opened chrome. They go through the controller's own model each
// time, so call them again after a refresh: the item pointers and model indexes they return belong
// to the tree as it was at that moment.
class WorkspaceSidebar : public ChromeFixture {
protected:
    QStringList topIDs() const {
        QStringList ids;
        for (const auto& item : controller->sidebarModel().items()) {
            ids << item->id;
        }
        return ids;
    }
    const NativeSidebarItem* item(const QString& id) const {
        return controller->sidebarModel().itemAt(controller->sidebarModel().findID(id));
    }
    QModelIndex indexOf(const QString& id) const { return controller->sidebarModel().findID(id); }
    // Writes straight into the store's document and therefore raises the revision by hand. The
    // callers run refreshWorkspace before they look for the new row.
    void addProject(const json& project) {
        projectStore->documentValue["projects"].push_back(project);
        ++projectStore->revision;
    }
    // Opens the context menu for `id` and answers its items' titles.
    QMenu& menuFor(const QString& id) {
        // NoUpdate moves the current row and leaves the selection alone. Selecting would also
        // filter the Explorer, as a later test shows, and a test of menus must not change the
        // filter on the way. The menu is rebuilt for the current row and is one shared QMenu, so a
        // reference from an earlier call shows the newest row's actions.
        controller->sidebarOutline().selectionModel()->setCurrentIndex(indexOf(id),
                                                                       QItemSelectionModel::NoUpdate);
        controller->rebuildSidebarMenu(controller->sidebarMenu());
        return controller->sidebarMenu();
    }
    static QStringList titles(const QMenu& menu) {
        QStringList list;
        for (QAction* action : menu.actions()) {
            // Separators are given as a dash, so comparing the list with the expected one checks
            // their places too.
            list << (action->isSeparator() ? QStringLiteral("—") : action->text());
        }
        return list;
    }
    static QAction* action(const QMenu& menu, const QString& title) {
        for (QAction* entry : menu.actions()) {
            if (entry->text() == title) {
                return entry;
            }
        }
        return nullptr;
    }
};

TEST_F(WorkspaceSidebar, anEmptyLibraryShowsTheLibraryGroupAndThePools) {
    openChrome();
    // The "projects" and "tags" groups are absent, not empty, as long as there is nothing to list
    // in them.
    EXPECT_EQ(topIDs(), QStringList({"discover", "pools"}));
    EXPECT_EQ(item("discover")->children.size(), 3u);
    EXPECT_EQ(item("pools")->title, QStringLiteral("Pools"));
    // One row per pool of the model's list ([id, name, keywords] entries), in its order, sounds or not.
    QStringList listed;
    for (const json& entry : model->poolList()) {
        listed << QStringLiteral("pool:") + QString::fromStdString(entry.at(0).get<std::string>());
    }
    QStringList shown;
    for (const auto& row : item("pools")->children) {
        shown << row->id;
    }
    // Without this check, two empty lists would compare equal below and the test would pass with
    // no pools at all.
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown, listed);
    // Default expansion: the Library group open.
    EXPECT_TRUE(controller->sidebarOutline().isExpanded(indexOf("discover")));
    EXPECT_FALSE(controller->sidebarOutline().isExpanded(indexOf("pools")));
}

TEST_F(WorkspaceSidebar, theExpandedPoolsScrollInsideTheSidebarWithoutADrawnScrollBar) {
    // The stored expansion set opens the pools at launch, so the test needs no expand call of its
    // own.
    openChrome(
        {{"native:setup-version", 2}, {"native:sidebar-expanded", json::array({"discover", "pools"})}});
    // The low height makes the list overflow. The posted events have to run before anything is
    // measured, because Qt delivers layout requests through the event queue and the sizes could
    // otherwise be out of date.
    controller->window().resize(1200, 640);
    test::showActive(controller->window());
    controller->refreshWorkspace();
    test::runPostedEvents();
    NativeOutlineView& outline = controller->sidebarOutline();
    ASSERT_TRUE(outline.isExpanded(indexOf("pools")));
    auto* scroll = dynamic_cast<NativeSidebarScrollView*>(outline.parentWidget()->parentWidget());
    ASSERT_NE(scroll, nullptr) << "the outline lies in the sidebar's scroll view";
    // The bar must exist with a real range and yet not be visible: it holds the scroll position
    // for the wheel, but takes no width from the rows.
    QScrollBar* scroller = outline.verticalScrollBar();
    ASSERT_NE(dynamic_cast<NativeHiddenScroller*>(scroller), nullptr);
    ASSERT_GT(scroller->maximum(), 0) << "the pools overflow a 640-high window";
    EXPECT_FALSE(scroller->isVisible());
    EXPECT_EQ(outline.viewport()->width(), scroll->width()) << "the rows keep the sidebar's width";
    EXPECT_EQ(outline.rowRect(indexOf("pools")).width(), scroll->width());

    const QPointF point = outline.viewport()->rect().center();
    // An angle delta of 120 is one notch in Qt, so -240 is two notches downwards. The event goes
    // to the viewport, the widget under the pointer in real use.
    QWheelEvent down(point, outline.viewport()->mapToGlobal(point), QPoint(), QPoint(0, -240), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(outline.viewport(), &down);
    EXPECT_GT(scroller->value(), 0);
    EXPECT_EQ(outline.horizontalScrollBar()->value(), 0);
}

TEST_F(WorkspaceSidebar, folderBrowsingShowsTheRootRowAndFolderGroupsWithCounts) {
    openChrome();
    // No sound lies directly in "A", which makes it a mere group on the way to "A/B".
    giveSoundsAt({"root.wav", "A/B/inner.wav"});
    model->setPoolBrowsingMode(NativeLibraryModel::PoolBrowsingMode::folders);
    controller->refreshWorkspace();
    const NativeSidebarItem* pools = item("pools");
    ASSERT_NE(pools, nullptr);
    EXPECT_EQ(pools->title, QStringLiteral("My folders"));
    ASSERT_EQ(pools->children.size(), 2u);
    EXPECT_EQ(pools->children[0]->id, QStringLiteral("folder:"));
    EXPECT_EQ(pools->children[1]->id, QStringLiteral("folder-group:A"));
    EXPECT_EQ(pools->children[1]->children[0]->id, QStringLiteral("folder:A/B"));
    controller->sidebarOutline().expand(indexOf("pools"));
    controller->sidebarOutline().expand(indexOf("folder-group:A"));
    EXPECT_EQ(controller->sidebarCountShown("folder:"), 1);
    EXPECT_EQ(controller->sidebarCountShown("folder:A/B"), 1);
    // A group row has no count at all, and nullopt keeps this apart from a folder that holds 0
    // sounds.
    EXPECT_EQ(controller->sidebarCountShown("folder-group:A"), std::nullopt);
    EXPECT_FALSE(controller->sidebarModel().flags(indexOf("folder-group:A")) & Qt::ItemIsSelectable);
    // The title for the filter spells out the whole path, because the nesting that explains a bare
    // "B" in the tree is not there to see.
    EXPECT_EQ(controller->filterTitle("folder:A/B"), QStringLiteral("A / B"));
}

TEST_F(WorkspaceSidebar, projectsAreIntroducedOnceTagsSortByCodePointAndCountsRefreshWithoutARebuild) {
    // The launch has to happen without projects, so that the group makes its first appearance
    // during the refresh below.
    beforeWindow = [this] { projectStore->documentValue["projects"] = json::array(); };
    openChrome();
    giveSounds({"Door", "Rain"});
    addProject({{"id", "p1"}, {"name", "Film"}, {"cues", json::array({{{"id", "x"}}, {{"id", "y"}}})}});
    const std::string door = model->items()[0].id;
    model->addTag("zoom", {door});
    model->addTag("Zap", {door});
    controller->refreshWorkspace();
    EXPECT_EQ(topIDs(), QStringList({"discover", "pools", "projects", "tags"}));
    // The first appearance opens the group and records this in the state. From then on the stored
    // expansion decides, which is why the collapse further down survives the arrival of another
    // project.
    EXPECT_EQ(model->state()["native:sidebar-projects-introduced"], true);
    EXPECT_TRUE(controller->sidebarOutline().isExpanded(indexOf("projects")));
    EXPECT_EQ(controller->sidebarCountShown("project:p1"), 2);
    // "zoom" was added first, so the order checked here comes from sorting. The reference reaches
    // into the current items and is used up before the next refresh can replace them.
    const auto& tags = item("tags")->children;
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0]->id, QStringLiteral("tag:Zap"));
    EXPECT_EQ(tags[1]->id, QStringLiteral("tag:zoom"));

    // The user collapses the projects: it stays so, and only "projects" leaves the stored set.
    controller->sidebarOutline().collapse(indexOf("projects"));
    EXPECT_EQ(model->state()["native:sidebar-expanded"], json::array({"discover"}));
    // A second project changes the rows, so the tree really has to be rebuilt; the collapsed state
    // must come through that and not just through a refresh with nothing to do.
    addProject({{"id", "p2"}, {"name", "Ad"}});
    controller->refreshWorkspace();
    EXPECT_FALSE(controller->sidebarOutline().isExpanded(indexOf("projects")));

    // A refresh that finds nothing changed rebuilds nothing; a favourite shows in the count.
    const int rebuilds = controller->sidebarRebuilds();
    controller->refreshWorkspace();
    controller->refreshWorkspace();
    EXPECT_EQ(controller->sidebarRebuilds(), rebuilds);
    EXPECT_EQ(controller->sidebarCountShown("favorites"), 0);
    model->toggleFavorites({door});
    controller->refreshWorkspace();
    EXPECT_EQ(controller->sidebarCountShown("favorites"), 1);
    EXPECT_TRUE(controller->sidebarOutline().isExpanded(indexOf("discover")));
}

// Sounds change pools without a visible edit when the classifier's labels arrive after the load (or the
// pools' audio scores): the tree stays, and the pool rows count the model's grouping anew, as the board
// and the pools' lists do.
TEST_F(WorkspaceSidebar, poolCountsFollowTheModelsGroupingWhenLabelsArriveAfterTheLoad) {
    openChrome({{"native:sidebar-expanded", json::array({"discover", "pools"})}});
    giveSounds({"Door Creak Old", "Metal Hit", "Crunchy Thing", "Odd Rattle"});
    controller->refreshWorkspace();
    // Compares every pool row with the model's grouping. The expectation inside the loop names
    // each row that is wrong, while the result lets the caller fail as a whole. The null check is
    // written out because ASSERT macros return without a value and cannot stand in a lambda that
    // returns bool.
    const auto shownMatchesGrouping = [&] {
        const LibraryPools::Grouping* grouping = model->soundIDsByPool();
        EXPECT_NE(grouping, nullptr);
        if (grouping == nullptr) {
            return false;
        }
        bool same = true;
        for (const auto& row : item("pools")->children) {
            const auto found = grouping->find(row->id.mid(5).toStdString());
            // A pool without sounds may have no entry in the grouping, and its row must then show
            // 0. mid(5) cuts off the "pool:" prefix to get the key.
            const std::int64_t grouped = found == grouping->end() ? 0 : std::int64_t(found->second.size());
            EXPECT_EQ(controller->sidebarCountShown(row->id), grouped) << row->id.toStdString();
            same = same && controller->sidebarCountShown(row->id) == grouped;
        }
        return same;
    };
    EXPECT_TRUE(shownMatchesGrouping());
    // "Crunchy Thing" and "Odd Rattle" match no pool by name and land in misc. The labels below
    // move exactly these two, so misc goes from 2 to 0, and doors reaches 3 together with "Door
    // Creak Old".
    EXPECT_EQ(controller->sidebarCountShown("pool:misc"), 2);

    // The classifier hears a door in the two unnamed sounds.
    const auto door = SoundClasses::fromConfidences({{"door", 0.9}});
    ASSERT_TRUE(door);
    std::unordered_map<std::string, SoundClasses> classes;
    for (const auto& sound : model->items()) {
        if (sound.name == "Crunchy Thing" || sound.name == "Odd Rattle") {
            classes.emplace(sound.id, *door);
        }
    }
    // Both holders get the same labels before the automatic pools are reset, so that the grouping
    // made afterwards already works with them.
    model->pools().soundClasses = classes;
    model->content().soundClasses = classes;
    model->resetAutomaticPools();
    const int rebuilds = controller->sidebarRebuilds();
    controller->refreshWorkspace();
    EXPECT_EQ(controller->sidebarRebuilds(), rebuilds) << "only the counts change";
    EXPECT_EQ(controller->sidebarCountShown("pool:misc"), 0);
    EXPECT_EQ(controller->sidebarCountShown("pool:doors"), 3);
    EXPECT_TRUE(shownMatchesGrouping());
}

TEST_F(WorkspaceSidebar, titlesAndTabPresentation) {
    openChrome();
    giveSounds({"Door slam"});
    const std::string id = model->items()[0].id;
    // A null title means that the title is not compared; a null symbol means that a dot is
    // expected in place of a symbol.
    struct Case {
        NativeWorkspaceTab tab;
        const char* title;
        const char* symbol; // none: a coloured dot
    };
    // The Explorer's title comes from the filter, and a query is trimmed and added after a dot, so
    // "  rain  " ends as "· rain". A filter that names an unknown sound or project falls back to a
    // general title instead of showing the raw ID.
    const Case cases[] = {
        {{"explorer", "all", ""}, "All sounds", "zav.explorer"},
        {{"explorer", "similar:nothing", "  rain  "}, "Like a sound · rain", "waveform"},
        {{"explorer", QString::fromStdString("similar:" + id), ""}, "Like Door slam", "waveform"},
        {{"explorer", "tag:loud", ""}, "Tag: loud", "tag"},
        {{"explorer", "favorites", ""}, "Favorites", "star"},
        {{"explorer", "project:none", ""}, "Project", nullptr},
        {{"explorer", "pool:misc", ""}, nullptr, nullptr},
        {{"activity", "all", ""}, "Activity", "clock"},
        {{"settings", "all", ""}, "Settings", "gearshape"},
        {{"organize", "all", ""}, "Organize", "zav.organize"},
        {{"howto", "all", ""}, "Guide", "book"},
    };
    for (const Case& c : cases) {
        const auto [title, icon] = controller->tabPresentation(c.tab);
        if (c.title) {
            EXPECT_EQ(title, QString::fromUtf8(c.title)) << c.tab.filter.toStdString();
        }
        if (c.symbol) {
            // The image carries its symbol's name as a text entry, which tells the symbols apart
            // without comparing pixels. A dot has no such name, so for it the test can only ask
            // that the image is not null.
            EXPECT_EQ(icon.text("zav.tab.symbol"), QString::fromLatin1(c.symbol))
                << c.tab.filter.toStdString();
        } else {
            EXPECT_TRUE(icon.text("zav.tab.symbol").isEmpty());
            EXPECT_FALSE(icon.isNull());
        }
    }
    // A project without a colour of its own takes an automatic colour; a malformed one as well.
    projectStore->documentValue["projects"] = json::array({{{"id", "p"}, {"color", "not a colour"}}});
    // The automatic colour is derived from the project's ID through nameColorHash, so it stays the
    // same between calls. Both sides are put in capitals because QColor::name writes small hex
    // digits. The store is edited here without a refresh, and projectColor must still answer from
    // the document as it now stands.
    const QColor colour = controller->projectColor("p");
    EXPECT_EQ(colour.name(QColor::HexRgb).toUpper(),
              poolColorForIndex(NativeLibraryModel::nameColorHash(0, "p")).toUpper());
    projectStore->documentValue["projects"][0]["color"] = "Blue";
    EXPECT_EQ(controller->projectColor("p").name().toUpper(), QStringLiteral("#007AFF"));
}

TEST_F(WorkspaceSidebar, selectingARowFiltersTheExplorerAndCtrlCopiesTheTab) {
    openChrome();
    // Starting on another screen shows that selecting a row also brings the Explorer forward.
    controller->showScreen(QStringLiteral("organize"));
    auto& selection = *controller->sidebarOutline().selectionModel();
    selection.select(indexOf("favorites"), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(model->filter(), "favorites");
    EXPECT_EQ(controller->screen(), QStringLiteral("explorer"));
    EXPECT_EQ(controller->tabs().size(), 1u);
    // The same row again: nothing; with Ctrl the active tab is copied first.
    controller->sidebarSelectionChanged(false);
    EXPECT_EQ(controller->tabs().size(), 1u);
    // The copy goes in after the original and becomes the active tab, hence index 1 of 2.
    controller->sidebarSelectionChanged(true);
    EXPECT_EQ(controller->tabs().size(), 2u);
    EXPECT_EQ(controller->activeTab(), 1);
    // The filter "all" clears the selection.
    controller->showAllSounds();
    EXPECT_TRUE(selection.selectedRows().isEmpty());
}

TEST_F(WorkspaceSidebar, soundsDroppedOnAProjectBecomeItsCues) {
    beforeWindow = [this] {
        projectStore->documentValue["projects"] =
            json::array({{{"id", "p"}, {"name", "Film"}, {"cues", json::array()}}});
    };
    openChrome();
    giveSounds({"Door", "Rain"});
    const NativeSidebarItem& project = *item("project:p");
    // The unknown ID stands between two real ones: it must be skipped without ending the loop, and
    // it must not be counted in the status text.
    const std::vector<std::string> ids = {model->items()[0].id, "unknown", model->items()[1].id};
    EXPECT_TRUE(controller->dropSoundsOnProject(project, ids));
    EXPECT_EQ(projectStore->cueCount("p"), 2);
    EXPECT_EQ(model->status(), "Added 2 sounds to Film");
    // One drop gives one feedback, however many sounds it brought.
    EXPECT_EQ(feedback.size(), 1u);
    // "Door" is already a cue of this project, and dropping it again still counts as an addition.
    // The status also has to use the singular here.
    EXPECT_TRUE(controller->dropSoundsOnProject(project, {model->items()[0].id}));
    EXPECT_EQ(model->status(), "Added 1 sound to Film");
    // False comes back when no ID is known, and equally when the row is not a project, even though
    // the sound itself exists.
    EXPECT_FALSE(controller->dropSoundsOnProject(project, {"unknown"}));
    EXPECT_FALSE(controller->dropSoundsOnProject(*item("favorites"), {model->items()[0].id}));
}

TEST_F(WorkspaceSidebar, menusPerRowKind) {
    beforeWindow = [this] {
        projectStore->documentValue["projects"] = json::array({{{"id", "p"}, {"name", "Film"}}});
    };
    openChrome();
    giveSounds({"Door"});
    model->addTag("loud", {model->items()[0].id});
    controller->refreshWorkspace();

    ASSERT_FALSE(item("pools")->children.empty());
    const QString pool = item("pools")->children.front()->id;
    QMenu& poolMenu = menuFor(pool);
    EXPECT_EQ(titles(poolMenu),
              QStringList({"Color", "Edit name and color…", "New pool…", "—", "Delete pool…"}));
    ASSERT_FALSE(poolMenu.actions().isEmpty());
    QMenu* colours = poolMenu.actions()[0]->menu();
    ASSERT_NE(colours, nullptr);
    ASSERT_EQ(colours->actions().size(), 13);
    EXPECT_TRUE(colours->actions()[0]->isChecked()); // "None" without a stored colour
    action(*colours, "Blue")->trigger();
    // The menu shows a name, but the model stores its hex value; "None" is stored as an empty
    // string.
    EXPECT_EQ(model->storedPoolColor(pool.mid(5).toStdString()), "#007AFF");
    // Rebuilding fills the same QMenu with new actions, so the colour submenu is looked up again
    // and the earlier pointer is no longer used.
    QMenu& again = menuFor(pool);
    EXPECT_TRUE(action(*again.actions()[0]->menu(), "Blue")->isChecked());
    action(*again.actions()[0]->menu(), "None")->trigger();
    EXPECT_EQ(model->storedPoolColor(pool.mid(5).toStdString()), "");

    controller->refreshWorkspace();
    // The misc pool keeps its delete entry, but disabled, so the menu has the same shape for every
    // pool.
    if (indexOf("pool:misc").isValid()) {
        EXPECT_FALSE(action(menuFor("pool:misc"), "Delete pool…")->isEnabled());
    }

    model->setPoolBrowsingMode(NativeLibraryModel::PoolBrowsingMode::folders);
    controller->refreshWorkspace();
    // While folders are shown, the menu offers only the two views. Adding a pool makes sense for
    // the automatic view alone, and the entry returns once that is chosen.
    QMenu& groupMenu = menuFor("pools");
    EXPECT_EQ(titles(groupMenu), QStringList({"My folders", "Auto-organized"}));
    EXPECT_TRUE(groupMenu.actions()[0]->isChecked());
    groupMenu.actions()[1]->trigger();
    EXPECT_EQ(model->poolBrowsingMode(), NativeLibraryModel::PoolBrowsingMode::automatic);
    controller->refreshWorkspace();
    EXPECT_EQ(titles(menuFor("pools")).last(), QStringLiteral("New pool…"));

    QMenu& projectMenu = menuFor("project:p");
    EXPECT_EQ(titles(projectMenu), QStringList({"Work on this project", "Open project page"}));
    // The first entry is a switch: the same position starts and stops the work, and its text
    // follows the store only after the menu is built again.
    projectMenu.actions()[0]->trigger();
    EXPECT_EQ(projectStore->workingProjectID(), "p");
    controller->refreshWorkspace();
    QMenu& working = menuFor("project:p");
    EXPECT_EQ(working.actions()[0]->text(), QStringLiteral("Stop working on this project"));
    working.actions()[0]->trigger();
    EXPECT_EQ(projectStore->workingProjectID(), std::nullopt);

    // Actions given the wrong kind of object do nothing.
    controller->colourSidebarPool(QStringList{"only one"});
    controller->colourSidebarPool(QString("misc"));
    controller->changePoolView(QString("sideways"));
    controller->toggleWorkingProject(42);
    EXPECT_EQ(model->poolBrowsingMode(), NativeLibraryModel::PoolBrowsingMode::automatic);

    // Tags: rename through the prompt, delete after the alert; the filter showing it goes back to "all".
    textAnswers.push_back(QStringLiteral("noisy"));
    menuFor("tag:loud").actions()[0]->trigger();
    EXPECT_EQ(prompts.back(), std::make_pair(QStringLiteral("Rename tag"), QStringLiteral("loud")));
    EXPECT_EQ(model->tagsBySound().begin()->second, std::vector<std::string>{"noisy"});
    controller->refreshWorkspace();
    // The filter is set to the tag about to be deleted; otherwise the fall back to "all" could not
    // be seen.
    model->setFilter("tag:noisy");
    // Answer 1 declines and must leave the tag in place; answer 0 confirms. Trying the refusal
    // first lets one tag serve for both.
    alertAnswer = alertResponse(1);
    menuFor("tag:noisy").actions()[1]->trigger();
    EXPECT_EQ(alerts.back(), QStringLiteral("Delete the tag ‘noisy’ everywhere?"));
    EXPECT_EQ(model->tagsBySound().begin()->second, std::vector<std::string>{"noisy"});
    alertAnswer = alertResponse(0);
    menuFor("tag:noisy").actions()[1]->trigger();
    // The sound keeps its entry with an empty list after its last tag is gone, which is what
    // allows begin() to be read here.
    EXPECT_TRUE(model->tagsBySound().begin()->second.empty());
    EXPECT_EQ(model->filter(), "all");

    // Rows without a menu.
    EXPECT_TRUE(menuFor("favorites").actions().isEmpty());
}

} // namespace
} // namespace zav
