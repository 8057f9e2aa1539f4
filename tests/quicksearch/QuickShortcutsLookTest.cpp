/*
 * Draws one sheet of real widgets twice, once for each palette mode, and joins the two pictures
 * side by side into one image for a person to look at. SetUp opens the model and sets its state
 * values first, since the status views are built on that model. The render step then sets the
 * mode, builds and shows the sheet, starts recording and grabs the pixels last. The palette mode
 * is shared by the whole program, so it returns to system after each test.
 */
#include "BackgroundFakes.h"
#include "QtTestSupport.h"
#include "design/NativePalette.h"
#include "model/ModelFixture.h"
#include "quicksearch/NativeBackgroundStatusView.h"
#include "quicksearch/NativeShortcutRecorder.h"
#include "quicksearch/NativeStatusItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zav {
namespace {

using testing::FakeLoginItem;

// The recorder idle and recording, the status row ready and not at login, and the drawn tray icon,
// rendered light then dark into quick-shortcuts.png beside the test program.
class QuickShortcutsLook : public testing::ModelFixture {
protected:
    void SetUp() override {
        open();
        model->setStateValue("native:background-consent", 1);
        model->setStateValue("native:keep-running", true);
    }
    void TearDown() override {
        NativePalette::setMode(NativePalette::Mode::system);
        ModelFixture::TearDown();
    }

    QImage render(NativePalette::Mode mode) {
        // The mode is set before any widget exists, so nothing in the sheet is built under the
        // other appearance.
        NativePalette::setMode(mode);
        QWidget sheet;
        sheet.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&sheet);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(14);
        auto* idle =
            new NativeShortcutRecorder(NativeHotKey{40, NativeHotKey::kControl | NativeHotKey::kOption});
        auto* recording = new NativeShortcutRecorder(NativeHotKey::optionSpace());
        auto* recorders = new QHBoxLayout;
        recorders->setSpacing(14);
        recorders->addWidget(idle);
        recorders->addWidget(recording);
        recorders->addStretch();
        column->addLayout(recorders);
        FakeLoginItem ready;
        ready.reported = LoginItem::Status::enabled;
        FakeLoginItem missing;
        column->addWidget(new NativeBackgroundStatusView(*model, ready));
        column->addWidget(new NativeBackgroundStatusView(*model, missing));
        auto* icons = new QHBoxLayout;
        const bool dark = NativePalette::currentAppearance().dark;
        for (const qreal scale : {1.0, 2.0, 4.0}) {
            auto* icon = new QLabel;
            // The icon is drawn at twice the wanted scale and then marked with a pixel ratio of 2.
            // At scale 4 it is drawn at 8 and laid out at 4, with two pixels for each unit of
            // length.
            QImage image = NativeStatusItem::menuBarIcon(dark, scale * 2);
            image.setDevicePixelRatio(2);
            icon->setPixmap(QPixmap::fromImage(image));
            icons->addWidget(icon);
        }
        icons->addStretch();
        column->addLayout(icons);
        // A fixed size gives both renderings the same dimensions, which the test asserts before
        // joining them.
        sheet.resize(440, 240);
        NativePalette::paintWindowBackground(sheet);
        test::showActive(sheet);
        // Recording starts once the sheet is showing and active. The posted events run before the
        // grab, so that updates still waiting in the queue reach the picture.
        recording->startRecording();
        NativePalette::refreshViewTree(sheet);
        test::runPostedEvents();
        return sheet.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(QuickShortcutsLook, rendersLightAndDark) {
    const QImage light = render(NativePalette::Mode::light);
    const QImage dark = render(NativePalette::Mode::dark);
    ASSERT_EQ(light.size(), dark.size());
    QImage sheet(light.width() * 2, light.height(), QImage::Format_RGB32);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // image is saved.
        QPainter painter(&sheet);
        painter.drawImage(0, 0, light);
        painter.drawImage(light.width(), 0, dark);
    }
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath("quick-shortcuts.png");
    ASSERT_TRUE(sheet.save(path));
    // The two appearances differ where the background shows.
    EXPECT_NE(light.pixelColor(2, 2), dark.pixelColor(2, 2));
}

} // namespace
} // namespace zav
