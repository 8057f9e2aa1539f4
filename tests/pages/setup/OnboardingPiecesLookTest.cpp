/*
 * Draws the onboarding controls on one canvas in light and then dark mode, joins the two pictures
 * side by side and saves them as a PNG beside the test program. The practice object is made once
 * and serves both passes, so each pass lends its view to a temporary canvas and takes it back
 * before that canvas is destroyed. The other widgets are built anew in each pass and go with the
 * canvas. Besides the successful save only one pixel is compared, so other changes of look show
 * only in the saved sheet.
 */
#include "PracticeFixture.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeSwitch.h"
#include "controls/motion/NativeLayer.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "pages/settings/NativeSetupAutomationControl.h"
#include "pages/settings/NativeSetupPermissionRow.h"
#include "pages/setup/NativeShortcutKeyboard.h"
#include "quicksearch/NativeHotKey.h"

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPainter>

namespace zav::testing {
namespace {

// An editor that answers one permission code, for the control's three looks.
class OneEditorBackend final : public NativeAutomation::Backend {
public:
    // With no code the list of running applications is empty; with a code one editor is running
    // and gives that code as its answer.
    explicit OneEditorBackend(std::optional<int> code)
        : code_(code) {}
    std::vector<std::optional<std::string>> runningApplications() override {
        return code_ ? std::vector<std::optional<std::string>>{"com.adobe.PremierePro"}
                     : std::vector<std::optional<std::string>>{};
    }
    // Without a code this still returns 0, the same number as the allowed look, so only the empty
    // application list tells the two apart.
    int permissionCode(const std::string&) override { return code_.value_or(0); }
    // The completion is dropped, so a request through this backend stays unanswered; the test
    // presses nothing that would need it.
    void requestPermission(std::vector<std::string>, std::function<void(std::vector<int>)>) override {}
    bool openSettingsLink(const std::string&) override { return false; }
    std::optional<std::string> unavailableReason() const override { return std::nullopt; }

private:
    std::optional<int> code_;
};

// The switch on, off and disabled; the automation control's three looks and a permission row with its
// explanation open; the keyboard idle, held and recognised; the practice card with a sound playing.
class OnboardingPiecesLook : public PracticeFixture {
protected:
    // The palette mode is shared by the whole process and the last pass leaves it dark, so it is
    // put back before the next test.
    void TearDown() override {
        NativePalette::setMode(NativePalette::Mode::system);
        PracticeFixture::TearDown();
    }

    static NativeLabel* caption(const QString& text, QWidget& parent, QPoint at) {
        // The label is released from its smart pointer only after it has a parent, which then
        // deletes it.
        auto label = makeWrappingLabel(text, TextStyle::caption1, true);
        label->setParent(&parent);
        label->setGeometry(at.x(), at.y(), 480, 16);
        return label.release();
    }

    // Needs make() to have run, since the practice object is used without a check. The mode is set
    // before any widget is built, so colours read during construction already belong to it.
    QImage render(NativePalette::Mode mode) {
        NativePalette::setMode(mode);
        QWidget canvas;
        canvas.resize(1040, 1040);

        // Switches.
        caption("Switch: on, off, disabled", canvas, {24, 16});
        auto* on = new NativeSwitch(true, {}, &canvas);
        on->move(24, 40);
        auto* off = new NativeSwitch(false, {}, &canvas);
        off->move(78, 40);
        auto* disabled = new NativeSwitch(true, {}, &canvas);
        disabled->setEnabled(false);
        disabled->move(132, 40);

        // The automation control's looks.
        caption("Automation: not asked, refused, allowed", canvas, {260, 16});
        // Each control starts 24 points after the hinted width of the one before: a hint of 100
        // would move x from 260 to 384.
        int x = 260;
        for (const std::optional<int> code : {std::optional<int>(-1744), std::optional<int>(-1743), std::optional<int>(0)}) {
            auto* control = new NativeSetupAutomationControl(std::make_shared<OneEditorBackend>(code), &canvas);
            control->move(x, 36);
            control->resize(control->sizeHint());
            x += control->sizeHint().width() + 24;
        }

        // A permission row with its explanation open, on a card.
        auto* card = new NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::surfaceFill(), 16, false,
                                       false, &canvas);
        card->setBorderColour(NativePalette::cardBorder());
        card->setGeometry(24, 84, 560, 150);
        auto* row = new NativeSetupPermissionRow(
            QStringLiteral("clock"), QStringLiteral("Keep Quick search ready"),
            QStringLiteral("Closing the window or Ctrl+Q keeps a tray icon. Opens at login; previews stop."),
            QStringLiteral("This also opens the app at login. Use Quit Completely to exit, or change this in "
                           "Settings."),
            new NativeSwitch(true), card);
        // The explanation is opened before the row is measured, so that heightForWidth(560) counts
        // its text; the card then swaps its provisional height of 150 for the row's.
        row->toggleWhy();
        row->setGeometry(0, 0, 560, row->heightForWidth(560));
        card->resize(560, row->height());

        // The keyboard: idle, Option held, recognised.
        caption("Keyboard: idle, Option held, recognised (Ctrl+Shift)", canvas, {24, 250});
        const int keyboardY = 272;
        auto* idle = new NativeShortcutKeyboard(&canvas);
        idle->setGeometry(24, keyboardY, 460, 212);
        auto* held = new NativeShortcutKeyboard(&canvas);
        held->setGeometry(520, keyboardY, 460, 212);
        // The press goes straight to the keyboard, which needs no focus for it, and no release
        // follows, so the key stays held in the picture.
        held->trackEvent(QKeyEvent(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier));
        auto* recognised = new NativeShortcutKeyboard(&canvas);
        recognised->setGeometry(24, keyboardY + 232, 460, 212);
        recognised->setTargets(NativeShortcutKeyboard::targetKeys(NativeHotKey::kControl | NativeHotKey::kShift));
        recognised->markRecognized();
        // Without its fade a keyboard is drawn in its final state and not partway. One that has no
        // layer yet gives null and is passed over.
        for (NativeShortcutKeyboard* keyboard : {idle, held, recognised}) {
            if (NativeLayer* layer = NativeLayer::existing(*keyboard)) {
                layer->removeFadeTransition();
            }
        }

        // The practice card with its second sound playing.
        caption("Practice search, a sound playing", canvas, {520, 484});
        QWidget& practiceCard = practice->view();
        practiceCard.setParent(&canvas);
        practiceCard.setGeometry(520, 504, 500, practiceCard.sizeHint().height());
        practiceCard.show();
        practice->search(QString());
        // Rows count from zero, so this is the second one; the third sound of the usual folder has
        // no file to play.
        practice->table().selectRow(1);
        practice->play();

        canvas.show();
        QCoreApplication::processEvents();
        QImage image(canvas.size(), QImage::Format_ARGB32_Premultiplied);
        // DrawChildren alone leaves out the canvas's own background, and a new QImage holds
        // undefined pixels, so the window colour is filled in first.
        image.fill(NativePalette::windowBackground().resolve(NativePalette::currentAppearance()));
        canvas.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        practice->stopPlayback();
        practiceCard.hide();
        // The view goes back to having no parent before the canvas leaves scope; otherwise the
        // canvas would delete a widget that the practice object still uses in the next pass.
        practiceCard.setParent(nullptr);
        return image;
    }
};

TEST_F(OnboardingPiecesLook, rendersThePiecesLightAndDark) {
    writeUsualFolder();
    make();
    const QImage light = render(NativePalette::Mode::light);
    const QImage dark = render(NativePalette::Mode::dark);
    QImage sheet(light.width() + dark.width(), std::max(light.height(), dark.height()), QImage::Format_RGB32);
    sheet.fill(Qt::gray);
    QPainter painter(&sheet);
    painter.drawImage(0, 0, light);
    painter.drawImage(light.width(), 0, dark);
    painter.end();
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath("onboarding-pieces.png");
    ASSERT_TRUE(sheet.save(path));
    // The keyboard's plate differs between the appearances.
    EXPECT_NE(light.pixelColor(250, 275), dark.pixelColor(250, 275));
}

} // namespace
} // namespace zav::testing
