// The rows of the Pop-up panel, Shortcuts, Playback, Direct Drop, Audio output, Permissions and Your AI
// sections that do more than store one value.
#include "SettingsPageFixture.h"
#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeCheck.h"
#include "controls/buttons/NativeInfoButton.h"
#include "controls/buttons/NativePopup.h"
#include "controls/buttons/NativeSlider.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "model/PreviewTransport.h"
#include "model/QuickSearchLog.h"
#include "pages/settings/NativeSymbolField.h"
#include "player/OutputDevices.h"
#include "quicksearch/NativeInterference.h"
#include "quicksearch/NativeShortcutRecorder.h"

#include <QTest>

#include <fstream>

namespace zav {
namespace {

using testing::SettingsPageFixture;
using Events = std::vector<std::string>;

// Compares which dynamic colour the label holds, not the RGB it resolves to, so the answer does
// not depend on light or dark mode.
bool drawnIn(const NativeLabel& label, const DynamicColour& colour) {
    return label.textColour().isSameObject(colour);
}

// Looks the field up by its mode key. An unknown key throws with the key in the message, so the
// test stops there instead of using a null field. The reference belongs to the current page: after
// settings.reset() it has to be fetched again.
NativeSymbolField& symbolField(NativeSettingsController& page, const std::string& mode) {
    for (NativeSymbolField* field : page.symbolFields()) {
        if (field->key() == mode) {
            return *field;
        }
    }
    throw std::runtime_error("no field for " + mode);
}

// Types `text` into the field as the person would, then leaves it.
void typeSymbol(NativeSymbolField& field, const QString& text) {
    // The field is emptied first so that an empty `text` really leaves it empty. insert() then
    // puts the whole text in at once, which lets a case use emoji that consist of several code
    // points.
    field.clear();
    field.insert(text);
    field.keepLastCharacter();
    // Return is what leaves the field. Only then does the page check the symbols of all modes and
    // either store them or put the old ones back.
    QTest::keyClick(&field, Qt::Key_Return);
}

using QuickSearchRows = SettingsPageFixture;

// The popup works as a menu of actions: item 0 is the placeholder, items 1 and 2 are presets, and
// the selection returns to 0 after each choice. The recorder, not the popup, shows which shortcut
// is in force.
TEST_F(QuickSearchRows, aPresetStoresItsShortcutAndThePopupGoesBackToItsPlaceholder) {
    NativePopup& presets = page().shortcutPresets();
    ASSERT_EQ(presets.count(), 3);
    EXPECT_EQ(presets.itemTitles()[0], QStringLiteral("Choose a preset…"));
    EXPECT_EQ(presets.itemTitles()[2].toStdString(), "Ctrl+Alt+Space");

    // Choosing the placeholder must be a complete no-op. The key stays absent, so the default
    // shortcut is not written as if the person had picked it.
    presets.choose(0);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(model->stateValue("native:quick-search-shortcut"), nullptr);

    presets.choose(2);
    // The stored form is key code, colon, modifier mask. The mask 6144 is kControl | kOption, the
    // same pair that gives "40:6144" for key 40 in the next test.
    EXPECT_EQ(stored("native:quick-search-shortcut"), "49:6144");
    EXPECT_EQ(page().shortcutRecorder().shortcut(), NativeHotKey::controlOptionSpace());
    EXPECT_EQ(events, (Events{"quick search", "sound"}));
    EXPECT_EQ(presets.indexOfSelectedItem(), 0);
    EXPECT_TRUE(drawnIn(page().shortcutNote(), NativePalette::textSecondary()));
}

// Two kinds of problem share one note. A shortcut the recorder refuses is never stored, while one
// the window cannot register is stored and explained.
TEST_F(QuickSearchRows, aRefusedShortcutWarnsUntilTheNextRecordingAndATakenOneIsStillStored) {
    // Captured by reference below, so the test can change the window's answer after the page
    // already holds the callback.
    std::optional<QString> windowProblem;
    page().shortcutProblem = [&] { return windowProblem; };
    NativeShortcutRecorder& recorder = page().shortcutRecorder();
    // The recorder's callbacks are called directly, so the test covers what the page does with
    // them and not how keys are recorded.
    recorder.onProblem(NativeHotKey::Problem::needsModifier);
    EXPECT_EQ(page().shortcutNote().text().toStdString(),
              NativeHotKey::sentence(NativeHotKey::Problem::needsModifier));
    EXPECT_TRUE(drawnIn(page().shortcutNote(), NativePalette::warning()));
    EXPECT_EQ(model->stateValue("native:quick-search-shortcut"), nullptr);
    // An empty problem is how the recorder says that a new recording has begun. It has to clear
    // both the text and the warning colour.
    recorder.onProblem(std::nullopt);
    EXPECT_EQ(page().shortcutNote().text(), NativeSettingsController::defaultShortcutNote());
    EXPECT_TRUE(drawnIn(page().shortcutNote(), NativePalette::textSecondary()));

    // The window cannot register it: stored all the same, and the note says why.
    windowProblem = QStringLiteral("Ctrl+Alt+K is used by another app.");
    recorder.onChange(NativeHotKey{40, NativeHotKey::kControl | NativeHotKey::kOption});
    EXPECT_EQ(stored("native:quick-search-shortcut"), "40:6144");
    EXPECT_EQ(page().shortcutNote().text(), *windowProblem);
    EXPECT_TRUE(drawnIn(page().shortcutNote(), NativePalette::warning()));
    // Only the accepted change announces itself. The refusal and the cleared problem before it
    // added no event, so the list holds a single pair.
    EXPECT_EQ(events, (Events{"quick search", "sound"}));
}

// The text lacks the "code:mask" form, so reading it falls back to the default shortcut. The value
// is set before the first page() call because that call builds the page.
TEST_F(QuickSearchRows, anUnreadableStoredShortcutShowsOptionSpace) {
    model->setStateValue("native:quick-search-shortcut", "abc");
    EXPECT_EQ(page().shortcutRecorder().shortcut(), NativeHotKey::optionSpace());
}

// Leaving one field checks all four modes together, since a symbol is only usable if it names a
// single mode.
TEST_F(QuickSearchRows, symbolsAreStoredOnlyWhenTheFourStayDistinctSingleSymbols) {
    struct Case {
        const char* typed;
        bool accepted;
        const char* project = "#"; // what the Projects field holds when the Pools field is left
    };
    // The check compares with what the other field holds now, not with what is stored for it. With
    // "&" typed but unsaved in Projects, "!" is accepted and both are stored, while "&" is refused
    // although the stored project symbol is still "#". The thumb is refused even though it looks
    // like one symbol, because it is made of two code points.
    const std::vector<Case> cases = {
        {"%", true},  {"#", false}, {">", false},        {"@", false}, {"", false},      {"a", false},
        {"7", false}, {" ", false}, {"👍🏽", false}, {"é", false}, {"!", true, "&"}, {"&", false, "&"},
    };
    // The hidden voice modes hold symbols of their own, which every check includes and a save keeps.
    model->setStateValue("native:panel-symbols",
                         {{"category", "/"}, {"project", "#"}, {"voice", ">"}, {"voices", "@"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Every case starts from the same stored symbols. Otherwise the "%" accepted by the first
        // case would still be stored when a later case expects "/" to come back.
        model->setStateValue("native:panel-symbols",
                             {{"category", "/"}, {"project", "#"}, {"voice", ">"}, {"voices", "@"}});
        // setText fills the Projects field without leaving it, so its text is still unsaved when
        // the category field is checked.
        symbolField(page(), "project").setText(QString::fromUtf8(c.project));
        events.clear();
        typeSymbol(symbolField(page(), "category"), QString::fromUtf8(c.typed));
        const nlohmann::json& symbols = stored("native:panel-symbols");
        // An accepted save writes the whole object: the unsaved Projects text goes along, and the
        // two voice entries, which have no field of their own here, are carried over unchanged.
        if (c.accepted) {
            EXPECT_EQ(symbols,
                      (nlohmann::json{
                          {"category", c.typed}, {"project", c.project}, {"voice", ">"}, {"voices", "@"}}));
            EXPECT_EQ(events, (Events{"sound"}));
            EXPECT_TRUE(drawnIn(page().symbolNote(), NativePalette::textSecondary()));
        } else {
            EXPECT_EQ(symbols,
                      (nlohmann::json{{"category", "/"}, {"project", "#"}, {"voice", ">"}, {"voices", "@"}}));
            // A refusal is shown by the note alone, with no sound, because a sound confirms that
            // something was stored.
            EXPECT_TRUE(events.empty());
            // Every field goes back to what is stored, the untouched one too.
            EXPECT_EQ(symbolField(page(), "category").text(), QStringLiteral("/"));
            EXPECT_EQ(symbolField(page(), "project").text(), QStringLiteral("#"));
            EXPECT_EQ(page().symbolNote().text(),
                      QStringLiteral(
                          "Use a single symbol that no other mode uses, not a letter, number or space."));
            EXPECT_TRUE(drawnIn(page().symbolNote(), NativePalette::warning()));
        }
    }
}

// The field trims itself after each key press, so typing "%&" leaves "&" and a new symbol replaces
// the old one without selecting it first.
TEST_F(QuickSearchRows, aSymbolFieldKeepsOnlyTheLastCharacterTyped) {
    NativeSymbolField& field = symbolField(page(), "category");
    field.clear();
    QTest::keyClicks(&field, QStringLiteral("%&"));
    EXPECT_EQ(field.text(), QStringLiteral("&"));
    field.setText(QStringLiteral("ab👍🏽"));
    // Text put in by setText is trimmed by this explicit call. It removes "ab" but keeps the thumb
    // together with its skin tone, so the cut is by grapheme and not by code point.
    field.keepLastCharacter();
    EXPECT_EQ(field.text(), QStringLiteral("👍🏽"));
    // Each letter here is followed by a combining accent. Cutting by UTF-16 unit would return the
    // bare accent, so the letter has to come with it.
    EXPECT_EQ(lastGrapheme(QStringLiteral("e\u0301x\u0301")), QStringLiteral("x\u0301"));
    EXPECT_EQ(lastGrapheme(QString()), QString());
}

// An array cannot name modes, so the usual symbols are shown. A text that is too long is cut to
// its first character, the opposite of typing: a stored "%&" shows "%", while the same keys typed
// into the field leave "&".
TEST_F(QuickSearchRows, storedSymbolsOfTheWrongShapeShowTheUsualOnes) {
    model->setStateValue("native:panel-symbols", nlohmann::json::array({"%", "&"}));
    EXPECT_EQ(symbolField(page(), "category").text(), QStringLiteral("/"));
    // Drops the page, so the next page() call builds one that reads the second value.
    settings.reset();
    model->setStateValue("native:panel-symbols", {{"category", "%&"}, {"project", "!!"}});
    EXPECT_EQ(symbolField(page(), "category").text(), QStringLiteral("%"));
    EXPECT_EQ(symbolField(page(), "project").text(), QStringLiteral("!"));
}

// The reset covers the voice modes as well: their stored "<" and "?" are replaced although the
// person sees no field for them. Unlike a symbol that is typed and accepted, it plays no sound.
TEST_F(QuickSearchRows, theUsualSymbolsComeBackForEveryModeWithoutASound) {
    model->setStateValue("native:panel-symbols",
                         {{"category", "%"}, {"project", "!"}, {"voice", "<"}, {"voices", "?"}});
    // The button is found by its object name, so renaming the object breaks this lookup. The
    // assertion below stops the test before a null pointer is clicked.
    auto* reset = page().sectionPage("panel")->findChild<NativeButton*>(QStringLiteral("panelSymbolsReset"));
    ASSERT_NE(reset, nullptr);
    reset->click();
    EXPECT_EQ(stored("native:panel-symbols"),
              (nlohmann::json{{"category", "/"}, {"project", "#"}, {"voice", ">"}, {"voices", "@"}}));
    EXPECT_EQ(symbolField(page(), "category").text(), QStringLiteral("/"));
    EXPECT_EQ(symbolField(page(), "project").text(), QStringLiteral("#"));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(page().keycapRowCount(), 7);
}

// ---- Playback, Direct Drop, the audio output and notifications
// -----------------------------------------------

using PlaybackRows = SettingsPageFixture;

TEST_F(PlaybackRows, checksStoreTheirFormTellThePlayerAndConfirm) {
    // The handler writes into the same list as the page's own events, so the list shows the order
    // between the player being told and the sound.
    model->onTransport = [this] { events.push_back("transport"); };
    page().check("zavlib:clickplay")->click();
    // Keys with the "zavlib:" prefix are stored as 0 or 1 and "native:" keys as true or false. The
    // reader boolStateValue understands the integer form, so 0 counts as off even with a default
    // of true.
    EXPECT_EQ(stored("zavlib:clickplay"), 0);
    EXPECT_FALSE(model->boolStateValue("zavlib:clickplay", true));
    page().check("native:loop")->click();
    EXPECT_EQ(stored("native:loop"), true);
    EXPECT_TRUE(model->transport().loop());
    page().check("native:quick-autoplay")->click();
    EXPECT_EQ(stored("native:quick-autoplay"), false);
    // Three clicks give three sounds but only one transport event: storing a playback setting does
    // not by itself mean that the player is told.
    EXPECT_EQ(events, (Events{"sound", "sound", "transport", "sound"}));
}

// The slider acts while it is dragged, so a sound for each value would get in the way of
// listening, and the event list must stay empty.
TEST_F(PlaybackRows, theVolumeIsAppliedThenStoredSilently) {
    NativeSlider& slider = page().volumeSlider();
    slider.setValueByUser(0.5);
    EXPECT_DOUBLE_EQ(stored("native:volume").get<double>(), 0.5);
    EXPECT_FLOAT_EQ(model->transport().volume(), 0.5F);
    EXPECT_EQ(slider.accessibilityValueDescription(), QStringLiteral("50 percent"));
    // The percentage is rounded to a whole number: 0.004 is 0.4 percent and reads as 0.
    EXPECT_EQ(NativeSettingsController::previewVolumeText(0.004), QStringLiteral("0 percent"));
    EXPECT_TRUE(events.empty());
}

TEST_F(PlaybackRows, theDefaultEditorIsStoredByName) {
    NativePopup& editors = page().editorPopup();
    // The popup index is turned into a name before it is stored, so the stored choice does not
    // depend on the order of the list.
    editors.choose(3);
    EXPECT_EQ(stored("native:default-editor"), "capcut");
    EXPECT_EQ(events, (Events{"sound", "change"}));
    // Indexes outside the list are ignored without an event. The stored name and the event count
    // both stay as the valid choice left them.
    page().setDefaultEditor(5);
    page().setDefaultEditor(-1);
    EXPECT_EQ(stored("native:default-editor"), "capcut");
    EXPECT_EQ(events.size(), 2U);
}

// A sound system of two outputs whose switches the test decides.
class FakeOutputs final : public OutputDevices::Backend {
public:
    std::optional<std::vector<OutputDevices::RawDevice>> devices() override {
        std::vector<OutputDevices::RawDevice> list;
        // Returns an empty list and not an empty optional: the sound system did answer, and its
        // answer is that there are no devices.
        if (unplugged) {
            return list;
        }
        for (const char* name : {"Speakers", "Headphones"}) {
            OutputDevices::RawDevice device;
            device.name = name;
            device.uid = std::string(name) + "-uid";
            device.outputStreams = std::vector<std::uint32_t>{2};
            list.push_back(device);
        }
        return list;
    }
    std::optional<std::string> defaultDeviceUID() override { return current; }
    // A status other than zero stands for a refusal: it is returned as the error code and the
    // default device stays the same. The test can change it at any time, because the page and the
    // test share one object.
    int setDefaultDevice(const std::string& uid) override {
        if (status == 0) {
            current = uid;
        }
        return status;
    }
    bool switchesSystemOutput() override { return switches; }
    std::string current = "Headphones-uid";
    int status = 0;
    bool unplugged = false;
    bool switches = true;
};

// The default output belongs to the system and not to this program, so a switch goes to the
// backend and the row reads the result back from it.
TEST_F(PlaybackRows, theOutputListsTheDevicesAndReportsARefusalWithoutStoringAnything) {
    auto outputs = std::make_shared<FakeOutputs>();
    pageServices.outputDevices = outputs;
    NativePopup& popup = page().outputPopup();
    ASSERT_EQ(popup.count(), 2);
    EXPECT_EQ(popup.itemTitles()[0], QStringLiteral("Speakers"));
    EXPECT_EQ(popup.indexOfSelectedItem(), 1);
    // Taken after the page is built and compared at the end. An equal revision proves that neither
    // the refused nor the successful switch wrote to the stored state.
    const auto revision = model->stateWriteRevision();

    // The popup has already moved to item 0 when the refusal arrives, so the page has to move it
    // back to the device that is still the default.
    outputs->status = -50;
    popup.choose(0);
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0], "error: The system would not switch output: -50.");
    EXPECT_EQ(outputs->current, "Headphones-uid");
    EXPECT_EQ(popup.indexOfSelectedItem(), 1) << "the row shows the output that is still the default";

    events.clear();
    outputs->status = 0;
    popup.choose(0);
    EXPECT_EQ(events, (Events{"sound"}));
    EXPECT_EQ(outputs->current, "Speakers-uid");
    // Index 7 lies beyond the two devices and is ignored. The single event counted below is the
    // sound of the successful switch.
    page().switchOutputDevice(7);
    EXPECT_EQ(events.size(), 1U);
    EXPECT_EQ(model->stateWriteRevision(), revision);
}

// With no output device at all the box says so, rather than standing empty.
TEST_F(PlaybackRows, withoutAnyOutputDeviceTheRowSaysSo) {
    auto outputs = std::make_shared<FakeOutputs>();
    // Set before page() is called, since the popup is filled while the page is built.
    outputs->unplugged = true;
    pageServices.outputDevices = outputs;
    NativePopup& popup = page().outputPopup();
    EXPECT_EQ(popup.itemTitles(), (std::vector<QString>{QStringLiteral("No output device")}));
    EXPECT_EQ(popup.titleOfSelectedItem(), QStringLiteral("No output device"));
    EXPECT_FALSE(popup.isEnabled());
}

// Without a sound server (ALSA or JACK alone) there is no output for all applications: every switch
// would be refused, so the box shows where sound plays and its help says why it cannot be changed.
TEST_F(PlaybackRows, withoutASoundServerTheOutputRowSaysThereIsNoSystemOutputToChange) {
    // The help of the info button on the popup's row (the nearest one up the popup's parents).
    const auto helpOf = [](const NativePopup& popup) {
        for (QWidget* row = popup.parentWidget(); row != nullptr; row = row->parentWidget()) {
            if (const auto buttons = row->findChildren<NativeInfoButton*>(); !buttons.isEmpty()) {
                return buttons.front()->popover().text();
            }
        }
        return QString();
    };
    for (const bool switches : {true, false}) {
        SCOPED_TRACE(switches ? "a sound server" : "no sound server");
        // The popup's state and its help are settled when the page is built, so each round needs a
        // new page as well as a new backend.
        settings.reset();
        auto outputs = std::make_shared<FakeOutputs>();
        outputs->switches = switches;
        pageServices.outputDevices = outputs;
        NativePopup& popup = page().outputPopup();
        EXPECT_EQ(popup.itemTitles().size(), 2U) << "the devices are listed either way";
        EXPECT_EQ(popup.isEnabled(), switches);
        // The tool tip appears only when the popup is disabled, where it gives the reason. An
        // enabled popup needs none.
        EXPECT_EQ(popup.toolTip().isEmpty(), switches);
        const QString help = helpOf(popup);
        EXPECT_EQ(help.contains(QStringLiteral("for all applications")), true) << help.toStdString();
        EXPECT_EQ(help.startsWith(QStringLiteral("Changing this device")), switches) << help.toStdString();
        EXPECT_EQ(help.contains(QStringLiteral("no audio output to change")), !switches) << help.toStdString();
    }
}

// No backend is set here, which is a different case from a backend that lists no devices. The row
// still exists, disabled, with a tool tip that explains it.
TEST_F(PlaybackRows, withoutADeviceLayerTheOutputRowSaysWhatIsMissing) {
    EXPECT_FALSE(page().outputPopup().isEnabled());
    EXPECT_FALSE(page().outputPopup().toolTip().isEmpty());
}

TEST_F(PlaybackRows, theNotificationButtonShowsThePermission) {
    // Without the two notification services the button can neither ask nor show an answer, so it
    // is disabled under a fixed title.
    EXPECT_EQ(page().notificationsButton().title(), QStringLiteral("Not in This Copy"));
    EXPECT_FALSE(page().notificationsButton().isEnabled());
    // The services are set below and only a new page will use them.
    settings.reset();

    NotificationAccess access = NotificationAccess::undecided;
    // Holds the callbacks instead of answering, so the test decides when an answer arrives and can
    // deliver one late or twice.
    std::vector<std::function<void(NotificationAccess)>> pending;
    pageServices.notificationAccess = [&](std::function<void(NotificationAccess)> done) {
        pending.push_back(done);
    };
    // The page passes the access it last saw, so the service can tell a first question from a trip
    // to the system settings. This one grants the permission and answers at once.
    pageServices.requestNotifications = [&](NotificationAccess current,
                                            std::function<void(NotificationAccess)> done) {
        events.push_back(current == NotificationAccess::undecided ? "asked" : "opened settings");
        access = NotificationAccess::allowed;
        done(access);
    };
    NativeButton& button = page().notificationsButton();
    ASSERT_EQ(pending.size(), 1U); // the answer comes later
    pending.back()(access);
    EXPECT_EQ(button.title(), QStringLiteral("Allow…"));
    EXPECT_TRUE(button.isEnabled());
    button.click();
    // The same answer is delivered twice. It may only update the button: the single "asked" below
    // shows that a repeated answer does not start another request.
    pending.back()(access);
    pending.back()(access);
    EXPECT_EQ(events, (Events{"asked"}));
    EXPECT_EQ(button.title(), QStringLiteral("Allowed"));
    EXPECT_FALSE(button.isEnabled());
    // After a denial the button stays enabled, because the system settings are then the place
    // where the permission can still be changed.
    page().showNotificationStatus(NotificationAccess::denied);
    EXPECT_EQ(button.title(), QStringLiteral("Open Settings…"));
    EXPECT_TRUE(button.isEnabled());

    // An answer that arrives after the page is gone changes nothing.
    page().refreshNotificationsButton();
    // A copy, so the callback outlives the page that made it. When it runs it has to notice that
    // the page is gone before it touches the button.
    const auto late = pending.back();
    settings.reset();
    late(NotificationAccess::allowed);
}

// ---- Quick search troubleshooting
// ----------------------------------------------------------------------------

class Troubleshooting : public SettingsPageFixture {
protected:
    void SetUp() override {
        // The base class goes first because it prepares `folder`. The log path must also be set
        // before a test calls page(), which builds the page.
        SettingsPageFixture::SetUp();
        pageServices.quickSearchLog = folder / "quick-search.log";
    }
    // Replaces the whole log, so writeLog({}) empties it. The stream closes on return, which puts
    // the lines on disk before the page reads them.
    void writeLog(const std::vector<std::string>& lines) {
        std::ofstream out(pageServices.quickSearchLog, std::ios::trunc);
        for (const std::string& line : lines) {
            out << line << "\n";
        }
    }
    // A log line `secondsAgo` before the queue's clock.
    std::string line(int secondsAgo, const std::string& text) {
        // Ages are counted from the queue's clock and not from the real time, so "20 days ago" is
        // exact however long the test runs.
        const auto at = queue.date() - std::chrono::seconds(secondsAgo);
        return QuickSearchLog::formatLine(at, text);
    }
    // Collects the reasons from the list's labels in their order. A reason label is recognised by
    // a tool tip that repeats its text. Empty labels are skipped first, since an empty text would
    // equal an empty tool tip. The placeholder is matched by its wording.
    std::vector<QString> recentReasons() {
        std::vector<QString> reasons;
        for (NativeLabel* label : page().recentList().findChildren<NativeLabel*>()) {
            if (!label->text().isEmpty() &&
                (label->toolTip() == label->text() || label->text() == QStringLiteral("Nothing yet."))) {
                reasons.push_back(label->text());
            }
        }
        return reasons;
    }
};

TEST_F(Troubleshooting, aKeyboardProblemShowsItsSummaryIconAndAdviceUntilItGoesAway) {
    // A keyboard problem of 20 days ago is too old to count.
    writeLog({line(20 * 86'400, "Quit at the request of org.example.Closer"),
              line(3600, "Another window kept taking the keyboard: org.example.Tiler")});
    page().refreshTroubleshooting();
    EXPECT_EQ(page().troubleSummary().text(),
              QStringLiteral("Another app moved the keyboard away from Quick search"));
    EXPECT_FALSE(page().troubleIcon().isHidden());
    EXPECT_FALSE(page().troubleFix().isHidden());
    EXPECT_TRUE(page().troubleApps().isHidden());
    // The advice stays closed until it is asked for, and the same button then closes it again.
    page().troubleFix().click();
    EXPECT_FALSE(page().troubleApps().isHidden());
    EXPECT_EQ(page().troubleApps().text().toStdString(), NativeInterference::keyboardAdvice());
    EXPECT_EQ(page().troubleFix().title(), QStringLiteral("Hide"));

    writeLog({});
    // With the problem gone, the open advice closes and the button title goes back too. Otherwise
    // the next problem would appear with a "Hide" button above hidden advice.
    page().refresh();
    EXPECT_EQ(page().troubleSummary().text(),
              QStringLiteral("No other app has got in the way of Quick search."));
    EXPECT_TRUE(page().troubleIcon().isHidden());
    EXPECT_TRUE(page().troubleFix().isHidden());
    EXPECT_TRUE(page().troubleApps().isHidden());
    EXPECT_EQ(page().troubleFix().title(), QStringLiteral("How to fix"));
}

TEST_F(Troubleshooting, theFiveNewestClosesAreListedNewestFirst) {
    // No log has been written yet, so a missing file has to read as an empty history.
    EXPECT_EQ(recentReasons(), (std::vector<QString>{QStringLiteral("Nothing yet.")}));
    std::vector<std::string> lines;
    const std::vector<std::string> reasons = {"closed", "closed",  "Escape",           "shortcut",
                                              "sent",   "dropped", "switched to Files"};
    for (int index = 0; index < 7; ++index) {
        // The lines run from oldest to newest: index 0 is 700 seconds old and index 6 is 100. The
        // five newest are therefore indexes 6 down to 2, which leaves out both plain "closed"
        // entries.
        lines.push_back(line(700 - index * 100, "Closed: " + reasons[static_cast<std::size_t>(index)]));
    }
    writeLog(lines);
    page().refreshTroubleshooting();
    EXPECT_EQ(recentReasons(), (std::vector<QString>{QStringLiteral("You switched to Files"),
                                                     QStringLiteral("Sounds dragged into an app"),
                                                     QStringLiteral("Sounds sent to your editor"),
                                                     QStringLiteral("You pressed the shortcut again"),
                                                     QStringLiteral("You pressed Esc")}));
    auto& list = page().recentList();
    // The list is filled while it is still hidden, which is why its labels could be read above.
    // The toggle changes only whether it is shown.
    EXPECT_TRUE(list.isHidden());
    page().recentToggle().click();
    EXPECT_FALSE(list.isHidden());
    EXPECT_EQ(page().recentToggle().title(), QStringLiteral("Hide recent activity"));
}

TEST_F(Troubleshooting, theShortcutLineSaysReadyOrNamesTheProblem) {
    // No shortcut is stored and nobody reports a problem, so the line names the default shortcut
    // as ready.
    page().refreshTroubleshooting();
    EXPECT_EQ(page().troubleShortcut().text().toStdString(), "Alt+Space is ready in every app.");
    EXPECT_TRUE(drawnIn(page().troubleShortcut(), NativePalette::textPrimary()));
    page().shortcutProblem = [] {
        return std::optional(QStringLiteral("Alt+Space is used by another app."));
    };
    // The page asks shortcutProblem only when it refreshes, so setting the callback alone would
    // leave the old line in place.
    page().refreshTroubleshooting();
    EXPECT_EQ(page().troubleShortcut().text(), QStringLiteral("Alt+Space is used by another app."));
    EXPECT_TRUE(drawnIn(page().troubleShortcut(), NativePalette::warning()));
}

// ---- Your AI
// ---------------------------------------------------------------------------------------------------

using YourAIRows = SettingsPageFixture;

TEST_F(YourAIRows, connectingOpensTheSheetOnTheWindowAndTheRowFollowsTheConnection) {
    std::vector<std::function<void()>> opened;
    pageServices.connectAI = [&](QWidget* window, std::function<void()> onChange) {
        EXPECT_NE(window, nullptr);
        // The callback is kept and not called, so the test can change the connection first, as a
        // person would while the sheet is open.
        opened.push_back(std::move(onChange));
    };
    EXPECT_EQ(page().aiStatus().text(), QStringLiteral("Your AI isn't connected."));
    EXPECT_EQ(page().aiButton().title(), QStringLiteral("Connect Your AI…"));
    // The sheet needs a window to open on. Before show() there is none, so the call does nothing
    // instead of passing a null window.
    page().connectAI(); // not in a window yet
    EXPECT_TRUE(opened.empty());
    show();
    page().aiButton().click();
    ASSERT_EQ(opened.size(), 1U);
    // The state changes before the callback runs, because the row reads the stored state when it
    // is told of a change.
    model->setStateValue("native:studio-ai-enabled", true);
    opened.front()();
    EXPECT_EQ(page().aiStatus().text(), QStringLiteral("Your AI can work in Studio."));
    EXPECT_EQ(page().aiButton().title(), QStringLiteral("Change…"));
    EXPECT_TRUE(events.empty());
}

// With no connectAI service the button stays visible but disabled, and its tool tip gives the
// reason.
TEST_F(YourAIRows, withoutTheSheetTheButtonSaysWhatIsMissing) {
    EXPECT_FALSE(page().aiButton().isEnabled());
    EXPECT_FALSE(page().aiButton().toolTip().isEmpty());
}

TEST_F(YourAIRows, detailAndPlacementAreStoredSilentlyAndThePanelIsPlacedAtOnce) {
    std::vector<std::string> placed;
    pageServices.applyAIPanelStyle = [&](const std::string& style) { placed.push_back(style); };
    model->setStateValue("native:studio-ai-frame-detail", 10);
    // The popup shows a stored value by its place in the list: 10 is item 2 and 1 is item 0. The
    // value is stored, not the index.
    EXPECT_EQ(page().aiDetailPopup().indexOfSelectedItem(), 2);
    page().aiDetailPopup().choose(0);
    EXPECT_EQ(stored("native:studio-ai-frame-detail"), 1);
    // An index outside the list is ignored and leaves the stored 1 alone.
    page().setAIFrameDetail(-1);
    EXPECT_EQ(stored("native:studio-ai-frame-detail"), 1);
    page().aiStylePopup().choose(2);
    EXPECT_EQ(stored("native:studio-ai-style"), "floating");
    // The style is handed on as soon as it is stored. The change of detail before it placed
    // nothing, so the list has one entry.
    EXPECT_EQ(placed, (std::vector<std::string>{"floating"}));
    EXPECT_TRUE(events.empty());
}

} // namespace
} // namespace zav
