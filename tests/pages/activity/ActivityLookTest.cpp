// The activity views as a person sees them, light above and dark below, written beside the test program
// as activity-views.png: the pill at rest, running (with "+2", and without a known total) and finished
// with each dot; three stacked notices and the same spread into a column; the Background Activity page
// with running rows, a failed entry, an open report, both badges, three tiles and the time-saved hint.
#include "pages/activity/NativeActivityButton.h"
#include "pages/activity/NativeActivityLogController.h"
#include "pages/activity/NativeActivityRows.h"
#include "pages/activity/NativeWorkspaceToast.h"

#include "QtTestSupport.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "platform/ManualMainQueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace zav {
namespace {

using Outcome = NativeActivityCenter::LogEntry::Outcome;

class ActivityLook : public ::testing::Test {
protected:
    void TearDown() override {
        NativePalette::setMode(savedMode);
        NativePalette::repaintAllWindows();
    }

    // One pill in `column` over its own center, arranged by `arrange`.
    NativeActivityButton& addPill(QWidget& column, const std::function<void(NativeActivityCenter&, std::int64_t&)>& arrange) {
        auto center = std::make_unique<NativeActivityCenter>(queue);
        auto library = std::make_shared<std::int64_t>(1240);
        NativeActivityButton* pill = makeActivitySidebarButton(*center, queue, [] {}).release();
        pill->setParent(&column);
        pill->setLibraryStats([library] { return *library; });
        arrange(*center, *library);
        queue.runPending();
        pill->refresh();
        pill->pill().settle();
        centers.push_back(std::move(center));
        return *pill;
    }

    QImage render(QWidget& sheet) {
        test::runPostedEvents();
        test::advanceAnimations(700);
        return sheet.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    ManualMainQueue queue;
    std::vector<std::unique_ptr<NativeActivityCenter>> centers;
    const NativePalette::Mode savedMode = NativePalette::mode();
};

TEST_F(ActivityLook, rendersThePillsTheNoticesAndThePage) {
    QImage sheetImage(1480, 2 * 940, QImage::Format_RGB32);
    QPainter sheetPainter(&sheetImage);
    int y = 0;
    for (const auto mode : {NativePalette::Mode::light, NativePalette::Mode::dark}) {
        NativePalette::setMode(mode);
        centers.clear();
        NativeSurface sheet(NativeSurface::PaletteRole::fixed, NativePalette::windowBackground(), 0, false, false);
        sheet.resize(1480, 940);

        // The pills, 236 wide as in the sidebar.
        QWidget pills(&sheet);
        pills.setGeometry(20, 20, 236, 900);
        std::vector<NativeActivityButton*> shown;
        shown.push_back(&addPill(pills, [](NativeActivityCenter&, std::int64_t&) {}));
        shown.push_back(&addPill(pills, [&](NativeActivityCenter& center, std::int64_t& library) {
            library = 1242;
            center.begin("task:import", "Importing sounds…", 10);
            center.progress("task:import", 3, 10);
        }));
        shown.push_back(&addPill(pills, [](NativeActivityCenter& center, std::int64_t&) {
            center.begin("task:scan", "Scanning the library…", 0);
        }));
        shown.push_back(&addPill(pills, [](NativeActivityCenter& center, std::int64_t&) {
            center.recordTask("Sent 3 sounds to Premiere Pro · 2.1 s", std::nullopt, true);
        }));
        shown.push_back(&addPill(pills, [](NativeActivityCenter& center, std::int64_t&) {
            center.recordTask("Could not reach DaVinci Resolve", std::nullopt, false);
        }));
        // A package opened after an export: its finish says nothing, the strip keeps the export's line.
        shown.push_back(&addPill(pills, [](NativeActivityCenter& center, std::int64_t&) {
            center.recordTask("Exported 3 sounds", std::nullopt, true);
            center.begin("task:open", "Opening \u201CHarbour.zavproj\u201D\u2026", 0);
            center.finish("task:open", "", true);
        }));
        int top = 0;
        for (NativeActivityButton* pill : shown) {
            pill->setGeometry(0, top, 236, pill->height());
            top += pill->height() + 16;
        }

        // Three notices stacked, and the same spread into a column.
        const std::vector<NativeActivityCenter::Notice> notices{
            {"1", "Could not send the sound. Premiere Pro did not answer in time.", Outcome::failed},
            {"2", "Saved the playlist. It holds 12 sounds.", Outcome::done},
            {"3", "Tip: hold Alt while dragging to send the whole region.", Outcome::notice}};
        NativeWorkspaceToast stacked(queue, &sheet);
        stacked.setGeometry(280, 20, 360, 200);
        NativeWorkspaceToast spread(queue, &sheet);
        spread.setGeometry(280, 240, 360, 400);
        for (auto notice = notices.rbegin(); notice != notices.rend(); ++notice) {
            stacked.show(*notice);
            spread.show(*notice);
        }
        spread.hoverChanged(true);

        // The page.
        NativeActivityCenter& center = *centers.emplace_back(std::make_unique<NativeActivityCenter>(queue));
        NativeActivityLogController page(center, queue);
        page.libraryStats = [] { return NativeActivityLogController::LibraryStats{1240, 930, 2}; };
        page.pageView().setParent(&sheet);
        page.pageView().setGeometry(660, 0, 800, 940);
        page.setEmbeddedVisible(true);
        center.recordTask("Copied 2 sounds into Imports.", std::string("Copying sounds…"), true,
                          {"Imports/Added/Rain on tin roof.wav", "Imports/Added/Door slam, heavy.wav"});
        center.recordTask("Could not reach DaVinci Resolve. Open it and try again.", std::string("Sending…"), false);
        center.postNotice("Pools were suggested for 40 sounds", Outcome::notice);
        queue.advance(1);
        center.begin("task:import", "Importing sounds…", 1000);
        center.progress("task:import", 250, 1000);
        center.setStopper("task:import", [] {});
        center.begin("task:analysis", "Analyzing sounds for search by sound…", 0);
        queue.advance(83);
        page.reload();
        test::runPostedEvents();
        for (auto* row : page.history().findChildren<NativeActivityLogRow*>()) {
            if (row->hasReport() && !row->isHidden()) {
                row->setExpanded(true);
            }
        }
        sheet.show();
        sheetPainter.drawImage(0, y, render(sheet));
        y += 940;
        stacked.removeAll();
        spread.removeAll();
        page.pageView().setParent(nullptr);
    }
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("activity-views.png"));
    ASSERT_TRUE(sheetImage.save(path)) << path.toStdString();
}

} // namespace
} // namespace zav
