#include "StudioPageFixture.h"

#include "controls/NativeInlineDialog.h"
#include "design/NativePalette.h"
#include "design/SystemAccessibility.h"
#include "studio/views/NativeStudioWrap.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

namespace zav::testing {
namespace {

class StudioStartLook : public StudioPageFixture {
protected:
    void TearDown() override {
        SystemAccessibility::shared().setReduceMotion(false);
        NativePalette::setMode(savedMode_);
        StudioPageFixture::TearDown();
    }
    // The window as drawn in the light and in the dark appearance.
    void capture() {
        for (const NativePalette::Mode mode : {NativePalette::Mode::light, NativePalette::Mode::dark}) {
            NativePalette::setMode(mode);
            NativePalette::repaintAllWindows();
            test::runPostedEvents();
            shots_.push_back(window->grab().toImage());
        }
        NativePalette::setMode(NativePalette::Mode::light);
        NativePalette::repaintAllWindows();
        test::runPostedEvents();
    }
    void save(const QString& name) const {
        const QSize shot = shots_.front().size();
        const int rows = static_cast<int>(shots_.size()) / 2;
        QImage sheet(QSize(shot.width() * 2 + 12, (shot.height() + 12) * rows),
                     QImage::Format_ARGB32_Premultiplied);
        sheet.fill(Qt::gray);
        QPainter painter(&sheet);
        for (std::size_t i = 0; i < shots_.size(); ++i) {
            painter.drawImage(QPoint(int(i % 2) * (shot.width() + 12), int(i / 2) * (shot.height() + 12)),
                              shots_[i]);
        }
        painter.end();
        const QDir folder(QCoreApplication::applicationDirPath());
        EXPECT_TRUE(sheet.save(folder.filePath(name)));
        // Each shot alone as well, at its own size, for a closer look.
        for (std::size_t i = 0; i < shots_.size(); ++i) {
            const QString shotName = QString(name)
                                         .replace(QStringLiteral(".png"), QStringLiteral("-%1-%2.png"))
                                         .arg(i / 2)
                                         .arg(i % 2 == 0 ? QStringLiteral("light") : QStringLiteral("dark"));
            EXPECT_TRUE(shots_[i].save(folder.filePath(shotName)));
        }
    }

    std::vector<QImage> shots_;
    const NativePalette::Mode savedMode_ = NativePalette::mode();
};

// The skeleton, Templates with the chips folded and unfolded and one group shown in full, and the close
// sheet, light and dark side by side: studio-start.png, for a person to look at.
TEST_F(StudioStartLook, rendersTheStartPageInItsStates) {
    SystemAccessibility::shared().setReduceMotion(true);
    reduceMotion = true;
    model->setStateValue("native:studio-start-section", "templates");
    NativeStudioController& studio = make();
    window = std::make_unique<QWidget>();
    window->setAutoFillBackground(true);
    auto* rows = new QVBoxLayout(window.get());
    rows->setContentsMargins(0, 8, 0, 0);
    // The header host sits in the window's header, inset from its edges.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 0, 16, 0);
    header->addWidget(studio.headerActions());
    rows->addLayout(header);
    rows->addWidget(&studio.view(), 1);
    window->resize(980, 620);
    test::showActive(*window);
    ASSERT_FALSE(studio.composed());
    capture(); // the placeholder

    queue.runPending();
    queue.advance(0.2);
    ASSERT_EQ(studio.skeleton(), nullptr);
    capture(); // Templates, chips folded

    studio.toggleMoreGroups();
    studio.toggleTemplateGroup(StudioKind::Section::interface);
    test::runPostedEvents();
    capture(); // chips unfolded, Interface in full

    studio.showStartSection(StudioChoices::StartSection::home);
    test::runPostedEvents();
    capture(); // Home, with the ways to start

    studio.openKindAsNewSound(StudioKind::all().front(), nullptr);
    StudioMix changed = studio.session().mix();
    changed.name = "Boom";
    changed.layers[0].level = 0.3;
    studio.session().replaceMix(changed);
    studio.confirmCloseStudio([](bool) {});
    ASSERT_NE(NativeInlineDialog::current(), nullptr);
    test::advanceAnimations(400);
    capture(); // the close sheet
    NativeInlineDialog::current()->finish(2);
    test::runPostedEvents();

    save(QStringLiteral("studio-start.png"));
}

} // namespace
} // namespace zav::testing
