/*
 * Draws three dialog scenes one below the other, each in its own block, so that its window and
 * dialog are destroyed before the next scene starts. Each scene is shown, brought to the wanted
 * moment, rendered through the caller's painter and recorded as a cell. The menu code is pointed
 * at a local manual queue for the whole run and detached from it at the end.
 */
#include "InterfaceSheetDialogs.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeHoldButton.h"
#include "controls/dialogs/NativeAlertPanel.h"
#include "controls/dialogs/NativeInlineDialog.h"
#include "controls/menus/NativeMenuSupport.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "platform/ManualMainQueue.h"

#include "QtTestSupport.h"

#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace zav::test {
namespace {

constexpr int kDialogHeight = 300;
constexpr int kPromptHeight = 240;
constexpr int kPanelHeight = 300;

// A window with a few rows of content the dialogs sit over.
class SheetWindow final : public QWidget {
public:
    SheetWindow(int width, int height) {
        setGeometry(100, 100, width, height);
        // The last label spans 256 to 276, which fits the 300-high window. In the 240-high prompt
        // window the seventh label is cut off and the eighth lies outside.
        for (int row = 0; row < 8; ++row) {
            auto* label = new NativeLabel(QString("Sound %1.wav").arg(row + 1), this);
            label->setGeometry(20, 60 + row * 28, 300, 20);
        }
    }

protected:
    // The scenes are rendered with DrawChildren alone, without DrawWindowBackground, so the window
    // has to fill its own background here.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(),
                         NativePalette::windowBackground().resolve(NativePalette::currentAppearance()));
    }
};

} // namespace

int dialogSheetHeight() {
    // The 32 is four gaps of 8: above, between the three scenes and below, 872 in all.
    return kDialogHeight + kPromptHeight + kPanelHeight + 32;
}

void drawDialogSheet(QPainter& painter, const QRect& area, std::vector<std::pair<QString, QRect>>& cells) {
    ManualMainQueue queue;
    // The menu code keeps a pointer to a local, so it must be reset before this function returns.
    setMenuQueue(&queue);
    const int width = area.width() - 16;
    // y already includes the area's top, so the cells below need no translation.
    int y = area.top() + 8;

    {
        SheetWindow window(width, kDialogHeight);
        test::showActive(window);
        NativeAlert alert;
        alert.messageText = "Delete “Kick 04.wav”?";
        alert.informativeText = "The sound moves to the Trash and leaves every pool it was in.";
        alert.addButton("Delete");
        alert.addButton("Cancel");
        NativeInlineDialog dialog(alert, window, nullptr);
        dialog.open();
        // Lets the opening animation run before the hold begins, so that the next step advances
        // the hold from its start.
        test::advanceAnimations(400);
        dialog.holdButton()->beginHold();
        test::advanceAnimations(600); // half way through the 1.2 s hold
        window.render(&painter, QPoint(area.left() + 8, y), QRegion(), QWidget::DrawChildren);
        cells.emplace_back("dialog mid-hold", QRect(area.left() + 8, y, width, kDialogHeight));
        dialog.finish(1);
    }
    y += kDialogHeight + 8;

    {
        SheetWindow window(width, kPromptHeight);
        auto* anchor = new NativeButton("New Pool", QString("plus"), {}, &window);
        anchor->setGeometry(20, 16, 120, 32);
        test::showActive(window);
        NativeAlert alert;
        alert.messageText = "New pool";
        alert.informativeText = "Give the pool a short name.";
        auto* field = new QLineEdit("Drums");
        field->setGeometry(0, 0, 360, 24);
        alert.accessory = field;
        alert.addButton("Save");
        alert.addButton("Cancel");
        NativeInlineDialog prompt(alert, window, anchor);
        prompt.open();
        test::advanceAnimations(400);
        window.render(&painter, QPoint(area.left() + 8, y), QRegion(), QWidget::DrawChildren);
        cells.emplace_back("prompt at its anchor", QRect(area.left() + 8, y, width, kPromptHeight));
        prompt.finish(1);
    }
    y += kPromptHeight + 8;

    {
        NativeAlert alert;
        alert.messageText = "Import 12 sounds?";
        alert.informativeText = "They are copied into the library folder.";
        auto* options = new QWidget;
        auto* layout = new QVBoxLayout(options);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(makeWrappingLabel("Folder in the library", TextStyle::body, true).release());
        layout->addWidget(new QLineEdit("Imported"));
        options->resize(360, 64);
        alert.accessory = options;
        alert.addButton("Import");
        alert.addButton("Cancel");
        NativeAlertPanel panel(alert);
        panel.resize(panel.width(), kPanelHeight);
        // Has to be set before show(): the panel then counts as visible and gets its layout, but
        // no window appears on screen.
        panel.setAttribute(Qt::WA_DontShowOnScreen);
        panel.show();
        test::runPostedEvents();
        panel.render(&painter, QPoint(area.left() + 8, y), QRegion(), QWidget::DrawChildren);
        cells.emplace_back("fallback panel", QRect(area.left() + 8, y, panel.width(), kPanelHeight));
        panel.hide();
    }
    // Runs work still waiting in the queue while the queue is still attached and alive.
    queue.advance(1);
    test::runPostedEvents();
    setMenuQueue(nullptr);
}

} // namespace zav::test
