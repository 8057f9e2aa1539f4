// The voice page as a person sees it, written to voice-page.png beside the test program: on the left the
// page with the fake engine (a script, settings, a preset sample being prepared, three generated voices,
// one of them playing), on the right the shipped build's page with its message; light above, dark below.
// Each page has its heading (the window's header action) drawn above it.
#include "VoicePageFixture.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeSlider.h"
#include "controls/text/NativeScriptTextView.h"
#include "design/NativePalette.h"
#include "pages/voice/NativeVoiceHero.h"
#include "pages/voice/NativeVoiceHistoryTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPainter>

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

class VoicePageLook : public VoicePageFixture {
protected:
    void TearDown() override {
        NativePalette::setMode(savedMode);
        NativePalette::repaintAllWindows();
        VoicePageFixture::TearDown();
    }

    // The page with its heading above it, and on the right of the heading the notice the window shows
    // for the page's last announced message, when there is one.
    QImage shot(NativeVoiceController& controller, const QString& notice = QString()) {
        controller.view().update();
        settle();
        test::advanceAnimations(600);
        queue.advance(1);
        settle();
        controller.placeHistoryCells();
        const QImage page = controller.view().grab().toImage().convertToFormat(QImage::Format_RGB32);
        NativeVoiceHero& hero = controller.hero();
        hero.resize(std::max(hero.sizeHint().width(), 320), 28);
        const QImage heading = hero.grab().toImage();
        QImage sheet(page.width(), page.height() + 40, QImage::Format_RGB32);
        sheet.fill(NativePalette::windowBackground().resolve());
        QPainter painter(&sheet);
        painter.drawImage(24, 6, heading);
        painter.drawImage(0, 40, page);
        if (!notice.isEmpty()) {
            painter.setRenderHint(QPainter::Antialiasing);
            QFont font = painter.font();
            font.setPixelSize(12);
            painter.setFont(font);
            const int width = QFontMetrics(font).horizontalAdvance(notice) + 24;
            const QRectF toast(page.width() - width - 24, 6, width, 28);
            painter.setPen(NativePalette::cardBorder().resolve());
            painter.setBrush(NativePalette::elevatedFill().resolve());
            painter.drawRoundedRect(toast, 10, 10);
            painter.setPen(NativePalette::textPrimary().resolve());
            painter.drawText(toast, Qt::AlignCenter, notice);
        }
        return sheet;
    }

    const NativePalette::Mode savedMode = NativePalette::mode();
};

TEST_F(VoicePageLook, rendersTheFakeAndTheShippedPageLightAndDark) {
    // The shipped build's page over a library without voices: its list shows why nothing can be made.
    auto shipped = std::make_unique<NativeVoiceController>(*model, queue, pageServices(true));
    shipped->view().resize(1000, 680);
    test::showActive(shipped->view());
    driveVoiceJob(queue, shipped->samples().modelTask());
    settle();
    EXPECT_EQ(shipped->hero().title().text(), "Voice model unavailable");

    addVoice("Imports/Voice Designer/Gate 12 now boarding.wav", 3.4, true, std::chrono::hours(3));
    addVoice("Imports/Voice Designer/Platform change.wav", 5.12, true, std::chrono::hours(2));
    addVoice("Imports/Voice Designer/Welcome aboard.wav", 2.05, false, std::chrono::hours(1));
    makePage(false, 1000, 680);
    NativeVoiceController& fake = *page;
    fake.pageModel().setName("Gate 12 final call");
    fake.speedSlider()->setValueByUser(1.1);
    // The preset's sample is being prepared (held), and the middle voice plays.
    ASSERT_FALSE(held.files.empty());
    const QModelIndex playing = fake.historyTable()->model()->index(1, 0);
    fake.historyTable()->selectionModel()->select(playing, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    fake.playHistoryItem(fake.history().generated()[1].id);

    std::vector<QImage> rows;
    for (const auto mode : {NativePalette::Mode::light, NativePalette::Mode::dark}) {
        NativePalette::setMode(mode);
        NativePalette::repaintAllWindows();
        const QImage left = shot(fake);
        const QImage right = shot(*shipped, shipped->messageLabel()->text());
        QImage row(left.width() + right.width() + 8, std::max(left.height(), right.height()), QImage::Format_RGB32);
        row.fill(Qt::gray);
        QPainter painter(&row);
        painter.drawImage(0, 0, left);
        painter.drawImage(left.width() + 8, 0, right);
        rows.push_back(row);
    }
    QImage sheet(rows[0].width(), rows[0].height() + rows[1].height() + 8, QImage::Format_RGB32);
    sheet.fill(Qt::gray);
    QPainter painter(&sheet);
    painter.drawImage(0, 0, rows[0]);
    painter.drawImage(0, rows[0].height() + 8, rows[1]);
    painter.end();
    ASSERT_TRUE(sheet.save(QDir(QCoreApplication::applicationDirPath()).filePath("voice-page.png")));

    held.gates[0].complete(true);
    settle();
    shipped.reset();
}

} // namespace
} // namespace zav::testing
