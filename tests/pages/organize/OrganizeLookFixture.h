#pragma once

// The Organize page for pictures: the palette mode each test sets is put back afterwards, and frames
// are the window as drawn once posted events ran.
#include "OrganizePageFixture.h"

#include <QImage>

namespace zav::testing {

class OrganizeLookFixture : public OrganizePageFixture {
protected:
    void TearDown() override {
        NativePalette::setMode(savedMode);
        NativePalette::repaintAllWindows();
        OrganizePageFixture::TearDown();
    }

    // The window as drawn now, after `animationMilliseconds` of its animations.
    QImage frame(int animationMilliseconds = 0) {
        test::runPostedEvents();
        if (animationMilliseconds > 0) {
            test::advanceAnimations(animationMilliseconds);
        }
        return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    const NativePalette::Mode savedMode = NativePalette::mode();
};

} // namespace zav::testing
