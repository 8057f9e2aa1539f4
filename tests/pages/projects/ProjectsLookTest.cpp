// The Projects page as a person sees it, light above and dark below, written beside the test program:
// projects-page.png (the grid with a working, an overdue and a hovered card; the list; the empty state;
// the detail pane with its references menu open) and projects-page-700.png (the same 700 wide);
// projects-workspace.png (an open project with linked, guessed and missing cues, three rows selected,
// and the details dialog with a grown description box); project-packages.png (the share sheet with
// its estimate, and the import preview of a package whose project exists, with Merge and Replace).
#include "ProjectsPageFixture.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativePopup.h"
#include "controls/dialogs/NativeAlert.h"
#include "controls/dialogs/NativeInlineDialog.h"
#include "controls/menus/NativeMenuSupport.h"
#include "controls/text/NativeLabel.h"
#include "controls/waveform/NativeWaveformView.h"
#include "design/NativePalette.h"
#include "pages/projects/NativeProjectCard.h"
#include "pages/projects/NativeProjectCueCells.h"
#include "pages/projects/NativeProjectDetailsForm.h"
#include "projects/views/ProjectPackageDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QItemSelectionModel>
#include <QPainter>

#include <cmath>

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

using json = nlohmann::json;

// Makes pictures to be looked at and adds a few checks on what they must contain. Each scene is
// drawn by render(), doubled for both modes by lightAndDark() and stacked by column().
class ProjectsLook : public ProjectsPageFixture {
protected:
    // The palette mode is shared by the whole test program and lightAndDark() leaves it dark.
    // Putting it back here works after a failed assertion as well, which ends the test body early.
    void TearDown() override {
        NativePalette::setMode(savedMode);
        ProjectsPageFixture::TearDown();
    }

    // Eight linked sounds, one missing cue and four projects dated around the fixture's 14 March
    // 2025: B's deadline of 10 March is past, C's is the next day, A's is two weeks off and D has
    // none.
    void fill() {
        auto items = sounds("Door", 8, "Foley");
        setItems(items);
        PeaksByID peaks;
        json cues = json::array();
        for (std::size_t index = 0; index < items.size(); ++index) {
            PeakSnapshot peak;
            // The lengths run from 1.2 to 4.0 s in steps of 0.4 and add up to 20.8 s, the figure
            // that the share sheet has to show later.
            peak.d = 1.2 + 0.4 * double(index);
            for (int slice = 0; slice < 90; ++slice) {
                // A fading envelope with a ripple between 0.2 and 1.0 times its height. The result
                // stays between 6 and 96, so the cast to a byte cannot overflow, and later sounds
                // fade more slowly.
                const double envelope = std::exp(-double(slice) / (10.0 + 3.0 * double(index)));
                peak.p.push_back(std::uint8_t(6 + 90 * envelope * (0.6 + 0.4 * std::sin(slice * 0.8))));
            }
            peaks[items[index].id] = peak;
            cues.push_back({{"id", items[index].id}, {"rel", items[index].rel}, {"name", items[index].name}});
        }
        cues.push_back({{"rel", "Gone/Whoosh.wav"}, {"name", "Whoosh"}, {"dur", 2.0}});
        cues[0]["used"] = true;
        model->setPeaks(peaks);
        setProjects(json::array({
            {{"id", "A"}, {"name", "Harbour documentary"}, {"author", "Northlight Films"},
             {"tags", {"ambience", "foley", "water", "night"}}, {"deadline", "2025-03-28"},
             {"updated", "2025-03-14T09:00:00Z"}, {"cues", cues}, {"color", "Teal"},
             {"description", "Sound for the harbour sequence, reels 2 and 3."},
             {"notes", "Keep the foghorn subtle under the interview."},
             {"history", {{{"date", "2025-03-12T08:00:00Z"}, {"destination", "DaVinci Resolve"},
                           {"sounds", {"Door 0", "Door 1", "Door 2", "Door 3", "Door 4"}}},
                          {{"date", "2025-03-13T16:20:00Z"}, {"destination", "Premiere Pro"}, {"sounds", {"Door 5"}}}}},
             {"urls", {{{"label", "Client brief"}, {"url", "https://example.com/brief"}},
                       {{"label", ""}, {"url", "https://frames.example.org/review/42"}}}}},
            {{"id", "B"}, {"name", "Energy drink spot"}, {"author", "Acme"}, {"deadline", "2025-03-10"},
             {"updated", "2025-03-13T12:00:00Z"}, {"cues", json::array({cues[2], cues[3]})}},
            {{"id", "C"}, {"name", "Podcast intro"}, {"deadline", "2025-03-15"}, {"updated", "2025-03-01T12:00:00Z"},
             {"cues", json::array({cues[5]})}, {"color", "Orange"}},
            {{"id", "D"}, {"name", "Game menu sounds"}, {"updated", "2025-02-11T12:00:00Z"}},
        }),
                    std::string("A"));
    }

    // The order counts: the size is laid out first so that arrange() works on the final geometry,
    // then its own changes are laid out, and running animations are brought to their end before
    // the picture. The whole window is grabbed, so dialogs lying over the page are in it.
    QImage render(int width, int height, const std::function<void()>& arrange) {
        QWidget& view = page->view();
        view.resize(width, height);
        test::runPostedEvents();
        arrange();
        test::runPostedEvents();
        test::advanceAnimations(600);
        return view.window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // One scene light and dark, stacked.
    QImage lightAndDark(int width, int height, const std::function<void()>& arrange) {
        QImage sheet(width, height * 2, QImage::Format_RGB32);
        QPainter painter(&sheet);
        int y = 0;
        for (const auto mode : {NativePalette::Mode::light, NativePalette::Mode::dark}) {
            // The mode has to be set before the repaint and the scene, as widgets made by
            // arrange() take their colours from it.
            NativePalette::setMode(mode);
            NativePalette::repaintAllWindows();
            painter.drawImage(0, y, render(width, height, arrange));
            y += height;
        }
        return sheet;
    }

    // Stacks the sheets under one another at the width of the widest and leaves grey beside
    // narrower ones. With 900 × 1120 and 900 × 840 the result is 900 × 1960. An empty list gives a
    // null image.
    static QImage column(const std::vector<QImage>& images) {
        int height = 0, width = 0;
        for (const QImage& image : images) {
            height += image.height();
            width = std::max(width, image.width());
        }
        QImage sheet(width, height, QImage::Format_RGB32);
        sheet.fill(Qt::gray);
        QPainter painter(&sheet);
        int y = 0;
        for (const QImage& image : images) {
            painter.drawImage(0, y, image);
            y += image.height();
        }
        return sheet;
    }

    std::vector<QImage> scenes(int width) {
        std::vector<QImage> images;
        // The scenes share one page, and the last one leaves project A open, so this goes back to
        // the overview and shows every status again. The segment is set in code, so
        // statusFilterChanged() has to be called to apply it.
        const auto rebuild = [this] {
            page->closeProject();
            page->statusFilter()->setSelectedSegment(4);
            page->statusFilterChanged();
        };
        images.push_back(lightAndDark(width, 520, [&] {
            rebuild();
            page->setOverviewLayout(ProjectOverviewLayout::grid);
            // The cards need their places before the pointer is put on one, or the hover would
            // miss the card meant.
            test::runPostedEvents();
            test::hoverAt(*page->cards()[2], QPoint(40, 40));
        }));
        images.push_back(lightAndDark(width, 400, [&] {
            rebuild();
            page->setOverviewLayout(ProjectOverviewLayout::list);
        }));
        images.push_back(lightAndDark(width, 460, [&] {
            page->closeProject();
            // All projects here lack a status and count as active, so this segment is empty and
            // brings up the empty state.
            page->statusFilter()->setSelectedSegment(3);
            page->statusFilterChanged();
        }));
        images.push_back(lightAndDark(width, 620, [&] {
            page->selectProject(QStringLiteral("A"));
            test::runPostedEvents();
            page->fitToWidth();
            page->referenceButton()->click();
        }));
        return images;
    }

    // Read when the fixture object is made, which is before the test can change the mode.
    const NativePalette::Mode savedMode = NativePalette::mode();
};

TEST_F(ProjectsLook, rendersTheGridTheListTheEmptyStateAndTheDetailPane) {
    fill();
    makePage();
    show(1100, 520);
    // Both widths use the same page; the second round starts with A still open, which the first
    // scene closes.
    for (const int width : {1100, 700}) {
        const QImage sheet = column(scenes(width));
        ASSERT_FALSE(sheet.isNull());
        const QString name = width == 1100 ? QStringLiteral("projects-page.png") : QStringLiteral("projects-page-700.png");
        // Written to the folder of the test program and not the working directory, so the pictures
        // land in the same place wherever the tests are started.
        const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(name);
        ASSERT_TRUE(sheet.save(path)) << path.toStdString();
    }
    EXPECT_TRUE(page->referenceButton()->isEnabled());
}

TEST_F(ProjectsLook, rendersTheWorkspaceWithSelectedCuesAndTheDetailsDialog) {
    fill();
    {
        // The new cue has no id and an old path, but its name is that of a library sound, so it
        // can be matched by a guess. It goes to row 2, between linked cues.
        nlohmann::json& cues = store().document()["projects"][0]["cues"];
        cues.insert(cues.begin() + 2, json{{"rel", "Old/Door 5.wav"}, {"name", "Door 5"}, {"sizeKb", 0}});
        // The document was changed directly, past updateProject(), so the revision has to be
        // raised by hand. Otherwise texts and cards kept for the earlier revision could still be
        // taken as current.
        store().raisePresentationRevision();
        store().save();
        settle();
    }
    makePage();
    // Held outside the prompt, because the prompt answers at once while the dialog has to stay
    // open until the picture is taken.
    std::unique_ptr<NativeInlineDialog> dialog;
    NativeProjectsController::Prompts prompts;
    prompts.presentAlert = [&](const NativeAlert& alert) {
        dialog = std::make_unique<NativeInlineDialog>(alert, *page->view().window(), nullptr);
        dialog->open();
        if (auto* form = dynamic_cast<NativeProjectDetailsForm*>(alert.accessory.data())) {
            // Set after opening, so the box has to grow inside a dialog that is already laid out.
            // The text has four lines, one more reason for it to outgrow its first height.
            form->textBoxes().at("description")->text().setPlainText(QStringLiteral(
                "Sound for the harbour sequence, reels 2 and 3.\nFoghorn, gulls, rigging and water under the "
                "interview.\nKeep the low end clear for the score.\nDeliver stems by Friday."));
        }
        return alertResponse(1); // left open for the picture
    };
    page->setPrompts(std::move(prompts));
    show(1100, 720);
    // Called at the start of each arrange(), as the dialog of the light picture is still open when
    // the dark one begins. Does nothing when no dialog is open.
    const auto closeDialog = [&] {
        if (dialog) {
            dialog->finish(1);
            dialog.reset();
            test::runPostedEvents();
        }
    };
    const QImage workspace = lightAndDark(1100, 720, [&] {
        closeDialog();
        page->selectProject(QStringLiteral("A"));
        test::runPostedEvents();
        page->fitToWidth();
        QItemSelectionModel& selection = *page->cuesTable()->selectionModel();
        // setCurrentIndex() with Select adds to the selection, so the old one is cleared first.
        // Rows 0, 1 and 3 leave the guessed cue in row 2 unselected, which shows a gap between
        // selected rows.
        selection.clearSelection();
        for (const int row : {0, 1, 3}) {
            selection.setCurrentIndex(page->cuesTable()->model()->index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        page->placeCueCells();
    });
    EXPECT_EQ(page->selectionCount()->text(), "3 selected");
    int accented = 0;
    // Each selected row's waveform has to carry the accent and the others must not, so the count
    // equals the three rows selected.
    for (const auto& [row, cell] : page->waveCells()) {
        accented += cell->waveform().accent().has_value() ? 1 : 0;
    }
    EXPECT_EQ(accented, 3);
    const QImage details = lightAndDark(1100, 900, [&] {
        closeDialog();
        // The dialog lies over the window and not inside the page's view, so the window itself is
        // given the height of this scene before the dialog opens.
        page->view().window()->resize(1100, 900);
        page->editDetails();
    });
    closeDialog();
    const QImage sheet = column({workspace, details});
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("projects-workspace.png"));
    ASSERT_TRUE(sheet.save(path)) << path.toStdString();
}

TEST_F(ProjectsLook, rendersTheShareSheetAndTheImportPreview) {
    fill();
    makePage();
    setMenuQueue(&queue);
    // Clears the shared pointer when the test ends, also through a failed ASSERT, since the queue
    // belongs to the fixture and dies with it.
    struct MenuQueueReset {
        ~MenuQueueReset() { setMenuQueue(nullptr); }
    } menuQueueReset;
    std::unique_ptr<NativeInlineDialog> dialog;
    QString estimate;
    NativeProjectsController::Prompts prompts;
    prompts.presentAlert = [&](const NativeAlert& alert) {
        dialog = std::make_unique<NativeInlineDialog>(alert, *page->view().window(), nullptr);
        dialog->open();
        if (auto* sheet = dynamic_cast<NativeShareProjectSheet*>(alert.accessory.data())) {
            sheet->scope().choose(1);
            // Copied out as text, because the sheet is gone by the time it is compared.
            estimate = sheet->estimate().text();
        }
        return alertResponse(1); // left open for the picture
    };
    page->setPrompts(std::move(prompts));
    show(900, 560);
    const auto closeDialog = [&] {
        if (dialog) {
            dialog->finish(1);
            dialog.reset();
            test::advanceAnimations(600); // the closing fade ends, and its removal, before the next scene
            queue.advance(1.0);
            // Qt handles deleteLater() when control returns to an event loop, and a test has none
            // running. Sending these events by hand removes the old dialog's widgets before the
            // next scene is drawn.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            test::runPostedEvents();
        }
    };
    const QImage share = lightAndDark(900, 560, [&] {
        closeDialog();
        page->selectProject(QStringLiteral("A"));
        test::runPostedEvents();
        page->shareProject();
    });
    // The eight linked sounds of 9 cues; their lengths from the peaks sum to 20.8 seconds, and the
    // 2 s of the missing Whoosh are left out.
    EXPECT_EQ(estimate.toStdString(), "8 of 9 sounds · 20.8 seconds");

    // Put together by hand, so no package has to be written or opened. Its name equals that of
    // project A, which is what makes the preview offer Merge and Replace.
    ProjectTransfer::Preview preview;
    preview.manifest.project.name = "Harbour documentary";
    preview.manifest.project.description = "Sound for the harbour sequence, reels 2 and 3.";
    for (int index = 0; index < 12; ++index) {
        preview.manifest.sounds.push_back({"Foley/Door " + std::to_string(index) + ".wav", "Door", "", {}, 1.5, 420, {}});
    }
    preview.manifest.studio = std::vector<StudioProjectEntry>(2);
    preview.audioFolder = std::filesystem::path("/nowhere/audio");
    const QImage import = lightAndDark(900, 420, [&] {
        closeDialog();
        page->presentImportPreview(preview);
    });
    // closeDialog() emptied the pointer before the last preview, so a dialog here proves that the
    // preview was really presented and the picture is not of the bare page.
    ASSERT_TRUE(dialog);
    closeDialog();
    const QImage sheet = column({share, import});
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("project-packages.png"));
    ASSERT_TRUE(sheet.save(path)) << path.toStdString();
}

} // namespace
} // namespace zav::testing
