/*
 * Checks how the application behind a send destination is found and how the send button presents
 * that destination. The first fixture builds application folders in a scratch directory and pairs
 * them with a fake workspace, so the order of sources can be tested without regard to what the
 * machine has installed. The second gives the button a Lookup of its own, which counts requests
 * and supplies one application with a plain coloured icon. The drawing tests switch the shared
 * palette mode and put it back at the end.
 */
#include "player/views/NativePlayerSendButton.h"

#include "QtTestSupport.h"
#include "SoundFXTestSupport.h"
#include "design/NativePalette.h"
#include "platform/Workspace.h"
#include "player/views/SendTargetResolution.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

#include <fstream>

namespace zav {
namespace {

// ---- Finding the editor's application ----------------------------------------------------------------

class SendTargetTest : public ::testing::Test {
protected:
    // An application folder `name` in `root`, with or without its bundle's Info.plist.
    std::filesystem::path app(const std::filesystem::path& root, const std::string& entry,
                              bool complete = true, bool nested = true) {
        // With `nested` the bundle sits in a folder of the same name, as in "X/X.app"; without it
        // `entry` is the bundle itself and must carry the ".app" ending.
        const std::filesystem::path bundle = nested ? root / entry / (entry + ".app") : root / entry;
        std::filesystem::create_directories(bundle / "Contents");
        if (complete) {
            // The temporary stream closes at the end of this statement, so the file is on disk
            // before the path is returned.
            std::ofstream(bundle / "Contents" / "Info.plist") << "<plist/>";
        }
        return bundle;
    }
    std::filesystem::path system() const { return scratch_.path() / "Applications"; }
    std::filesystem::path home() const { return scratch_.path() / "home" / "Applications"; }
    // The order matters: the resolver tries these folders from first to last, and an earlier
    // folder beats a newer copy in a later one.
    std::vector<std::filesystem::path> roots() const { return {system(), home()}; }

    fx_test::ScratchFolder scratch_;
    FakeWorkspace workspace_;
};

TEST_F(SendTargetTest, ARunningEditorWithoutALocationLeadsToIdentifiersAndFoldersNotToTheNextApplication) {
    const std::filesystem::path registered = scratch_.path() / "registered";
    // Both entries are Premiere Pro, but just the second has a location. The resolver must stop at
    // the first match and go on to other sources, so "second" must not come back.
    workspace_.applications = {
        {"Adobe Premiere Pro 2025", std::string("com.adobe.PremierePro.25"), 10, ActivationPolicy::regular,
         false, std::nullopt},
        {"Adobe Premiere Pro 2024", std::string("com.adobe.PremierePro.24"), 11, ActivationPolicy::regular,
         false, scratch_.path() / "second"},
    };
    // The registered path is never created on disk, so a match by identifier is returned without a
    // look at its contents.
    workspace_.installed = {{"com.adobe.PremierePro", registered}};
    EXPECT_EQ(resolveSendTarget(NativeEditorDestination::premiere, workspace_, roots()), registered);

    // A registered application comes before the folders, so it has to go before the copy on disk
    // can be the answer.
    workspace_.installed.clear();
    const auto copy = app(system(), "Adobe Premiere Pro 2025");
    EXPECT_EQ(resolveSendTarget(NativeEditorDestination::premiere, workspace_, roots()), copy);

    // A running editor that knows where it lives is the answer at once.
    workspace_.applications[0].location = scratch_.path() / "running";
    EXPECT_EQ(resolveSendTarget(NativeEditorDestination::premiere, workspace_, roots()),
              scratch_.path() / "running");
}

TEST_F(SendTargetTest, TheNewestCompleteCopyInTheFirstFolderThatHasOneWins) {
    const auto older = app(system(), "Adobe After Effects 2024");
    const auto newer = app(system(), "Adobe After Effects 2025");
    app(home(), "Adobe After Effects 2026");
    // The workspace is empty, so the folders alone decide. 2025 beats 2024 within the system
    // folder, and 2026 loses because it is in the home folder, which comes later.
    EXPECT_EQ(resolveSendTarget(NativeEditorDestination::afterEffects, workspace_, roots()), newer);

    // A bundle without Info.plist does not count as an application, however new its name, so the
    // choice falls back to 2024.
    std::filesystem::remove(newer / "Contents" / "Info.plist");
    EXPECT_EQ(resolveSendTarget(NativeEditorDestination::afterEffects, workspace_, roots()), older);

    // Nothing usable in "/Applications": the home folder's copy; names are compared case-sensitively.
    std::filesystem::remove_all(system());
    // This recreates the system folder with a complete bundle whose year is the highest, so its
    // lower case name is the one reason to pass over it.
    app(system(), "adobe after effects 2030");
    EXPECT_EQ(resolveSendTarget(NativeEditorDestination::afterEffects, workspace_, roots()),
              home() / "Adobe After Effects 2026" / "Adobe After Effects 2026.app");

    // An entry that is itself the application.
    std::filesystem::remove_all(home());
    const auto bundle = app(system(), "Adobe After Effects 2031.app", true, false);
    EXPECT_EQ(resolveSendTarget(NativeEditorDestination::afterEffects, workspace_, roots()), bundle);
}

TEST_F(SendTargetTest, OtherEditorsNeverConsultRunningApplications) {
    workspace_.applications = {{"DaVinci Resolve", std::string("com.blackmagic-design.DaVinciResolve"), 3,
                                ActivationPolicy::regular, false, scratch_.path() / "running"}};
    // Nothing is registered and the folders are empty, so the running entry is the single possible
    // source. It has a location and is still ignored.
    EXPECT_EQ(resolveSendTarget(NativeEditorDestination::resolve, workspace_, roots()), std::nullopt);
    EXPECT_EQ(resolveSendTarget(NativeEditorDestination::finalCut, workspace_, roots()), std::nullopt);
    EXPECT_EQ(resolveSendTarget(NativeEditorDestination::capCut, workspace_, roots()), std::nullopt);
}

// ---- The button --------------------------------------------------------------------------------------

class NativePlayerSendButtonTest : public ::testing::Test {
protected:
    // The application callback captures the fixture to count its calls, so a button made with this
    // Lookup must not outlive the test; the tests keep their buttons local.
    NativePlayerSendButton::Lookup lookup() {
        NativePlayerSendButton::Lookup lookup;
        lookup.application =
            [this](NativeEditorDestination destination) -> std::optional<std::filesystem::path> {
            // Counted before the destination is examined, so a lookup that finds nothing counts as
            // well.
            ++lookups_;
            if (destination == NativeEditorDestination::afterEffects) {
                return std::filesystem::path("/Applications/Adobe After Effects 2025.app");
            }
            return std::nullopt;
        };
        lookup.icon = [](const std::filesystem::path&) -> std::optional<QImage> {
            QImage icon(36, 36, QImage::Format_ARGB32_Premultiplied);
            // One flat colour, so a drawing test can sample a single pixel and still know what to
            // expect.
            icon.fill(QColor("#7B3FE4"));
            return icon;
        };
        return lookup;
    }

    int lookups_ = 0;
};

TEST_F(NativePlayerSendButtonTest, ADestinationIsShownOnceAndOnlyAChangeIsLookedUpAgain) {
    NativePlayerSendButton button({}, nullptr, lookup());
    int changes = 0;
    // Attached after construction, so `changes` counts just what setDestination causes.
    button.presentationChanged = [&changes] { ++changes; };
    EXPECT_FALSE(button.destination());
    // The badge is "Ae" even with no destination. Choosing After Effects next still counts as a
    // change, although the badge stays the same.
    EXPECT_EQ(button.destinationBadge(), "Ae");

    button.setDestination(NativeEditorDestination::afterEffects);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(lookups_, 1);
    EXPECT_TRUE(button.destinationIcon());
    EXPECT_EQ(button.text(), "Drop to After Effects");
    EXPECT_EQ(button.toolTip(), "Drop to After Effects (S)");
    EXPECT_EQ(button.accessibleName(), "Drop to After Effects");

    // Choosing the current destination again does nothing: no notification and no second lookup,
    // which is what both unchanged counts show.
    button.setDestination(NativeEditorDestination::afterEffects);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(lookups_, 1);

    // Premiere Pro is not installed: no icon, its badge.
    button.setDestination(NativeEditorDestination::premiere);
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(button.destinationIcon());
    EXPECT_EQ(button.destinationBadge(), "Pr");
    const std::pair<NativeEditorDestination, const char*> badges[] = {
        {NativeEditorDestination::finalCut, "Fc"},
        {NativeEditorDestination::capCut, "Cc"},
        {NativeEditorDestination::resolve, "Dr"}};
    for (const auto& [destination, badge] : badges) {
        EXPECT_EQ(destinationBadge(destination), badge);
    }
}

TEST_F(NativePlayerSendButtonTest, CompactDropsTheTitleButKeepsTheTooltipAndSizes) {
    NativePlayerSendButton button({}, nullptr, lookup());
    button.setDestination(NativeEditorDestination::premiere);
    // The full width depends on the font, so it is compared with a lower bound and with the size
    // hint instead of a fixed number.
    const int full = button.fullWidth();
    EXPECT_GE(full, 48 + 1);
    EXPECT_EQ(button.sizeHint(), QSize(full, 32));

    // The result tells whether anything changed: true for the first call, false for the repeat.
    EXPECT_TRUE(button.setCompact(true));
    EXPECT_FALSE(button.setCompact(true));
    EXPECT_TRUE(button.text().isEmpty());
    EXPECT_EQ(button.toolTip(), "Drop to Premiere Pro (S)");
    EXPECT_EQ(button.accessibleName(), "Drop to Premiere Pro");
    EXPECT_EQ(button.sizeHint(), QSize(64, 32));
    // A widget outside a layout does not take its size hint by itself, and the rectangles below
    // belong to a button of 64 by 32. Both are centred in its height: (32 - 16) / 2 = 8 for the
    // icon and (32 - 18) / 2 = 7 for the badge.
    button.resize(button.sizeHint());
    const ButtonContentLayout layout = button.contentLayout();
    EXPECT_EQ(layout.icon, QRectF(37, 8, 16, 16));
    EXPECT_EQ(layout.title, QRectF());
    EXPECT_EQ(button.badgeRect(), QRectF(10, 7, 18, 18));

    EXPECT_TRUE(button.setCompact(false));
    EXPECT_EQ(button.text(), "Drop to Premiere Pro");
}

// The icon of a disabled compact button is drawn at half opacity; the badge is white on the light
// appearance's primary fill.
TEST_F(NativePlayerSendButtonTest, CompactDrawingShowsTheIconOrTheBadge) {
    const NativePalette::Mode savedMode = NativePalette::mode();
    NativePalette::setMode(NativePalette::Mode::light);
    NativePlayerSendButton withIcon({}, nullptr, lookup());
    withIcon.setDestination(NativeEditorDestination::afterEffects);
    withIcon.setCompact(true);
    withIcon.resize(64, 32);
    // The pixel (19, 16) is the middle of the square at (10, 7) with sides of 18, where the
    // destination's icon or badge goes.
    const QColor enabled = withIcon.grab().toImage().pixelColor(19, 16);
    withIcon.setEnabled(false);
    const QColor disabled = withIcon.grab().toImage().pixelColor(19, 16);
    EXPECT_NEAR(enabled.red(), 0x7B, 3);
    // Just a clear difference is asked for, as the exact result depends on the ground. Over white,
    // half opacity would turn red 123 into 189 and green 63 into 159, a sum of 162.
    EXPECT_GT(std::abs(disabled.red() - enabled.red()) + std::abs(disabled.green() - enabled.green()), 20);

    NativePlayerSendButton withBadge({}, nullptr, lookup());
    withBadge.setDestination(NativeEditorDestination::premiere);
    withBadge.setCompact(true);
    withBadge.resize(64, 32);
    const QImage badge = withBadge.grab().toImage();
    int whiteish = 0;
    // The scan covers exactly the badge square, 324 pixels. More than 10 nearly white ones show
    // that the letters were drawn, without tying the test to a font.
    for (int y = 7; y < 25; ++y) {
        for (int x = 10; x < 28; ++x) {
            const QColor c = badge.pixelColor(x, y);
            whiteish += c.red() > 230 && c.green() > 230 && c.blue() > 230 ? 1 : 0;
        }
    }
    EXPECT_GT(whiteish, 10);
    NativePalette::setMode(savedMode);
}

// The button full, compact with an icon, compact with a badge and disabled, in light (above) and dark
// (below); written as send-button.png for a person to look at.
TEST_F(NativePlayerSendButtonTest, RendersItsFourLooks) {
    const NativePalette::Mode savedMode = NativePalette::mode();
    std::vector<QImage> shots;
    for (const NativePalette::Mode mode : {NativePalette::Mode::light, NativePalette::Mode::dark}) {
        NativePalette::setMode(mode);
        for (int look = 0; look < 4; ++look) {
            QWidget host;
            host.setAutoFillBackground(true);
            QPalette palette = host.palette();
            // Resolved after setMode, so the ground behind the button belongs to the same
            // appearance as the button.
            palette.setColor(QPalette::Window, NativePalette::surfaceFill().resolve());
            host.setPalette(palette);
            host.resize(220, 48);
            // The host owns the button and deletes it at the end of the round; the picture taken
            // by then is a separate image.
            auto* button = new NativePlayerSendButton({}, &host, lookup());
            button->setDestination(look == 2 ? NativeEditorDestination::premiere
                                             : NativeEditorDestination::afterEffects);
            button->setCompact(look != 0);
            button->setEnabled(look != 3);
            // Comes after the destination and the compact state, because the size hint depends on
            // them.
            button->resize(button->sizeHint());
            button->move(8, 8);
            shots.push_back(host.grab(QRect(0, 0, button->width() + 16, 48)).toImage());
        }
    }
    NativePalette::setMode(savedMode);
    // Two rows of 48 and three gaps of 8 make 120 in height. In a row the three compact shots take
    // 240 and five gaps 40, which leaves 280 for the full button.
    QImage sheet(QSize(560, 2 * 48 + 24), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor("#808080"));
    QPainter painter(&sheet);
    for (std::size_t index = 0; index < shots.size(); ++index) {
        // The shots lie in the order they were taken, four light and then four dark, so index 6 is
        // the third look of row 1.
        const int row = static_cast<int>(index / 4);
        int x = 8;
        // Widths differ, so x is summed from the shots before this one in the same row. For index
        // 6 the sum starts again at index 4, which brings the dark row back to the left edge.
        for (std::size_t before = row * 4; before < index; ++before) {
            x += shots[before].width() + 8;
        }
        painter.drawImage(QPoint(x, 8 + row * 56), shots[index]);
    }
    painter.end();
    // 64 for a compact button and a margin of 8 on either side.
    EXPECT_EQ(shots[1].width(), 64 + 16);
    EXPECT_TRUE(sheet.save(QDir(QCoreApplication::applicationDirPath()).filePath("send-button.png")));
}

} // namespace
} // namespace zav
