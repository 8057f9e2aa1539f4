// The maintenance windows as a person sees them, light above and dark below, written beside the test
// program: gather-sounds.png (locations and options with a filtered review of protected, moved, copied
// and excluded sounds; the approval question; the window after a run with a problem) and duplicates.png
// (two groups, the second keeping its second copy).
#include "MaintenanceWindowFixture.h"

#include "controls/buttons/NativeCheck.h"
#include "controls/buttons/NativePopup.h"
#include "controls/dialogs/NativeInlineDialog.h"
#include "controls/popups/NativeDropdownSurface.h"
#include "controls/text/NativeSearchField.h"
#include "design/NativePalette.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

// Draws scenes to picture files instead of comparing them with stored ones. The assertions only
// make sure that each scene was reached and each file was written.
class MaintenanceLook : public MaintenanceWindowFixture {
protected:
    void SetUp() override {
        MaintenanceWindowFixture::SetUp();
        // Sizes, rates and durations appear in the pictures, so their format must not depend on
        // the machine.
        setFormattingLocale("en_US");
    }
    void TearDown() override {
        // The palette mode is shared by all windows, so it is put back before the base class takes
        // the window and model down.
        NativePalette::setMode(savedMode);
        setFormattingLocale("");
        MaintenanceWindowFixture::TearDown();
    }

    // Takes the picture only once the window has settled: the first round of events applies
    // pending layout and may start animations, the advance carries these to their end, and the
    // second round handles what they posted.
    static QImage grabWindow(QWidget& window) {
        test::runPostedEvents();
        test::advanceAnimations(600);
        test::runPostedEvents();
        return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Each scene light, then dark.
    QImage lightAndDark(QWidget& window, const std::function<void()>& arrange) {
        // Twice the window's height: light is drawn at y = 0 and dark at y = height, so a window
        // 790 high gives a sheet 1580 high.
        QImage sheet(window.width(), window.height() * 2, QImage::Format_RGB32);
        QPainter painter(&sheet);
        int y = 0;
        for (const auto mode : {NativePalette::Mode::light, NativePalette::Mode::dark}) {
            NativePalette::setMode(mode);
            NativePalette::repaintAllWindows();
            // Called once per mode and after the switch, so whatever it builds is made under the
            // palette it is drawn with. It must therefore be able to run twice.
            arrange();
            painter.drawImage(0, y, grabWindow(window));
            y += window.height();
        }
        return sheet;
    }

    // Stacks the pictures from top to bottom on a sheet as wide as the widest. Two passes are
    // needed because the sheet's size must be known before anything is drawn.
    static QImage column(const std::vector<QImage>& images) {
        int height = 0;
        int width = 0;
        for (const QImage& image : images) {
            height += image.height();
            width = std::max(width, image.width());
        }
        QImage sheet(width, height, QImage::Format_RGB32);
        // Grey shows beside pictures narrower than the widest; a new QImage's pixels are otherwise
        // uninitialized.
        sheet.fill(Qt::gray);
        QPainter painter(&sheet);
        int y = 0;
        for (const QImage& image : images) {
            painter.drawImage(0, y, image);
            y += image.height();
        }
        return sheet;
    }

    static void save(const QImage& sheet, const QString& name) {
        const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(name);
        // A failed assertion here returns from this helper only; the test is marked failed but
        // goes on to its next picture.
        ASSERT_TRUE(sheet.save(path)) << path.toStdString();
    }

    // Read while the test object is constructed, thus before a scene can change the mode.
    const NativePalette::Mode savedMode = NativePalette::mode();
};

TEST_F(MaintenanceLook, gatherSounds) {
    // These folders need not exist: the scripted engine never opens them and the fixture's resolve
    // works on the path text alone.
    const std::filesystem::path recorder = "/media/ana/Field Recorder";
    const std::filesystem::path packs = "/home/ana/Downloads/Sound packs";
    foundSounds.files = {
        found(recorder, "Foley/Door creak, old farmhouse, slow open with long tail.wav", "Foley"),
        found(recorder, "Foley/Footsteps gravel.wav", "Foley", "Used in an app project · original stays in place"),
        found(recorder, "Foley/Keys jingle.flac", "Foley"),
        found(recorder, "Foley/Cloth rustle.wav", "Foley"),
        found(packs, "Ambience Pack/Forest morning.wav", "Ambience"),
        found(packs, "Foley Basics/Glass clink.wav", "Foley"),
        found(packs, "Whooshes/Fast whoosh 01.wav", "Whoosh"),
    };
    foundSounds.warnings = {"/media/ana/Field Recorder/.Trashes: Permission denied"};
    // The text must equal the file's full source path, as the scripted plan looks it up that way.
    // This sound shows as a copy although the policy is to move.
    copiedAnyway = {(recorder / "Foley/Keys jingle.flac").string()};
    NativeDiscoveryController& window = makeDiscovery();
    window.setRoots({recorder, packs});
    window.setDestination("/home/ana/Sounds/Central library");
    // The move policy, chosen before the scan so that the first plan already uses it.
    window.policyChoice().selectItem(1);
    window.window().resize(1100, 790);
    test::showActive(window.window());
    scanAndPlan(window);
    // Excluded after the scan, since a finished scan includes every sound; this gives the review
    // its excluded row.
    window.setIncluded((recorder / "Foley/Cloth rustle.wav").string(), false);
    ASSERT_TRUE(drive([&] { return !window.planning(); }));
    window.reviewSearch().setText(QStringLiteral("foley"));
    // The four sounds of the recorder's Foley folder and Glass clink from "Foley Basics" match;
    // the forest and the whoosh do not.
    ASSERT_EQ(window.displayed().size(), 5u);

    std::vector<QImage> scenes;
    scenes.push_back(lightAndDark(window.window(), [] {}));

    window.connectCheck().setState(CheckState::off);
    window.refreshState();
    // The second button, so the question is recorded for the picture but no run begins.
    alertAnswer = kAlertFirstButtonResponse + 1;
    window.confirmApproval();
    ASSERT_FALSE(alerts.empty());
    std::unique_ptr<NativeInlineDialog> dialog;
    scenes.push_back(lightAndDark(window.window(), [&] {
        // The dialog of the light pass must go before the dark one opens, or two would lie over
        // the same window. The new one is made from the recorded alert.
        dialog.reset();
        dialog = std::make_unique<NativeInlineDialog>(alerts.back(), window.window(), nullptr);
        dialog->open();
    }));
    // Ends the dark pass's dialog before it is destroyed; the light one went inside the scene.
    dialog->finish(1);
    dialog.reset();
    // The dialog's surface fades out on the wall clock; the next scene starts without it.
    for (auto* surface : window.window().findChildren<NativeDropdownSurface*>()) {
        surface->hide();
    }

    // Five receipts, of which the last two had their original removed: the window counts 3 copied
    // and 2 moved.
    runReport.receipts.resize(5);
    runReport.receipts[3].originalRemoved = true;
    runReport.receipts[4].originalRemoved = true;
    runReport.removedFolders = {"/home/ana/Downloads/Sound packs/Whooshes"};
    runReport.failures = {"Glass clink.wav: The copy could not be verified. Scan again."};
    runReport.journal = "/home/ana/Sounds/Central library/.zav-centralization/result.json";
    // Started directly with the reviewed plan, past the question that was answered with the second
    // button above.
    window.startCentralization(*window.plan(), false);
    ASSERT_TRUE(drive([&] { return !window.busy(); }));
    // The last scene shows the whole review again, not just the five filtered rows.
    window.reviewSearch().clear();
    scenes.push_back(lightAndDark(window.window(), [] {}));
    save(column(scenes), QStringLiteral("gather-sounds.png"));
    // Each scene on its own as well, for a closer look.
    for (std::size_t index = 0; index < scenes.size(); ++index) {
        // Numbered from 1, so the three scenes become gather-sounds-1.png to gather-sounds-3.png.
        save(scenes[index], QStringLiteral("gather-sounds-%1.png").arg(index + 1));
    }
    window.window().hide();
}

TEST_F(MaintenanceLook, duplicates) {
    std::vector<LibrarySnapshot::Item> items = {itemAt("Foley/Door slam.wav", 1172), itemAt("Imports/Door slam.wav", 1172),
                                                itemAt("Imports/Door slam copy.wav", 1172),
                                                itemAt("Ambience/Rain on roof.flac", 3400),
                                                itemAt("Downloads/Rain on roof (1).flac", 3400)};
    model->content().setItems(items);
    PeaksByID peaks;
    // The first three items are one sound (2.5 s, 48 kHz, mono), the last two another (31.2 s,
    // 44.1 kHz, stereo). Peaks are found by item id.
    for (std::size_t index = 0; index < items.size(); ++index) {
        PeakSnapshot peak;
        peak.d = index < 3 ? 2.5 : 31.2;
        peak.r = index < 3 ? 48000 : 44100;
        peak.c = index < 3 ? 1 : 2;
        peak.p.assign(90, 40);
        peaks[items[index].id] = peak;
    }
    model->setPeaks(peaks);
    duplicatesWindow = std::make_unique<NativeDuplicatesController>(*model, duplicatesServices());
    NativeDuplicatesController& window = *duplicatesWindow;
    window.window().resize(760, 560);
    test::showActive(window.window());
    // The groups are handed over ready made, so no audio is compared and the files need not exist.
    window.showGroups({{items[0], items[1], items[2]}, {items[3], items[4]}});
    // In the second group, index 1, the copy in Downloads stays instead of the first one.
    window.setKeeper(items[4], 1);
    save(lightAndDark(window.window(), [] {}), QStringLiteral("duplicates.png"));
    window.window().hide();
}

} // namespace
} // namespace zav::testing
