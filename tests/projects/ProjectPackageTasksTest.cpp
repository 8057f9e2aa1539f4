// Sharing and importing projects over a real library: the share sheet's preparation, the share task
// with its copier, the opening task, and the import task as new, merged or replacing project.
#include "ProjectStoreFixture.h"
#include "../TestSounds.h"
#include "platform/AtomicFile.h"
#include "platform/Failure.h"
#include "platform/FolderBookmark.h"
#include "platform/NumberFormat.h"
#include "projects/ProjectImport.h"
#include "projects/ProjectShare.h"
#include "storage/app/NativeActivityCenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>

namespace zav::testing {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Outcome = NativeActivityCenter::LogEntry::Outcome;

// Runs sharing, opening and importing against a library on disk with one stored project, A.
// share() writes a package into downloads, open() expands it below expansion and hands back a
// preview, and import() turns that preview into a stored project; each passes its job to run(),
// which pumps the queue until the job ends. The hooks append to presented, revealed and selected,
// and nothing clears these within a test, so a size checked late in a test covers all the calls
// before it.
class ProjectPackageTasks : public LibraryProjectsFixture {
protected:
    // Builds project A with five cues: four made from sounds of the library and one whose file the
    // library lacks. Many counts below rest on this split, such as 5 manifest entries against 4
    // audio files.
    void SetUp() override {
        openLibrary({"Foley/Door.wav", "Foley/Step.wav", "Hits/Hit.wav", "More/hit.WAV"});
        json cues = json::array();
        // Hits/Hit.wav and More/hit.WAV differ only in case once their folders are dropped, so
        // they collide in a package's flat audio folder. The result of find() is dereferenced
        // unchecked, so each path here must also be in the openLibrary() list.
        for (const std::string rel : {"Foley/Door.wav", "Foley/Step.wav", "Hits/Hit.wav", "More/hit.WAV"}) {
            cues.push_back(model->projects().makeCue(*model->byRel().find(rel)));
        }
        // The cue for a missing sound is written by hand, since makeCue() needs a library sound.
        // It has no "id", which is how the import tests tell an unlinked cue from a linked one.
        cues.push_back({{"rel", "Gone/Whoosh.wav"}, {"name", "Whoosh"}, {"dur", 2.0}});
        json project = projectRecord("A", "Harbour", cues);
        project["notes"] = "Deliver stems by Friday.";
        project["urls"] = json::array({{{"label", "Cut"}, {"url", "https://example.com/cut"}}});
        project["description"] = "Reels 2 and 3";
        // Replaces the whole project list. json::array makes the braces around a single project a
        // list of one; plain braces around one json value can be taken as a copy of that value
        // instead.
        store().document()["projects"] = json::array({project});
        store().save();
        settle();
    }
    // Drives a job to its end, then runs what its last step left in the queue, so that hooks have
    // fired before the caller checks them. ASSERT_TRUE leaves only this helper: after a timeout
    // result() is not reached, but the calling test goes on with its own checks.
    void run(const Job<void>& job) {
        ASSERT_TRUE(queue.runUntil([&] { return job.isDone(); }));
        queue.runPending();
        job.result();
    }
    // Returns a copy, so a test can edit cues freely without changing the store. Project A must
    // exist, as the lookup is dereferenced unchecked.
    json projectA() { return *store().project("A"); }

    // The hooks capture the fixture by pointer and record instead of showing anything. Packages go
    // to this test's own downloads folder.
    ShareHooks shareHooks() {
        ShareHooks hooks;
        hooks.presentFailure = [this](const Failure& failure) { presented.push_back(failure.message()); };
        hooks.reveal = [this](const fs::path& package) { revealed.push_back(package); };
        hooks.destination = downloads;
        return hooks;
    }
    // Shares project A with `choices` and answers the package written.
    fs::path share(const ShareChoices& choices = {}) {
        // An empty result means that sharing did not start. EXPECT_TRUE does not leave the
        // function, so the check below is still needed before the job is dereferenced.
        auto job = startSharing(*model, queue, projectA(), choices, shareHooks());
        EXPECT_TRUE(job);
        if (job) {
            run(*job);
        }
        // A share that fails reveals nothing, so the answer is an empty path, but only if no
        // earlier share in the same test succeeded; otherwise it is that earlier package.
        return revealed.empty() ? fs::path() : revealed.back();
    }
    // Leaves the expanded package on disk for the caller, who either imports the preview, which
    // removes the staging folder, or calls removeStagingFolder() on it.
    ProjectTransfer::Preview open(const fs::path& package) {
        std::optional<ProjectTransfer::Preview> preview;
        // The activity is begun first because the task takes its id and ends that activity when
        // the reading is over.
        const std::string id = beginOpeningPackage(*model, package);
        // The callback writes to a local by reference, which holds only because run() pumps the
        // queue before this function returns.
        auto job = spawn(queue, runOpenPackageTask(model->weak_from_this(), package, id,
                                                   [&preview](ProjectTransfer::Preview opened) {
                                                       preview = std::move(opened);
                                                       // True tells the task that the preview was taken
                                                       // over. With false the task removes the expansion,
                                                       // as the end of the opening test shows.
                                                       return true;
                                                   },
                                                   [this](const Failure& failure) { presented.push_back(failure.message()); },
                                                   {{}, expansion}));
        run(job);
        EXPECT_TRUE(preview);
        // After a failed opening the caller gets an empty preview instead of undefined behaviour
        // from dereferencing the optional; the expectation above has already marked the test as
        // failed.
        return preview.value_or(ProjectTransfer::Preview{});
    }
    // Takes the preview by value, so a test that passes a named one can still read its manifest
    // and staging path after the import has finished.
    void import(ProjectTransfer::Preview preview, ImportChoice choice) {
        ImportHooks hooks;
        hooks.presentFailure = [this](const Failure& failure) { presented.push_back(failure.message()); };
        // Copied at the time of the call, so a test has to set studioDrafts before it calls
        // import().
        hooks.addStudioDrafts = studioDrafts;
        hooks.selectProject = [this](const std::string& id) { selected.push_back(id); };
        // The temporary job is bound to run()'s reference parameter and so lives until the queue
        // has been pumped to its end.
        run(startImport(*model, queue, std::move(preview), choice, std::move(hooks)));
    }
    // The log must hold at least one entry, as back() on an empty container is undefined.
    const NativeActivityCenter::LogEntry& lastLog() const { return model->activity().log().back(); }

    // GoogleTest builds a new fixture for each test, so these folders start out empty and a check
    // such as is_empty(downloads) sees this test's work alone.
    fs::path downloads = makeTemporaryFolder("downloads");
    fs::path expansion = makeTemporaryFolder("expansion");
    std::vector<std::string> presented;
    std::vector<fs::path> revealed;
    std::vector<std::string> selected;
    // Stays empty unless a test assigns it; only the Studio test does.
    AddPackageStudioDrafts studioDrafts;
};

// ---- The share sheet's preparation ----------------------------------------------------------------------

TEST_F(ProjectPackageTasks, preparingAShareNamesFilesOnceCaseBlindAndDropsWhatIsNotWanted) {
    // Works on a copy of project A with six cues: the five of SetUp and Hits/Hit.wav once more.
    // The stored project keeps its five.
    json project = projectA();
    project["cues"].push_back(project["cues"][2]); // Hits/Hit.wav a second time
    ShareChoices choices;
    choices.includeNotes = false;
    choices.includeLinks = false;
    const ShareRequest request = prepareShare(*model, project, choices);
    std::vector<std::string> files;
    for (const ProjectManifest::Entry& entry : request.manifest.sounds) {
        files.push_back(entry.file.value_or("?"));
    }
    // Names are given per library path, not per cue: the second Hits/Hit.wav gets "Hit.wav" again,
    // while More/hit.WAV, equal to it but for case, gets " 2" before its extension and keeps its
    // own spelling. Whoosh.wav has a name although there is no file to copy.
    EXPECT_EQ(files, (std::vector<std::string>{"Door.wav", "Step.wav", "Hit.wav", "hit 2.WAV", "Whoosh.wav", "Hit.wav"}));
    // Four paths for six entries: the repeated cue is copied once and the missing sound not at
    // all.
    EXPECT_EQ(request.pathsToCopy,
              (std::vector<std::string>{"Foley/Door.wav", "Foley/Step.wav", "Hits/Hit.wav", "More/hit.WAV"}));
    EXPECT_EQ(request.fileNames.at("More/hit.WAV"), "hit 2.WAV");
    EXPECT_FALSE(request.manifest.project.notes);
    EXPECT_FALSE(request.manifest.project.links);
    EXPECT_FALSE(request.manifest.libraryRoot); // the user's home stays out of shared packages
    // Counts manifest entries, so the repeated cue counts twice and the missing sound counts too.
    EXPECT_EQ(request.manifest.project.counts->sounds, 6);
    EXPECT_TRUE(request.activityID.starts_with("task:"));

    // Only the library's own sounds, then only favourites (none yet, then one).
    choices.scope = ShareScope::foundInLibrary;
    // Six cues less the missing Whoosh leave five; the scope filters cues and does not merge the
    // repeated one.
    EXPECT_EQ(prepareShare(*model, project, choices).manifest.sounds.size(), 5u);
    choices.scope = ShareScope::favoritesOnly;
    EXPECT_TRUE(prepareShare(*model, project, choices).manifest.sounds.empty());
    model->toggleFavorites({model->byRel().find("Foley/Step.wav")->id});
    const ShareRequest favourites = prepareShare(*model, project, choices);
    // The count in the manifest and the list of copies must both follow the filtered cues, not the
    // project's full list.
    ASSERT_EQ(favourites.manifest.sounds.size(), 1u);
    EXPECT_EQ(favourites.manifest.project.counts->sounds, 1);
    EXPECT_EQ(favourites.pathsToCopy, std::vector<std::string>{"Foley/Step.wav"});
}

// Checks the two estimates side by side: the initial one is given only the project and can do no
// more than count cues, while the later one also has the model and can tell what the library
// holds.
TEST_F(ProjectPackageTasks, theEstimateFollowsTheScope) {
    json project = projectA();
    // A cue whose path moved is found by name and size; its manifest entry then names the library's path.
    json moved = project["cues"][0];
    // Without its id and with a path the library does not have, the cue can be resolved only by
    // what is left in it.
    moved.erase("id");
    moved["rel"] = "Old/Door.wav";
    // The new array copies the fifth cue before the assignment discards the old list, so reading
    // from the list being replaced is fine. What remains is one sound that can be found and one
    // that cannot.
    project["cues"] = json::array({moved, project["cues"][4]});
    EXPECT_EQ(initialShareEstimate(project), "2 sounds");
    // The first 13 characters are exactly "2 of 2 sounds"; the duration after them is left out of
    // the comparison.
    EXPECT_EQ(shareEstimate(*model, project, ShareScope::allSounds).substr(0, 13), "2 of 2 sounds");
    EXPECT_EQ(shareEstimate(*model, project, ShareScope::foundInLibrary).substr(0, 13), "1 of 2 sounds");
    // A project without a "cues" key counts as one with no cues and does not throw.
    EXPECT_EQ(shareEstimate(*model, json{{"name", "Empty"}}, ShareScope::allSounds), "0 of 0 sounds · 0.0 seconds");
    ShareChoices choices;
    choices.scope = ShareScope::foundInLibrary;
    const ShareRequest request = prepareShare(*model, project, choices);
    ASSERT_EQ(request.manifest.sounds.size(), 1u);
    EXPECT_EQ(request.manifest.sounds[0].rel, "Foley/Door.wav");

    // One sound is one "sound", before a scope is chosen and after.
    project["cues"] = json::array({project["cues"][1]});
    EXPECT_EQ(initialShareEstimate(project), "1 sound");
    EXPECT_TRUE(shareEstimate(*model, project, ShareScope::allSounds).starts_with("1 of 1 sound · "))
        << shareEstimate(*model, project, ShareScope::allSounds);
    // The noun follows the total, not the number chosen: 0 of 1 is still "sound", while a project
    // of no sounds gets "0 sounds".
    EXPECT_TRUE(shareEstimate(*model, project, ShareScope::favoritesOnly).starts_with("0 of 1 sound · "));
    EXPECT_EQ(initialShareEstimate(json{{"name", "Empty"}}), "0 sounds");
}

// Asks for copies by relative path and expects an empty answer for whatever leads out of the
// library, by dots or by a link.
TEST_F(ProjectPackageTasks, theCopierStaysInsideTheLibrary) {
    const fs::path audio = makeTemporaryFolder("audio");
    // The file outside really exists, so the refusals below cannot be explained by a missing
    // source. Foley/Link.wav lies inside the library by its path and outside by its target.
    writeFileAtomically(library.parent_path() / "outside.wav", "RIFF");
    fs::create_symlink(library.parent_path() / "outside.wav", library / "Foley" / "Link.wav");
    for (const std::string rel : {"../outside.wav", "Foley/../../outside.wav", "Foley/Link.wav", "Foley/Missing.wav"}) {
        EXPECT_FALSE(copySoundIntoPackage(rel, audio, library, {})) << rel;
    }
    // Without a library root there is nothing to resolve the path against, so even a valid sound
    // gives no copy.
    EXPECT_FALSE(copySoundIntoPackage("Foley/Door.wav", audio, std::nullopt, {}));
    const auto copy = copySoundIntoPackage("Foley/Door.wav", audio, library, {{"Foley/Door.wav", "Door 2.wav"}});
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->filename(), "Door 2.wav");
    // The same call a second time finds "Door 2.wav" in place and throws instead of overwriting
    // it. Unlike a refused source, a taken target is an error, so names must be made unique before
    // the copier is called.
    EXPECT_THROW(copySoundIntoPackage("Foley/Door.wav", audio, library, {{"Foley/Door.wav", "Door 2.wav"}}),
                 fs::filesystem_error);
}

// ---- The share task --------------------------------------------------------------------------------------

TEST_F(ProjectPackageTasks, sharingWritesTheRevealedPackageAndEndsTheFolderAccess) {
    // The count is compared with its value before the share and not with zero, so folder accesses
    // that were already open do not matter.
    const std::int64_t open = FolderAccess::system().openCount();
    const fs::path package = share();
    ASSERT_EQ(package, downloads / "Harbour.zavproj");
    EXPECT_EQ(FolderAccess::system().openCount(), open);
    EXPECT_EQ(lastLog().title, "Sharing project");
    EXPECT_EQ(lastLog().message, "Shared project as Harbour.zavproj");
    EXPECT_EQ(lastLog().details, std::vector<std::string>{package.string()}) << "the whole path, for the Activity page";
    EXPECT_EQ(lastLog().outcome, Outcome::done);
    EXPECT_TRUE(presented.empty());

    // Reads the package directly, without the opening task, so this test has to remove the staging
    // folder itself at the end.
    const ProjectTransfer::Preview preview = ProjectTransfer::readPackage(package, {{}, expansion});
    ASSERT_TRUE(preview.audioFolder);
    // A set, because directory iteration has no fixed order.
    std::set<std::string> copied;
    for (const fs::directory_entry& entry : fs::directory_iterator(*preview.audioFolder)) {
        copied.insert(entry.path().filename().string());
    }
    EXPECT_EQ(copied, (std::set<std::string>{"Door.wav", "Step.wav", "Hit.wav", "hit 2.WAV"}));
    // Five entries for four audio files: the missing Whoosh travels as an entry alone.
    EXPECT_EQ(preview.manifest.sounds.size(), 5u);
    removeStagingFolder(preview.staging);
}

// Separates two kinds of failure. With no sound to copy the job starts and fails as it runs,
// leaving a log entry; without a library folder no job is returned at all.
TEST_F(ProjectPackageTasks, aShareWithNothingToCopyFailsOnceAndOneWithoutAFolderDoesNotStart) {
    store().updateProject("A", std::nullopt, [](json& project) {
        project["cues"] = json::array({{{"rel", "Gone/Whoosh.wav"}, {"name", "Whoosh"}}});
    });
    settle();
    // Taken after the setup, so the check for one more entry below shows that the failure is
    // logged once and not by both the task and its caller.
    const std::size_t logs = model->activity().log().size();
    EXPECT_TRUE(share().empty());
    EXPECT_EQ(lastLog().outcome, Outcome::failed);
    EXPECT_EQ(lastLog().message, "None of this project's sounds were found in the library, so there is nothing to copy.");
    EXPECT_EQ(presented, std::vector<std::string>{lastLog().message});
    EXPECT_EQ(model->activity().log().size(), logs + 1);
    // A failed share must leave neither a package nor a partial file in the destination.
    EXPECT_TRUE(fs::is_empty(downloads));

    model->library().rootURLOverride = library / "gone";
    EXPECT_FALSE(startSharing(*model, queue, projectA(), {}, shareHooks()));
    // The queue is not run after the refused start, so this second message was presented within
    // startSharing() itself. The first came from the failed share above.
    EXPECT_EQ(presented.size(), 2u);
    EXPECT_TRUE(model->activity().activities().empty());
}

// ---- Opening and importing ----------------------------------------------------------------------------------

TEST_F(ProjectPackageTasks, openingAPackageEndsItsActivityQuietlyOrAsFailedWithTheSentence) {
    const fs::path package = share();
    // The share has posted a notice of its own. Its id is kept, since a changed id is what would
    // show that opening the package had posted another.
    const std::string before = model->activity().notice() ? model->activity().notice()->id : "";
    ProjectTransfer::Preview preview = open(package);
    ASSERT_TRUE(model->activity().notice());
    EXPECT_EQ(model->activity().notice()->id, before); // an empty message posts no toast
    EXPECT_TRUE(model->activity().activities().empty());
    removeStagingFolder(preview.staging);

    // Begins with the two letters of a zip signature but holds no archive, so the failure comes
    // from reading the content and not from the file's name.
    writeFileAtomically(downloads / "Broken.zavproj", "PK and nothing more");
    const std::string id = beginOpeningPackage(*model, downloads / "Broken.zavproj");
    // The activity is there before any task is spawned, titled with the file name without its
    // extension.
    EXPECT_EQ(model->activity().activities().back().title, "Opening “Broken”…");
    bool shown = false;
    run(spawn(queue, runOpenPackageTask(model->weak_from_this(), downloads / "Broken.zavproj", id,
                                        [&shown](ProjectTransfer::Preview) { return shown = true; },
                                        [this](const Failure& failure) { presented.push_back(failure.message()); },
                                        {{}, expansion})));
    EXPECT_FALSE(shown);
    EXPECT_EQ(lastLog().outcome, Outcome::failed);
    // One message in the whole test so far, so the share and the first opening presented none.
    ASSERT_EQ(presented.size(), 1u);
    EXPECT_EQ(presented[0], lastLog().message);
    EXPECT_TRUE(presented[0].starts_with("That file could not be read: ")) << presented[0];

    // A page that is gone by the end of the reading leaves no expansion behind.
    run(spawn(queue, runOpenPackageTask(model->weak_from_this(), package, beginOpeningPackage(*model, package),
                                        [](ProjectTransfer::Preview) { return false; }, {}, {{}, expansion})));
    // Covers all three openings: the first expansion was removed by hand, the broken file must
    // leave none, and the refused preview is cleaned up by the task.
    EXPECT_TRUE(fs::is_empty(expansion));
}

// Without a description the dialog's text ends on its last line: no blank after it.
TEST_F(ProjectPackageTasks, theImportTextOfAProjectWithoutADescriptionEndsOnItsLastLine) {
    // Builds the preview in memory, as the text needs no package on disk.
    ProjectTransfer::Preview preview;
    preview.manifest.sounds.resize(2);
    // The expected size comes from the manifest itself, so this test checks the layout of the text
    // and not how sizes are added up.
    const std::string size = std::to_string(preview.manifest.totalSizeKb());
    EXPECT_EQ(importPreviewText(preview), "2 sounds · " + size + " KB\nReferences existing library files");
    // The path need not exist; having an audio folder set is enough to change the second line.
    preview.audioFolder = fs::path("/package/audio");
    EXPECT_EQ(importPreviewText(preview), "2 sounds · " + size + " KB\nIncludes audio to copy into your library");
    preview.manifest.studio = std::vector<StudioProjectEntry>(1);
    EXPECT_EQ(importPreviewText(preview), "2 sounds · " + size +
                                              " KB\nIncludes audio to copy into your library\n1 Studio sound to keep "
                                              "editing, added to Your sounds");
    // The description goes last, after the Studio line, with one line break before it.
    preview.manifest.project.description = "Reels 2 and 3";
    EXPECT_TRUE(importPreviewText(preview).ends_with("Your sounds\nReels 2 and 3"));
    // The count keeps its one form, "sounds", for a single entry too.
    preview.manifest.sounds.resize(1);
    EXPECT_TRUE(importPreviewText(preview).starts_with("1 sounds · ")) << importPreviewText(preview);
}

TEST_F(ProjectPackageTasks, importingAsANewProjectCopiesTheAudioAndLinksTheCues) {
    const fs::path package = share();
    const ProjectTransfer::Preview preview = open(package);
    EXPECT_EQ(importPreviewMessage(preview.manifest), "Import Harbour");
    EXPECT_EQ(importPreviewText(preview), "5 sounds · " + std::to_string(preview.manifest.totalSizeKb()) +
                                              " KB\nIncludes audio to copy into your library\nReels 2 and 3");
    EXPECT_EQ(importPreviewButtons(true), (std::vector<std::string>{"New project", "Cancel", "Merge", "Replace"}));
    // Remembered before the import so that the check below can show that the task removed the
    // expanded package when it was done.
    const std::optional<fs::path> staging = preview.staging;
    import(preview, ImportChoice::newProject);

    EXPECT_FALSE(fs::exists(*staging));
    EXPECT_EQ(lastLog().message, "Imported project “Harbour”");
    EXPECT_EQ(lastLog().title, "Importing project “Harbour”");
    const json projects = store().projects();
    ASSERT_EQ(projects.size(), 2u);
    // A new project is appended, so it follows the existing A.
    const json& imported = projects[1];
    EXPECT_NE(imported["id"], "A");
    // Beside its namesake the new project takes a free name, so the two can be told apart.
    EXPECT_EQ(projects[0]["name"], "Harbour");
    EXPECT_EQ(imported["name"], "Harbour 2");
    EXPECT_EQ(selected, std::vector<std::string>{imported["id"].get<std::string>()});
    // Storing the project is not enough: it must also become the active one, and the hook above
    // must have been called with the same id.
    EXPECT_EQ(store().document()["active"], imported["id"]);
    EXPECT_EQ(imported["notes"], "Deliver stems by Friday.");
    EXPECT_EQ(imported["urls"], json::array({{{"label", "Cut"}, {"url", "https://example.com/cut"}}}));
    ASSERT_EQ(imported["cues"].size(), 5u);
    // The first four cues had audio in the package, so each must be linked to its copy and no
    // longer to the path it was shared from. The folder takes the package's project name, not the
    // free name "Harbour 2".
    for (int index = 0; index < 4; ++index) {
        const json& cue = imported["cues"][index];
        EXPECT_TRUE(cue.contains("id")) << index;
        EXPECT_TRUE(cue["rel"].get<std::string>().starts_with("Imports/Project - Harbour/")) << cue.dump();
    }
    // The cue keeps the name used in the package, including the number given to resolve the clash
    // with Hit.wav.
    EXPECT_EQ(imported["cues"][3]["file"], "hit 2.WAV");
    // Without audio the cue stays unlinked and keeps its old path, so the project still shows what
    // is missing.
    EXPECT_FALSE(imported["cues"][4].contains("id"));
    EXPECT_EQ(imported["cues"][4]["rel"], "Gone/Whoosh.wav");
    EXPECT_TRUE(fs::exists(library / "Imports" / "Project - Harbour" / "Door.wav"));
}

TEST_F(ProjectPackageTasks, mergeAddsOnlyNewCuesAndReplaceKeepsTheIdAtTheEnd) {
    // The package is written while A still has all five cues. The block below then cuts A to one
    // cue and sets a status, which the package therefore does not hold.
    ShareChoices choices;
    choices.includeAudio = false;
    const fs::path package = share(choices);
    {
        json project = projectA();
        project["cues"] = json::array({project["cues"][0]});
        project["status"] = "review";
        json second = projectRecord("B", "Other");
        // C differs from the shared name only in case, so a match that ignored case would find two
        // candidates here instead of one.
        store().document()["projects"] = json::array({project, second, projectRecord("C", "harbour")});
        store().save();
        settle();
    }
    import(open(package), ImportChoice::merge);
    json merged = *store().project("A");
    // One cue was left in A and the package brings five, of which Door.wav is a duplicate: 1 + 4 =
    // 5.
    EXPECT_EQ(merged["cues"].size(), 5u); // Door.wav was there already
    EXPECT_EQ(merged["status"], "review");
    EXPECT_EQ(store().projects().size(), 3u);
    EXPECT_EQ(selected.back(), "A");

    import(open(package), ImportChoice::replace);
    const json projects = store().projects();
    ASSERT_EQ(projects.size(), 3u);
    // The order goes from A, B, C to B, C, A: the old project is taken out and its replacement
    // appended under the same id, so the id stays valid although the position changes.
    EXPECT_EQ(projects[0]["id"], "B");
    EXPECT_EQ(projects[2]["id"], "A");
    // Replacing carries nothing over from the old project, whereas the merge above kept the
    // status.
    EXPECT_FALSE(projects[2].contains("status"));
    EXPECT_EQ(projects[1]["name"], "harbour"); // the case counts when matching
    EXPECT_EQ(matchingImportProjects(store(), "Harbour").size(), 1u);
}

TEST_F(ProjectPackageTasks, namesMatchUnderCanonicalEquivalence) {
    // E spells the last letter as one code point and F as a letter plus a combining accent; these
    // are canonically equivalent. G differs in case, which equivalence does not cover.
    store().document()["projects"] = json::array({projectRecord("E", "Caf\u00e9"), projectRecord("F", "Cafe\u0301"),
                                                  projectRecord("G", "CAF\u00c9")});
    // The searched name is the decomposed spelling and must also find the composed one; a
    // comparison of bytes would give 1.
    EXPECT_EQ(matchingImportProjects(store(), "Cafe\u0301").size(), 2u);
}

TEST_F(ProjectPackageTasks, studioSoundsAreAddedAndToldBeforeAnyAudioIsCopied) {
    // Builds a package as a plain folder, with a manifest, an audio folder and three Studio
    // entries, so that the import runs without any expansion.
    const fs::path packageFolder = makeTemporaryFolder("package");
    ProjectManifest manifest = makeManifest(*model, projectA(), true);
    // A name no stored project has, so the target folder and the notice text can be told from
    // Harbour's.
    manifest.project.name = "Mix";
    manifest.studio = std::vector<StudioProjectEntry>(3);
    fs::create_directories(packageFolder / "audio");
    fs::copy_file(library / "Foley/Door.wav", packageFolder / "audio" / "Door.wav");
    writeFileAtomically(packageFolder / "project.zavproj", manifest.encoded());
    std::size_t noticesBeforeCopy = 0;
    std::optional<fs::path> studioFolder;
    // Runs in the middle of the import and checks the order from inside: Studio sounds are handed
    // over while the library has no Imports folder, so before the first copy. The number returned
    // is the one the notice reports.
    studioDrafts = [&](const std::vector<StudioProjectEntry>& entries, const std::optional<fs::path>& folder,
                       NativeLibraryModel&, const std::optional<fs::path>& destination) {
        studioFolder = folder;
        EXPECT_FALSE(destination);
        EXPECT_FALSE(fs::exists(library / "Imports"));
        return static_cast<int>(entries.size());
    };
    // Looks at the notice on every change and counts it only while Imports does not exist. A check
    // after the import could not tell whether the message came before or after the copying.
    model->activity().addObserver([&] {
        if (const auto& notice = model->activity().notice(); notice && notice->message.find("Studio") != std::string::npos &&
                                                                   !fs::exists(library / "Imports")) {
            ++noticesBeforeCopy;
        }
    });
    const ProjectTransfer::Preview preview = ProjectTransfer::readPackage(packageFolder);
    EXPECT_NE(importPreviewText(preview).find("\n3 Studio sounds to keep editing, added to Your sounds\n"),
              std::string::npos);
    import(preview, ImportChoice::newProject);
    EXPECT_GE(noticesBeforeCopy, 1u);
    // The import names the "studio" folder beside "audio" even though this test never creates it.
    EXPECT_EQ(studioFolder, packageFolder / "studio");
    // One local log supplies begin(), end() and the later comparison, so the iterators all belong
    // to the same container.
    const auto log = model->activity().log();
    const auto notice = std::find_if(log.begin(), log.end(), [](const auto& entry) {
        return entry.message == "3 Studio sounds from “Mix” added to Your sounds.";
    });
    ASSERT_NE(notice, log.end());
    EXPECT_TRUE(fs::exists(packageFolder / "audio" / "Door.wav")); // a folder package is used in place
    EXPECT_TRUE(fs::exists(library / "Imports" / "Project - Mix" / "Door.wav"));
}

// The audio folder is a symbolic link to a folder outside the package, and the import must not
// copy through it.
TEST_F(ProjectPackageTasks, aLinkedAudioFolderImportsNoCopies) {
    const fs::path packageFolder = makeTemporaryFolder("package");
    const fs::path elsewhere = makeTemporaryFolder("elsewhere");
    fs::copy_file(library / "Foley/Door.wav", elsewhere / "Door.wav");
    fs::create_symlink(elsewhere, packageFolder / "audio");
    ProjectManifest manifest = makeManifest(*model, projectA(), true);
    manifest.project.name = "Linked";
    writeFileAtomically(packageFolder / "project.zavproj", manifest.encoded());
    const ProjectTransfer::Preview preview = ProjectTransfer::readPackage(packageFolder);
    // Reading the package still reports the linked folder, so it is the import that declines to
    // copy from it.
    ASSERT_TRUE(preview.audioFolder);
    import(preview, ImportChoice::newProject);
    EXPECT_FALSE(fs::exists(library / "Imports"));
    const json imported = store().projects().back();
    EXPECT_EQ(imported["name"], "Linked");
    // The project is stored all the same, with its cues as the manifest gives them: the path is
    // unchanged and no link is made, although this library has a sound at that path.
    EXPECT_FALSE(imported["cues"][0].contains("id"));
    EXPECT_EQ(imported["cues"][0]["rel"], "Foley/Door.wav");
}

// ---- Hostile and interrupted imports ----------------------------------------------------------------------

// Bytes this process has written so far, every thread and file together: what copies cost, whatever the
// machine's speed.
std::uint64_t bytesWrittenSoFar() {
    // Linux lists "name: number" pairs here. Reading by whitespace leaves the colon on the key,
    // hence "wchar:". That field counts the bytes handed to write calls, even if they have not
    // reached the disk.
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "wchar:") {
            return value;
        }
    }
    // Marks the test as failed without leaving the function, so a value still has to be returned.
    ADD_FAILURE() << "no write count in /proc/self/io";
    return 0;
}

// A folder package of `files` (written by the test) and one entry per name in `entries`.
fs::path writePackage(const fs::path& folder, const std::string& projectName,
                      const std::vector<std::string>& entries) {
    ProjectManifest manifest;
    manifest.project.name = projectName;
    manifest.project.created = "2025-01-31T09:30:00Z";
    for (const std::string& file : entries) {
        ProjectManifest::Entry entry;
        // The fixture's library has no Sounds folder, so the entry's own path leads nowhere there.
        // The name is the stem alone: "d7/Big.wav" gives "Big", so entries from different
        // subfolders share a name.
        entry.rel = "Sounds/" + file;
        entry.name = fs::path(file).stem().string();
        entry.file = file;
        manifest.sounds.push_back(std::move(entry));
    }
    writeFileAtomically(folder / "project.zavproj", manifest.encoded());
    return folder;
}

// Despite its name it lists every entry, dot files and folders included, so a leftover partial
// copy would show up. The sort is by byte, which puts "Step 2.wav" before "Step.wav", as a space
// comes before a full stop. A missing folder throws.
std::vector<std::string> visibleNamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Two ways in which copying could explode: 1,000 entries that all name one file, and 100 different
// files that compete for one target name.
TEST_F(ProjectPackageTasks, aThousandEntriesOfOneFileAndAHundredFilesOfOneNameCopyEachFileOnce) {
    const fs::path package = makeTemporaryFolder("many");
    fs::create_directories(package / "audio");
    constexpr std::int64_t kBigFrames = 1 << 19; // 1 MiB of 16-bit mono
    ASSERT_TRUE(test_sounds::writeSound(package / "audio" / "Big.wav",
                                        test_sounds::noise(1, kBigFrames, 0.5F), 44100,
                                        SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    // Sums each file on disk once: about 1 MiB for the big one and 100 times 64 KiB for the
    // others, some 7.25 MiB in all. A copy per entry would write 1,000 MiB for Big.wav alone.
    std::uintmax_t distinctBytes = fs::file_size(package / "audio" / "Big.wav");
    std::vector<std::string> entries(1000, "Big.wav");
    constexpr int kSameNamed = 100;
    for (int n = 0; n < kSameNamed; ++n) {
        const fs::path file = package / "audio" / ("d" + std::to_string(n)) / "Big.wav";
        fs::create_directories(file.parent_path());
        // A different seed for each file gives different bytes, so none can be answered with the
        // copy of another.
        ASSERT_TRUE(test_sounds::writeSound(
            file, test_sounds::noise(1, 1 << 15, 0.5F, 100U + static_cast<unsigned>(n)), 44100,
            SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        distinctBytes += fs::file_size(file);
        entries.push_back("d" + std::to_string(n) + "/Big.wav");
    }
    writePackage(package, "Many", entries);
    const ProjectTransfer::Preview preview = ProjectTransfer::readPackage(package);

    // Taken after the package was built and read, so only the import is measured.
    const std::uint64_t before = bytesWrittenSoFar();
    ImportHooks hooks;
    hooks.presentFailure = [this](const Failure& failure) { presented.push_back(failure.message()); };
    auto job = startImport(*model, queue, preview, ImportChoice::newProject, std::move(hooks));
    // Only a guard against a hang; the measure is the bytes written.
    ASSERT_TRUE(queue.runUntil([&] { return job.isDone(); }, std::chrono::minutes(10)));
    queue.runPending();
    const std::uint64_t written = bytesWrittenSoFar() - before;
    RecordProperty("bytesWritten", std::to_string(written));
    RecordProperty("distinctBytes", std::to_string(distinctBytes));

    // The copies themselves, and the library's and the projects' own files written after them (index,
    // peaks, the project with its 1,100 cues: under 100 KB), not a copy per name tried.
    EXPECT_LT(static_cast<double>(written), 1.1 * static_cast<double>(distinctBytes) + 1.0 * (1 << 20))
        << written << " bytes written for " << distinctBytes << " bytes of distinct files";
    EXPECT_TRUE(presented.empty());
    const fs::path imports = library / "Imports" / "Project - Many";
    const std::vector<std::string> names = visibleNamesIn(imports);
    // One copy for the thousand equal entries and one for each of the hundred others, 101 in all.
    EXPECT_EQ(names.size(), 1u + kSameNamed) << "one copy per file, nothing partial left";
    const json cues = store().projects().back()["cues"];
    ASSERT_EQ(cues.size(), entries.size());
    EXPECT_EQ(cues[0]["rel"], "Imports/Project - Many/Big.wav");
    EXPECT_EQ(cues[999]["rel"], "Imports/Project - Many/Big.wav") << "entries of one file share its copy";
    // The plain name went to the first file, so numbering starts at 2: d0 gets "Big 2.wav" and d99
    // gets "Big 101.wav".
    EXPECT_EQ(cues[1000]["rel"], "Imports/Project - Many/Big 2.wav");
    EXPECT_EQ(cues[1099]["rel"], "Imports/Project - Many/Big 101.wav");
    EXPECT_EQ(test_sounds::readBytes(imports / "Big 101.wav"),
              test_sounds::readBytes(package / "audio" / "d99" / "Big.wav"));
}

// Stops an import halfway. The six small files leave room between the second copy and the end of
// the job.
TEST_F(ProjectPackageTasks, stoppingAnImportTakesBackItsCopiesAndStoresNoProject) {
    const fs::path package = makeTemporaryFolder("stopped");
    std::vector<std::string> entries;
    for (const std::string name : {"A.wav", "B.wav", "C.wav", "D.wav", "E.wav", "F.wav"}) {
        writeTone(package / "audio" / name);
        entries.push_back(name);
    }
    writePackage(package, "Halted", entries);
    // Stands for a file the user already had in the target folder. Taking back the copies must go
    // file by file and not remove the folder.
    writeTone(library / "Imports" / "Project - Halted" / "Mine.wav");
    const std::size_t projectsBefore = store().projects().size();

    auto job =
        startImport(*model, queue, ProjectTransfer::readPackage(package), ImportChoice::newProject, {});
    // The activity exists as soon as startImport() returns, before the queue has run, so its id
    // can be read here.
    const std::string id = model->activity().activities().front().id;
    EXPECT_TRUE(model->activity().hasStopper(id));
    // Waits until two steps are done, so that there are copies to take back. The test for a
    // finished job ends the wait if the import gets through first, and the empty check guards
    // front().
    ASSERT_TRUE(queue.runUntil([&] {
        const auto& running = model->activity().activities();
        return job.isDone() || (!running.empty() && running.front().done >= 2);
    }));
    // If the import had already ended, the stop below would prove nothing, so the test fails here
    // instead.
    ASSERT_FALSE(job.isDone());
    model->activity().stop(id);
    // stop() only asks; the queue has to run on until the job has ended, and only then can its
    // copies be gone.
    ASSERT_TRUE(queue.runUntil([&] { return job.isDone(); }));
    queue.runPending();

    EXPECT_TRUE(model->activity().activities().empty());
    EXPECT_EQ(lastLog().outcome, Outcome::cancelled);
    EXPECT_EQ(store().projects().size(), projectsBefore);
    EXPECT_EQ(visibleNamesIn(library / "Imports" / "Project - Halted"), std::vector<std::string>{"Mine.wav"})
        << "the copies made go, what was there stays";
}

// Lays out by hand the folder a broken-off run would leave, since the test cannot kill its own
// process.
TEST_F(ProjectPackageTasks, anImportRunAgainAfterAKillReusesTheCopiesItFinished) {
    const fs::path package = makeTemporaryFolder("again");
    for (const std::string name : {"Door.wav", "Step.wav", "Hit.wav"}) {
        fs::create_directories(package / "audio");
        fs::copy_file(library / (name == "Hit.wav" ? "Hits/Hit.wav" : "Foley/" + name),
                      package / "audio" / name);
    }
    writePackage(package, "Again", {"Door.wav", "Step.wav", "Hit.wav"});
    // What a killed first run left: Door copied whole; a "Step.wav" of other bytes was already there.
    const fs::path imports = library / "Imports" / "Project - Again";
    fs::create_directories(imports);
    fs::copy_file(package / "audio" / "Door.wav", imports / "Door.wav");
    // Same name but other content: this must be neither overwritten nor taken for the finished
    // copy, so the package's Step.wav becomes "Step 2.wav".
    test_sounds::writeBytes(imports / "Step.wav", "RIFF but not the same bytes");

    import(ProjectTransfer::readPackage(package), ImportChoice::newProject);
    EXPECT_EQ(visibleNamesIn(imports),
              (std::vector<std::string>{"Door.wav", "Hit.wav", "Step 2.wav", "Step.wav"}))
        << "no Door 2.wav";
    const json cues = store().projects().back()["cues"];
    ASSERT_EQ(cues.size(), 3u);
    // The cue points to the file that was there before the import and is linked to it like a new
    // copy.
    EXPECT_EQ(cues[0]["rel"], "Imports/Project - Again/Door.wav");
    EXPECT_TRUE(cues[0].contains("id"));
    EXPECT_EQ(cues[1]["rel"], "Imports/Project - Again/Step 2.wav");
    EXPECT_EQ(test_sounds::readBytes(imports / "Step.wav"), "RIFF but not the same bytes");
}

// Each of the 100 files has its own bytes, so on the second run each must be matched to the right
// one among 100 numbered siblings.
TEST_F(ProjectPackageTasks, aSecondImportOfOneHundredFilesOfOneNameCopiesNothingAgain) {
    const fs::path package = makeTemporaryFolder("twice");
    std::vector<std::string> entries;
    std::uintmax_t distinctBytes = 0;
    for (int n = 0; n < 100; ++n) {
        const fs::path file = package / "audio" / ("d" + std::to_string(n)) / "Take.wav";
        fs::create_directories(file.parent_path());
        ASSERT_TRUE(test_sounds::writeSound(
            file, test_sounds::noise(1, 1 << 14, 0.5F, 300U + static_cast<unsigned>(n)), 44100,
            SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        distinctBytes += fs::file_size(file);
        entries.push_back("d" + std::to_string(n) + "/Take.wav");
    }
    writePackage(package, "Twice", entries);
    import(ProjectTransfer::readPackage(package), ImportChoice::newProject);
    // Kept as a copy before the second import, which appends another project and so changes what
    // back() returns.
    const json first = store().projects().back()["cues"];

    const std::uint64_t before = bytesWrittenSoFar();
    import(ProjectTransfer::readPackage(package), ImportChoice::newProject);
    const std::uint64_t written = bytesWrittenSoFar() - before;
    EXPECT_EQ(visibleNamesIn(library / "Imports" / "Project - Twice").size(), 100u);
    // The files hold about 3.2 MB, so the limit is near 0.8 MB: ample for storing a project of 100
    // cues, far too little for copying the set again.
    EXPECT_LT(written, distinctBytes / 4) << "the second run copies nothing, it only stores its project";
    const json second = store().projects().back()["cues"];
    ASSERT_EQ(second.size(), 100u);
    for (std::size_t index = 0; index < 100; ++index) {
        EXPECT_EQ(second[index]["rel"], first[index]["rel"])
            << index << ": each entry gets the copy of its own file";
    }
    EXPECT_TRUE(presented.empty());
}

TEST_F(ProjectPackageTasks, aSecondImportOfIdenticalFilesOfOneNameReusesEveryCopyTheFirstPlaced) {
    // Forty entries of one name with the very same bytes, and two of other bytes among them: the first
    // import places each as a numbered sibling, the second answers each with the copy the first made.
    const fs::path package = makeTemporaryFolder("identical");
    std::vector<std::string> entries;
    // Lies beside the audio folder and is named by no entry, so it serves only as the source for
    // the equal files.
    const fs::path same = package / "same.wav";
    fs::create_directories(package / "audio");
    ASSERT_TRUE(test_sounds::writeSound(same, test_sounds::noise(1, 1 << 12, 0.5F, 7U), 44100,
                                        SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    for (int n = 0; n < 42; ++n) {
        const fs::path file = package / "audio" / ("d" + std::to_string(n)) / "Take.wav";
        fs::create_directories(file.parent_path());
        // Two files with other bytes sit among the equal ones, so handing out the copies by
        // position or by content alone could give an entry the wrong one.
        if (n == 5 || n == 30) {
            ASSERT_TRUE(test_sounds::writeSound(
                file, test_sounds::noise(1, 1 << 12, 0.5F, 500U + static_cast<unsigned>(n)), 44100,
                SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        } else {
            fs::copy_file(same, file);
        }
        entries.push_back("d" + std::to_string(n) + "/Take.wav");
    }
    writePackage(package, "Same", entries);
    const fs::path imports = library / "Imports" / "Project - Same";

    import(ProjectTransfer::readPackage(package), ImportChoice::newProject);
    ASSERT_EQ(visibleNamesIn(imports).size(), 42u) << "the first import copies every file";
    const json first = store().projects().back()["cues"];

    import(ProjectTransfer::readPackage(package), ImportChoice::newProject);
    EXPECT_EQ(visibleNamesIn(imports).size(), 42u) << "the second import adds no file";
    const json second = store().projects().back()["cues"];
    ASSERT_EQ(second.size(), 42u);
    std::set<std::string> rels;
    for (std::size_t index = 0; index < 42; ++index) {
        const std::string rel = second[index]["rel"];
        rels.insert(rel);
        // Forty copies hold the same bytes, so content cannot decide between them. Each entry must
        // still get the path it had the first time.
        EXPECT_EQ(rel, first[index]["rel"]) << index;
        EXPECT_TRUE(second[index].contains("id")) << index << ": linked to the library's sound";
        EXPECT_EQ(test_sounds::readBytes(library / rel),
                  test_sounds::readBytes(package / "audio" / ("d" + std::to_string(index)) / "Take.wav"))
            << index << ": the copy answered holds the entry's own bytes";
    }
    // 42 different paths for 42 entries: a match by content that did not mark copies as used would
    // answer all forty equal entries with the first and leave far fewer.
    EXPECT_EQ(rels.size(), 42u) << "each copy answers one entry";

    // A third run after one of the copies was removed by hand makes only that one again.
    fs::remove(imports / "Take 12.wav");
    import(ProjectTransfer::readPackage(package), ImportChoice::newProject);
    // The removal left 41 files, so 42 means the gap was filled and no second set was made.
    EXPECT_EQ(visibleNamesIn(imports).size(), 42u);
    EXPECT_TRUE(presented.empty());
}

// Puts one real leftover among entries that each miss one condition, so that a looser rule would
// remove too much and change the count.
TEST_F(ProjectPackageTasks, onlyExpansionsOfAnEarlierRunAreRemovedAtStart) {
    const fs::path runtime = makeTemporaryFolder("runtime");
    const fs::path outside = makeTemporaryFolder("outside");
    test_sounds::writeBytes(outside / "precious.wav", "keep");
    const std::string uuid = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    // Has files two levels down, so the removal has to take the whole tree and not just an empty
    // folder.
    fs::create_directories(runtime / ("zavproj-" + uuid) / "Harbour" / "audio");
    test_sounds::writeBytes(runtime / ("zavproj-" + uuid) / "Harbour" / "audio" / "Big.wav",
                            "left by a kill");
    // The name fits but the entry is a link to a folder elsewhere. Both the link and its target
    // must survive.
    fs::create_directory_symlink(
        outside, runtime / ("zavproj-" + std::string("1F8FAD5B-D9CB-469F-A165-70867728950E")));
    fs::create_directories(runtime / "zavproj-not-a-uuid");
    fs::create_directories(runtime / "zav-mcp");
    // The name fits here too, but this is a plain file and not a folder, so it stays.
    test_sounds::writeBytes(runtime / ("zavproj-" + std::string("2F8FAD5B-D9CB-469F-A165-70867728950E")),
                            "a file");

    // The count covers top-level expansions, not the files within them.
    EXPECT_EQ(removeStalePackageExpansions(runtime), 1u);
    EXPECT_EQ(
        visibleNamesIn(runtime),
        (std::vector<std::string>{"zav-mcp", "zavproj-1F8FAD5B-D9CB-469F-A165-70867728950E",
                                  "zavproj-2F8FAD5B-D9CB-469F-A165-70867728950E", "zavproj-not-a-uuid"}));
    EXPECT_EQ(test_sounds::readBytes(outside / "precious.wav"), "keep") << "a link is not followed";
    // A runtime folder that does not exist counts as nothing to remove and does not throw.
    EXPECT_EQ(removeStalePackageExpansions(runtime / "missing"), 0u);
}

} // namespace
} // namespace zav::testing
