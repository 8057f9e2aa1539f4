/*
 * Follows an icon from its symbol name to its pixels: the name leads to a line icon file or to the
 * painter's own glyph, and the source is kept in a bounded cache. Images are compared pixel by
 * pixel with ones drawn by hand, or measured along one column where only the stroke matters. The
 * cache outlives a test, so those that count entries or depend on a fresh drawing clear it first.
 * The scale tests then check that an image can be drawn again from its source at another size or
 * pixel ratio, with its tint, mirror or gradient applied anew.
 */
#include "design/NativeIcons.h"
#include "design/NativeSymbols.h"

#include <QPainter>

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

namespace zav {
namespace {

// One file stands for the whole set. An incomplete installation passes here and shows up in the
// test that walks through every mapped name.
bool lineIconsInstalled() {
    return lucideIconFile("folder").has_value();
}

// Has to be a macro: GTEST_SKIP returns from the function it is written in, so inside a helper it
// would leave the helper and let the test run on. The caller supplies the closing semicolon.
#define SKIP_WITHOUT_LINE_ICONS()                                                                            \
    if (!lineIconsInstalled())                                                                               \
    GTEST_SKIP() << "lucide-static is not installed (scripts/setup installs it with npm)"

// Counts device pixels, not points, and leaves out faint edges with an alpha of 100 or less. An
// image of 24 points at ratio 2 has 48 × 48 = 2304 pixels to look at.
int inkedPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y).alpha() > 100 ? 1 : 0;
    return count;
}

TEST(NativeIcons, mapSendsNamesToIconFiles) {
    EXPECT_EQ(lucideIconName("trash.fill"), "trash-2");
    EXPECT_EQ(lucideIconName("studio.Motion"), "wind");
    EXPECT_EQ(lucideIconName("chevron.left"), "chevron-left");
    EXPECT_EQ(lucideIconName("doc.text"), std::nullopt);
    // The lookup is exact: `trash` has a line icon, but a capital letter is enough to find none.
    EXPECT_EQ(lucideIconName("Trash"), std::nullopt);
    EXPECT_EQ(lucideIconName("speaker.slash"), "volume-x");
    // Pins the length of the list, so adding or removing an icon name means changing this number
    // too.
    EXPECT_EQ(lucideIconNames().size(), 69u);
}

TEST(NativeIcons, everyMappedIconFileIsInstalledWithItsLicence) {
    SKIP_WITHOUT_LINE_ICONS();
    for (const QString& name : lucideIconNames())
        EXPECT_TRUE(lucideIconFile(name).has_value()) << name.toStdString();
    EXPECT_TRUE(std::filesystem::exists(lucideIconFolder() / "LICENSE"));
}

TEST(NativeIcons, everyImageIs24By24AndNeverEmpty) {
    clearIconCache();
    // Four kinds of name: one mapped to a file, one left to the painter, one that neither knows,
    // and a null string. Each has to give a visible image, so callers need no check for a missing
    // icon.
    for (const QString& name :
         {QString("trash"), QString("doc.text"), QString("no.such.symbol"), QString()}) {
        const QImage image = symbolImage(name);
        EXPECT_EQ(image.deviceIndependentSize(), QSizeF(24, 24)) << name.toStdString();
        EXPECT_GT(inkedPixels(image), 20) << name.toStdString();
    }
    EXPECT_EQ(iconSource("doc.text"), IconSource::painted);
    // An unknown name is the painter's default glyph.
    QImage expected(48, 48, QImage::Format_ARGB32_Premultiplied);
    // Without a ratio argument `symbolImage` draws at 2, so the hand-drawn copy needs 48 pixels
    // for its 24 points.
    expected.setDevicePixelRatio(2);
    expected.fill(Qt::transparent);
    {
        // The block ends the painter before the image is read, so that drawing is finished by
        // then.
        QPainter painter(&expected);
        drawSymbol(painter, "no.such.symbol");
    }
    QImage unknown = symbolImage("no.such.symbol");
    unknown.setText("Description", QString());
    // QImage equality also asks for the same pixel format, hence the conversion before comparing.
    EXPECT_EQ(unknown.convertToFormat(QImage::Format_ARGB32_Premultiplied), expected);
}

TEST(NativeIcons, lineIconsComeFromFilesAndTheLeftChevronMirrorsTheRight) {
    SKIP_WITHOUT_LINE_ICONS();
    clearIconCache();
    EXPECT_EQ(iconSource("trash"), IconSource::lineIcon);
    // The map does give `chevron.left` an icon name of its own, but the source reported is the
    // mirrored one: its pixels come from the right chevron, flipped horizontally.
    EXPECT_EQ(iconSource("chevron.left"), IconSource::mirroredLineIcon);
    const QImage left = symbolImage("chevron.left");
    const QImage right = symbolImage("chevron.right");
    EXPECT_EQ(left, right.mirrored(true, false));
    // The painter draws a mapped name differently from its line icon: the file really was used.
    QImage painted(48, 48, QImage::Format_ARGB32_Premultiplied);
    painted.setDevicePixelRatio(2);
    painted.fill(Qt::transparent);
    {
        QPainter painter(&painted);
        drawSymbol(painter, "trash");
    }
    EXPECT_NE(symbolImage("trash"), painted);
}

TEST(NativeIcons, descriptionsBelongToEachCopy) {
    clearIconCache();
    const QImage first = symbolImage("trash", QString("Delete"));
    const QImage second = symbolImage("trash", QString("Move to Trash"));
    const QImage none = symbolImage("trash");
    EXPECT_EQ(first.text("Description"), "Delete");
    EXPECT_EQ(second.text("Description"), "Move to Trash");
    EXPECT_TRUE(none.text("Description").isEmpty());
    // Three calls with different descriptions leave one entry, so the description is no part of
    // the cache key.
    EXPECT_EQ(iconCacheSize(), 1u);
    // Undescribed copies share the cached pixels (no image copied per call, as drawing a glyph asks);
    // a described one has its own and leaves the cache undescribed.
    const QImage again = symbolImage("trash");
    // Equal addresses mean shared pixels. constBits is needed for this, as bits() would detach a
    // shared image and give it a copy of its own.
    EXPECT_EQ(again.constBits(), none.constBits());
    EXPECT_NE(first.constBits(), none.constBits());
    EXPECT_TRUE(symbolImage("trash").text("Description").isEmpty());
}

TEST(NativeIcons, cacheIsBoundedAndDropsTheLeastRecentlyUsed) {
    clearIconCache();
    symbolImage("keep.me");
    // With `keep.me` that makes capacity + 11 names, so 11 entries have to go. At most 50 other
    // names come between two uses of `keep.me`, which keeps it recent as long as the capacity is
    // larger than that.
    for (std::size_t index = 0; index < iconCacheCapacity + 10; ++index) {
        symbolImage(QString("symbol.%1").arg(index));
        if (index % 50 == 0)
            symbolImage("keep.me"); // used again, so it stays
    }
    EXPECT_EQ(iconCacheSize(), iconCacheCapacity);
    const std::size_t before = iconCacheSize();
    symbolImage("keep.me");
    EXPECT_EQ(iconCacheSize(), before);
    clearIconCache();
}

TEST(NativeIcons, tintingKeepsAlphaAndGradientStaysInsideTheInk) {
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setPixelColor(1, 1, QColor(0, 0, 0, 128));
    image.setPixelColor(2, 2, QColor(0, 0, 0, 255));
    const QImage tinted = drawTintedImage(image, QColor(255, 0, 0));
    EXPECT_NEAR(tinted.pixelColor(1, 1).alpha(), 128, 1);
    // Tinting takes over the coverage and drops the ink's own colour. pixelColor undoes the
    // premultiplication, so red reads as the full 255 even at half alpha.
    EXPECT_EQ(tinted.pixelColor(1, 1).red(), 255);
    EXPECT_EQ(tinted.pixelColor(2, 2), QColor(255, 0, 0));
    EXPECT_EQ(tinted.pixelColor(0, 0).alpha(), 0);

    const QImage gradient = drawGradientImage(image);
    EXPECT_EQ(gradient.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(gradient.pixelColor(2, 2).alpha(), 255);
    // The ink was black, with a blue of 0, so a high value here can only come from the gradient.
    EXPECT_GT(gradient.pixelColor(2, 2).blue(), 100);
    EXPECT_EQ(brandGradientColours().size(), 3u);
}

// How thick the horizontal stroke of "minus" (a 2-point line across the middle) is, in device pixels:
// the coverage summed down the middle column; and how many of its pixels are only partly covered.
struct StrokeProfile {
    qreal width = 0;
    int partial = 0;
};
// A stroke 2 points thick around the middle spans rows 13.75 to 16.25 at ratio 1.25. The sum is
// 0.25 + 1 + 1 + 0.25 = 2.5, and the two outer rows count as partial.
StrokeProfile middleColumn(const QImage& image) {
    StrokeProfile profile;
    const int x = image.width() / 2;
    for (int y = 0; y < image.height(); ++y) {
        const int alpha = image.pixelColor(x, y).alpha();
        profile.width += alpha / 255.0;
        // The margin of 12 steps at either end, about 5 percent of 255, keeps small rounding
        // differences from counting as partial coverage.
        profile.partial += alpha > 12 && alpha < 243 ? 1 : 0;
    }
    return profile;
}

TEST(NativeIconsScale, symbolsAreDrawnAtTheScreensPixelRatioNotScaledFromOneBitmap) {
    clearIconCache();
    const StrokeProfile one = middleColumn(symbolImage("minus", std::nullopt, 1));
    EXPECT_NEAR(one.width, 2, 0.05);
    struct Case {
        qreal ratio;
        int pixels;
    };
    for (const Case& scale : {Case{2, 48}, Case{3, 72}, Case{1.5, 36}, Case{1.25, 30}}) {
        const QImage image = symbolImage("minus", QString("Less"), scale.ratio);
        EXPECT_EQ(image.size(), QSize(scale.pixels, scale.pixels)) << scale.ratio;
        EXPECT_EQ(image.devicePixelRatio(), scale.ratio);
        EXPECT_EQ(image.deviceIndependentSize(), QSizeF(24, 24));
        EXPECT_EQ(image.text("Description"), "Less");
        const StrokeProfile profile = middleColumn(image);
        EXPECT_NEAR(profile.width, one.width * scale.ratio, 0.05) << scale.ratio;
        // Whole ratios put both edges of the stroke on pixel boundaries: at 3 they lie at 11 × 3 =
        // 33 and 13 × 3 = 39. At 1.5 they fall on 16.5 and 19.5, where partly covered rows are
        // right.
        if (scale.ratio == std::round(scale.ratio)) {
            EXPECT_EQ(profile.partial, 0) << scale.ratio; // crisp edges, as at ratio 1
        }
    }
    EXPECT_EQ(iconCacheSize(), 1u); // one name, one source, whatever the ratio
}

TEST(NativeIconsScale, iconImagesAreDrawnAgainFromTheirSourceWithTheSameTreatment) {
    clearIconCache();
    const QColor tint(200, 30, 60);
    struct Case {
        const char* name;
        std::function<QImage(const QImage&)> treat;
    };
    const Case cases[] = {
        {"plain", [](const QImage& image) { return image; }},
        {"tinted", [&](const QImage& image) { return drawTintedImage(image, tint); }},
        {"mirrored then tinted",
         [&](const QImage& image) { return drawTintedImage(drawMirroredImage(image), tint); }},
        {"gradient", [](const QImage& image) { return drawGradientImage(image); }},
    };
    for (const QString& symbol : {QString("star"), QString("chevron.left"), QString("doc.text")}) {
        for (const Case& treatment : cases) {
            // `made` is treated at the default ratio of 2, while `expected` is drawn at 3 before
            // the same treatment. Exact equality means `iconImage` went back to the source and
            // repeated the steps in their order; stretching 48 pixels to 72 would blur the edges.
            const QImage made = treatment.treat(symbolImage(symbol, QString("Star")));
            const QImage expected = treatment.treat(symbolImage(symbol, std::nullopt, 3));
            const QImage shown = iconImage(made, QSizeF(24, 24), 3);
            EXPECT_EQ(shown.devicePixelRatio(), 3);
            EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                      expected.convertToFormat(QImage::Format_ARGB32_Premultiplied))
                << symbol.toStdString() << ", " << treatment.name;
            EXPECT_EQ(shown.text("Description"), "Star");
            // And again from what was drawn: the recipe travels with the image.
            EXPECT_EQ(
                iconImage(shown, QSizeF(24, 24), 3).convertToFormat(QImage::Format_ARGB32_Premultiplied),
                shown.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        }
    }
    // At another size the stroke keeps its proportion: 16 points at ratio 3 is 2 × 16 / 24 × 3 = 4 pixels.
    EXPECT_NEAR(middleColumn(iconImage(symbolImage("minus"), QSizeF(16, 16), 3)).width, 4, 0.05);

    // Any other image is scaled smoothly into the size.
    QImage dot(4, 4, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::black);
    // A plain image has no source to go back to, so its 4 pixels are stretched to 8 points × 2 =
    // 16. pixelColor takes device pixels, which makes (8, 8) the middle.
    const QImage scaled = iconImage(dot, QSizeF(8, 8), 2);
    EXPECT_EQ(scaled.size(), QSize(16, 16));
    EXPECT_EQ(scaled.pixelColor(8, 8), QColor(Qt::black));
}

TEST(NativeIconsScale, drawIconUsesThePaintersDensity) {
    clearIconCache();
    for (qreal ratio : {1.0, 2.0, 3.0}) {
        QImage canvas(QSize(24, 24) * ratio, QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(ratio);
        canvas.fill(Qt::transparent);
        {
            QPainter painter(&canvas);
            // The icon handed in was made at ratio 2 whatever the canvas has, so at 1 and 3 the
            // match below needs a fresh drawing at the painter's own ratio.
            drawIcon(painter, QRectF(0, 0, 24, 24), symbolImage("minus"));
        }
        EXPECT_EQ(canvas, symbolImage("minus", std::nullopt, ratio).convertToFormat(canvas.format()))
            << ratio;
    }
}

} // namespace
} // namespace zav
