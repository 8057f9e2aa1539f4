/*
 * Drives the connect sheet through its buttons and keys, then checks what that leaves behind: the
 * stored flag and mode, the files in the exchange folder, the server, the clipboard and the
 * alerts. A shared fixture builds each sheet over one model, one server and one queue whose time
 * moves when a test advances it, so the countdown can be followed step by step. Tests store the
 * state they need and then build the sheet whose variant they check. The last test draws the
 * variants into one picture, in light and dark.
 */
#include "ai/views/NativeConnectAISheet.h"
#include "QtTestSupport.h"
#include "TemporaryFolder.h"
#include "ai/StudioAIEnablement.h"
#include "ai/StudioMCPExchange.h"
#include "ai/StudioMCPServer.h"
#include "controls/buttons/NativeButton.h"
#include "controls/dialogs/NativeAlert.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "model/ModelFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRadioButton>

namespace zav {
namespace {

using testing::ModelFixture;
using testing::TemporaryFolder;

class ConnectAISheetFixture : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        open();
    }
    void TearDown() override {
        // The sheet holds a reference to the server, so it goes first. The queue keeps running
        // until the server's threads have ended, and the base fixture, which owns the model and
        // the queue, is torn down last.
        sheet.reset();
        server.stop();
        queue.runUntil([&] { return server.liveThreads() == 0; });
        ModelFixture::TearDown();
    }

    // The new sheet is built before the assignment destroys the old one. References from an
    // earlier make() dangle afterwards, so a test must finish with one sheet before it asks for
    // the next.
    NativeConnectAISheet& make(StudioMCPServer& onServer) {
        NativeConnectAISheet::Services services{*model, onServer, queue,
                                                [this](const NativeAlert& alert) { alerts.push_back(alert.messageText); }};
        sheet = std::make_unique<NativeConnectAISheet>(services, [this] { ++changes; });
        return *sheet;
    }
    NativeConnectAISheet& make() { return make(server); }

    bool enabled() const { return isStudioAIEnabled(model->state()); }
    void press(Qt::Key key) { test::pressKey(sheet->sheet(), key); }

    // Declared before the server, because members are initialized in this order and the server's
    // initializer takes the folder's path.
    TemporaryFolder exchange;
    StudioMCPServer server{queue, exchange.path()};
    std::unique_ptr<NativeConnectAISheet> sheet;
    int changes = 0;
    std::vector<QString> alerts;
};

TEST_F(ConnectAISheetFixture, theVariantFollowsTheStoredFlagAndTheModeItsStoredText) {
    NativeConnectAISheet& off = make();
    EXPECT_EQ(off.title(), "Connect your AI");
    EXPECT_EQ(off.closeButton().title(), "Not Now");
    EXPECT_EQ(off.primaryButton().title(), "Allow Your AI…");
    EXPECT_EQ(off.primaryButton().treatment(), ButtonTreatment::primary);
    EXPECT_EQ(off.commandText().toStdString(), studioAICommandLine(studioAIExecutablePath()));

    model->setStateValue("native:studio-ai-enabled", true);
    NativeConnectAISheet& on = make();
    EXPECT_EQ(on.title(), "Your AI is connected");
    EXPECT_EQ(on.closeButton().title(), "Done");
    EXPECT_EQ(on.primaryButton().title(), "Turn Off");
    EXPECT_EQ(on.primaryButton().treatment(), ButtonTreatment::quiet);

    // Just the exact string "free" selects the free mode. A null, another case such as "Free" and
    // a value of another type such as 3 all fall back to guided, without an error.
    const std::vector<std::pair<nlohmann::json, bool>> modes = {
        {nlohmann::json(), false}, {"guided", false}, {"Free", false}, {3, false}, {"free", true}};
    for (const auto& [stored, free] : modes) {
        model->setStateValue("native:studio-ai-mode", stored);
        NativeConnectAISheet& shown = make();
        EXPECT_EQ(shown.freeButton().isChecked(), free) << stored.dump();
        EXPECT_EQ(shown.guidedButton().isChecked(), !free) << stored.dump();
    }
}

// The sheet's window is named after the program, and its command line breaks only at blanks, whatever
// the width: "--mcp" and a hyphenated name never start a line, and the tool tip holds it whole.
TEST_F(ConnectAISheetFixture, theWindowHasTheProgramsNameAndTheCommandBreaksOnlyAtBlanks) {
    NativeConnectAISheet& shown = make();
    EXPECT_EQ(shown.sheet().windowTitle(), "ZAV Vorlek");
    const NativeLabel& command = shown.commandLabel();
    EXPECT_EQ(command.lineBreakMode(), LineBreakMode::spaceWrap);
    EXPECT_EQ(command.toolTip(), shown.commandText());

    // A separate label with the command's font and break mode takes a fixed path, so the result
    // doesn't depend on where the test program lies. The path has a blank inside its quotes and
    // hyphens inside its words, the places where a line might break.
    NativeLabel label;
    label.setFont(command.font());
    label.setLineBreakMode(LineBreakMode::spaceWrap);
    const QString path = QStringLiteral("'/home/ada/Sound tools/zav-library/bin/zav-library' --mcp");
    label.setText(path);
    const qreal wide = QFontMetricsF(label.font()).horizontalAdvance(path);
    bool brokeInside = false;
    // Runs from widths too narrow for the longest word to a little past the whole text, so cut
    // words, breaks at blanks and the single line all occur.
    for (int width = 60; width <= static_cast<int>(wide) + 20; width += 3) {
        const QStringList lines = label.displayedLines(width);
        SCOPED_TRACE(lines.join(QStringLiteral(" | ")).toStdString());
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.back().endsWith(QStringLiteral("--mcp")));
        EXPECT_EQ(lines.filter(QStringLiteral("mcp")).size(), 1) << "\"--mcp\" stays whole on one line";
        // The path's words fit from this width on: every break is then a blank of the text.
        if (width >= QFontMetricsF(label.font()).horizontalAdvance(QStringLiteral("tools/zav-library/bin/zav-library'")) + 6) {
            // Joining with one blank per break gives the path back only if each break took the
            // place of exactly one blank. A break after a hyphen would add a blank that the path
            // doesn't have.
            EXPECT_EQ(lines.join(QLatin1Char(' ')), path);
        } else {
            // A word wider than a line is cut where the line ends; no character is lost.
            EXPECT_EQ(lines.join(QString()).remove(QLatin1Char(' ')), QString(path).remove(QLatin1Char(' ')));
            // The text has three words separated by blanks, so breaks at blanks alone give at most
            // three lines. A fourth line proves that a word was cut.
            brokeInside = brokeInside || lines.size() > 3;
        }
    }
    // Without this check the loop could pass without ever having cut a word, for instance with a
    // very narrow font.
    EXPECT_TRUE(brokeInside) << "narrow widths cut a word that is wider than a line";
}

TEST_F(ConnectAISheetFixture, returnAndEscapeAnswerTheVariantsButtons) {
    NativeConnectAISheet& off = make();
    off.sheet().show();
    press(Qt::Key_Escape); // Not Now
    EXPECT_FALSE(off.sheet().isVisible());
    model->setStateValue("native:studio-ai-enabled", true);
    NativeConnectAISheet& on = make();
    on.sheet().show();
    press(Qt::Key_Escape); // no Escape button: the sheet stays
    EXPECT_TRUE(on.sheet().isVisible());
    press(Qt::Key_Return); // Done
    EXPECT_FALSE(on.sheet().isVisible());
    EXPECT_TRUE(enabled());
    // Closing by Not Now or Done changes nothing, so the callback that reports a change must stay
    // silent.
    EXPECT_EQ(changes, 0);
}

TEST_F(ConnectAISheetFixture, choosingAModeStoresAndWritesItAtOnceWithoutOnChange) {
    NativeConnectAISheet& shown = make();
    shown.freeButton().click();
    EXPECT_TRUE(shown.freeButton().isChecked());
    EXPECT_FALSE(shown.guidedButton().isChecked());
    EXPECT_EQ(storedStudioAIMode(model->state()), "free");
    // The server was never started here: choosing a mode writes it to the exchange folder as well
    // as to the model, even while the AI is off.
    EXPECT_TRUE(isStudioMCPFreeMode(exchange.path()));
    shown.guidedButton().click();
    EXPECT_FALSE(shown.freeButton().isChecked());
    EXPECT_EQ(storedStudioAIMode(model->state()), "guided");
    EXPECT_FALSE(isStudioMCPFreeMode(exchange.path()));
    shown.closeButton().click(); // Not Now keeps the mode
    EXPECT_EQ(storedStudioAIMode(model->state()), "guided");
    EXPECT_EQ(changes, 0);
}

TEST_F(ConnectAISheetFixture, theConfirmationCountsDownAndOnlyThenAllowsReturn) {
    NativeConnectAISheet& shown = make();
    shown.sheet().show();
    press(Qt::Key_Return); // Return: "Allow Your AI…"
    ASSERT_TRUE(shown.confirmLayer());
    // An unchanged generation shows that the second call joined the running countdown instead of
    // starting another beside it.
    const int generation = shown.countdownGeneration();
    shown.showConfirmation(); // a second click: one confirmation, one countdown
    EXPECT_EQ(shown.countdownGeneration(), generation);
    EXPECT_EQ(shown.countdownLabel()->text(), "Allow in 3…");
    EXPECT_FALSE(shown.allowButton()->isEnabled());
    EXPECT_FALSE(shown.primaryButton().isEnabled());
    EXPECT_FALSE(shown.copyCommandButton().isEnabled());
    // The confirmation is up but its Allow button is still disabled, so this Return must neither
    // allow nor reach the button underneath.
    press(Qt::Key_Return);
    EXPECT_FALSE(enabled()) << "Return is inert while counting down";
    queue.advance(1.0);
    EXPECT_EQ(shown.countdownLabel()->text(), "Allow in 2…");

    // Cancel after 2 s, then again: the countdown starts at 3 and the old step changes nothing.
    queue.advance(1.0);
    EXPECT_EQ(shown.countdownLabel()->text(), "Allow in 1…");
    // Cancelling two seconds in leaves the old countdown's last step one second away, which is
    // what the restart below has to survive.
    press(Qt::Key_Escape);
    EXPECT_FALSE(shown.confirmLayer());
    EXPECT_TRUE(shown.primaryButton().isEnabled());
    shown.primaryButton().click();
    EXPECT_EQ(shown.countdownLabel()->text(), "Allow in 3…");
    // The cancelled step would fall due in this same second. If it still counted, the label would
    // already read "Allow in 1…" instead of "Allow in 2…".
    queue.advance(1.0);
    EXPECT_EQ(shown.countdownLabel()->text(), "Allow in 2…");
    // Together with the second before, this makes the full three: the label empties and Return now
    // answers Allow.
    queue.advance(2.0);
    EXPECT_EQ(shown.countdownLabel()->text(), "");
    EXPECT_TRUE(shown.allowButton()->isEnabled());

    press(Qt::Key_Return);
    EXPECT_TRUE(enabled());
    EXPECT_TRUE(server.isRunning());
    EXPECT_TRUE(readStudioMCPToken(exchange.path()));
    EXPECT_FALSE(isStudioMCPFreeMode(exchange.path())) << "the mode file says guided";
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(shown.sheet().isVisible());
}

TEST_F(ConnectAISheetFixture, aServerThatCannotStartLeavesAIOffWithAnAlert) {
    TemporaryFolder base;
    // A Unix domain socket address holds only about a hundred bytes of path, so a socket below a
    // folder name of 120 characters can't be bound. The name is still short enough for the folder
    // itself to be created.
    const auto deep = base.path() / std::string(120, 'x');
    std::filesystem::create_directory(deep);
    StudioMCPServer unusable(queue, deep);
    NativeConnectAISheet& shown = make(unusable);
    shown.sheet().show();
    shown.showConfirmation();
    // One advance runs through all three countdown steps and enables the Allow button.
    queue.advance(3.0);
    shown.allowButton()->click();
    EXPECT_EQ(alerts, std::vector<QString>{"Your AI can't connect yet"});
    EXPECT_FALSE(enabled());
    // After the failure the confirmation is gone but the sheet stays open, so the person can try
    // again from the first button.
    EXPECT_FALSE(shown.confirmLayer());
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(shown.sheet().isVisible());
    press(Qt::Key_Return);
    EXPECT_TRUE(shown.confirmLayer()) << "Return answers Allow Your AI… again";
}

TEST_F(ConnectAISheetFixture, turningOffStopsTheServerAndKeepsTheMode) {
    model->setStateValue("native:studio-ai-enabled", true);
    writeStudioMCPMode(exchange.path(), "free");
    // Started by hand so that there is a running server, with its socket and token files, for the
    // button to stop.
    ASSERT_TRUE(server.start());
    NativeConnectAISheet& shown = make();
    shown.sheet().show();
    shown.primaryButton().click();
    EXPECT_FALSE(enabled());
    EXPECT_FALSE(server.isRunning());
    EXPECT_FALSE(std::filesystem::exists(exchange.path() / kStudioMCPSocketFile));
    EXPECT_FALSE(std::filesystem::exists(exchange.path() / kStudioMCPTokenFile));
    // Turning off removes the socket and the token, but the mode file stays, so the choice of free
    // mode outlasts it.
    EXPECT_TRUE(isStudioMCPFreeMode(exchange.path()));
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(shown.sheet().isVisible());
}

TEST_F(ConnectAISheetFixture, copyingPutsTheTextOnTheClipboardAndSaysSoForAMoment) {
    NativeConnectAISheet& shown = make();
    shown.copyCommandButton().click();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), studioAICommandLine(studioAIExecutablePath()));
    EXPECT_EQ(shown.copyCommandButton().title(), "Copied");
    // The two advances bracket the moment: the title still reads "Copied" after 1.4 s and is back
    // to normal after 1.6 s.
    queue.advance(1.4);
    EXPECT_EQ(shown.copyCommandButton().title(), "Copied");
    queue.advance(0.2);
    EXPECT_EQ(shown.copyCommandButton().title(), "Copy Command");
    shown.copySetupButton().click();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), studioAISetupText(studioAIExecutablePath()));
    EXPECT_EQ(changes, 0);
}

TEST_F(ConnectAISheetFixture, oneSheetAtATimeAndNoneWithoutAWindow) {
    QWidget window;
    window.resize(700, 600);
    NativeConnectAISheet::Services services{*model, server, queue, {}};
    NativeConnectAISheet::open(nullptr, services, [] {});
    EXPECT_FALSE(NativeConnectAISheet::current());
    NativeConnectAISheet::open(&window, services, [] {});
    NativeConnectAISheet* first = NativeConnectAISheet::current();
    ASSERT_TRUE(first);
    NativeConnectAISheet::open(&window, services, [] {});
    // The second call leaves the open sheet in place; it neither replaces it nor stacks another on
    // top.
    EXPECT_EQ(NativeConnectAISheet::current(), first);
    first->closeSheet();
    EXPECT_FALSE(NativeConnectAISheet::current());
    test::runPostedEvents();
    // Qt holds objects passed to deleteLater() until control returns to an event loop, so their
    // deletion is delivered by hand here, while the window still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The sheet as the person sees it, light and dark: not connected, the countdown, connected.
TEST_F(ConnectAISheetFixture, rendersTheSheetLightAndDark) {
    std::vector<QImage> cells;
    for (const auto mode : {NativePalette::Mode::light, NativePalette::Mode::dark}) {
        NativePalette::setMode(mode);
        // The light pass ends with the flag set, so it has to be cleared before the dark pass can
        // show the unconnected variant.
        model->setStateValue("native:studio-ai-enabled", false);
        NativeConnectAISheet& off = make();
        off.sheet().show();
        test::runPostedEvents();
        cells.push_back(off.sheet().grab().toImage());
        off.showConfirmation();
        test::advanceAnimations(400);
        // One second into the countdown, so the picture shows "Allow in 2…".
        queue.advance(1.0);
        test::runPostedEvents();
        cells.push_back(off.sheet().grab().toImage());
        model->setStateValue("native:studio-ai-enabled", true);
        NativeConnectAISheet& on = make();
        on.sheet().show();
        test::runPostedEvents();
        cells.push_back(on.sheet().grab().toImage());
    }
    // The palette's mode is global and would otherwise stay dark for the tests that follow.
    NativePalette::setMode(NativePalette::Mode::system);
    int width = 0;
    int height = 0;
    // Cells 0 to 2 are the light pictures and 3 to 5 the dark ones in the same order, so i + 3 is
    // the dark partner of i. Column widths come from the light row, the row height from the
    // tallest of all six.
    for (std::size_t i = 0; i < 3; ++i) {
        width += cells[i].width() + 20;
        height = std::max({height, cells[i].height(), cells[i + 3].height()});
    }
    // Every gap and margin is 20 pixels. Three cells of 520 would give 3 × 540 + 20 = 1640 across;
    // the 60 in the height is the top margin, the gap between the rows and the bottom margin.
    QImage image(width + 20, 2 * height + 60, QImage::Format_RGB32);
    image.fill(QColor("#808080"));
    QPainter painter(&image);
    int x = 20;
    for (std::size_t i = 0; i < 3; ++i) {
        painter.drawImage(x, 20, cells[i]);
        painter.drawImage(x, 40 + height, cells[i + 3]);
        x += cells[i].width() + 20;
    }
    painter.end();
    // grab() returns device pixels, so this width holds at a device pixel ratio of 1.
    EXPECT_EQ(cells[0].width(), 520);
    ASSERT_TRUE(image.save(QDir(QCoreApplication::applicationDirPath()).filePath("connect-ai-sheet.png")));
}

} // namespace
} // namespace zav
