/*
 * Checks the player dock, first through the free functions that make its texts, file names and
 * layout choice, then with a controller that plays small files from the fixture's library folder.
 * play() waits until a sound has really started; the tests then call the controller's actions and
 * compare the dock's widgets, read through parts(), with the model. File choices, text prompts and
 * sending to an editor are answered by the tests, so no dialog opens. Saving a region runs as a
 * task and has to be waited for on the queue.
 */
#include "shell/WorkspacePlayer.h"
#include "ChromeFixture.h"
#include "QtTestSupport.h"
#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativePopup.h"
#include "controls/text/NativeLabel.h"
#include "controls/waveform/NativeWaveformView.h"
#include "player/views/NativePlayerSendButton.h"
#include "player/views/SoundFXPanel.h"

#include <sys/stat.h>

#include <fstream>

namespace zav {
namespace {

using testing::ChromeFixture;
using json = nlohmann::json;

TEST(PlayerRules, channelEntriesDetailTimeAndNames) {
    // With no channels or just one there is nothing to choose, so only the common entry remains.
    // Two channels are called Left and Right, and six are numbered from 1.
    EXPECT_EQ(playerChannelTitles(0), QStringList({"All channels"}));
    EXPECT_EQ(playerChannelTitles(1), QStringList({"All channels"}));
    EXPECT_EQ(playerChannelTitles(2), QStringList({"All channels", "Left", "Right"}));
    EXPECT_EQ(playerChannelTitles(6), QStringList({"All channels", "Channel 1", "Channel 2", "Channel 3",
                                                   "Channel 4", "Channel 5", "Channel 6"}));
    // The extension is shown in capitals between the first text and the tags. Parts without a
    // value are left out together with their separator, so a name without extension and nothing
    // else gives an empty text.
    EXPECT_EQ(transportDetailText("Impacts", "door.wav", {"loud", "wood"}),
              QStringLiteral("Impacts · WAV · loud · wood"));
    EXPECT_EQ(transportDetailText("", "door", {}), QString());
    // 61.234 seconds are 1 minute and 1.23 seconds; 125 seconds are 2 minutes and 5 seconds.
    EXPECT_EQ(transportTimeText(61.234, 125), QStringLiteral("1:01.23 / 2:05.00"));
    // Only the last extension is replaced, so earlier dots in a name survive. The proposed name
    // ends in .wav whatever the source was.
    const std::pair<const char*, const char*> names[] = {{"Door slam.wav", "Door slam-region.wav"},
                                                         {"take.2.final.aif", "take.2.final-region.wav"},
                                                         {"No extension", "No extension-region.wav"}};
    for (const auto& [display, proposed] : names) {
        EXPECT_EQ(regionFileName(display), QString::fromUtf8(proposed));
    }
    // The compact rule: the width less 24 (never below 0) against the threshold plus the full width.
    EXPECT_TRUE(sendButtonIsCompact(500, 400, 150));
    // The limit is 400 + 150 = 550, and 574 - 24 is exactly 550, which still fits. One less, 573,
    // gives 549 and turns compact. A width of 0 is held at 0, below the limit of 1.
    EXPECT_FALSE(sendButtonIsCompact(574, 400, 150));
    EXPECT_TRUE(sendButtonIsCompact(573, 400, 150));
    EXPECT_TRUE(sendButtonIsCompact(0, 0, 1));
    EXPECT_EQ(editorBadge("after-effects"), QStringLiteral("Ae"));
    EXPECT_EQ(editorBadge("resolve"), QStringLiteral("Dr"));
}

class WorkspacePlayer : public ChromeFixture {
protected:
    // The files are written before the model hears of the sounds. They hold a few words and no
    // audio, which is enough here because the fixture supplies the playback.
    void SetUp() override {
        openChrome();
        std::filesystem::create_directories(folder / "library" / "Pack");
        for (const char* name : {"Door", "Rain"}) {
            std::ofstream(folder / "library" / "Pack" / (std::string(name) + ".wav")) << "sound " << name;
        }
        giveSounds({"Door", "Rain"});
        door = model->items()[0];
        rain = model->items()[1];
    }

    // The playing sound can be set before its play task has ended, so the wait needs both, for at
    // most two seconds. The last call lets refreshes queued by the start reach the dock before the
    // test looks at it.
    void play(const LibrarySnapshot::Item& item) {
        model->playSound(item, false, false, std::nullopt, std::nullopt);
        queue.runUntil(
            [&] {
                return model->transport().playingID() == item.id && !model->transport().playTask().isValid();
            },
            MainQueue::Seconds(2));
        queue.runPending();
    }

    const PlayerPanelParts& parts() { return controller->playerParts(); }

    // Copies, so they stay usable when the model replaces its list of items.
    LibrarySnapshot::Item door;
    LibrarySnapshot::Item rain;
};

TEST_F(WorkspacePlayer, theDockShowsWhatPlaysAndHidesOnStudioAndWhenStopped) {
    EXPECT_FALSE(controller->playerVisible());
    play(door);
    ASSERT_EQ(model->transport().playingID(), door.id);
    EXPECT_TRUE(controller->playerVisible());
    EXPECT_EQ(parts().titleLabel->text(), QString::fromStdString(model->displayName(door)));
    EXPECT_TRUE(parts().saveRegion->isEnabled());
    EXPECT_TRUE(parts().waveform->allowsRegionSelection());

    // Changing to Studio hides the dock without ending playback, which is why it comes back on the
    // explorer without a new start.
    controller->showScreen(QStringLiteral("studio"));
    EXPECT_FALSE(controller->playerVisible());
    controller->showScreen(QStringLiteral("explorer"));
    EXPECT_TRUE(controller->playerVisible());

    model->stopPlayback();
    EXPECT_FALSE(controller->playerVisible());
    EXPECT_TRUE(controller->playerDock()->isHidden()); // the window is not on screen: hidden at once
}

TEST_F(WorkspacePlayer, externalAudioShowsItsOwnTitleAndDisablesTheLibraryTools) {
    std::ofstream(folder / "voice.wav") << "voice";
    // This file is not an item of the library, so the dock takes the title given here.
    model->playExternalAudio(folder / "voice.wav", "Generated voice");
    queue.runPending();
    ASSERT_TRUE(controller->playerVisible());
    EXPECT_EQ(parts().titleLabel->text(), QStringLiteral("Generated voice"));
    EXPECT_EQ(parts().transportDetail->text(), QStringLiteral("Audio preview"));
    // These controls act on a library sound, and with external audio there is none. Selecting a
    // region is refused for the same playback.
    for (QWidget* control : parts().libraryPlayerActions) {
        EXPECT_FALSE(control->isEnabled());
    }
    EXPECT_FALSE(parts().waveform->allowsRegionSelection());
}

TEST_F(WorkspacePlayer, channelEntriesFollowThePeaksAndTheChoiceResets) {
    PeaksByID peaks;
    // The third value is the number of channels: 2 gives Left and Right, 1 gives a mono sound.
    peaks[door.id] = PeakSnapshot{1, 48000, 2, {10, 20}, std::nullopt};
    peaks[rain.id] = PeakSnapshot{1, 48000, 1, {10, 20}, std::nullopt};
    model->setPeaks(peaks);
    play(door);
    controller->refreshPlayer();
    EXPECT_EQ(parts().channels->itemTitles(), (std::vector<QString>{"All channels", "Left", "Right"}));
    EXPECT_TRUE(parts().channels->isEnabled());
    const double position = model->playbackPosition();
    // Entry 0 means all channels, so entry 1 is Left, which the transport counts as channel 0. The
    // sound has to play on from its position and not start over.
    controller->chooseChannel(1);
    queue.runPending();
    EXPECT_EQ(model->transport().channel(), 0);
    EXPECT_EQ(model->transport().playingID(), door.id);
    EXPECT_GE(model->playbackPosition(), position);

    play(rain); // a mono sound: only "All channels", disabled, and the choice reset
    controller->refreshPlayer();
    EXPECT_EQ(parts().channels->itemTitles(), std::vector<QString>{"All channels"});
    EXPECT_FALSE(parts().channels->isEnabled());
    // Without this reset the choice made for the stereo sound would carry over to one that has no
    // such channel.
    EXPECT_EQ(model->transport().channel(), std::nullopt);

    // Saved Sound FX settings that mix to mono disable the menu for a stereo sound.
    NativeFXSettings mono;
    mono.channels = "mono";
    // The peaks of this sound still report two channels, so it is the saved setting that disables
    // the menu.
    model->setSavedEffects(door.id, mono);
    play(door);
    controller->refreshPlayer();
    EXPECT_FALSE(parts().channels->isEnabled());
}

TEST_F(WorkspacePlayer, transportRefreshesWriteOnlyChanges) {
    play(door);
    // Taken after play() has settled. Two refreshes with the same time to show must not write the
    // label again, and the text must still be right.
    const int writes = controller->transportTimeWrites();
    controller->refreshTransport();
    controller->refreshTransport();
    EXPECT_EQ(controller->transportTimeWrites(), writes);
    EXPECT_EQ(parts().time->text(), transportTimeText(model->playbackPosition(), model->playbackDuration()));
}

TEST_F(WorkspacePlayer, seekingASelectedSoundOutsideThePreviewStartsIt) {
    play(door);
    model->setSelection({rain.id}, {rain.id});
    model->stopPlayback();
    // Selecting again after the stop makes sure that rain is the selected sound while nothing
    // plays.
    model->setSelection({rain.id}, {rain.id});
    // With nothing playing, the seek applies to the selected sound and has to start it first.
    controller->seekFromWaveform(0.5);
    queue.runUntil([&] { return model->transport().playingID() == rain.id; });
    EXPECT_EQ(model->transport().playingID(), rain.id);
}

TEST_F(WorkspacePlayer, regionsAndTheRefusalToSaveWithoutOne) {
    play(door);
    controller->setRegionFromWaveform(SoundRegion{0.2, 0.6});
    EXPECT_EQ(model->transport().region(), (SoundRegion{0.2, 0.6}));
    controller->clearRegion();
    EXPECT_EQ(model->transport().region(), std::nullopt);

    // Counts how often it is asked and always answers as if cancelled. The count stays 0 because
    // the region is checked before any file is asked for.
    struct Picker final : RegionFilePicker {
        int asked = 0;
        std::optional<std::filesystem::path> chooseRegionFile(QWidget*, const QString&) override {
            ++asked;
            return std::nullopt;
        }
    };
    auto picker = std::make_shared<Picker>();
    controller->regionPicker = picker;
    controller->saveRegion();
    EXPECT_EQ(model->status(), "Drag across the waveform to select a region first.");
    controller->setRegionFromWaveform(SoundRegion{0.4, 0.4}); // start equal to end counts as none
    // The second refusal has the same text as the first, so only the revision can prove that it
    // was posted again.
    const auto revision = model->statusRevision();
    controller->saveRegion();
    EXPECT_EQ(model->statusRevision(), revision + 1);
    EXPECT_EQ(picker->asked, 0);
}

TEST_F(WorkspacePlayer, savingARegionWritesTheRenderedCopyAndReportsOnce) {
    play(door);
    controller->setRegionFromWaveform(SoundRegion{0.1, 0.5});
    const std::filesystem::path target = folder / "out";
    std::filesystem::create_directories(target);
    // Keeps the proposed name and accepts it in the chosen folder, so the test can check both the
    // name and the written file.
    struct Picker final : RegionFilePicker {
        std::filesystem::path folder;
        QString proposed;
        std::optional<std::filesystem::path> chooseRegionFile(QWidget*, const QString& name) override {
            proposed = name;
            return folder / name.toStdString();
        }
    };
    auto picker = std::make_shared<Picker>();
    picker->folder = target;
    controller->regionPicker = picker;
    controller->saveRegion();
    // saveRegion() returns before the file is written. The work goes on as a task in
    // regionSaves(), and the newest one is at the back.
    ASSERT_EQ(controller->regionSaves().size(), 1u);
    queue.runUntil([&] { return controller->regionSaves().back().isDone(); });
    EXPECT_EQ(picker->proposed, QStringLiteral("Door-region.wav"));
    std::ifstream saved(target / "Door-region.wav", std::ios::binary);
    ASSERT_TRUE(saved.good());
    const std::string bytes{std::istreambuf_iterator<char>(saved), {}};
    // The source holds "sound Door", so these words show that the rendered region was written and
    // not a copy of the source file.
    EXPECT_NE(bytes.find("render of"), std::string::npos);
    EXPECT_EQ(model->status(), "Saved region to Door-region.wav");
    EXPECT_TRUE(failures.empty());

    // Into a read-only folder: the failure is presented and the status stays.
    const std::filesystem::path locked = folder / "locked";
    std::filesystem::create_directories(locked);
    ::chmod(locked.c_str(), 0500);
    picker->folder = locked;
    controller->saveRegion();
    // The save must have ended before write permission is given back, or it could succeed after
    // all.
    queue.runUntil([&] { return controller->regionSaves().back().isDone(); });
    ::chmod(locked.c_str(), 0700);
    // Permission bits do not stop the root user, so the write succeeds there and no failure can be
    // expected.
    if (::geteuid() != 0) {
        EXPECT_EQ(failures.size(), 1u);
        EXPECT_EQ(model->status(), "Saved region to Door-region.wav");
    }
}

TEST_F(WorkspacePlayer, tagsSoundFXAndSending) {
    play(door);
    // The answers are used in turn, one for each call below: blanks around a tag are cut off, a
    // tag the sound already has is not added twice, and a cancelled prompt adds nothing.
    textAnswers = {QStringLiteral("  loud "), QStringLiteral("loud"), std::nullopt};
    controller->addTagFromPlayer();
    controller->addTagFromPlayer();
    controller->addTagFromPlayer();
    EXPECT_EQ(prompts.front().first, QStringLiteral("Add a tag"));
    EXPECT_EQ(model->tagsBySound()[door.id], std::vector<std::string>{"loud"});

    auto panel = std::make_shared<PlaceholderSoundFXPanel>();
    controller->soundFX = panel;
    // The same call opens and closes the panel: asked again for the sound it shows, it leaves the
    // panel without one.
    controller->showSoundFX();
    EXPECT_EQ(panel->shownSoundID(), door.id);
    controller->showSoundFX();
    EXPECT_EQ(panel->shownSoundID(), std::nullopt);

    std::vector<std::pair<NativeEditorDestination, std::size_t>> sent;
    // Collects what would be sent, so no editor is needed. The lambda refers to a local variable
    // and must not be called after this test.
    model->setEditorSendOverride(
        [&](NativeEditorDestination destination, const std::vector<LibrarySnapshot::Item>& sounds) {
            sent.emplace_back(destination, sounds.size());
        });
    const NativeEditorDestination before = model->defaultEditor();
    // Naming a destination is meant for this one sending; the default editor and the dock's send
    // button keep their value.
    controller->sendToDestination(NativeEditorDestination::resolve);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], std::make_pair(NativeEditorDestination::resolve, std::size_t{1}));
    EXPECT_EQ(model->defaultEditor(), before);
    EXPECT_EQ(parts().defaultSendButton->destination(), before);
    controller->sendFromPlayer(); // the current sound, to the default editor
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], std::make_pair(before, std::size_t{1}));
}

} // namespace
} // namespace zav
