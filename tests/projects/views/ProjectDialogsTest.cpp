/*
 * Checks the alerts made for project work as plain values, then shows them and the sound picker
 * over a real window. The tests that open a dialog first install a manual queue for the menus. At
 * their end they advance that queue and run the posted events before they take it away again, so
 * that work left by a closed dialog still finds it. The picker test draws on a small source held
 * in memory and answers from a timer, because the call that shows the picker returns only with an
 * answer.
 */
#include "projects/views/ProjectDialogs.h"
#include "../ProjectStoreFixture.h"
#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativePopup.h"
#include "controls/dialogs/NativeInlineDialog.h"
#include "controls/dialogs/NativeSoundPicker.h"
#include "controls/menus/NativeMenuSupport.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "platform/ManualMainQueue.h"
#include "projects/views/ProjectRepair.h"

#include "QtTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QItemSelectionModel>
#include <QPainter>
#include <QTimer>

#include <gtest/gtest.h>

namespace zav {
namespace {

using json = nlohmann::json;

TEST(ProjectDialogs, theConfirmMatchAlertOffersThreeAnswers) {
    const NativeAlert alert = makeConfirmMatchAlert("Door slam", "Foley/Doors/Door slam.wav");
    EXPECT_EQ(alert.messageText, "Confirm sound match");
    EXPECT_EQ(alert.informativeText, "Door slam\nFound: Foley/Doors/Door slam.wav");
    EXPECT_EQ(alert.buttonTitles(),
              (std::vector<QString>{"Use this sound", "Choose another…", "Keep unresolved"}));
    EXPECT_EQ(alert.cancelIndex(), 2); // keys and closing keep the cue unresolved
}

TEST(ProjectDialogs, theAddToProjectAlertCarriesAPopupOfTheProjects) {
    // Starts at -1, which is no index, so the 0 read below shows that making the alert already
    // writes the first project as the choice.
    auto chosen = std::make_shared<int>(-1);
    const NativeAlert alert =
        makeAddToProjectAlert("Add 2 sounds to a project", {"Trailer", "Project", "New project…"}, chosen);
    EXPECT_EQ(alert.messageText, "Add 2 sounds to a project");
    EXPECT_EQ(alert.buttonTitles(), (std::vector<QString>{"Add", "Cancel"}));
    // The cast gives null for any other type of widget, and the assertion then ends the test
    // before the pointer is used.
    auto* popup = qobject_cast<NativePopup*>(alert.accessory.data());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->itemTitles(), (std::vector<QString>{"Trailer", "Project", "New project…"}));
    EXPECT_EQ(popup->size(), QSize(320, 26));
    EXPECT_EQ(*chosen, 0);
    popup->choose(2);
    EXPECT_EQ(*chosen, 2);
    delete popup; // never shown
    // The answer is in the shared int and not in the popup, so it can still be read once the
    // widget is gone.
    EXPECT_EQ(*chosen, 2);
}

// A window with a few rows of content the dialogs sit over.
class SheetWindow final : public QWidget {
public:
    SheetWindow(int width, int height) {
        setGeometry(100, 100, width, height);
        // Rows are 28 apart, so the seventh label runs from 40 + 6 * 28 = 208 to 228 and fits the
        // lower of the window heights used here, 330.
        for (int row = 0; row < 7; ++row) {
            // The window is the parent and deletes the label with itself.
            auto* label = new NativeLabel(QString("Cue %1 · Door slam %1.wav").arg(row + 1), this);
            label->setGeometry(20, 40 + row * 28, 320, 20);
        }
    }

protected:
    // The color is resolved at each paint, so the window follows the mode that is set at that
    // moment.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(),
                         NativePalette::windowBackground().resolve(NativePalette::currentAppearance()));
    }
};

// The confirm-match alert and the add-to-project prompt, light on the left and dark on the right,
// written as project-dialogs.png beside the test program for a person to look at.
TEST(ProjectDialogs, renderedInLightAndDark) {
    ManualMainQueue queue;
    // Points at a local object, so it has to be set back to null before the test returns.
    setMenuQueue(&queue);
    constexpr int kWidth = 620;
    constexpr int kHeight = 330;
    // A grid of two by two with margins of 8: 8 + 620 + 8 + 620 + 8 = 1264 wide and 8 + 330 + 8 +
    // 330 + 8 = 684 high.
    QImage sheet(kWidth * 2 + 24, kHeight * 2 + 24, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::gray);
    QPainter painter(&sheet);
    const NativePalette::Mode savedMode = NativePalette::mode();
    for (int side = 0; side < 2; ++side) {
        NativePalette::setMode(side == 0 ? NativePalette::Mode::light : NativePalette::Mode::dark);
        const int left = 8 + side * (kWidth + 8);
        for (int row = 0; row < 2; ++row) {
            // Declared before the dialog that refers to it, so the dialog is destroyed first.
            SheetWindow window(kWidth, kHeight);
            test::showActive(window);
            auto chosen = std::make_shared<int>(0);
            const NativeAlert alert =
                row == 0 ? makeConfirmMatchAlert("Door slam", "Foley/Doors/Door slam 02.wav")
                         : makeAddToProjectAlert("Add 3 sounds to a project",
                                                 {"Trailer cut 3", "Podcast intro", "New project…"}, chosen);
            NativeInlineDialog dialog(alert, window, nullptr);
            dialog.open();
            // Moves the animations on before the grab, so the picture does not catch the dialog at
            // the start of its opening.
            test::advanceAnimations(400);
            const QImage image = window.grab().toImage();
            // Compares the middle of the window, (310, 165), with a bare corner above and left of
            // the labels. The same color in both would mean that only the background was painted.
            EXPECT_NE(image.pixel(kWidth / 2, kHeight / 2), image.pixel(4, 4)) << "the dialog drew nothing";
            painter.drawImage(QPoint(left, 8 + row * (kHeight + 8)), image);
            dialog.finish(1);
        }
    }
    painter.end();
    NativePalette::setMode(savedMode);
    queue.advance(1);
    test::runPostedEvents();
    setMenuQueue(nullptr);
    EXPECT_TRUE(sheet.save(QDir(QCoreApplication::applicationDirPath()).filePath("project-dialogs.png")));
}

// The library of the picker: every sound whose name holds the query.
class PickerLibrary final : public NativeSoundPickerSource {
public:
    std::vector<LibrarySnapshot::Item> sounds;
    const std::vector<LibrarySnapshot::Item>& items() const override { return sounds; }
    std::string displayName(const LibrarySnapshot::Item& item) const override { return item.name; }
    // The query is captured by copy because the returned function is used after this call has
    // ended. The search is case-sensitive, and an empty query matches every name.
    std::function<bool(const LibrarySnapshot::Item&)> matcher(const std::string& query) override {
        return
            [query](const LibrarySnapshot::Item& item) { return item.name.find(query) != std::string::npos; };
    }
    void playSound(const LibrarySnapshot::Item&) override {}
};

TEST(ProjectDialogs, thePickedSoundSurvivesTheAlertThatShowedIt) {
    ManualMainQueue queue;
    setMenuQueue(&queue);
    PickerLibrary library;
    // Slam comes before creak here, so sorting by name has to swap them for row 1 to be "Door
    // slam".
    for (const char* name : {"Door slam", "Door creak", "Wind"}) {
        LibrarySnapshot::Item item;
        item.name = name;
        item.rel = std::string("Foley/") + name + ".wav";
        item.id = item.rel;
        library.sounds.push_back(item);
    }
    SheetWindow window(700, 500);
    test::showActive(window);
    NativeProjectRepairPrompts prompts(library);
    // Stays false unless the timer ran while the picker was up and found the button to click.
    bool answered = false;
    // Has to be set up before pickSound, which blocks: the timer fires from the event loop that
    // runs while the picker waits.
    QTimer::singleShot(0, [&] {
        auto* picker = window.findChild<NativeSoundPicker*>();
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->rows().size(), 2u); // the query "Door"
        picker->table().selectRow(1);
        for (auto* button : window.findChildren<NativeButton*>()) {
            if (button->title() == "Use selected sound") {
                button->click();
                answered = true;
            }
        }
    });
    const auto picked = prompts.pickSound("Resolve Door", "Door");
    EXPECT_TRUE(answered);
    // The picker has been answered and its call is over, so the result must not depend on the
    // picker's rows.
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->name, "Door slam"); // rows sorted by name: creak, then slam
    queue.advance(1);
    test::runPostedEvents();
    setMenuQueue(nullptr);
}

} // namespace
} // namespace zav
