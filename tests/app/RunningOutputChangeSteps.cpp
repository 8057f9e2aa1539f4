/*
 * Plays four scenarios in which the outputs of a private PulseAudio server change under the
 * running program, and checks the preview, the status text and the output box in Settings. Each
 * scenario starts its own server, points PULSE_SERVER at it and waits for the program to read the
 * outputs before it clicks a row or opens Settings. Changes are then made from outside through the
 * server object, and the window is polled with waitFor, since the program learns of them with a
 * delay. Previews start through clickRow, and openOutputSection hands back the box whose titles,
 * selection and enabled state are compared.
 */
#include "RunningOutputChangeSteps.h"

#include "PrivateSoundServer.h"
#include "QtTestSupport.h"
#include "RunningApplication.h"
#include "ScopedVariable.h"
#include "TestAudioSink.h"
#include "controls/buttons/NativeInfoButton.h"
#include "controls/buttons/NativePopup.h"
#include "model/NativeLibraryModel.h"
#include "model/PreviewTransport.h"
#include "pages/settings/NativeSettingsController.h"
#include "platform/AudioDevice.h"
#include "shell/NativeWindowController.h"

#include <QAbstractItemModel>
#include <QTableView>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zav::app_test {
namespace {

// Clicks row `row` of the Explorer's list with the pointer; whether it became the current row.
bool clickRow(RunningApplication& running, int row) {
    QTableView* list = running.soundList();
    // With two rows listed, row 2 is refused here, before an invalid index could give an empty
    // rectangle to click in. The row is not scrolled into view, so callers keep to the first few
    // rows.
    if (list == nullptr || list->model()->rowCount() <= row) {
        return false;
    }
    // visualRect is in the viewport's coordinates, so the click has to go to the viewport and not
    // to the table around it.
    running.click(*list->viewport(), list->visualRect(list->model()->index(row, 1)).center());
    // This holds at once when the row was current already, so a caller that wants proof of a new
    // click picks a row other than the last one.
    return running.waitFor([&] { return list->currentIndex().row() == row; });
}

// Settings › Audio output as the person opens it; its box.
NativePopup* openOutputSection(RunningApplication& running) {
    running.settle();
    running.delegate().showSettings();
    QWidget* button = running.find(QStringLiteral("settingsSection-output"));
    if (button == nullptr) {
        return nullptr;
    }
    running.click(*button);
    if (!running.waitFor([&] { return running.find(QStringLiteral("settingsSectionPage-output")) != nullptr; })) {
        return nullptr;
    }
    // The page exists by now but may still be moving; its animations are run on before the box is
    // handed out.
    test::advanceAnimations(400);
    auto* settings = dynamic_cast<NativeSettingsController*>(running.window().page(QStringLiteral("settings")));
    // The box belongs to the Settings page, so the pointer is for use only while that page lives.
    // Null stands for any step on the way that failed, and callers assert on it.
    return settings != nullptr ? &settings->outputPopup() : nullptr;
}

// The loudness of what has been recorded so far.
double levelOf(const test_audio::MonitorRecording& recording) {
    const std::vector<float> samples = recording.samples();
    double sum = 0;
    // Root mean square over everything recorded, so sign does not matter: 0.3 and -0.4 give
    // sqrt((0.09 + 0.16) / 2), about 0.35. Silence at the start counts too and pulls the level
    // down.
    for (const float sample : samples) {
        sum += double(sample) * sample;
    }
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

} // namespace

void defaultChangedWhileAPreviewPlaysSteps(RunningApplication& running) {
    test_audio::PrivateSoundServer server(
        {"module-null-sink sink_name=zav_hall_a rate=48000 sink_properties=device.description=Hall-A",
         "module-null-sink sink_name=zav_hall_b rate=48000 sink_properties=device.description=Hall-B"});
    ASSERT_TRUE(server.running()) << "the private sound server did not start";
    ScopedVariable address("PULSE_SERVER", server.address());
    // Set before the program reads the outputs, so that the later switch to zav_hall_a is a real
    // change of default.
    ASSERT_TRUE(server.setDefaultSink("zav_hall_b"));
    NativeLibraryModel& model = running.window().model();
    model.stopPlayback();
    running.settle();
    // The desktop's sound already goes to the second output (here a recording of it keeps it running), so
    // the preview's start changes nothing the server tells its listeners: the program's last reading of
    // the outputs is older than the preview.
    test_audio::MonitorRecording busy("zav_hall_b");
    // The recording must be delivering before the readings are awaited; otherwise its own start
    // could be the late event that refreshes the program's view of the outputs.
    ASSERT_TRUE(busy.readSamples(2'400));
    ASSERT_TRUE(running.waitForOutputReadings());
    const bool looped = model.loop();
    model.transport().setLoop(true); // "Loop preview": it plays until something stops it
    ASSERT_TRUE(clickRow(running, 0));
    // A position past 0.3 shows that the preview moves on, which isPlaying alone would not.
    EXPECT_TRUE(running.waitFor([&] { return model.isPlaying() && model.playbackPosition() > 0.3; }))
        << "status: " << model.status();
    // Each round adds 4,800 samples and measures the whole recording again. It ends once the level
    // passes 0.01 or a read fails, so a dead recording cannot hold it forever. The condition that
    // is never true makes waitFor a pause of 50 ms.
    while (levelOf(busy) <= 0.01 && busy.readSamples(4'800)) {
        running.waitFor([] { return false; }, std::chrono::milliseconds(50));
    }
    EXPECT_GT(levelOf(busy), 0.01) << "the preview is heard on the second output";

    // Another program makes the first output the default while the preview plays.
    const std::uint64_t changes = model.outputChanges();
    const std::string statusBefore = model.status();
    ASSERT_TRUE(server.setDefaultSink("zav_hall_a"));
    EXPECT_TRUE(running.waitFor([&] { return model.outputChanges() > changes; })) << "the program heard it";
    EXPECT_TRUE(running.waitFor([&] { return !model.isPlaying(); })) << "the preview stops";
    // A paused preview is not playing either; only the transport's wish to play tells a stop from
    // a pause.
    EXPECT_FALSE(model.transport().wantsPlayback()) << "stopped, not paused";
    EXPECT_EQ(model.status(), statusBefore) << "a stop as Stop makes it, with no sentence of its own";
    model.transport().setLoop(looped);

    // The next click is heard on the new default.
    EXPECT_GT(running.levelPlayedOn("zav_hall_a", [&] { ASSERT_TRUE(clickRow(running, 1)); }), 0.01)
        << "status: " << model.status();
    model.stopPlayback();
    running.window().showScreen(QStringLiteral("explorer"));
    running.settle();
}

void outputsComingAndGoingWithSettingsOpenSteps(RunningApplication& running) {
    test_audio::PrivateSoundServer server(
        {"module-null-sink sink_name=zav_room_c rate=48000 sink_properties=device.description=Room-C"});
    ASSERT_TRUE(server.running()) << "the private sound server did not start";
    ScopedVariable address("PULSE_SERVER", server.address());
    ASSERT_TRUE(server.setDefaultSink("zav_room_c"));
    ASSERT_TRUE(running.waitForOutputReadings());
    running.window().model().stopPlayback();
    NativePopup* outputs = openOutputSection(running);
    ASSERT_NE(outputs, nullptr);
    const std::vector<QString> one{QStringLiteral("Room-C")};
    ASSERT_TRUE(running.waitFor([&] { return outputs->itemTitles() == one; })) << outputs->itemTitles().size();

    // Headphones plugged in while the page shows: listed at once, the default still selected.
    const auto added = server.loadModule(
        "module-null-sink", {"sink_name=zav_room_d", "rate=48000", "sink_properties=device.description=Room-D"});
    ASSERT_TRUE(added);
    const std::vector<QString> both{QStringLiteral("Room-C"), QStringLiteral("Room-D")};
    EXPECT_TRUE(running.waitFor([&] { return outputs->itemTitles() == both; }))
        << outputs->itemTitles().size() << " outputs listed";
    // Room-C is entry 0 with one output and with two, so index 0 means that the selection stayed
    // on the default.
    EXPECT_EQ(outputs->indexOfSelectedItem(), 0);
    EXPECT_NE(running.find(QStringLiteral("settingsSectionPage-output")), nullptr) << "the page stayed open";

    // Unplugged again: gone from the box, so it cannot be chosen.
    ASSERT_TRUE(server.unloadModule(*added));
    EXPECT_TRUE(running.waitFor([&] { return outputs->itemTitles() == one; }))
        << outputs->itemTitles().size() << " outputs listed";
    EXPECT_EQ(outputs->indexOfSelectedItem(), 0);
    running.window().showScreen(QStringLiteral("explorer"));
    running.settle();
}

void soundServerGoingAndComingWithSettingsOpenSteps(RunningApplication& running) {
    test_audio::PrivateSoundServer server(
        {"module-null-sink sink_name=zav_loft rate=48000 sink_properties=device.description=Loft"});
    ASSERT_TRUE(server.running()) << "pulseaudio did not start";
    ScopedVariable address("PULSE_SERVER", server.address());
    ASSERT_TRUE(running.waitForOutputReadings());
    running.window().model().stopPlayback();
    NativePopup* outputs = openOutputSection(running);
    ASSERT_NE(outputs, nullptr);
    // The help of the info button on the box's row.
    const auto help = [&]() -> QString {
        // Climbs from the box until an ancestor has an info button somewhere below it; the nearest
        // such ancestor is taken as the row. The text is read anew on every call, and an empty
        // string, when no button is found, fails the comparisons below.
        for (QWidget* row = outputs->parentWidget(); row != nullptr; row = row->parentWidget()) {
            if (const auto buttons = row->findChildren<NativeInfoButton*>(); !buttons.isEmpty()) {
                return buttons.front()->popover().text();
            }
        }
        return QString();
    };
    const std::vector<QString> loft{QStringLiteral("Loft")};
    ASSERT_TRUE(running.waitFor([&] { return outputs->itemTitles() == loft && outputs->isEnabled(); }))
        << outputs->itemTitles().size() << " outputs listed";
    EXPECT_TRUE(help().startsWith(QStringLiteral("Changing this device changes the system's audio output")))
        << help().toStdString();

    // The server goes while the page shows: nothing to switch, and the help says why.
    server.kill();
    // Only the help is waited for. The enabled state and the tooltip are then checked at once, so
    // they have to change no later than the help text.
    EXPECT_TRUE(running.waitFor([&] { return help().contains(QStringLiteral("no sound server")); }))
        << help().toStdString();
    EXPECT_FALSE(outputs->isEnabled());
    EXPECT_FALSE(outputs->toolTip().isEmpty());

    // It comes back (as at a login where the program started first): the box turns on again.
    ASSERT_TRUE(server.start()) << "pulseaudio did not start again";
    EXPECT_TRUE(running.waitFor([&] { return outputs->itemTitles() == loft && outputs->isEnabled(); }))
        << outputs->itemTitles().size() << " outputs listed";
    EXPECT_TRUE(help().startsWith(QStringLiteral("Changing this device"))) << help().toStdString();
    EXPECT_NE(running.find(QStringLiteral("settingsSectionPage-output")), nullptr) << "the page stayed open";
    running.window().showScreen(QStringLiteral("explorer"));
    running.settle();
}

void nullFallbackAsTheOnlySinkSteps(RunningApplication& running) {
    test_audio::PrivateSoundServer server({"module-always-sink"});
    ASSERT_TRUE(server.running()) << "the private sound server did not start";
    // A failed pactl call becomes an empty text, in which auto_null is not found, so the assertion
    // fails for that as well.
    ASSERT_NE(server.pactl({"list", "short", "sinks"}).value_or("").find("auto_null"), std::string::npos)
        << "the server put up its null fallback";
    ScopedVariable address("PULSE_SERVER", server.address());
    ASSERT_TRUE(running.waitForOutputReadings());
    NativeLibraryModel& model = running.window().model();
    model.stopPlayback();
    running.settle();
    const auto saysNoOutput = [&] {
        return running.waitFor([&] { return model.status().find(kNoOutputDeviceMessage) != std::string::npos; });
    };
    ASSERT_TRUE(clickRow(running, 0));
    EXPECT_TRUE(saysNoOutput()) << "status: " << model.status();
    EXPECT_FALSE(model.isPlaying());
    NativePopup* outputs = openOutputSection(running);
    ASSERT_NE(outputs, nullptr);
    EXPECT_TRUE(running.waitFor(
        [&] { return outputs->itemTitles() == std::vector<QString>{QStringLiteral("No output device")}; }))
        << outputs->itemTitles().size() << " entries";
    EXPECT_FALSE(outputs->isEnabled());
    running.window().showScreen(QStringLiteral("explorer"));
    running.settle();

    // A real output comes (the fallback goes) and plays; it goes while a looping preview plays, and the
    // server moves the preview onto its fallback, where nothing is heard.
    const auto real = server.loadModule("module-null-sink", {"sink_name=zav_den", "rate=48000"});
    ASSERT_TRUE(real);
    ASSERT_TRUE(running.waitForOutputReadings());
    const bool looped = model.loop();
    model.transport().setLoop(true);
    EXPECT_GT(running.levelPlayedOn("zav_den", [&] { ASSERT_TRUE(clickRow(running, 1)); }), 0.01)
        << "status: " << model.status();
    // The output is to vanish under a sounding preview. Looping keeps a short sound from ending by
    // itself first, which would make the stop below prove nothing.
    ASSERT_TRUE(running.waitFor([&] { return model.isPlaying(); }));
    ASSERT_TRUE(server.unloadModule(*real));
    EXPECT_TRUE(running.waitFor([&] { return !model.isPlaying(); })) << "the preview stops";
    EXPECT_TRUE(running.waitFor([&] { return model.status().starts_with("The sound stopped:"); }))
        << "status: " << model.status();
    const auto ourStreams = [&] {
        // The long listing is searched because it carries each stream's properties, such as the
        // application's name; the short one, printed on failure, does not.
        return server.pactl({"list", "sink-inputs"}).value_or("").find("ZAV Library") != std::string::npos;
    };
    EXPECT_TRUE(running.waitFor([&] { return !ourStreams(); }))
        << "the stream is closed, not left on the Dummy Output: "
        << server.pactl({"list", "short", "sink-inputs"}).value_or("");
    model.transport().setLoop(looped);
    // The program must have read that the real output is gone before the click, or row 2 would be
    // judged by the older list.
    ASSERT_TRUE(running.waitForOutputReadings());
    ASSERT_TRUE(clickRow(running, 2));
    EXPECT_TRUE(saysNoOutput()) << "status: " << model.status();
    EXPECT_FALSE(model.isPlaying());
    running.window().showScreen(QStringLiteral("explorer"));
    running.settle();
}

} // namespace zav::app_test
