#include "RunningDamagedSoundSteps.h"

#include "RunningApplication.h"
#include "TestAudioSink.h"
#include "TestSounds.h"
#include "model/NativeLibraryModel.h"
#include "model/PreviewTransport.h"
#include "pages/activity/ActivityTexts.h"
#include "pages/activity/NativeActivityLogController.h"
#include "pages/activity/NativeActivityOverview.h"
#include "pages/activity/NativeActivityWorkspacePage.h"
#include "pages/explorer/ExplorerColumns.h"
#include "pages/explorer/NativeExplorerCells.h"
#include "pages/explorer/NativeExplorerController.h"
#include "shell/NativeWindowController.h"
#include "storage/app/NativeActivityCenter.h"

#include <QAbstractItemModel>
#include <QTableView>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace zav::app_test {

namespace {

using LogEntry = NativeActivityCenter::LogEntry;

// The last log entry whose message starts with `start`; none when there is none.
const LogEntry* lastEntryStarting(const NativeActivityCenter& activity, const std::string& start) {
    const auto& log = activity.log();
    const auto found = std::find_if(log.rbegin(), log.rend(),
                                    [&](const LogEntry& entry) { return entry.message.starts_with(start); });
    return found == log.rend() ? nullptr : &*found;
}

// The last few messages of the log, for a failure's account.
std::string lastMessages(const NativeActivityCenter& activity) {
    std::string text;
    const auto& log = activity.log();
    for (std::size_t i = log.size() > 6 ? log.size() - 6 : 0; i < log.size(); ++i) {
        text += "\"" + log[i].message + "\" ";
    }
    return text;
}

bool names(const LogEntry& entry, const std::string& rel) {
    return std::find(entry.details.begin(), entry.details.end(), rel) != entry.details.end();
}

// The row of the Explorer's list whose name (as read out) holds `name`; -1 when none does.
int rowShowing(QTableView& list, const QString& name) {
    const QAbstractItemModel& rows = *list.model();
    for (int row = 0; row < rows.rowCount(); ++row) {
        for (int column = 0; column < rows.columnCount(); ++column) {
            if (rows.index(row, column).data(Qt::AccessibleTextRole).toString().contains(name)) {
                return row;
            }
        }
    }
    return -1;
}

} // namespace

void damagedSoundSteps(RunningApplication& running) {
    // A library of two whole sounds and two copies cut short: a WAV cut inside its data (its header
    // intact) and a FLAC cut after its header. A folder of its own, so that no other step counts them.
    const std::filesystem::path folder = running.home() / "Damaged Library";
    const int wav = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    ASSERT_TRUE(test_sounds::writeSound(folder / "Whole Bell.wav", test_sounds::sine(1, 22050, 44100, 660, 0.4f),
                                        44100, wav));
    ASSERT_TRUE(test_sounds::writeSound(folder / "Takes" / "Whole Hum.flac",
                                        test_sounds::sine(1, 44100, 44100, 220, 0.4f), 44100,
                                        SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    ASSERT_TRUE(test_sounds::writeCutSound(folder / "Cut Take.wav", wav));
    ASSERT_TRUE(test_sounds::writeCutSound(folder / "Takes" / "Cut Ambience.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    const std::vector<std::string> damaged = {"Cut Take.wav", "Takes/Cut Ambience.flac"};

    NativeLibraryModel& model = running.window().model();
    NativeActivityCenter& activity = model.activity();
    QWidget* source = running.find(QStringLiteral("sidebarSourceFolder"));
    ASSERT_NE(source, nullptr);
    running.click(*source);
    ASSERT_TRUE(running.waitFor([&] { return !running.openMenuTitles().empty(); }));
    running.prompts().folder = folder;
    running.prompts().failures.clear();
    ASSERT_TRUE(running.clickMenuItem(QStringLiteral("Change source folder…")));
    ASSERT_TRUE(running.prompts().failures.empty());

    // The scan lists all four and names the two it could not read.
    const LogEntry* scan = nullptr;
    ASSERT_TRUE(running.waitFor(
        [&] {
            scan = lastEntryStarting(activity, "Library ready · 4 sounds");
            return scan != nullptr && running.listedSounds() == 4;
        }))
        << running.listedSounds() << " listed";
    EXPECT_EQ(scan->message, "Library ready · 4 sounds · 2 files could not be read");
    for (const std::string& rel : damaged) {
        EXPECT_TRUE(names(*scan, rel)) << rel << " is not named by the scan";
    }

    // The analysis counts the same two, and names them. It runs by itself, unless a person paused it
    // earlier: then it is resumed as they would, with the Explorer's analysis button.
    if (model.smartSearch().listeningPausedByUser()) {
        QWidget* analyse = running.find(QStringLiteral("audioSearchIndex"));
        ASSERT_NE(analyse, nullptr);
        running.click(*analyse);
    }
    const LogEntry* analysis = nullptr;
    ASSERT_TRUE(running.waitFor(
        [&] {
            analysis = lastEntryStarting(activity, "All sounds analyzed");
            return analysis != nullptr && names(*analysis, "Cut Take.wav");
        },
        std::chrono::seconds(180)))
        << "the analysis of the library never ended naming the damaged files; the log ends with "
        << lastMessages(activity) << "; the analysis says " << model.smartSearch().audioIndexStatus()
        << (model.smartSearch().listeningPausedByUser() ? " (paused)" : "");
    EXPECT_EQ(analysis->message, "All sounds analyzed · 2 could not be read");
    EXPECT_TRUE(std::find(analysis->details.begin(), analysis->details.end(), "2 sounds could not be read") !=
                analysis->details.end());
    for (const std::string& rel : damaged) {
        EXPECT_TRUE(names(*analysis, rel)) << rel << " is not named by the analysis";
    }

    // The Activity page's share agrees with the line: no "Analyzed" tile waits for the two no run reads.
    running.window().showScreen(QStringLiteral("activity"));
    auto* activityPage =
        dynamic_cast<NativeActivityWorkspacePage*>(running.window().page(QStringLiteral("activity")));
    ASSERT_NE(activityPage, nullptr);
    const NativeActivityOverview& overview = activityPage->activity().overview();
    EXPECT_TRUE(running.waitFor([&] { return overview.counts.sounds == 4; }))
        << overview.counts.sounds << " sounds";
    EXPECT_EQ(overview.counts.listened, 4);
    for (const ActivityTile& tile : overview.tiles()) {
        EXPECT_NE(tile.title, "Analyzed") << tile.value << " beside \"" << analysis->message << "\"";
    }
    running.window().showScreen(QStringLiteral("explorer"));
    running.settle();

    // A click on the row of either says it cannot be read, and nothing plays; the row stays as it was,
    // without a waveform or a length.
    QTableView* list = running.soundList();
    ASSERT_NE(list, nullptr);
    auto* explorer =
        dynamic_cast<NativeExplorerController*>(running.window().page(QStringLiteral("explorer")));
    ASSERT_NE(explorer, nullptr);
    const auto lengthShown = [&](const QString& name) {
        const int row = rowShowing(*list, name);
        const auto* cell =
            row < 0 ? nullptr
                    : dynamic_cast<NativeExplorerLabelCell*>(explorer->cellAt(row, kDurationColumn));
        return cell == nullptr ? QStringLiteral("no cell") : cell->text();
    };
    for (const char* file : {"Cut Take", "Cut Ambience"}) {
        SCOPED_TRACE(file);
        const int row = rowShowing(*list, QString::fromUtf8(file));
        ASSERT_GE(row, 0) << "no row shows it";
        list->scrollTo(list->model()->index(row, 1));
        running.settle();
        EXPECT_EQ(lengthShown(QString::fromUtf8(file)), QStringLiteral("0.00 s"));
        const std::string extension = std::string(file) == "Cut Take" ? ".wav" : ".flac";
        const std::string sentence = std::string(file) + extension + " could not be read: the file is damaged or incomplete.";
        running.click(*list->viewport(), list->visualRect(list->model()->index(row, 1)).center());
        EXPECT_TRUE(running.waitFor(
            [&] { return activity.notice() && activity.notice()->message == sentence; }))
            << "status: " << model.status();
        EXPECT_FALSE(model.isPlaying());
        // Whatever the waveform load still had to do is done.
        EXPECT_TRUE(running.waitFor([&] { return !model.transport().waveformLoading(); }));
        running.settle();
        const auto* item = model.byID().find(
            NativeLibraryModel::Link::fromRelativePath(
                std::string(file) == "Cut Take" ? "Cut Take.wav" : "Takes/Cut Ambience.flac")
                .id);
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(model.peaks().contains(item->id)) << "a waveform was stored for it";
        EXPECT_EQ(lengthShown(QString::fromUtf8(file)), QStringLiteral("0.00 s"));
    }

    // A whole sound beside them still plays (where there is a sound server to play it on).
    if (test_audio::testSink()) {
        const int row = rowShowing(*list, QStringLiteral("Whole Hum"));
        ASSERT_GE(row, 0);
        running.click(*list->viewport(), list->visualRect(list->model()->index(row, 1)).center());
        EXPECT_TRUE(running.waitFor([&] { return model.isPlaying(); }))
            << "status: " << model.status();
        model.stopPlayback();
    }
    running.settle();
}

} // namespace zav::app_test
