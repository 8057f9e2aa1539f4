#include "delivery/views/EditorDestinationIcons.h"
#include "delivery/views/EditorDestinationButton.h"

#include "design/NativeIcons.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

namespace zav {
namespace {

using Destination = NativeEditorDestination;

// The alpha of the icon's pixel at design point (x, y), y-up as the marks are designed.
int alphaAt(const QImage& icon, qreal x, qreal y) {
    const qreal ratio = icon.devicePixelRatio();
    return qAlpha(icon.pixel(int(x * ratio), int((24 - y) * ratio)));
}

QString nameOf(Destination destination) {
    return QString::fromUtf8(displayName(destination).data(), qsizetype(displayName(destination).size()));
}

TEST(EditorDestinationIconsTest, eachIconIsMadeOnceAsABlackTemplateWithTheEditorsName) {
    for (const Destination destination : kEditorDestinations) {
        const QImage& icon = editorDestinationIcon(destination);
        EXPECT_EQ(&icon, &editorDestinationIcon(destination));
        EXPECT_EQ(icon.deviceIndependentSize(), QSizeF(24, 24));
        EXPECT_EQ(icon.devicePixelRatio(), 2);
        EXPECT_EQ(icon.text("Description"), nameOf(destination));
        bool inked = false;
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x) {
                const QRgb pixel = icon.pixel(x, y);
                if (qAlpha(pixel) > 0) {
                    inked = true;
                    EXPECT_EQ(qRed(pixel) + qGreen(pixel) + qBlue(pixel), 0)
                        << nameOf(destination).toStdString();
                }
            }
        }
        EXPECT_TRUE(inked) << nameOf(destination).toStdString();
    }
}

TEST(EditorDestinationIconsTest, theMarksAreDrawnYUpAsDesigned) {
    const QImage ae = makeEditorDestinationIcon(Destination::afterEffects, 4);
    EXPECT_GT(alphaAt(ae, 2, 12), 200); // the outline's left side
    EXPECT_EQ(alphaAt(ae, 0.5, 12), 0);
    EXPECT_EQ(alphaAt(ae, 4, 20), 0); // inside the outline, above the letters
    const QImage pr = makeEditorDestinationIcon(Destination::premiere, 4);
    EXPECT_NE(ae, pr); // the letters differ

    // Final Cut Pro: the board at the bottom (y 3…15), the slanted clapper above it with three gaps.
    const QImage clapper = makeEditorDestinationIcon(Destination::finalCut, 4);
    EXPECT_GT(alphaAt(clapper, 12, 6), 200);
    EXPECT_EQ(alphaAt(clapper, 12, 1), 0);
    EXPECT_GT(alphaAt(clapper, 10, 18.3), 200);  // the clapper bar between two gaps
    EXPECT_LT(alphaAt(clapper, 12.5, 18.8), 60); // the middle gap erased from the bar

    // CapCut: the two horizontal strokes at y 19 and y 6; nothing at the middle of the top edge above them.
    const QImage bow = makeEditorDestinationIcon(Destination::capCut, 4);
    EXPECT_GT(alphaAt(bow, 6, 19), 200);
    EXPECT_GT(alphaAt(bow, 18, 6), 200);
    EXPECT_EQ(alphaAt(bow, 12, 23), 0);

    // DaVinci Resolve: a disc with three holes, one straight above the centre and two below.
    const QImage wheel = makeEditorDestinationIcon(Destination::resolve, 4);
    EXPECT_GT(alphaAt(wheel, 12, 3), 200);
    EXPECT_EQ(alphaAt(wheel, 12, 17), 0);     // the upper hole
    EXPECT_EQ(alphaAt(wheel, 7.67, 9.5), 0);  // the lower left hole
    EXPECT_EQ(alphaAt(wheel, 16.33, 9.5), 0); // the lower right hole
    EXPECT_GT(alphaAt(wheel, 12, 9.5), 200);  // between the lower holes
}

TEST(EditorDestinationButtonTest, choicesAreTheNamesAndIconsInTheGivenOrder) {
    std::vector<Destination> chosen;
    const std::vector<Destination> offered = {Destination::resolve, Destination::afterEffects,
                                              Destination::capCut};
    std::unique_ptr<NativeMenuButton> button = makeEditorDestinationButton(
        "Direct Drop\u2026", offered, [&](Destination d) { chosen.push_back(d); });
    EXPECT_EQ(button->title(), QString("Direct Drop\u2026"));
    EXPECT_EQ(button->choices(), (std::vector<QString>{"DaVinci Resolve", "After Effects", "CapCut"}));
    ASSERT_EQ(button->choiceImages().size(), 3u);
    EXPECT_EQ(button->choiceImages()[0].cacheKey(), editorDestinationIcon(Destination::resolve).cacheKey());
    const QList<QAction*> items = button->choicesMenu().actions();
    ASSERT_EQ(items.size(), 3);
    button->choose(items[2]);
    button->choose(items[0]);
    EXPECT_EQ(chosen, (std::vector<Destination>{Destination::capCut, Destination::resolve}));
}

// The five icons at 24 points, tinted in the primary text colour and in the accent, on the window
// background in light (above) and dark (below), each under its name; written as editor-icons.png (2×)
// and editor-icons-1x.png for a person to look at.
TEST(EditorDestinationIconsTest, sheet) {
    constexpr int cell = 120;
    constexpr int rowHeight = 44;
    const int halfHeight = 2 * rowHeight + 28;
    const QSize logical(cell * int(kEditorDestinations.size()), 2 * halfHeight);
    const NativePalette::Mode savedMode = NativePalette::mode();
    for (const int ratio : {2, 1}) {
        QImage sheet(logical * ratio, QImage::Format_ARGB32_Premultiplied);
        sheet.setDevicePixelRatio(ratio);
        QPainter painter(&sheet);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int side = 0; side < 2; ++side) {
            NativePalette::setMode(side == 0 ? NativePalette::Mode::light : NativePalette::Mode::dark);
            const Appearance appearance = NativePalette::currentAppearance();
            const int top = side * halfHeight;
            painter.fillRect(QRect(0, top, logical.width(), halfHeight),
                             NativePalette::windowBackground().resolve(appearance));
            const std::array<QColor, 2> tints = {NativePalette::textPrimary().resolve(appearance),
                                                 NativePalette::accent().resolve(appearance)};
            for (std::size_t index = 0; index < kEditorDestinations.size(); ++index) {
                const Destination destination = kEditorDestinations[index];
                const int left = int(index) * cell;
                for (std::size_t row = 0; row < tints.size(); ++row) {
                    const QImage icon = makeEditorDestinationIcon(destination, ratio);
                    painter.drawImage(
                        QRectF(left + (cell - 24) / 2.0, top + 10 + int(row) * rowHeight, 24, 24),
                        drawTintedImage(icon, tints[row]));
                }
                painter.setPen(NativePalette::textSecondary().resolve(appearance));
                painter.setFont(fontForTextStyle(TextStyle::caption1));
                painter.drawText(QRect(left, top + 2 * rowHeight, cell, 24), Qt::AlignCenter,
                                 nameOf(destination));
            }
        }
        painter.end();
        const QString file = ratio == 2 ? "editor-icons.png" : "editor-icons-1x.png";
        EXPECT_TRUE(sheet.save(QDir(QCoreApplication::applicationDirPath()).filePath(file)));
    }
    NativePalette::setMode(savedMode);
}

} // namespace
} // namespace zav
