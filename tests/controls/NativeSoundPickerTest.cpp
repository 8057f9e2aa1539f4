/*
 * Drives the sound picker with an in-memory library and checks what it lists, plays and answers.
 * The fixture holds five unsorted sounds; a picker built on them sorts and filters, and the fake
 * library logs queries and played sounds for a test to read back. Most tests build the picker
 * directly and work its widgets. The last one goes through pickLibrarySounds, where a callback
 * stands in for the user: it selects rows and returns the response that ends the picker.
 */
#include "controls/dialogs/NativeSoundPicker.h"
#include "controls/buttons/NativeButton.h"
#include "controls/text/NativeSearchField.h"

#include "QtTestSupport.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace zav {
namespace {

// The id is derived from the path, so item("clap") gets rel "Hits/clap.wav" and id
// "id-Hits/clap.wav". Keys written by hand into `renamed` depend on this form, and two items with
// the same name and folder would share an id.
LibrarySnapshot::Item item(const std::string& name, const std::string& folder = "Hits") {
    LibrarySnapshot::Item sound;
    sound.name = name;
    sound.file = name + ".wav";
    sound.pack = folder;
    sound.category = folder;
    sound.rel = folder + "/" + sound.file;
    sound.id = "id-" + sound.rel;
    return sound;
}

// A library whose search matches a query inside the display name, ignoring case, and which records
// what it is asked to play.
class FakeLibrary final : public NativeSoundPickerSource {
public:
    std::vector<LibrarySnapshot::Item> sounds;
    std::map<std::string, std::string> renamed; // id → display name
    std::vector<std::string> played;
    std::vector<std::string> queries;

    const std::vector<LibrarySnapshot::Item>& items() const override { return sounds; }
    std::string displayName(const LibrarySnapshot::Item& sound) const override {
        const auto found = renamed.find(sound.id);
        return found != renamed.end() ? found->second : sound.name;
    }
    std::function<bool(const LibrarySnapshot::Item&)> matcher(const std::string& query) override {
        queries.push_back(query);
        // The query is copied into the returned function, but the library is held by pointer, so
        // the function must not outlive the library. It asks displayName at match time, so a
        // rename made after the matcher was prepared still counts.
        const QString wanted = QString::fromStdString(query);
        return [this, wanted](const LibrarySnapshot::Item& sound) {
            return QString::fromStdString(displayName(sound)).contains(wanted, Qt::CaseInsensitive);
        };
    }
    void playSound(const LibrarySnapshot::Item& sound) override { played.push_back(sound.name); }
};

// Reads the stored name and ignores renames, so a renamed sound still appears under its original
// name in the checks.
std::vector<std::string> namesOf(const std::vector<LibrarySnapshot::Item>& rows) {
    std::vector<std::string> names;
    for (const auto& row : rows)
        names.push_back(row.name);
    return names;
}

class NativeSoundPickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Not in sorted order. The picker lists these as 0 clap, 1 door slam, 2 file9, 3 file10, 4
        // Kick: case is ignored and 9 comes before 10 as a number. Row numbers in the tests below
        // refer to that order.
        library.sounds = {item("file9"), item("Kick"), item("file10"), item("door slam", "Foley"),
                          item("clap")};
    }
    FakeLibrary library;
};

TEST_F(NativeSoundPickerTest, aBlankQueryListsTheWholeLibraryByDisplayName) {
    library.renamed["id-Hits/clap.wav"] = "Applause";
    for (const QString& query : {QString(), QStringLiteral("  \n\t")}) {
        NativeSoundPicker picker(library, query, true);
        EXPECT_EQ(namesOf(picker.rows()),
                  (std::vector<std::string>{"clap", "door slam", "file9", "file10", "Kick"}));
    }
    EXPECT_TRUE(library.queries.empty()); // no search prepared for a blank query
}

TEST_F(NativeSoundPickerTest, everyKeystrokeListsTheCurrentSoundsThatMatch) {
    NativeSoundPicker picker(library, QStringLiteral(" FILE "), true);
    EXPECT_EQ(namesOf(picker.rows()), (std::vector<std::string>{"file9", "file10"}));
    EXPECT_EQ(library.queries.back(), "FILE"); // trimmed
    library.sounds.push_back(item("file2"));
    // The backspace edits the text, and the result must include file2, which was added after the
    // picker opened. The picker therefore has to read items() again on an edit instead of
    // filtering a list it kept.
    QTest::keyClick(&picker.searchField(), Qt::Key_Backspace);
    EXPECT_EQ(namesOf(picker.rows()), (std::vector<std::string>{"file2", "file9", "file10"}));
    picker.searchField().setText(QStringLiteral("zzz"));
    EXPECT_TRUE(picker.rows().empty());
    EXPECT_EQ(picker.table().model()->rowCount(), 0);
}

TEST_F(NativeSoundPickerTest, theTableShowsNameAndPathColumns) {
    NativeSoundPicker picker(library, QString(), false);
    const QAbstractItemModel& model = *picker.table().model();
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Sound");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Path");
    EXPECT_EQ(picker.table().columnWidth(0), 240);
    EXPECT_EQ(picker.table().columnWidth(1), 330);
    EXPECT_EQ(picker.table().verticalHeader()->defaultSectionSize(), 28);
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "door slam");
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "Foley/door slam.wav");
    EXPECT_EQ(model.data(model.index(1, 1), Qt::ToolTipRole).toString(), "Foley/door slam.wav");
    EXPECT_EQ(model.data(model.index(1, 0), Qt::FontRole).value<QFont>().pixelSize(), 13);
    EXPECT_FALSE(model.data(model.index(9, 0)).isValid());
    EXPECT_EQ(picker.table().textElideMode(), Qt::ElideMiddle);
    EXPECT_EQ(picker.searchField().placeholder(), "Search your library");
    EXPECT_EQ(picker.previewButton().title(), "Preview selected");
}

TEST_F(NativeSoundPickerTest, singleSelectionKeepsOneRowAndPreviewPlaysIt) {
    NativeSoundPicker picker(library, QString(), false);
    EXPECT_EQ(picker.table().selectionMode(), QAbstractItemView::SingleSelection);
    picker.previewSelectedSound();
    EXPECT_TRUE(library.played.empty());
    picker.table().selectRow(1);
    picker.table().selectRow(3);
    EXPECT_EQ(namesOf(picker.selectedSounds()), std::vector<std::string>{"file10"});
    picker.previewButton().click();
    EXPECT_EQ(library.played, std::vector<std::string>{"file10"});
}

TEST_F(NativeSoundPickerTest, theAnswerIsTheSelectionInOrderAnEmptyListOrNothing) {
    SoundPickerAlert seen; // its widgets are gone once the picker has answered
    bool searchFirst = false;
    const auto confirmWith = [&seen, &searchFirst](std::vector<int> rows, int response) {
        return [&seen, &searchFirst, rows, response](const SoundPickerAlert& alert) {
            // The alert is copied for its text and buttons. Its accessory and focus pointers must
            // be used during this callback, which is why the focus check is done here and kept as
            // a bool.
            seen = alert;
            auto* picker = static_cast<NativeSoundPicker*>(alert.accessory);
            searchFirst = alert.initialFocus == &picker->searchField();
            for (const int row : rows)
                picker->table().selectionModel()->select(picker->table().model()->index(row, 0),
                                                         QItemSelectionModel::Select |
                                                             QItemSelectionModel::Rows);
            return response;
        };
    };
    const auto chosen =
        pickLibrarySounds(library, QStringLiteral("Add sounds"), QString(), true, confirmWith({3, 0}, 1000));
    ASSERT_TRUE(chosen.has_value());
    // Rows were selected as 3 then 0, but the answer follows the table: clap before file10.
    EXPECT_EQ(namesOf(*chosen), (std::vector<std::string>{"clap", "file10"}));
    EXPECT_EQ(seen.messageText, "Add sounds");
    EXPECT_EQ(seen.buttons, (QStringList{"Add selected", "Cancel"}));
    EXPECT_TRUE(searchFirst);

    const auto none =
        pickLibrarySounds(library, QStringLiteral("Pick"), QString(), false, confirmWith({}, 1000));
    // Confirming without a selection is still an answer: the optional holds an empty list. In the
    // two calls below, 1001 and -1 leave the optional itself empty although row 1 was selected.
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(seen.buttons, (QStringList{"Use selected sound", "Cancel"}));

    EXPECT_FALSE(pickLibrarySounds(library, QStringLiteral("Pick"), QString(), true, confirmWith({1}, 1001)));
    EXPECT_FALSE(pickLibrarySounds(library, QStringLiteral("Pick"), QString(), true, confirmWith({1}, -1)));

    // With no sounds, index(0, 0) is invalid and selecting it changes nothing, so confirming gives
    // an empty list.
    FakeLibrary empty;
    const auto nothing = pickLibrarySounds(empty, QStringLiteral("Pick"), QStringLiteral("rain"), true,
                                           confirmWith({0}, 1000));
    ASSERT_TRUE(nothing.has_value());
    EXPECT_TRUE(nothing->empty());
}

} // namespace
} // namespace zav
