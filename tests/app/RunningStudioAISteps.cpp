/*
 * Lets a real MCP client process work on the open sound in Studio and checks what the person then
 * sees, hears and can undo. AIApplication starts the client, writes one JSON call per line to it
 * and picks the replies out of its output. The other helpers move the window between Explorer,
 * start page and editor, read layers, lanes and panel lines, and export the sound so that two
 * states can be compared sample by sample. The steps follow a pattern: put a sound in the editor,
 * connect the client, call a tool, then check the page, the AI panel or an exported file. Helpers
 * with fatal assertions leave only themselves, so several steps ask HasFatalFailure afterwards.
 */
#include "RunningStudioAISteps.h"

#include "QtTestSupport.h"
#include "RunningApplication.h"
#include "ai/views/NativeAIPanelContent.h"
#include "ai/views/NativeAIPanelHost.h"
#include "ai/views/NativeConnectAISheet.h"
#include "controls/buttons/NativeButton.h"
#include "controls/text/NativeLabel.h"
#include "model/NativeLibraryModel.h"
#include "pages/studio/NativeStudioController.h"
#include "pages/studio/StudioEditorWidgets.h"
#include "pages/studio/StudioTimelineWidgets.h"
#include "platform/AudioDevice.h"
#include "shell/NativeWindowController.h"
#include "shell/StudioAIPanelAdapter.h"
#include "storage/app/NativeActivityCenter.h"
#include "studio/session/StudioPageSession.h"
#include "studio/session/StudioRenderWork.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/timeline/NativeStudioLane.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zav::app_test {

namespace {

using nlohmann::json;

// Must equal the panel's line to the letter, since panelLines compares whole label texts.
const char* const kPutBack = "You put the sound back as it was before your AI started.";

// The AI application: the official client through the relay (tests/ai/mcp-running-app-driver.cjs), which
// waits a second after connecting before its first call and then makes the calls it is given, one by one.
class AIApplication {
public:
    explicit AIApplication(RunningApplication& running)
        : running_(running) {
        const char* script = std::getenv("ZAV_MCP_RUNNING_TEST");
        const char* program = std::getenv("ZAV_LIBRARY_PROGRAM");
        const char* npm = std::getenv("ZAV_NPM_PREFIX");
        // A missing variable records a failure and leaves started_ false; connected() then returns
        // false, and the destructor has no process to end.
        if (script == nullptr || program == nullptr || npm == nullptr) {
            ADD_FAILURE() << "the build sets ZAV_MCP_RUNNING_TEST, ZAV_LIBRARY_PROGRAM and ZAV_NPM_PREFIX";
            return;
        }
        // The driver is looked for beside the script that the variable names.
        const std::filesystem::path driver = std::filesystem::path(script).parent_path() / "mcp-running-app-driver.cjs";
        // Starts from the whole system environment because setProcessEnvironment replaces it; with
        // the one variable alone, node would lose its PATH.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZAV_NPM_PREFIX"), QString::fromLocal8Bit(npm));
        process_.setProcessEnvironment(environment);
        process_.start(QStringLiteral("node"), {QString::fromStdString(driver.string()), QString::fromLocal8Bit(program),
                                                QString::fromStdString((running.home() / "runtime").string())});
        started_ = process_.waitForStarted(static_cast<int>(std::chrono::milliseconds(RunningApplication::kEventDeadline).count()));
        EXPECT_TRUE(started_) << "node runs the official MCP client";
    }

    ~AIApplication() {
        if (!started_) {
            return;
        }
        // The end of its input tells the driver that no more calls come. It then has the usual
        // deadline to leave by itself before it is killed, and its exit code is checked in either
        // case.
        process_.closeWriteChannel();
        if (!running_.waitFor([&] { return ended(); })) {
            process_.kill();
            process_.waitForFinished(5000);
        }
        EXPECT_EQ(process_.exitCode(), 0) << log();
    }
    AIApplication(const AIApplication&) = delete;
    AIApplication& operator=(const AIApplication&) = delete;

    // Waits for the connection (the relay's greeting has reached the window by then).
    bool connected() {
        // The wait also ends when the process does, so a driver that dies early fails at once and
        // not at the deadline. Since ended() collects output as it checks, the last words of a
        // dead process are searched too.
        return started_ && running_.waitFor([&] { return ended() || output_.contains("connected\n"); }) &&
               output_.contains("connected\n");
    }

    // Starts a call; `reply` waits for its answer.
    void send(const std::string& tool, const json& arguments) {
        // dump() without an indent writes no line break, and breaks inside strings are escaped, so
        // one call is exactly one line.
        const std::string line = json{{"tool", tool}, {"arguments", arguments}}.dump() + "\n";
        process_.write(line.data(), static_cast<qint64>(line.size()));
    }
    // Takes the next unread reply in order, so each send must be matched by one reply(). With the
    // output "connected\nreply: {}\n" and read_ at 0, the marker is found at 10 and the line ends
    // at 19; the two bytes from 17 are parsed, and read_ becomes 20, ready for the next reply.
    std::optional<json> reply() {
        const QByteArray marker("reply: ");
        std::optional<json> answer;
        running_.waitFor([&] {
            // Called for its side effect of collecting output; the result is not used, because a
            // reply that has already arrived still counts after the process has ended.
            ended();
            const qsizetype at = output_.indexOf(marker, read_);
            const qsizetype end = at < 0 ? -1 : output_.indexOf('\n', at);
            if (end < 0) {
                // No marker yet, or a line still without its end: wait for more, unless the
                // process is gone and nothing more can come.
                return process_.state() == QProcess::NotRunning;
            }
            answer = json::parse(output_.mid(at + marker.size(), end - at - marker.size()).toStdString());
            read_ = end + 1;
            return true;
        });
        EXPECT_TRUE(answer) << log();
        return answer;
    }
    // Only for tools that answer by themselves. A tool that waits for the person needs send()
    // first, then the click, then reply().
    std::optional<json> call(const std::string& tool, const json& arguments) {
        send(tool, arguments);
        return reply();
    }
    std::string log() const { return output_.toStdString() + errors_.toStdString(); }

private:
    // Moves whatever the process has written into the buffers and tells whether it has ended. The
    // buffers are filled nowhere else, so the waits must call this to see anything new.
    bool ended() {
        output_ += process_.readAllStandardOutput();
        errors_ += process_.readAllStandardError();
        return process_.state() == QProcess::NotRunning;
    }

    RunningApplication& running_;
    QProcess process_;
    bool started_ = false;
    QByteArray output_;
    QByteArray errors_;
    // Offset in output_ just past the last reply taken; the output itself is kept whole for log().
    qsizetype read_ = 0;
};

std::string textOf(const std::optional<json>& result) {
    // A missing reply or an empty content list gives an empty text, so callers can compare or
    // print it without a check of their own.
    if (!result || !result->contains("content") || result->at("content").empty()) {
        return {};
    }
    return result->at("content").at(0).value("text", std::string());
}

bool failedReply(const std::optional<json>& result) {
    // A reply without the isError field counts as failed; only an explicit false is a success.
    return !result || result->value("isError", true);
}

// The layer id a reply of a tool that added one ends with.
std::string addedLayer(const std::optional<json>& result) {
    const std::string text = textOf(result);
    const auto at = text.find("Layer id: ");
    // The label is 10 characters long, and the 36 after it are taken as the id. A shorter rest
    // gives a shorter string, which the callers' check for a size of 36 catches.
    return at == std::string::npos ? std::string() : text.substr(at + 10, 36);
}

NativeStudioController* studioPage(RunningApplication& running) {
    return dynamic_cast<NativeStudioController*>(running.window().page(QStringLiteral("studio")));
}

std::vector<std::string> layerIDs(const StudioMix& mix) {
    std::vector<std::string> ids;
    for (const StudioLayer& layer : mix.layers) {
        ids.push_back(layer.id);
    }
    return ids;
}

std::vector<std::string> laneIDs(NativeStudioController& page) {
    std::vector<std::string> ids;
    for (const auto& lane : page.timeline().laneViews) {
        // laneViews can hold empty or hidden entries; only what the person sees is compared. The
        // order is kept, so a comparison with layerIDs also checks the order of the lanes.
        if (lane && lane->isVisible()) {
            ids.push_back(lane->item().id);
        }
    }
    return ids;
}

NativeAIPanelContent* panelContent() {
    StudioAIPanelAdapter* adapter = StudioAIPanelAdapter::current();
    // Null while there is no adapter or it has no views yet, so callers assert before they use it.
    return adapter != nullptr && adapter->views() != nullptr ? &adapter->views()->content() : nullptr;
}

// The lines of the AI panel that read `text`, as many as are on it.
int panelLines(const char* text) {
    StudioAIPanelAdapter* adapter = StudioAIPanelAdapter::current();
    NativeAIPanelContent* content = panelContent();
    if (content == nullptr) {
        return 0;
    }
    // Text still on its way through the stream is brought into the labels first; otherwise a line
    // just written would be missed. Callers compare the count before and after, since lines of
    // earlier steps may still be there.
    adapter->views()->flushStream();
    test::runPostedEvents();
    int count = 0;
    for (const QLabel* label : content->findChildren<QLabel*>()) {
        count += label->text() == QString::fromUtf8(text) ? 1 : 0;
    }
    return count;
}

// What the person sees after a call that changed the open sound: Studio, its editor on that sound with
// its lanes, and the AI panel.
void expectTheEditorShows(RunningApplication& running, NativeStudioController& page, const std::string& soundID) {
    // Screen and sound are checked without waiting: the tool's reply has come by now, and the
    // change must be in place with it. What has to be laid out or animated gets a wait.
    EXPECT_EQ(running.window().screen(), QStringLiteral("studio"));
    EXPECT_TRUE(running.waitFor([&] { return page.editorInFront(); }))
        << "the editor is in front";
    EXPECT_EQ(page.session().mix().id, soundID);
    EXPECT_NE(running.find(QStringLiteral("studioCanvas")), nullptr) << "the editor's canvas shows";
    // Lanes and mix are both read again on each pass, so the check holds whichever of the two
    // settles last.
    EXPECT_TRUE(running.waitFor([&] { return laneIDs(page) == layerIDs(page.session().mix()); }))
        << "a lane for each layer";
    NativeAIPanelContent* content = panelContent();
    ASSERT_NE(content, nullptr);
    EXPECT_TRUE(running.waitFor([&] { return content->isVisible(); })) << "the AI panel shows";
}

// Back from the editor to the start page with ‹.
void backToTheStartPage(RunningApplication& running, NativeStudioController& page) {
    QWidget* back = running.find(QStringLiteral("studioBack"));
    ASSERT_NE(back, nullptr) << "the editor's ‹ shows";
    running.click(*back);
    test::advanceAnimations(400);
    // Fatal only for this helper; a caller goes on after a failure unless it checks for one
    // itself.
    ASSERT_TRUE(running.waitFor([&] { return !page.editorInFront() && page.startPage()->isVisible(); }));
}

// Studio from its navigation button, then the library sound at `index` opened in the editor as the
// Explorer's "Edit in Studio" opens it.
NativeStudioController* openLibrarySoundInStudio(RunningApplication& running, std::size_t index) {
    running.settle();
    running.window().showScreen(QStringLiteral("studio"));
    NativeStudioController* page = studioPage(running);
    const auto& items = running.window().model().items();
    // The items are the model's own list, so the index refers to whatever library the steps before
    // have left open.
    if (page == nullptr || items.size() <= index) {
        ADD_FAILURE() << "no Studio page or not enough library sounds";
        return nullptr;
    }
    // An editor may already be in front with another sound, so being in front proves nothing; a
    // changed id does. Opening therefore has to give the mix a new id, even for a library sound
    // that was opened before.
    const std::string before = page->session().mix().id;
    running.window().model().onEditInStudio(items[index]);
    if (!running.waitFor([&] { return page->editorInFront() && page->session().mix().id != before; })) {
        ADD_FAILURE() << "the editor did not open on the sound";
        return nullptr;
    }
    test::advanceAnimations(400);
    return page;
}


// Studio's start page, Home, and the Open of the Recent row of the sound `id`: the editor opens on it.
void openFromRecent(RunningApplication& running, NativeStudioController& page, const std::string& id) {
    if (page.editorInFront()) {
        backToTheStartPage(running, page);
    }
    NativeStudioPill* home = page.navButton(NativeStudioController::StartSection::home);
    ASSERT_NE(home, nullptr);
    running.click(*home);
    ASSERT_TRUE(running.waitFor([&] { return page.recentHolder()->isVisible(); }));
    QWidget* open = nullptr;
    // Rows are told apart by the draft id stored on them, as names may repeat. Hidden rows are
    // skipped, because a click could not reach them.
    for (QWidget* row : page.recentHolder()->findChildren<QWidget*>(QStringLiteral("studioDraftRow"))) {
        if (row->isVisible() && row->property("studioDraftID").toString().toStdString() == id) {
            open = row->findChild<QWidget*>(QStringLiteral("studioDraftOpen"));
        }
    }
    ASSERT_NE(open, nullptr) << "Recent lists the sound";
    test::runPostedEvents(); // the rows as Home shows them now
    running.clickThroughWindow(*open);
    // The id is awaited before the editor, so that a failure tells a click that opened nothing
    // from an editor that did not come forward.
    ASSERT_TRUE(running.waitFor([&] { return page.session().mix().id == id; })) << "the Open of its row opened it";
    test::advanceAnimations(400);
    ASSERT_TRUE(running.waitFor([&] { return page.editorInFront(); }));
}

// ---- Listening to what the person exports

// Every layer's render and the mix-down after them have landed.
bool rendersLanded(RunningApplication& running, NativeStudioController& page) {
    return running.waitFor([&] {
        const StudioRenderWork& work = page.session().renderWork();
        // All three are needed: no layer still rendering, no mix-down pending, and a mix that
        // exists, since a sound not yet mixed has no tasks either.
        return work.renderTasks.empty() && !work.remixTask && work.mixed != nullptr;
    });
}

// A WAV file's samples, its channels interleaved; empty when it cannot be read.
std::vector<float> samplesOf(const std::filesystem::path& file) {
    // libsndfile reads the format field on opening, so the structure has to start at zero.
    SF_INFO info{};
    SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
    if (sound == nullptr) {
        return {};
    }
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t read = sf_readf_float(sound, samples.data(), info.frames);
    sf_close(sound);
    // sf_readf_float counts frames, not samples: 3 frames read from a stereo file are 6 samples. A
    // short read trims the vector, so no zeros are left at the end that the file does not hold.
    samples.resize(static_cast<std::size_t>(read * info.channels));
    return samples;
}

// The peak of the difference of two sounds (the shorter one ending in silence), in dBFS; −400 for none.
double nullDifference(const std::vector<float>& a, const std::vector<float>& b) {
    double peak = 0;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        // Past the end of the shorter sound 0 is used, so extra length counts as a difference:
        // {0.5, 0.2} against {0.5} has a peak of 0.2, about -14 dBFS.
        const double difference = (i < a.size() ? a[i] : 0.0f) - (i < b.size() ? b[i] : 0.0f);
        peak = std::max(peak, std::abs(difference));
    }
    // A peak of 0.01 gives -40 and 0.0001 gives -80. The logarithm of 0 has no finite value, so
    // equal sounds get the fixed -400, below every limit used here.
    return peak > 0 ? 20 * std::log10(peak) : -400;
}

// The open sound once its renders have landed, exported as the person exports it: the Export pill's
// "Export This Sound…" and the file chosen in the export panel. The file's samples.
std::vector<float> exportTheSound(RunningApplication& running, NativeStudioController& page, const std::string& name) {
    if (!rendersLanded(running, page)) {
        ADD_FAILURE() << "the renders of the open sound never landed";
        return {};
    }
    // The file lies in the test's home folder. The folder may exist from an earlier export, which
    // create_directories accepts.
    const std::filesystem::path folder = running.home() / "Music" / "ai-undo";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / (name + ".wav");
    // The panel is modal: while it runs, a timer chooses the file in it and accepts it, as its Save
    // button does. (A panel leaves its name field as it is while the field has the focus.)
    bool chosen = false;
    QString chosenFile;
    QTimer chooser;
    chooser.setInterval(50);
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        // Asked for on each tick, since the panel appears some time after the menu item is
        // clicked. Another modal window, or the panel before it shows, is left alone and the timer
        // tries again.
        auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (panel == nullptr || panel->objectName() != QStringLiteral("studioExportPanel") || !panel->isVisible()) {
            return;
        }
        // Stopped before the panel is touched, so that no second tick can act on it while it
        // closes.
        chooser.stop();
        if (auto* field = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            field->clearFocus();
        }
        panel->selectFile(QString::fromStdString(file.string()));
        // value(0) gives an empty string when nothing is selected, so the comparison below fails
        // in place of an access out of range.
        chosenFile = panel->selectedFiles().value(0);
        // accept() is protected in QFileDialog but public in QDialog, hence the cast; being
        // virtual, it still runs the file dialog's own version.
        static_cast<QDialog*>(panel)->accept();
        chosen = true;
    });
    // Must run before the click: once the panel's event loop has started, the lines after the
    // click wait until the panel is closed.
    chooser.start();
    NativeStudioPill* pill = page.editor().pill(StudioToolbarPill::exportSound);
    if (pill == nullptr) {
        ADD_FAILURE() << "the editor shows no Export pill";
        return {};
    }
    running.click(*pill);
    EXPECT_TRUE(running.waitFor([&] { return !running.openMenuTitles().empty(); }));
    EXPECT_TRUE(running.clickMenuItem(QStringLiteral("Export This Sound…")));
    EXPECT_TRUE(running.waitFor([&] { return chosen; })) << "the export panel opened";
    EXPECT_EQ(chosenFile.toStdString(), file.string()) << "the panel took the file's name";
    NativeActivityCenter& activity = running.window().model().activity();
    const std::string said = "Exported “" + file.filename().string() + "”";
    // Finished exports are known by their line in the activity log. The whole log is searched, so
    // a file name used twice would match the older line at once; callers give each export its own
    // name.
    EXPECT_TRUE(running.waitFor([&] {
        const auto log = activity.log();
        return std::any_of(log.begin(), log.end(), [&](const NativeActivityCenter::LogEntry& entry) {
            return entry.message == said;
        });
    })) << said;
    std::vector<float> samples = samplesOf(file);
    EXPECT_FALSE(samples.empty()) << file << " holds sound";
    return samples;
}
} // namespace

void allowTheAIInStudio(RunningApplication& running, NativeStudioController& page) {
    page.showConnectAISheet();
    NativeConnectAISheet* sheet = NativeConnectAISheet::current();
    ASSERT_NE(sheet, nullptr);
    // The first button leads on to the step that holds the Allow button, which is why that one is
    // awaited and fetched again on each pass.
    running.click(sheet->primaryButton());
    ASSERT_TRUE(running.waitFor([&] {
        NativeButton* allow = sheet->allowButton();
        return allow != nullptr && allow->isVisible() && allow->isEnabled();
    }));
    running.click(*sheet->allowButton());
    // The socket file is the sign that the window listens; a client started before it exists would
    // have nothing to connect to.
    ASSERT_TRUE(running.waitFor([&] { return std::filesystem::exists(running.home() / "runtime" / "zav-mcp.sock"); }));
    // Asked for again, because the sheet may have closed by itself since the click and the earlier
    // pointer would then be stale.
    if (NativeConnectAISheet* open = NativeConnectAISheet::current()) {
        open->closeSheet();
    }
}

void aiFirstChangeOfAFreshRunSteps(RunningApplication& running) {
    running.settle();
    running.window().showScreen(QStringLiteral("studio"));
    NativeStudioController* page = studioPage(running);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(running.waitFor([&] { return page->composed(); }));
    // A copy, as the session's mix is replaced by the AI's first change and the old id is compared
    // afterwards.
    const StudioMix placeholder = page->session().mix();
    ASSERT_FALSE(placeholder.layers.empty()) << "the page holds its placeholder sound";

    allowTheAIInStudio(running, *page);
    // An ASSERT that failed in the helper has only left the helper, so the steps have to stop here
    // themselves.
    if (::testing::Test::HasFatalFailure()) {
        return;
    }
    // Back on the Explorer, where the person is when their AI application connects.
    running.window().showScreen(QStringLiteral("explorer"));
    ASSERT_EQ(running.window().screen(), QStringLiteral("explorer"));

    AIApplication ai(running);
    ASSERT_TRUE(ai.connected()) << ai.log();
    const std::optional<json> added = ai.call("add_block", {{"block_id", "tone"}, {"at", 0.5}});
    ASSERT_FALSE(failedReply(added)) << textOf(added);
    const std::string layer = addedLayer(added);
    ASSERT_EQ(layer.size(), 36u) << textOf(added);
    // A reference to the session's mix, taken after the change so that it shows the new sound.
    const StudioMix& open = page->session().mix();
    EXPECT_NE(open.id, placeholder.id) << "not the placeholder";
    EXPECT_TRUE(open.name.starts_with("Untitled")) << open.name;
    EXPECT_EQ(layerIDs(open), std::vector<std::string>{layer}) << "the AI's layer only";
    expectTheEditorShows(running, *page, open.id);
    // The same sound as the client sees it: its name and its single layer must agree with what the
    // window holds.
    const json project = json::parse(textOf(ai.call("get_project", json::object())));
    EXPECT_EQ(project.value("name", std::string()), open.name);
    EXPECT_EQ(project.at("layers").size(), 1u);
    running.settle();
}

void aiChangesBringTheEditorForwardSteps(RunningApplication& running) {
    NativeStudioController* page = openLibrarySoundInStudio(running, 0);
    ASSERT_NE(page, nullptr);
    const StudioMix opened = page->session().mix();
    // The sound stays open in the session while the start page covers it, so the AI's call has to
    // bring the editor back without opening anything new.
    backToTheStartPage(running, *page);

    AIApplication ai(running);
    ASSERT_TRUE(ai.connected()) << ai.log();
    const std::optional<json> first = ai.call("add_block", {{"block_id", "tone"}, {"at", 0.5}});
    ASSERT_FALSE(failedReply(first)) << textOf(first);
    // Built from the opened sound's layers plus each id the AI is told. This checks that earlier
    // layers stay, in their order, and that a new one goes to the end.
    std::vector<std::string> expected = layerIDs(opened);
    expected.push_back(addedLayer(first));
    EXPECT_EQ(layerIDs(page->session().mix()), expected) << "the sound the person opened, and the AI's layer";
    expectTheEditorShows(running, *page, opened.id);

    // From the Explorer, the same: Studio comes back with its editor on that sound.
    running.window().showScreen(QStringLiteral("explorer"));
    ASSERT_EQ(running.window().screen(), QStringLiteral("explorer"));
    const std::optional<json> second = ai.call("add_block", {{"block_id", "tone"}, {"at", 1}});
    ASSERT_FALSE(failedReply(second)) << textOf(second);
    expected.push_back(addedLayer(second));
    EXPECT_EQ(layerIDs(page->session().mix()), expected);
    expectTheEditorShows(running, *page, opened.id);
}

void aiQuestionFromTheStartPageSteps(RunningApplication& running) {
    running.window().showScreen(QStringLiteral("studio"));
    NativeStudioController* page = studioPage(running);
    ASSERT_NE(page, nullptr);
    if (page->editorInFront()) {
        backToTheStartPage(running, *page);
    }
    NativeAIPanelContent* content = panelContent();
    ASSERT_NE(content, nullptr);

    AIApplication ai(running);
    ASSERT_TRUE(ai.connected()) << ai.log();
    // Sent without waiting for the answer: the tool replies only after the person chooses, and the
    // choice is clicked below. With call() the steps would wait here until the deadline.
    ai.send("ask_user", {{"question", "Left or right?"}, {"choices", {"Left", "Right"}}});
    ASSERT_TRUE(running.waitFor([&] { return content->questionCard().isVisible(); }))
        << "the question is on screen: " << ai.log();
    EXPECT_TRUE(page->editorInFront());
    const auto choices = content->questionChoices().findChildren<NativeStudioPill*>(QStringLiteral("aiQuestionChoice"));
    // Fatal, because the second entry is used next. The pills come in the order of the choices
    // sent, so index 1 is "Right", as the reply confirms.
    ASSERT_EQ(choices.size(), 2);
    running.click(*choices[1]);
    EXPECT_EQ(textOf(ai.reply()), "The person answered: Right");
    EXPECT_FALSE(content->questionCard().isVisible());
}

void undoAIChangesAfterOpeningAgainSteps(RunningApplication& running) {
    running.settle();
    running.window().showScreen(QStringLiteral("studio"));
    NativeStudioController* page = studioPage(running);
    ASSERT_NE(page, nullptr);
    // A sound of blocks, which opens again at once (a library sound's file is read first).
    page->startBlankSound();
    test::advanceAnimations(400);
    ASSERT_TRUE(running.waitFor([&] { return page->editorInFront(); }));
    NativeAIPanelContent* content = panelContent();
    ASSERT_NE(content, nullptr);
    // Earlier steps may have left the same line in the panel, so only the growth of this count is
    // judged.
    const int linesBefore = panelLines(kPutBack);

    AIApplication ai(running);
    ASSERT_TRUE(ai.connected()) << ai.log();
    ASSERT_FALSE(failedReply(ai.call("add_block", {{"block_id", "tone"}, {"at", 0.25}})));
    ASSERT_FALSE(failedReply(ai.call("add_block", {{"block_id", "tone"}, {"at", 1}})));
    // The person keeps these two layers: Undo AI Changes starts from here.
    ASSERT_TRUE(content->keepPill().isVisible());
    running.click(content->keepPill());
    // Copied after Keep: it holds both kept tones and the tempo before the AI's next calls, which
    // is the state that Undo has to bring back.
    const StudioMix opened = page->session().mix();
    ASSERT_FALSE(failedReply(ai.call("add_block", {{"block_id", "tone"}, {"at", 1.5}})));
    // A second change of another kind, so that one click on Undo has to take back the layer and
    // the tempo together.
    ASSERT_FALSE(failedReply(ai.call("set_tempo", {{"bpm", 90}})));
    ASSERT_TRUE(content->undoPill().isVisible()) << "the AI changed the open sound";

    // Another sound: nothing of the AI's to take back there, and no row offers it.
    ASSERT_NE(openLibrarySoundInStudio(running, 0), nullptr);
    EXPECT_FALSE(content->decision().isVisible()) << "the row follows the open sound";

    // The AI's sound again, from Recent: its Undo AI Changes puts it back, and says so once.
    openFromRecent(running, *page, opened.id);
    if (::testing::Test::HasFatalFailure()) {
        return;
    }
    EXPECT_EQ(page->session().mix().tempo, 90) << "as the AI left it";
    EXPECT_EQ(panelLines(kPutBack), linesBefore) << "no line without the change";
    ASSERT_TRUE(content->undoPill().isVisible()) << "the sound the AI changed, unchanged since: Undo is offered";
    running.click(content->undoPill());
    EXPECT_TRUE(running.waitFor([&] { return layerIDs(page->session().mix()) == layerIDs(opened); }))
        << "Undo AI Changes put the sound back";
    EXPECT_EQ(page->session().mix().tempo, opened.tempo);
    // Exactly one more line, so a notice written twice, or again when the sound was opened, fails.
    EXPECT_EQ(panelLines(kPutBack), linesBefore + 1);
    EXPECT_FALSE(content->decision().isVisible());
    running.settle();
}

void undoAIChangesPutsBackTheSoundHeardSteps(RunningApplication& running) {
    running.settle();
    running.window().showScreen(QStringLiteral("studio"));
    NativeStudioController* page = studioPage(running);
    ASSERT_NE(page, nullptr);
    page->startBlankSound();
    test::advanceAnimations(400);
    ASSERT_TRUE(running.waitFor([&] { return page->editorInFront(); }));
    NativeAIPanelContent* content = panelContent();
    ASSERT_NE(content, nullptr);
    const auto& items = running.window().model().items();
    ASSERT_FALSE(items.empty()) << "the library lists sounds";

    AIApplication ai(running);
    ASSERT_TRUE(ai.connected()) << ai.log();
    // The sound every change starts from: a tone, a whoosh and a library sound, which the person keeps.
    const std::string tone = addedLayer(ai.call("add_block", {{"block_id", "tone"}, {"at", 0.1}}));
    const std::string whoosh = addedLayer(ai.call("add_block", {{"block_id", "whoosh"}, {"at", 0.6}}));
    const std::string recording = addedLayer(ai.call("add_library_sound", {{"sound_id", items[0].id}, {"at", 1.2}}));
    // An id of the wrong length means that a tool failed or worded its reply differently; the
    // changes below would then address no layer.
    ASSERT_EQ(tone.size(), 36u);
    ASSERT_EQ(whoosh.size(), 36u);
    ASSERT_EQ(recording.size(), 36u);
    ASSERT_TRUE(content->keepPill().isVisible());
    running.click(content->keepPill());

    // One change to try: a name for the trace and the exported files, the tool with its arguments,
    // and the layer whose description is compared before and after.
    struct Change {
        const char* name;
        const char* tool;
        json arguments;
        std::string layer;
    };
    const std::vector<Change> changes = {
        {"reverse", "set_layer", {{"layer_id", tone}, {"reverse", true}}, tone},
        {"tone", "set_layer", {{"layer_id", recording}, {"tone", 0.61}}, recording},
        {"length", "set_layer", {{"layer_id", whoosh}, {"length", 2.5}}, whoosh},
        {"try_another", "try_another", {{"layer_id", whoosh}}, whoosh},
    };
    // Every round ends with an undo, so each change starts again from the kept sound and a fault
    // in one shows under its own name.
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const StudioMix before = page->session().mix();
        const std::vector<float> first = exportTheSound(running, *page, std::string(change.name) + "-before");
        const std::string described = textOf(ai.call("describe_sound", {{"layer_id", change.layer}}));

        const std::optional<json> reply = ai.call(change.tool, change.arguments);
        ASSERT_FALSE(failedReply(reply)) << textOf(reply);
        const std::vector<float> changed = exportTheSound(running, *page, std::string(change.name) + "-changed");
        // Above -40 means that some sample moved by more than 0.01. Without this, a change that
        // did nothing would make the comparison after the undo pass for no reason.
        EXPECT_GT(nullDifference(first, changed), -40) << "the AI's change is heard";

        ASSERT_TRUE(content->undoPill().isVisible()) << "the AI changed the open sound";
        running.click(content->undoPill());
        // Only the settings are back at this point; the renders follow, and exportTheSound waits
        // for them before it writes the file.
        ASSERT_TRUE(running.waitFor([&] { return page->session().mix().layers == before.layers; }))
            << "Undo AI Changes put the settings back";
        const std::vector<float> putBack = exportTheSound(running, *page, std::string(change.name) + "-undone");
        // Two empty exports would differ by nothing and pass the limit below, so the first must
        // hold sound.
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(putBack.size(), first.size()) << "as long as before";
        // Below -90 leaves room for differences under about 0.00003, so the sound is rendered
        // again closely but need not match bit for bit.
        EXPECT_LT(nullDifference(first, putBack), -90) << "Undo AI Changes put the sound back as it was";
        EXPECT_EQ(textOf(ai.call("describe_sound", {{"layer_id", change.layer}})), described)
            << "the AI hears it as before too";
    }
    running.settle();
}

void undoAIChangesOnTheSoundTheAIChangedLastSteps(RunningApplication& running) {
    running.settle();
    running.window().showScreen(QStringLiteral("studio"));
    NativeStudioController* page = studioPage(running);
    ASSERT_NE(page, nullptr);
    page->startBlankSound();
    test::advanceAnimations(400);
    ASSERT_TRUE(running.waitFor([&] { return page->editorInFront(); }));
    NativeAIPanelContent* content = panelContent();
    ASSERT_NE(content, nullptr);

    AIApplication ai(running);
    ASSERT_TRUE(ai.connected()) << ai.log();
    // Sound A: a tone the person keeps, then reversed by the AI.
    const std::string tone = addedLayer(ai.call("add_block", {{"block_id", "tone"}, {"at", 0.1}}));
    ASSERT_EQ(tone.size(), 36u);
    running.click(content->keepPill());
    // Holds the id used to find A in Recent and to tell the new sounds from it, as well as the
    // layers that Undo must restore.
    const StudioMix a = page->session().mix();
    const std::vector<float> aHeard = exportTheSound(running, *page, "sound-a-before");
    ASSERT_FALSE(failedReply(ai.call("set_layer", {{"layer_id", tone}, {"reverse", true}})));
    ASSERT_TRUE(content->undoPill().isVisible());

    // Sound B, new, left alone by the AI.
    backToTheStartPage(running, *page);
    page->startBlankSound();
    test::advanceAnimations(400);
    // The editor was in front with A a moment ago, so the changed id is what shows that the new
    // sound is open.
    ASSERT_TRUE(running.waitFor([&] { return page->editorInFront() && page->session().mix().id != a.id; }));

    // A again, unchanged since: Undo AI Changes is offered and puts back the sound it was.
    openFromRecent(running, *page, a.id);
    if (::testing::Test::HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(content->undoPill().isVisible()) << "the sound the AI changed keeps its Undo AI Changes";
    running.click(content->undoPill());
    ASSERT_TRUE(running.waitFor([&] { return page->session().mix().layers == a.layers; }));
    EXPECT_LT(nullDifference(aHeard, exportTheSound(running, *page, "sound-a-undone")), -90);
    EXPECT_FALSE(content->decision().isVisible());

    // The AI changes A, then a new sound C: the checkpoint is one, of one sound, so A's goes with C's change.
    ASSERT_FALSE(failedReply(ai.call("set_layer", {{"layer_id", tone}, {"reverse", true}})));
    ASSERT_TRUE(content->undoPill().isVisible());
    backToTheStartPage(running, *page);
    page->startBlankSound();
    test::advanceAnimations(400);
    ASSERT_TRUE(running.waitFor([&] { return page->editorInFront() && page->session().mix().id != a.id; }));
    // Taken before the AI touches C, so its layers are what Undo has to leave.
    const StudioMix c = page->session().mix();
    ASSERT_FALSE(failedReply(ai.call("add_block", {{"block_id", "whoosh"}, {"at", 0.3}})));
    ASSERT_TRUE(content->undoPill().isVisible());
    openFromRecent(running, *page, a.id);
    if (::testing::Test::HasFatalFailure()) {
        return;
    }
    EXPECT_FALSE(content->decision().isVisible()) << "A's checkpoint went with the AI's change of C";

    // C, left with the AI's layer: its Undo AI Changes, which takes the layer out again.
    openFromRecent(running, *page, c.id);
    if (::testing::Test::HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(content->undoPill().isVisible()) << "the sound the AI changed last keeps its Undo AI Changes";
    running.click(content->undoPill());
    EXPECT_TRUE(running.waitFor([&] { return layerIDs(page->session().mix()) == layerIDs(c); }));
    running.settle();
}

// Starts no sound server of its own; the caller has to run it where the program finds no output.
void studioPlayWithoutAnOutputSteps(RunningApplication& running) {
    NativeStudioController* page = openLibrarySoundInStudio(running, 0);
    ASSERT_NE(page, nullptr);
    NativeActivityCenter& activity = running.window().model().activity();
    QWidget* play = running.find(QStringLiteral("studioPlay"));
    ASSERT_NE(play, nullptr);
    running.click(*play);
    EXPECT_TRUE(running.waitFor([&] {
        // The notice is optional, so it is tested before it is read, both here and in the message
        // printed on failure.
        return activity.notice() && activity.notice()->message == kNoOutputDeviceMessage;
    }))
        << "notice: " << (activity.notice() ? activity.notice()->message : std::string("none"));
    // Checked after the notice has come, when the attempt to play is over; a transport still
    // running would move the playhead with nothing to hear.
    EXPECT_FALSE(page->session().transport().isPlaying()) << "no clock runs over silence";
    running.settle();
}

} // namespace zav::app_test
