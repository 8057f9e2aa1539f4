/*
 * Checks the ways a sound leaves the session: saving to the library, WAV export, dragging,
 * variations, project packages, adding to a project and the answers on closing. OutputHarness
 * builds a StudioSessionOutput over a fake library, a scripted host that answers panels and
 * prompts, and an in-memory project list. A call on the output may decide something at once and
 * queue the rest, so an assertion before drain() covers the immediate part and one after it the
 * finished result. Tests look at real files in temporary folders as well as at the activity log. A
 * sound must be opened and drained first so that its renders exist.
 */
#include "StudioSessionTestSupport.h"
#include "composition/model/StudioProjectEntry.h"
#include "platform/Failure.h"
#include "projects/ProjectTransfer.h"
#include "studio/session/StudioOutputRules.h"
#include "studio/session/StudioOutputTestSupport.h"
#include "studio/session/StudioSessionOutput.h"
#include "voice/FakeVoiceLibrary.h"

#include <gtest/gtest.h>

#include <deque>
#include <sys/stat.h>
#include <fstream>
#include <iterator>

namespace zav::studio_session_test {
namespace {

namespace fs = std::filesystem;

// The fake library with imports that can fail, counted, and the files they were handed.
class CountingVoiceLibrary final : public VoiceLibrary {
public:
    // Keeps only a reference, so the wrapped library has to outlive this one; OutputHarness
    // declares it first for that reason.
    explicit CountingVoiceLibrary(testing::FakeVoiceLibrary& inner)
        : inner_(inner) {}
    // The call is counted and its files copied before the failure is thrown, so a test can still
    // inspect what a failed import was given. The body is a coroutine, so the exception goes into
    // the Task and not straight out of the call.
    Task<std::vector<std::string>> importFiles(std::vector<fs::path> files, std::string folderName) override {
        ++imports;
        handed = files;
        if (failure) {
            throw Failure(*failure);
        }
        co_return co_await inner_.importFiles(std::move(files), std::move(folderName));
    }
    void scanLibrary(bool full) override { inner_.scanLibrary(full); }
    std::optional<LibrarySnapshot::Item> itemAt(const std::string& rel) const override { return inner_.itemAt(rel); }
    void keepTemporaryAudioFolder(const fs::path& folder) override { inner_.keepTemporaryAudioFolder(folder); }
    void playExternalAudio(const fs::path& file, const std::string& title) override {
        inner_.playExternalAudio(file, title);
    }

    int imports = 0;
    std::vector<fs::path> handed;
    // Stays in force for every import until it is reset.
    std::optional<std::string> failure;

private:
    testing::FakeVoiceLibrary& inner_;
};

struct OutputHarness : SessionHarness {
    OutputHarness() {
        session.realDrafts = true;
        // Tests scan this folder for packages, so it exists from the start; one test later points
        // downloads at a path that cannot be created.
        fs::create_directories(downloads);
    }
    // The callbacks capture the harness and read its fields when called, so a test can disconnect
    // the library, refuse cues or change projects after the output was built. The captured pointer
    // also means the harness must not be moved.
    StudioSessionOutput::Services outputServices() {
        StudioProjectsPort projects;
        projects.list = [this] { return projectList; };
        projects.name = [this](const std::string& id) {
            for (const auto& p : projectList) {
                if (p.id == id) {
                    return p.name;
                }
            }
            // An id that is not listed gets this name, which is why adding to "P9" later reports
            // "Project".
            return std::string("Project");
        };
        projects.create = [this](const std::string& name) {
            // The id comes from the list's size: with only P0 present, the next project is P2.
            projectList.push_back({"P" + std::to_string(projectList.size() + 1), name});
            return projectList.back().id;
        };
        projects.addCue = [this](const LibrarySnapshot::Item& item, const std::string& id) {
            if (refuseCues) {
                // The refusal posts its own reason before returning false. The caller must then
                // add no message, or the reason would no longer be the last entry.
                activity.postNotice("Finish centralizing sounds before adding project cues.",
                                    NativeActivityCenter::LogEntry::Outcome::notice);
                return false;
            }
            cues.emplace_back(id, item.rel);
            return true;
        };
        return {voiceLibrary,
                [this] {
                    if (!libraryConnected) {
                        // An empty scope is how these tests represent a library folder that cannot
                        // be reached.
                        return FolderAccessScope();
                    }
                    // Access is started before the scope that takes it over is built.
                    folders.startAccessing(fakeLibrary.root.path());
                    return FolderAccessScope(folders, fakeLibrary.root.path());
                },
                projects,
                [this] { return downloads; },
                "Ada Lovelace",
                host};
    }
    // Opens a sound of `layers` layers named `name` and lets its renders finish. (A lone default layer is
    // never stored as a draft, so two by default.)
    void open(const std::string& name, std::size_t layers = 2) {
        // Layers of 0.2 s keep rendering quick.
        StudioMix mix = soundOfLayers(layers, 0.2);
        mix.name = name;
        session.openMix(mix, false);
        drain();
    }
    fs::path madeInStudio() const { return fakeLibrary.root.path() / "Imports" / "Made in Studio"; }
    const NativeActivityCenter::LogEntry& lastEntry() const {
        static const NativeActivityCenter::LogEntry none;
        // With an empty log this returns a blank entry, so an assertion fails with a readable
        // difference instead of calling back() on nothing.
        return activity.log().empty() ? none : activity.log().back();
    }

    testing::FakeVoiceLibrary fakeLibrary{queue};
    CountingVoiceLibrary voiceLibrary{fakeLibrary};
    FolderAccess folders;
    bool libraryConnected = true;
    std::vector<StudioProjectsPort::Project> projectList{{"P0", "Trailer"}};
    std::vector<std::pair<std::string, std::string>> cues;
    bool refuseCues = false;
    fs::path downloads = folder.path() / "Downloads";
    std::shared_ptr<testing::ScriptedOutputHost> host = std::make_shared<testing::ScriptedOutputHost>();
    // Declared last because members are built in order and outputServices() uses the library,
    // folders and host above. It is also destroyed first, before the things it refers to.
    std::unique_ptr<StudioSessionOutput> output = std::make_unique<StudioSessionOutput>(session, outputServices());
};

std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether the left and right samples of a 24-bit stereo WAV are the same in every frame.
bool channelsIdentical(const fs::path& file) {
    const std::string bytes = readBytes(file);
    // Samples start after the 44 header bytes. A frame is six bytes, three for left and three for
    // right, so byte groups 44 to 46 and 47 to 49 are compared first.
    for (std::size_t at = 44; at + 6 <= bytes.size(); at += 6) {
        if (bytes.compare(at, 3, bytes, at + 3, 3) != 0) {
            return false;
        }
    }
    // A file with a header but no frames counts as a failure, so an empty export cannot pass as
    // mono.
    return bytes.size() > 44;
}

// ---- Saving to the library

TEST(StudioSessionOutput, aSaveImportsTheSoundRemembersItsFileAndRecordsWhatItWrote) {
    OutputHarness h;
    // The odd spacing shows two treatments: the file name is trimmed and its inner runs become one
    // space, while the message keeps the name as typed.
    h.open("  Door   slam ");
    std::vector<bool> results;
    h.output->saveToLibrary([&](bool saved) { results.push_back(saved); });
    h.drain();
    ASSERT_EQ(results, std::vector<bool>{true});
    const fs::path file = h.madeInStudio() / "Door slam.wav";
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(h.session.mix().savedPath, (h.fakeLibrary.root.path() / "Imports/Made in Studio/Door slam.wav").string());
    // Equality includes savedPath, so the path must be set on the mix before the saved state is
    // recorded.
    EXPECT_EQ(h.session.history().lastSaved, h.session.mix());
    EXPECT_EQ(h.fakeLibrary.scans, 1);
    ASSERT_FALSE(h.session.loadDrafts().empty());
    EXPECT_EQ(h.session.loadDrafts().front().savedPath, h.session.mix().savedPath) << "stored with its file";
    const auto& entry = h.lastEntry();
    EXPECT_EQ(entry.message, "Saved   Door   slam  to the library");
    EXPECT_EQ(entry.title, "Studio");
    ASSERT_EQ(entry.details.size(), 5u);
    EXPECT_EQ(entry.details[0], "Folder: Made in Studio");
    EXPECT_TRUE(entry.details[1].starts_with("Length: 0.")) << entry.details[1];
    EXPECT_TRUE(entry.details[1].ends_with(" s"));
    EXPECT_EQ(entry.details[2], "Layers: 2");
    EXPECT_EQ(entry.details[3], "48 kHz · 24-bit stereo WAV");
    EXPECT_EQ(entry.details[4], "File: Door slam.wav");
    ASSERT_EQ(h.voiceLibrary.handed.size(), 1u);
    // The WAV is first written to a temporary folder and then handed over, and that folder is
    // removed once the import is done.
    EXPECT_FALSE(fs::exists(h.voiceLibrary.handed[0].parent_path())) << "the temporary folder is gone";
    EXPECT_FALSE(h.session.history().lastSaved->layers.empty());

    // Saving again gives the next free name.
    h.output->saveToLibrary();
    h.drain();
    EXPECT_TRUE(fs::exists(h.madeInStudio() / "Door slam 2.wav"));
    EXPECT_EQ(h.lastEntry().details.back(), "File: Door slam 2.wav");
}

TEST(StudioSessionOutput, aFailedImportIsReportedWithItsReasonAndLeavesNothingBehind) {
    OutputHarness h;
    h.open("Rumble");
    h.voiceLibrary.failure = "The library folder is read-only.";
    std::vector<bool> results;
    h.output->saveToLibrary([&](bool saved) { results.push_back(saved); });
    h.drain();
    EXPECT_EQ(results, std::vector<bool>{false});
    ASSERT_FALSE(h.activity.log().empty());
    EXPECT_EQ(h.lastEntry().message, "Rumble couldn't be saved: The library folder is read-only.");
    EXPECT_EQ(h.lastEntry().outcome, NativeActivityCenter::LogEntry::Outcome::failed);
    ASSERT_EQ(h.voiceLibrary.handed.size(), 1u);
    // The temporary folder has to go on the failing path too.
    EXPECT_FALSE(fs::exists(h.voiceLibrary.handed[0].parent_path()));
    EXPECT_FALSE(h.session.mix().savedPath);
}

TEST(StudioSessionOutput, aSoundReplacedDuringTheSaveGetsNoSavedPathAndIsolationRefusesAtOnce) {
    OutputHarness h;
    h.open("First");
    // An empty gate makes the fake import wait. The next drain therefore brings the save as far as
    // the import, and it stays there until the gate is completed.
    h.fakeLibrary.importGate.emplace();
    std::vector<bool> results;
    h.output->saveToLibrary([&](bool saved) { results.push_back(saved); });
    h.drain();
    StudioMix other = soundOfLayers(1, 0.2);
    other.name = "Second";
    // Replaces the sound while its import is still waiting, the moment at which a late result
    // could be written to the wrong mix.
    h.session.openMix(other, false);
    h.fakeLibrary.importGate->complete(true);
    h.drain();
    EXPECT_EQ(results, std::vector<bool>{true}) << "the file reached the library";
    EXPECT_TRUE(fs::exists(h.madeInStudio() / "First.wav"));
    // The path belongs to "First"; put on this mix, it would tie "Second" to another sound's file.
    EXPECT_FALSE(h.session.mix().savedPath);
    EXPECT_EQ(h.session.mix().name, "Second");

    // Any value here means an isolation is running, whatever the fraction.
    h.session.mutableRenderWork().isolating = 0.3;
    const std::size_t imports = h.voiceLibrary.imports;
    h.output->saveToLibrary([&](bool saved) { results.push_back(saved); });
    // Checked before drain(), so the answer must have come within the call itself.
    EXPECT_EQ(results.back(), false) << "refused before anything starts";
    EXPECT_EQ(h.lastEntry().message, StudioSessionOutput::kIsolationNotice);
    h.drain();
    EXPECT_EQ(h.voiceLibrary.imports, imports);
}

TEST(StudioSessionOutput, theSilentSaveReusesAnUnchangedFileAndSavesAnewOtherwise) {
    OutputHarness h;
    h.open("Chime");
    // The outer optional tells whether the coroutine finished, the inner one holds its answer.
    // Without the two levels, "never completed" would look like "no file".
    std::optional<std::optional<std::string>> got;
    const auto ensure = [&] {
        got.reset();
        // The pointers are passed as parameters because those are copied into the coroutine's
        // frame. Captures would live in the temporary lambda, which is gone before the coroutine
        // resumes.
        spawn(h.queue, [](StudioSessionOutput* output, std::optional<std::optional<std::string>>* into) -> Task<void> {
            *into = co_await output->ensureSavedInLibrary();
        }(h.output.get(), &got));
        h.drain();
        EXPECT_TRUE(got.has_value());
        return got ? *got : std::nullopt;
    };
    EXPECT_EQ(ensure(), "Imports/Made in Studio/Chime.wav");
    EXPECT_EQ(h.voiceLibrary.imports, 1);
    EXPECT_FALSE(h.session.history().lastSaved) << "a silent save is not the person's save";
    EXPECT_EQ(h.activity.log().size(), 0u) << "nothing shown";

    // The same path comes back while the import count stays at 1, so the second call used the file
    // on disk.
    EXPECT_EQ(ensure(), "Imports/Made in Studio/Chime.wav");
    EXPECT_EQ(h.voiceLibrary.imports, 1) << "unchanged: nothing written";

    // With the file gone its name is free again, so the new save is "Chime.wav" and not "Chime
    // 2.wav".
    fs::remove(h.madeInStudio() / "Chime.wav");
    EXPECT_EQ(ensure(), "Imports/Made in Studio/Chime.wav") << "a deleted file is saved anew";
    EXPECT_EQ(h.voiceLibrary.imports, 2);

    // A saved path outside "Made in Studio" is not trusted.
    StudioMix pointed = h.session.mix();
    // This file exists on common Unix systems, so a check for existence alone would accept it. It
    // has to be turned down for its folder, and the new save becomes "Chime 2.wav" because
    // "Chime.wav" is still there.
    pointed.savedPath = "/etc/hosts";
    h.session.replaceMix(pointed);
    h.session.storeDraft();
    EXPECT_EQ(ensure(), "Imports/Made in Studio/Chime 2.wav");

    h.libraryConnected = false;
    EXPECT_EQ(ensure(), std::nullopt) << "no library folder";
    h.libraryConnected = true;
    h.session.replaceMix(StudioMix{});
    EXPECT_EQ(ensure(), std::nullopt) << "no layers";
    // The first save, the one after the deletion and the one after the outside path; the two calls
    // that return nothing import nothing.
    EXPECT_EQ(h.voiceLibrary.imports, 3);
}

// A sound with nothing audible writes no file on any way out, and each says why instead of a success.
TEST(StudioSessionOutput, aWhollySilentSoundIsNeitherSavedNorExportedNorAddedAndEachSaysWhy) {
    struct Case {
        const char* what;
        bool muted;     // every layer muted, else the layers play at level 0
    };
    for (const Case& c : {Case{"every layer muted", true}, Case{"layers that render silence", false}}) {
        SCOPED_TRACE(c.what);
        OutputHarness h;
        StudioMix mix = soundOfLayers(2, 2.5);
        mix.name = "Hush";
        for (StudioLayer& layer : mix.layers) {
            layer.muted = c.muted;
            // The muted case keeps its level, so each case is silent for one reason only.
            layer.level = c.muted ? layer.level : 0;
        }
        h.session.openMix(mix, false);
        h.drain();

        std::vector<bool> results;
        h.output->saveToLibrary([&](bool saved) { results.push_back(saved); });
        h.drain();
        EXPECT_EQ(results, std::vector<bool>{false});
        EXPECT_EQ(h.lastEntry().message, std::string("Hush wasn't saved: ") + StudioSessionOutput::kNothingAudible);
        EXPECT_NE(h.lastEntry().message.find("muted or silent"), std::string::npos);
        EXPECT_EQ(h.voiceLibrary.imports, 0) << "nothing handed to the library";
        // The folder is made by an import, so its absence shows that none took place.
        EXPECT_FALSE(fs::exists(h.madeInStudio()));
        EXPECT_FALSE(h.session.mix().savedPath);
        EXPECT_FALSE(h.session.history().lastSaved);

        const fs::path destination = h.folder.path() / "Hush.wav";
        // Normalizing is on here, so silence is tried with that option as well.
        h.host->exportChoice = StudioOutputHost::ExportChoice{destination, false, true};
        h.output->exportOne();
        h.drain();
        EXPECT_FALSE(fs::exists(destination));
        EXPECT_TRUE(h.activity.activities().empty()) << "the export activity ends";
        EXPECT_EQ(h.lastEntry().message, std::string("“Hush.wav” wasn't exported: ") + StudioSessionOutput::kNothingAudible);
        EXPECT_EQ(h.lastEntry().outcome, NativeActivityCenter::LogEntry::Outcome::failed);
        // Silence is recorded in the log but does not count as a write error, so the host is given
        // no error to show.
        EXPECT_TRUE(h.host->errors.empty()) << "nothing failed to write";

        // Adding to a project saves the sound first, so the same check stops it before any cue is
        // made.
        h.output->addToProject("P0");
        h.drain();
        EXPECT_TRUE(h.cues.empty());
        EXPECT_EQ(h.lastEntry().message,
                  std::string("Hush wasn't added to Trailer: ") + StudioSessionOutput::kNothingAudible);
        EXPECT_EQ(h.voiceLibrary.imports, 0);

        // Variations leave muted layers out: with all of them muted nothing is asked and nothing written.
        if (c.muted) {
            // No drain follows: the refusal comes within the call, before the host is asked how
            // many variations to make.
            h.output->exportTakes();
            EXPECT_TRUE(h.host->prompts.empty());
            EXPECT_EQ(h.lastEntry().message,
                      std::string("Hush's variations weren't exported: ") + StudioSessionOutput::kNothingAudible);
        }
    }
}

// The written length is what is audible: trailing silence is dropped, nothing before it.
TEST(StudioSessionOutput, audibleFramesEndAtTheLastSoundingFrameOfEitherChannel) {
    struct Case {
        std::vector<float> left, right;
        std::size_t audible;
    };
    // The result is the index of the last sounding frame plus one, whatever the sign: -0.25 at
    // index 2 gives 3. In the last case the shorter channel has three frames, so the 0.3 at index
    // 3 is ignored and 0.1 at index 1 gives 2.
    const Case cases[] = {
        {{}, {}, 0},
        {{0, 0, 0}, {0, 0, 0}, 0},
        {{1e-8f, -1e-8f}, {0, 1e-7f}, 0}, // below the threshold
        {{0.5f, 0, 0}, {0, 0, 0}, 1},
        {{0, 0, 0, 0}, {0, 0, -0.25f, 0}, 3},
        {{0, 0.1f, 0}, {0, 0, 0, 0.3f}, 2}, // only frames both channels hold count
    };
    for (const Case& c : cases) {
        StudioRenderer::Output output;
        output.left = c.left;
        output.right = c.right;
        EXPECT_EQ(StudioRenderer::audibleFrames(output), c.audible);
    }
}

// ---- WAV export

TEST(StudioSessionOutput, theExportStoresTheChoicesAndWritesTheFileAsTheActivity) {
    OutputHarness h;
    h.open("");
    h.host->exportChoice = StudioOutputHost::ExportChoice{h.folder.path() / "Mine.wav", true, false};
    h.output->exportOne();
    ASSERT_EQ(h.host->exportPanels.size(), 1u);
    // A sound without a name still gets a usable file name.
    EXPECT_EQ(h.host->exportPanels[0].fileName, "Studio sound.wav");
    EXPECT_FALSE(h.host->exportPanels[0].mono);
    // Both choices are stored as soon as the panel is answered, before the file has been written.
    EXPECT_EQ(h.library.values.at(kStudioExportMonoKey), true);
    EXPECT_EQ(h.library.values.at(kStudioExportNormalizeKey), false);
    // The activity exists between the call and the drain; the drain then writes the file and ends
    // it.
    ASSERT_EQ(h.activity.activities().size(), 1u);
    EXPECT_EQ(h.activity.activities()[0].id, "studio-export");
    EXPECT_EQ(h.activity.activities()[0].title, "Exporting “Mine.wav”…");
    h.drain();
    EXPECT_TRUE(h.activity.activities().empty());
    EXPECT_EQ(h.lastEntry().message, "Exported “Mine.wav”");
    // A mono export still has two channels, holding the same samples.
    EXPECT_TRUE(channelsIdentical(h.folder.path() / "Mine.wav"));
    EXPECT_EQ(h.output->exportOptions(), std::make_pair(true, false));

    // The next panel starts from the stored choices; cancelling it stores nothing.
    h.host->exportChoice.reset();
    // A value of the wrong type reads as off and is not converted. Since the panel is then
    // cancelled, the text must still be stored afterwards.
    h.library.values[kStudioExportNormalizeKey] = "yes"; // not a Bool: off
    h.output->exportOne();
    EXPECT_TRUE(h.host->exportPanels[1].mono);
    EXPECT_FALSE(h.host->exportPanels[1].normalize);
    EXPECT_EQ(h.library.values.at(kStudioExportNormalizeKey), "yes");
    EXPECT_TRUE(h.activity.activities().empty());
}

TEST(StudioSessionOutput, anExportWhoseOutputIsGoneIsCancelledAndAFailedWriteIsShown) {
    OutputHarness h;
    h.open("Zap");
    h.host->exportChoice = StudioOutputHost::ExportChoice{h.folder.path() / "Gone.wav", false, false};
    h.output->exportOne();
    // Destroys the output while its export is queued. The pending work has to notice that, end its
    // activity and write nothing.
    h.output.reset();
    h.drain();
    EXPECT_TRUE(h.activity.activities().empty());
    EXPECT_FALSE(fs::exists(h.folder.path() / "Gone.wav"));

    h.output = std::make_unique<StudioSessionOutput>(h.session, h.outputServices());
    // A plain file where a directory is needed makes the write fail, without relying on file
    // permissions.
    std::ofstream(h.folder.path() / "plain") << "a file where the folder would be";
    h.host->exportChoice = StudioOutputHost::ExportChoice{h.folder.path() / "plain" / "Zap.wav", false, true};
    h.output->exportOne();
    h.drain();
    EXPECT_EQ(h.lastEntry().message, "Couldn't export “Zap.wav”");
    EXPECT_EQ(h.lastEntry().outcome, NativeActivityCenter::LogEntry::Outcome::failed);
    ASSERT_EQ(h.host->errors.size(), 1u);
    EXPECT_TRUE(h.host->errors[0].starts_with("Couldn't export “Zap.wav”: ")) << h.host->errors[0];
}

TEST(StudioSessionOutput, theDragFileIsTheSavedFileElseARenderingAndNoneWhenASourceIsMissing) {
    OutputHarness h;
    h.open("Drip");
    h.output->saveToLibrary();
    h.drain();
    StudioMix stored = h.session.mix();
    // Its saved file even when a layer's source has gone.
    stored.layers[0].sourcePath = (h.folder.path() / "gone.wav").string();
    // The saved file is looked for before the layers' sources, so a missing source does not matter
    // while that file is there.
    EXPECT_EQ(h.output->draftDragFile(stored), fs::canonical(h.madeInStudio() / "Drip.wav"));

    stored.savedPath.reset();
    // With no saved file the sound would have to be rendered, and a missing source gives no file
    // at all instead of one lacking a layer.
    EXPECT_EQ(h.output->draftDragFile(stored), std::nullopt) << "a source is missing";

    stored.layers[0].sourcePath.reset();
    h.library.values[kStudioExportMonoKey] = true;
    const auto rendered = h.output->draftDragFile(stored);
    ASSERT_TRUE(rendered);
    EXPECT_EQ(rendered->filename(), "Drip.wav");
    EXPECT_TRUE(channelsIdentical(*rendered)) << "the stored options apply";
    // The rendering sits in a folder of its own that draftDragFile leaves in place, so the test
    // removes it.
    fs::remove_all(rendered->parent_path());

    for (StudioLayer& layer : stored.layers) {
        layer.muted = true;
    }
    EXPECT_EQ(h.output->draftDragFile(stored), std::nullopt) << "nothing sounds";
}

// ---- Variations

TEST(StudioSessionOutput, variationsAreCountedFromTheAnswerAndReplaceEarlierTakes) {
    OutputHarness h;
    h.open("Step");
    const fs::path takes = h.folder.path() / "Takes";
    fs::create_directories(takes);
    h.host->folder = takes;
    // Answers are used up one per prompt: "+4" counts as 4, "five" is not a number, and " 4 " is
    // trimmed to 4.
    h.host->answers = {std::string("+4"), std::string("five"), std::string(" 4 ")};
    h.output->exportTakes();
    EXPECT_EQ(h.host->prompts[0], "How many variations? | From 2 to 10. Each one is a little different. | 5");
    EXPECT_EQ(h.host->folderPrompts, std::vector<std::string>{"Export 4 Variations"});
    // Seen before drain(), so it is the starting message; the finished one follows below.
    EXPECT_EQ(h.lastEntry().message, "Exporting 4 variations of Step…");
    h.drain();
    for (int i = 1; i <= 4; ++i) {
        EXPECT_TRUE(fs::exists(takes / ("Step " + std::to_string(i) + ".wav"))) << i;
    }
    EXPECT_FALSE(fs::exists(takes / "Step 5.wav"));
    EXPECT_EQ(h.lastEntry().message, "Exported 4 variations of Step");
    EXPECT_EQ(h.lastEntry().outcome, NativeActivityCenter::LogEntry::Outcome::done);
    EXPECT_EQ(h.lastEntry().details, (std::vector<std::string>{"Folder: " + takes.string(), "48 kHz · 24-bit stereo WAV"}));

    h.output->exportTakes(); // "five": nothing, not even the folder panel
    EXPECT_EQ(h.host->folderPrompts.size(), 1u);

    // Again into the same folder, with one name taken by a folder: that take fails, the rest replace.
    const std::string before = readBytes(takes / "Step 1.wav");
    fs::remove(takes / "Step 3.wav");
    // A directory with the take's name cannot be replaced by a file, which makes exactly one of
    // the four takes fail.
    fs::create_directories(takes / "Step 3.wav");
    // Moves the file's time back an hour, so the replacement shows even where file times are
    // coarse.
    fs::last_write_time(takes / "Step 1.wav", fs::file_time_type::clock::now() - std::chrono::hours(1));
    const auto oldTime = fs::last_write_time(takes / "Step 1.wav");
    h.output->exportTakes();
    h.drain();
    EXPECT_GT(fs::last_write_time(takes / "Step 1.wav"), oldTime) << "replaced";
    // The takes are repeatable: the same sound and the same take number give the same bytes.
    EXPECT_EQ(readBytes(takes / "Step 1.wav"), before) << "the same sound gives the same file";
    EXPECT_EQ(h.lastEntry().message, "Exported 3 variations of Step");
    // Three of four were written, so the message counts 3 but the outcome is failed.
    EXPECT_EQ(h.lastEntry().outcome, NativeActivityCenter::LogEntry::Outcome::failed);
}

// ---- The project package

TEST(StudioSessionOutput, thePackageCarriesTheMixTheManifestAndOneCopyPerLayerSource) {
    OutputHarness h;
    StudioMix mix = soundOfLayers(3, 0.2);
    mix.name = "Impact";
    const fs::path recording = h.folder.path() / "take.wav";
    std::ofstream(recording) << "RIFF take";
    // Two layers share one recording and the third points to a file that does not exist, so the
    // package should hold two copies and leave the third out.
    mix.layers[0].sourcePath = recording.string();
    mix.layers[1].sourcePath = recording.string();
    mix.layers[2].sourcePath = (h.folder.path() / "moved.wav").string();
    h.session.openMix(mix, false);
    h.drain();
    h.library.values[kStudioExportMonoKey] = true;
    h.output->exportAsProject();
    EXPECT_TRUE(h.host->revealed.empty()) << "written in the background";
    h.drain();
    ASSERT_TRUE(h.host->errors.empty()) << h.host->errors.front();
    ASSERT_EQ(h.host->revealed.size(), 1u);
    const fs::path package = h.host->revealed[0];
    EXPECT_EQ(package.parent_path(), h.downloads);
    EXPECT_EQ(package.extension(), ".zavproj");
    EXPECT_EQ(h.lastEntry().message, "Exported “Impact” as a project to Downloads.");

    // Reading unpacks the package into a staging folder, which the test has to remove at the end.
    const ProjectTransfer::Preview preview = ProjectTransfer::readPackage(package);
    const ProjectManifest& manifest = preview.manifest;
    EXPECT_EQ(manifest.version, 2);
    EXPECT_EQ(manifest.project.description.substr(0, 26), "A Studio sound: 3 layers, ");
    EXPECT_EQ(manifest.project.author, "Ada Lovelace");
    ASSERT_EQ(manifest.sounds.size(), 1u);
    ASSERT_TRUE(preview.audioFolder);
    ASSERT_TRUE(manifest.sounds[0].file);
    EXPECT_TRUE(fs::exists(*preview.audioFolder / *manifest.sounds[0].file)) << "the manifest names the audio";
    EXPECT_TRUE(channelsIdentical(*preview.audioFolder / *manifest.sounds[0].file)) << "the stored mono option";
    ASSERT_TRUE(manifest.studio);
    ASSERT_EQ(manifest.studio->size(), 1u);
    const StudioProjectEntry& entry = manifest.studio->front();
    EXPECT_EQ(entry.mix.id, mix.id);
    ASSERT_EQ(entry.files.size(), 2u) << "the moved recording is left out";
    const fs::path studio = *ProjectTransfer::studioFolder(preview);
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string name = entry.files.at(mix.layers[i].id);
        // The first eight characters of the layer's id go in front of the file name; without them
        // the two copies of "take.wav" would collide.
        EXPECT_EQ(name, mix.layers[i].id.substr(0, 8) + " take.wav");
        EXPECT_EQ(readBytes(studio / name), "RIFF take");
    }
    // The manifest is written pretty with sorted keys.
    const std::string text = readBytes(preview.audioFolder->parent_path() / "project.zavproj");
    // The line break and two spaces show the indentation; the order of the two keys below shows
    // the sorting.
    EXPECT_NE(text.find("\n  \"app\""), std::string::npos);
    EXPECT_LT(text.find("\"app\""), text.find("\"exportedAt\""));
    removeStagingFolder(preview.staging);
}

TEST(StudioSessionOutput, aPackageWithoutRecordingsHasNoStudioFolderAndEmptySoundsBeep) {
    OutputHarness h;
    h.open("Synth", 1);
    const fs::path fifo = h.folder.path() / "pipe.wav";
    // Opening a pipe for reading waits for a writer. If the export tried to copy it, the test
    // would hang, so the file type has to be checked first.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    StudioMix withPipe = h.session.mix();
    withPipe.layers[0].sourcePath = fifo.string(); // never read: only regular files travel
    h.session.replaceMix(withPipe);
    // A folder passed here is used in place of Downloads.
    h.output->exportAsProject(h.folder.path());
    h.drain();
    ASSERT_EQ(h.host->revealed.size(), 1u);
    const ProjectTransfer::Preview preview = ProjectTransfer::readPackage(h.host->revealed[0]);
    EXPECT_FALSE(fs::exists(preview.audioFolder->parent_path() / "studio"));
    ASSERT_TRUE(preview.manifest.studio);
    EXPECT_TRUE(preview.manifest.studio->front().files.empty());
    EXPECT_EQ(preview.manifest.project.description.substr(0, 24), "A Studio sound: 1 layer,");
    removeStagingFolder(preview.staging);

    h.session.replaceMix(StudioMix{});
    // A mix without layers has nothing to package, so the host beeps and nothing is queued.
    h.output->exportAsProject();
    EXPECT_EQ(h.host->beeps, 1);
    h.open("Again");
    h.session.mutableRenderWork().isolating = 0.5;
    h.output->exportAsProject();
    EXPECT_EQ(h.host->beeps, 2);
    EXPECT_EQ(h.lastEntry().message, StudioSessionOutput::kIsolationNotice);
    // Still only the first package: neither refusal revealed anything.
    EXPECT_EQ(h.host->revealed.size(), 1u);

    // No Downloads folder to write into: the failure is shown and nothing is revealed.
    h.session.mutableRenderWork().isolating.reset();
    h.downloads = h.folder.path() / "no" / "such";
    // "no" is now a file, so the folder "no/such" cannot be created and the export has to fail.
    std::ofstream(h.folder.path() / "no") << "a file where the folder would be";
    h.output = std::make_unique<StudioSessionOutput>(h.session, h.outputServices());
    h.output->exportAsProject();
    h.drain();
    EXPECT_EQ(h.host->errors.size(), 1u);
    EXPECT_EQ(h.host->revealed.size(), 1u);
}

// ---- A stored sound's library file

TEST(StudioSessionOutput, aStoredSoundsFileIsOnlyARegularFileInsideMadeInStudioWhileTheLibraryIsThere) {
    OutputHarness h;
    h.open("Swoosh");
    h.output->saveToLibrary();
    h.drain();
    const StudioMix saved = h.session.mix();
    ASSERT_TRUE(saved.savedPath);
    const auto file = h.output->trustedDraftFile(saved);
    ASSERT_TRUE(file);
    // The returned path has its links resolved, so the expected one is resolved as well; a
    // temporary folder may itself lie behind a link.
    EXPECT_EQ(*file, fs::canonical(*saved.savedPath));
    EXPECT_TRUE(h.output->showDraftInFiles(saved));
    ASSERT_EQ(h.host->revealed.size(), 1u);
    EXPECT_EQ(h.host->revealed[0], *file);

    const fs::path outside = h.folder.path() / "Elsewhere.wav";
    std::ofstream(outside) << "RIFF";
    fs::create_directories(h.madeInStudio() / "Folder.wav");
    // The link is inside the right folder but its target is not, so checking the path's text alone
    // would let it through.
    fs::create_symlink(outside, h.madeInStudio() / "Link.wav");
    // Each path breaks a rule: a directory, a link leading out, a file elsewhere, dot-dot steps
    // that climb above the library, a file that is gone, a relative path and an empty one.
    const std::string cases[] = {
        (h.madeInStudio() / "Folder.wav").string(),
        (h.madeInStudio() / "Link.wav").string(),
        outside.string(),
        (h.madeInStudio() / ".." / ".." / ".." / "Elsewhere.wav").string(),
        (h.madeInStudio() / "Gone.wav").string(),
        "Imports/Made in Studio/Swoosh.wav",
        "",
    };
    for (const std::string& path : cases) {
        StudioMix other = saved;
        other.savedPath = path;
        EXPECT_FALSE(h.output->trustedDraftFile(other)) << path;
        EXPECT_FALSE(h.output->showDraftInFiles(other)) << path;
    }
    StudioMix unsaved = saved;
    unsaved.savedPath.reset();
    EXPECT_FALSE(h.output->trustedDraftFile(unsaved));
    h.libraryConnected = false;
    EXPECT_FALSE(h.output->trustedDraftFile(saved)) << "the library folder vanished";
    // Only the first, valid request reached the host; every refused path left this count alone.
    EXPECT_EQ(h.host->revealed.size(), 1u);
}

TEST(StudioSessionOutput, aStoredSoundsFileGoesIntoAProjectOrTheFailureSaysWhy) {
    OutputHarness h;
    h.open("Swoosh");
    h.output->saveToLibrary();
    h.drain();
    const std::string path = *h.session.mix().savedPath;
    // Noted after the save, so an import made only to add the cue would show as a higher count.
    const std::size_t imports = static_cast<std::size_t>(h.voiceLibrary.imports);

    h.output->addDraftToProject(path, "Swoosh", "P0");
    h.drain();
    EXPECT_EQ(h.cues, (std::vector<std::pair<std::string, std::string>>{{"P0", "Imports/Made in Studio/Swoosh.wav"}}));
    EXPECT_EQ(h.lastEntry().message, "Added Swoosh to Trailer");
    EXPECT_EQ(h.lastEntry().details, std::vector<std::string>{"Opens in Studio from the project: double-click it."});
    EXPECT_EQ(static_cast<std::size_t>(h.voiceLibrary.imports), imports) << "the stored file is used as it is";

    // The same text is expected for a disconnected library and for a file outside it.
    const std::string failure = "Swoosh couldn't be saved to your library, so it wasn't added to Trailer. Check that "
                                "the library folder is connected, then try again.";
    h.libraryConnected = false;
    h.output->addDraftToProject(path, "Swoosh", "P0");
    h.drain();
    EXPECT_EQ(h.lastEntry().message, failure);
    EXPECT_EQ(h.lastEntry().outcome, NativeActivityCenter::LogEntry::Outcome::failed);

    h.libraryConnected = true;
    h.output->addDraftToProject((h.folder.path() / "Elsewhere.wav").string(), "Swoosh", "P0");
    h.drain();
    EXPECT_EQ(h.lastEntry().message, failure) << "a file outside the library";
    EXPECT_EQ(h.cues.size(), 1u);

    // A refusing store says why; no success is recorded over it.
    h.refuseCues = true;
    h.output->addDraftToProject(path, "Swoosh", "P0");
    h.drain();
    EXPECT_EQ(h.cues.size(), 1u);
    EXPECT_EQ(h.lastEntry().message, "Finish centralizing sounds before adding project cues.");

    h.refuseCues = false;
    // The first answer is blank after trimming and makes no project; the second is trimmed to
    // "Foley".
    h.host->answers = {std::string("   "), std::string("  Foley \t")};
    h.output->addDraftToNewProject(path, "Swoosh");
    h.drain();
    EXPECT_EQ(h.projectList.size(), 1u) << "a blank name makes nothing";
    h.output->addDraftToNewProject(path, "Swoosh");
    h.drain();
    ASSERT_EQ(h.projectList.size(), 2u);
    EXPECT_EQ(h.projectList[1].name, "Foley");
    EXPECT_EQ(h.lastEntry().message, "Added Swoosh to Foley");
}

// ---- Closing

TEST(StudioSessionOutput, theCloseAnswersSaveKeepInRecoveryOrStay) {
    OutputHarness h;
    h.open("Keep me");
    const StudioMix shown = h.session.mix();
    std::vector<bool> proceeds;
    const auto record = [&](bool proceed) { proceeds.push_back(proceed); };

    // As the checks show, answer 1002 stays, 1001 sets the sound aside in recovery and 1000 saves.
    // Each calls the record function once.
    h.output->closeAlertAnswered(1002, shown, record);
    EXPECT_EQ(proceeds, std::vector<bool>{false}) << "Cancel";

    h.session.mutableRenderWork().isolating = 0.1;
    // The answer is no at once, because closing now would lose a sound that could not be saved.
    h.output->closeAlertAnswered(1000, shown, record);
    EXPECT_EQ(proceeds.back(), false) << "saving during an isolation keeps Studio open";
    EXPECT_EQ(h.lastEntry().message, StudioSessionOutput::kIsolationNotice);
    h.session.mutableRenderWork().isolating.reset();

    h.output->closeAlertAnswered(1001, shown, record);
    EXPECT_EQ(proceeds.back(), true);
    const auto recovery = h.session.loadRecovery();
    ASSERT_FALSE(recovery.empty());
    EXPECT_EQ(recovery.front().mix.id, shown.id);
    EXPECT_NE(h.session.mix().id, shown.id) << "a blank sound opens in its place";

    h.open("Save me");
    // Here the answer waits for the save: it arrives only after drain(), when the file is in the
    // library.
    h.output->closeAlertAnswered(1000, h.session.mix(), record);
    h.drain();
    EXPECT_EQ(proceeds.back(), true) << "saved: the window closes";
    EXPECT_FALSE(h.output->needsSaveBeforeClosing(true));
    // One answer for each of the four calls; a second callback from the save would raise this.
    EXPECT_EQ(proceeds.size(), 4u);
}

// ---- Adding to a project

TEST(StudioSessionOutput, aSoundIsAddedToAProjectOnceTheLibraryListsIt) {
    OutputHarness h;
    h.open("Swoosh");
    h.output->addToProject("P0");
    h.drain();
    EXPECT_EQ(h.cues, (std::vector<std::pair<std::string, std::string>>{{"P0", "Imports/Made in Studio/Swoosh.wav"}}));
    EXPECT_EQ(h.lastEntry().message, "Added Swoosh to Trailer");
    EXPECT_EQ(h.lastEntry().details, std::vector<std::string>{"Opens in Studio from the project: double-click it."});

    // Listed only after 16 s: not added, and said so.
    h.fakeLibrary.listingDelay = 16;
    StudioMix changed = h.session.mix();
    // The changed level makes the stored file out of date, so a new import runs and meets the
    // listing delay. An unchanged sound would reuse its file and skip the wait.
    changed.layers[0].level = 0.3;
    h.session.replaceMix(changed);
    h.output->addToProject("P9");
    // Moves the queue's clock on by 200 × 0.1 = 20 s, past the 16 s delay. Draining between the
    // small steps lets a wait that has ended start the next one.
    for (int i = 0; i < 200; ++i) {
        h.drain();
        h.queue.advance(0.1);
    }
    h.drain();
    // Only the first cue is there: the listing did turn up within the 20 s, but the add had
    // already given up.
    EXPECT_EQ(h.cues.size(), 1u);
    EXPECT_EQ(h.lastEntry().message,
              "The sound couldn't be saved to your library, so it wasn't added to Project. Check that the library "
              "folder is connected, then try again.");
    EXPECT_EQ(h.lastEntry().outcome, NativeActivityCenter::LogEntry::Outcome::failed);

    // A refusing store says why and no success is recorded.
    h.fakeLibrary.listingDelay = 0;
    h.refuseCues = true;
    h.output->addToProject("P0");
    h.drain();
    EXPECT_EQ(h.cues.size(), 1u);
    EXPECT_EQ(h.lastEntry().message, "Finish centralizing sounds before adding project cues.");
}

TEST(StudioSessionOutput, aNewProjectNeedsANameAndCancelSavesNothing) {
    OutputHarness h;
    h.open("Pop");
    // One answer for each of the three calls: cancelled, blank, and a name with spaces to trim.
    h.host->answers = {std::nullopt, std::string("   "), std::string("  Foley  ")};
    h.output->addToNewProject();
    h.drain();
    EXPECT_EQ(h.host->prompts[0], "New project | A project to keep your Studio sounds together. | Sound effects from scratch");
    h.output->addToNewProject();
    h.drain();
    EXPECT_EQ(h.projectList.size(), 1u);
    // The name is asked for before the sound is saved, so backing out leaves no stray file in the
    // library.
    EXPECT_EQ(h.voiceLibrary.imports, 0) << "nothing saved";
    h.output->addToNewProject();
    h.drain();
    ASSERT_EQ(h.projectList.size(), 2u);
    EXPECT_EQ(h.projectList[1].name, "Foley");
    EXPECT_EQ(h.cues.size(), 1u);
    EXPECT_EQ(h.lastEntry().message, "Added Pop to Foley");
}

} // namespace
} // namespace zav::studio_session_test
