// The panel window and its card: key routing, the keyboard's loss, clicks in the margin, the card's
// heights, and a picture of the empty card and of the advice in light and dark appearance.
#include "quicksearch/NativeQuickSearchPanel.h"
#include "quicksearch/NativeQuickSearchCard.h"

#include "QtTestSupport.h"
#include "design/NativePalette.h"
#include "quicksearch/NativeHotKey.h"
#include "quicksearch/NativeInterference.h"
#include "quicksearch/QuickSearchFocus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace zav {
namespace {

using namespace QuickSearchLayout;

// A panel with the halo, the root and the card, as the controller builds it.
struct PanelFixture {
    PanelFixture() {
        auto* rootView = new NativeQuickRoot();
        card = new NativeQuickSearchCard();
        rootView->setContent(card);
        root = rootView;
        halo = new NativeQuickHalo(*rootView, &panel);
        card->setListHeight(0);
        resize();
    }
    void resize() {
        const int height = static_cast<int>(card->cardHeight() + 2 * kMargin);
        panel.resize(static_cast<int>(kPanelWidth), height);
        halo->setGeometry(panel.rect());
    }
    NativeQuickSearchPanel panel;
    NativeQuickRoot* root = nullptr;
    NativeQuickHalo* halo = nullptr;
    NativeQuickSearchCard* card = nullptr;
};

TEST(NativeQuickSearchPanel, ctrlReturnIsTheDirectDropWithoutAltOrSuper) {
    PanelFixture fixture;
    test::showActive(fixture.panel);
    int drops = 0;
    int cancels = 0;
    fixture.panel.onCommandReturn = [&] { ++drops; };
    fixture.panel.onCancel = [&] { ++cancels; };
    QWidget& field = fixture.card->field();
    field.setFocus();

    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool drop;
    } cases[] = {
        {Qt::Key_Return, Qt::ControlModifier, true},
        {Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier, true},
        {Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, true},
        {Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier, false},
        {Qt::Key_Return, Qt::ControlModifier | Qt::MetaModifier, false},
        {Qt::Key_Return, Qt::NoModifier, false},
    };
    for (const auto& c : cases) {
        const int before = drops;
        test::pressKey(field, c.key, c.modifiers);
        EXPECT_EQ(drops - before, c.drop ? 1 : 0) << c.modifiers.toInt();
    }
    test::pressKey(field, Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);

    // Not set: still swallowed, and the field sees nothing.
    fixture.panel.onCommandReturn = nullptr;
    auto& line = static_cast<QLineEdit&>(field);
    line.setText(QStringLiteral("door"));
    test::pressKey(field, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(line.text(), QStringLiteral("door"));
}

TEST(NativeQuickSearchPanel, theChooserSeesKeysFirstAndTypingPassesWhenItDeclines) {
    PanelFixture fixture;
    test::showActive(fixture.panel);
    auto& field = static_cast<QLineEdit&>(static_cast<QWidget&>(fixture.card->field()));
    field.setFocus();
    int seen = 0;
    fixture.panel.onDropChooserKey = [&](const QKeyEvent&) {
        ++seen;
        return false;
    };
    QTest::keyClicks(&field, QStringLiteral("rain"));
    EXPECT_EQ(field.text(), QStringLiteral("rain"));
    EXPECT_EQ(seen, 4);

    // A key the field ignores travels on to its parents, yet the chooser sees it once.
    seen = 0;
    test::pressKey(field, Qt::Key_Down);
    EXPECT_EQ(seen, 1);

    int drops = 0;
    fixture.panel.onCommandReturn = [&] { ++drops; };
    fixture.panel.onDropChooserKey = [&](const QKeyEvent& event) { return event.key() == Qt::Key_Return; };
    test::pressKey(field, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(drops, 0) << "consumed by the chooser";
}

TEST(NativeQuickSearchPanel, losingTheKeyboardReportsOnlyWithoutAHeldButton) {
    PanelFixture fixture;
    test::showActive(fixture.panel);
    int resigns = 0;
    bool held = true;
    fixture.panel.onResign = [&] { ++resigns; };
    fixture.panel.buttonsHeld = [&] { return held; };
    QWidget other;
    other.resize(100, 100);
    test::showActive(other);
    EXPECT_EQ(resigns, 0) << "a button was held";
    held = false;
    test::showActive(fixture.panel);
    test::showActive(other);
    EXPECT_EQ(resigns, 1);
}

TEST(NativeQuickSearchPanel, marginClicksAreReportedAndCardClicksAreNot) {
    PanelFixture fixture;
    fixture.panel.show();
    int margin = 0;
    fixture.halo->onMarginClick = [&] { ++margin; };
    const QRect card = fixture.halo->cardRect();
    EXPECT_EQ(card, QRect(84, 84, 680, 180));
    QTest::mouseClick(fixture.halo, Qt::LeftButton, Qt::NoModifier,
                      QPoint(card.left() - 10, card.center().y()));
    EXPECT_EQ(margin, 1);
    QTest::mouseClick(fixture.halo, Qt::LeftButton, Qt::NoModifier,
                      QPoint(card.center().x(), card.bottom() + 10));
    EXPECT_EQ(margin, 2);
    // A press on the card's empty part goes to the halo itself (it moves the window), not to the margin.
    QTest::mouseClick(fixture.halo, Qt::LeftButton, Qt::NoModifier, QPoint(card.left() + 2, card.top() + 2));
    EXPECT_EQ(margin, 2);
}

TEST(NativeQuickSearchPanel, cardHeightsFollowTheContent) {
    PanelFixture fixture;
    fixture.panel.show();
    test::runPostedEvents();
    EXPECT_EQ(fixture.card->cardHeight(), 180);
    EXPECT_EQ(fixture.panel.height(), 348);
    EXPECT_EQ(fixture.root->height(), 180);
    EXPECT_EQ(fixture.card->height(), 180);

    // The advice: a notice at least 64 high, wrapping beside its button.
    const double notice = fixture.card->setNotice(
        QString::fromStdString(*QuickSearchFocus::noticeText(std::nullopt, std::nullopt, false, true)));
    EXPECT_GE(notice, 64);
    fixture.resize();
    test::runPostedEvents();
    EXPECT_EQ(fixture.card->cardHeight(), 180 + notice);
    EXPECT_EQ(fixture.panel.height(), 348 + notice);
    EXPECT_EQ(fixture.card->setNotice(std::nullopt), 0);

    fixture.card->setListHeight(376);
    EXPECT_EQ(fixture.card->cardHeight(), 62 + 1 + 376 + 1 + 40);
}

// The bar is measured at the width its label is laid out at: the label is tall enough for every line it
// wraps to, and the button stays inside the bar.
TEST(NativeQuickSearchPanel, theNoticeLabelIsTallEnoughForItsText) {
    const QString advice =
        QString::fromStdString(*QuickSearchFocus::noticeText(std::nullopt, std::nullopt, false, true));
    const struct {
        const char* name;
        QString text;
        QString button;
        int lines; // at least this many lines at the label's width
    } cases[] = {
        {"short", QStringLiteral("Open an editor to use Direct Drop"), QStringLiteral("Got it"), 1},
        {"long", advice + QStringLiteral(" ") + advice, QStringLiteral("Got it"), 4},
        {"wide button", advice, QStringLiteral("Got it, and keep the keyboard here from now on"), 3},
    };
    for (const auto& c : cases) {
        PanelFixture fixture;
        fixture.card->noticeButton().setText(c.button);
        const double notice = fixture.card->setNotice(c.text);
        fixture.resize();
        fixture.panel.show();
        test::runPostedEvents();
        QLabel& label = fixture.card->noticeLabel();
        const QWidget& bar = *label.parentWidget();
        const QAbstractButton& button = fixture.card->noticeButton();
        ASSERT_TRUE(bar.isVisible()) << c.name;
        EXPECT_EQ(bar.height(), notice) << c.name;
        EXPECT_EQ(label.width(), static_cast<int>(noticeLabelWidth(button.sizeHint().width()))) << c.name;
        EXPECT_LE(label.heightForWidth(label.width()), label.height()) << c.name;
        EXPECT_GE(label.height(), c.lines * QFontMetrics(label.font()).lineSpacing()) << c.name;
        EXPECT_LE(button.geometry().right() + 1, bar.width() - static_cast<int>(kNoticeInsetRight)) << c.name;
        EXPECT_GE(button.width(), button.sizeHint().width()) << c.name;
        EXPECT_LT(label.geometry().right(), button.geometry().left()) << c.name;
    }
}

TEST(NativeQuickSearchPanel, keycapsAndTheKindControl) {
    NativeQuickKeycap one(QStringLiteral("K"));
    EXPECT_EQ(one.sizeHint(), QSize(22, 20));
    NativeQuickKeycap longer(QStringLiteral("Ctrl+Alt+Space"));
    EXPECT_GT(longer.sizeHint().width(), 22);
    EXPECT_EQ(longer.sizeHint().height(), 20);

    NativeQuickSearchKindControl kind;
    std::vector<bool> changes;
    kind.onChange = [&](bool name) { changes.push_back(name); };
    EXPECT_EQ(kind.size(), QSize(static_cast<int>(kind.segments().width()), 24));
    QTest::mouseClick(&kind, Qt::LeftButton, Qt::NoModifier, QPoint(5, 12));
    EXPECT_EQ(kind.wellMoves(), 0) << "the selected segment again: the well stays";
    QTest::mouseClick(&kind, Qt::LeftButton, Qt::NoModifier, QPoint(kind.width() - 5, 12));
    EXPECT_EQ(kind.selectedSegment(), 1);
    EXPECT_EQ(kind.wellMoves(), 1);
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
}

// The shadow is drawn once and kept: what a frame shows after the appearance, the card's drop or the
// panel's height changed is what a new halo draws for the same state.
TEST(NativeQuickSearchPanel, theKeptShadowFollowsAppearanceDropAndSize) {
    PanelFixture fixture;
    const auto shadowOf = [](NativeQuickHalo& halo) {
        QImage image(halo.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        halo.render(&image, QPoint(), QRegion(), {});
        return image;
    };
    const NativePalette::Mode savedMode = NativePalette::mode();
    NativePalette::setMode(NativePalette::Mode::light);
    const QImage first = shadowOf(*fixture.halo);
    const struct {
        NativePalette::Mode mode;
        double drop;
        bool taller;
    } steps[] = {
        {NativePalette::Mode::dark, 0, false},
        {NativePalette::Mode::dark, 12.5, false},
        {NativePalette::Mode::dark, 12.5, true},
        {NativePalette::Mode::light, 0, true},
    };
    for (const auto& step : steps) {
        NativePalette::setMode(step.mode);
        fixture.halo->setCardDrop(step.drop);
        if (step.taller) {
            fixture.card->setListHeight(300);
            fixture.resize();
        }
        const QImage kept = shadowOf(*fixture.halo);
        auto* freshRoot = new NativeQuickRoot();
        NativeQuickHalo fresh(*freshRoot);
        fresh.setGeometry(fixture.halo->geometry());
        fresh.setCardDrop(step.drop);
        const QImage expected = shadowOf(fresh);
        EXPECT_TRUE(kept == expected)
            << static_cast<int>(step.mode) << " " << step.drop << " " << step.taller;
        EXPECT_FALSE(kept == first) << static_cast<int>(step.mode) << " " << step.drop << " " << step.taller;
        // The shadow is there: dense just below the card, none in the window's corner.
        const QRect card = fixture.halo->cardRect().translated(0, static_cast<int>(step.drop));
        EXPECT_GT(qAlpha(kept.pixel(card.center().x(), card.bottom() + 8)), 8);
        EXPECT_EQ(qAlpha(kept.pixel(1, 1)), 0);
    }
    NativePalette::setMode(savedMode);
}

// quick-search-panel.png: the empty card with its placeholder, chip, footer and shadow, and below it the
// card with the keyboard advice; light on the left, dark on the right.
TEST(NativeQuickSearchPanel, rendersTheCardInBothAppearances) {
    PanelFixture fixture;
    fixture.card->field().setPlaceholderText(QStringLiteral("Search 1,284 sounds"));
    fixture.card->shortcutChip().setText(QString::fromStdString(NativeHotKey::optionSpace().desktopText()));
    fixture.card->setEmptyText(QStringLiteral("Type to search your sounds. Recent sounds appear here."));
    fixture.panel.show();
    const QString advice =
        QString::fromStdString(*QuickSearchFocus::noticeText(std::nullopt, std::nullopt, false, true));
    const int width = static_cast<int>(kPanelWidth);
    fixture.card->setNotice(advice);
    fixture.resize();
    const int tall = fixture.panel.height();
    fixture.card->setNotice(std::nullopt);
    fixture.resize();
    const int plain = fixture.panel.height();

    QImage sheet(width * 2, plain + tall, QImage::Format_ARGB32_Premultiplied);
    const NativePalette::Mode savedMode = NativePalette::mode();
    for (int side = 0; side < 2; ++side) {
        NativePalette::setMode(side == 0 ? NativePalette::Mode::light : NativePalette::Mode::dark);
        NativePalette::repaintAllWindows();
        for (int view = 0; view < 2; ++view) {
            fixture.card->setNotice(view == 1 ? std::optional<QString>(advice) : std::nullopt);
            fixture.resize();
            test::runPostedEvents();
            QPainter painter(&sheet);
            const QPoint origin(side * width, view * plain);
            // A desktop-like backdrop so the translucent card and its shadow show as they would.
            painter.fillRect(QRect(origin, fixture.panel.size()),
                             side == 0 ? QColor(0xE4, 0xE6, 0xEB) : QColor(0x24, 0x25, 0x29));
            fixture.panel.render(&painter, origin, QRegion(), QWidget::DrawChildren);
            painter.end();

            // The shadow darkens the margin just below the card, and nothing far from it.
            const QImage part = sheet.copy(QRect(origin, fixture.panel.size()));
            const QRect card = fixture.halo->cardRect();
            const QColor nearShadow = part.pixelColor(card.center().x(), card.bottom() + 12);
            const QColor corner = part.pixelColor(2, 2);
            EXPECT_LT(nearShadow.lightness(), corner.lightness()) << side << " " << view;
            // The placeholder is drawn in the header.
            const QRect fieldArea(card.left() + 60, card.top() + 16, 200, 30);
            const QImage header = part.copy(fieldArea);
            bool varied = false;
            for (int y = 0; y < header.height() && !varied; ++y) {
                for (int x = 0; x < header.width() && !varied; ++x) {
                    varied = header.pixel(x, y) != header.pixel(0, 0);
                }
            }
            EXPECT_TRUE(varied) << side << " " << view;
        }
    }
    NativePalette::setMode(savedMode);
    NativePalette::repaintAllWindows();
    EXPECT_TRUE(sheet.save(QDir(QCoreApplication::applicationDirPath()).filePath("quick-search-panel.png")));
}

} // namespace
} // namespace zav
