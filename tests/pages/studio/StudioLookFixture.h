#pragma once

// The Studio page drawn for a person to look at: each `capture` takes the window in the light and in the
// dark appearance; `save` writes them side by side, one state a row, and each shot alone.
#include "StudioPageFixture.h"

#include "design/NativePalette.h"
#include "design/SystemAccessibility.h"

#include <QCoreApplication>
#include <QBoxLayout>
#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

#include <vector>

namespace zav::testing {

class StudioLookFixture : public StudioPageFixture {
protected:
    void TearDown() override {
        SystemAccessibility::shared().setReduceMotion(false);
        NativePalette::setMode(savedMode_);
        StudioPageFixture::TearDown();
    }
    // The page shown in a window of its own, its header host above it inset as in the window's header.
    void showWithHeader(NativeStudioController& studio, int width, int height) {
        window = std::make_unique<QWidget>();
        window->setAutoFillBackground(true);
        auto* rows = new QVBoxLayout(window.get());
        rows->setContentsMargins(0, 8, 0, 0);
        auto* header = new QHBoxLayout;
        header->setContentsMargins(16, 0, 16, 0);
        header->addWidget(studio.headerActions());
        rows->addLayout(header);
        rows->addWidget(&studio.view(), 1);
        window->resize(width, height);
        test::showActive(*window);
    }
    // The page made without motion, shown at `width` × `height` with its header, and built.
    NativeStudioController& composedWithoutMotion(int width, int height) {
        SystemAccessibility::shared().setReduceMotion(true);
        reduceMotion = true;
        NativeStudioController& studio = make();
        showWithHeader(studio, width, height);
        queue.runPending();
        queue.advance(0.2);
        drain();
        return studio;
    }
    // `view` as drawn in the light and in the dark appearance.
    void captureView(QWidget& view) {
        for (const NativePalette::Mode mode : {NativePalette::Mode::light, NativePalette::Mode::dark}) {
            NativePalette::setMode(mode);
            NativePalette::repaintAllWindows();
            test::runPostedEvents();
            shots_.push_back(view.grab().toImage());
        }
        NativePalette::setMode(NativePalette::Mode::light);
        NativePalette::repaintAllWindows();
        test::runPostedEvents();
    }
    // The window as drawn in the light and in the dark appearance.
    void capture() { captureView(*window); }
    void save(const QString& name) const {
        QSize shot;
        for (const QImage& each : shots_) {
            shot = shot.expandedTo(each.size());
        }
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

} // namespace zav::testing
