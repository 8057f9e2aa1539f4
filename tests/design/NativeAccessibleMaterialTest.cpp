/*
 * Exercises the window material, a glass child lying under a tinted veil child, and the rules by
 * which a window's content surface gets one. The tests build real widgets, put most of them on
 * screen and read back child order, geometry, visibility and colours. Reduce transparency is
 * process-wide state in `SystemAccessibility::shared()`: switching it hides the glass, makes the
 * veil solid and refreshes the windows. `makeWindowMaterial` hands over a unique_ptr, so a test
 * that also gives the material a Qt parent has to settle which of the two deletes it.
 */
#include "design/NativeAccessibleMaterial.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/SystemAccessibility.h"

#include "QtTestSupport.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QWidget>

#include <gtest/gtest.h>

namespace zav {
namespace {

// Counts the refreshes `repaintAllWindows` sends through its window.
class RefreshProbe final : public QWidget {
public:
    using QWidget::QWidget;
    int refreshes = 0;

protected:
    bool event(QEvent* event) override {
        if (event->type() == NativePalette::appearanceChangeEvent())
            ++refreshes;
        return QWidget::event(event);
    }
};

// Compares resolved values in a light and a dark appearance, so two separate objects that look
// alike count as equal. A difference that shows only under increased contrast goes unnoticed here.
bool sameColours(const DynamicColour& a, const DynamicColour& b) {
    const Appearance light{};
    const Appearance dark{true, false};
    return a.resolve(light) == b.resolve(light) && a.resolve(dark) == b.resolve(dark);
}

// Matches on the object name at any depth, because findChild is recursive by default. Gives null
// when the view holds no material.
NativeAccessibleMaterial* materialIn(const QWidget& view) {
    return view.findChild<NativeAccessibleMaterial*>(kWindowMaterialIdentifier);
}

class WindowMaterialTest : public ::testing::Test {
protected:
    // The setting outlives a test, and one below ends with it still on. Without this reset the
    // next test's materials would start solid.
    void TearDown() override { SystemAccessibility::shared().setReduceTransparency(false); }
};

TEST_F(WindowMaterialTest, isAGlassUnderATintedVeilCoveringTheWholeMaterial) {
    const std::unique_ptr<NativeAccessibleMaterial> material = makeWindowMaterial();
    EXPECT_EQ(material->objectName(), "windowMaterial");
    EXPECT_EQ(material->veil().objectName(), "windowMaterialVeil");
    EXPECT_TRUE(material->veil().fillColour().isSameObject(NativePalette::materialTint()));
    EXPECT_FALSE(material->glass().isHidden());
    // Qt paints siblings in the order of the child list, so the larger index is the one nearer the
    // viewer.
    const QObjectList& children = material->children();
    EXPECT_LT(children.indexOf(&material->glass()), children.indexOf(&material->veil())); // the veil on top

    QWidget holder;
    holder.setGeometry(100, 100, 400, 300);
    auto* inner = new QWidget(&holder); // owned by the holder
    inner->setGeometry(0, 0, 400, 300);
    EXPECT_FALSE(hasWindowMaterial(holder));
    // The material hangs two levels below the holder, so the search has to go past direct
    // children. It also has to count the widget it is asked about, as the check on the material
    // itself shows.
    material->setParent(inner);
    EXPECT_TRUE(hasWindowMaterial(holder));
    EXPECT_TRUE(hasWindowMaterial(*material));
    // Qt holds back the resize event of a hidden widget until it is shown, so the holder goes on
    // screen before the resize whose effect is read.
    test::showActive(holder);
    material->resize(320, 180);
    EXPECT_EQ(material->glass().geometry(), QRect(0, 0, 320, 180));
    EXPECT_EQ(material->veil().geometry(), QRect(0, 0, 320, 180));
    EXPECT_TRUE(material->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Locals die in reverse order: the holder goes first and would delete the material through
    // `inner`, and the unique_ptr would then delete it a second time. Detaching leaves the
    // unique_ptr as the one owner.
    material->setParent(nullptr);
}

TEST_F(WindowMaterialTest, followsReduceTransparencyForItsWholeLifeAndRepaintsEveryWindow) {
    RefreshProbe window;
    window.setGeometry(100, 100, 300, 200);
    test::showActive(window);
    // The material has no parent and lies outside the probe's window, so the probe's count can
    // rise only through a refresh that reaches unrelated windows.
    const std::unique_ptr<NativeAccessibleMaterial> material = makeWindowMaterial();

    SystemAccessibility::shared().setReduceTransparency(true);
    EXPECT_TRUE(material->glass().isHidden());
    EXPECT_TRUE(material->veil().fillColour().isSameObject(NativePalette::surfaceFill()));
    EXPECT_EQ(window.refreshes, 1);

    // Another setting changes nothing the material shows: no second repaint from it.
    SystemAccessibility::shared().setIncreaseContrast(true);
    // Put back by hand, since this fixture resets reduce transparency and nothing else.
    SystemAccessibility::shared().setIncreaseContrast(false);
    EXPECT_EQ(window.refreshes, 1);
    EXPECT_TRUE(material->glass().isHidden());

    SystemAccessibility::shared().setReduceTransparency(false);
    EXPECT_FALSE(material->glass().isHidden());
    // Compared by value, unlike the checks with `isSameObject`: after the switch back the colours
    // are fixed, but not which object carries them.
    EXPECT_TRUE(sameColours(material->veil().fillColour(), NativePalette::materialTint()));
    EXPECT_EQ(window.refreshes, 2);

    // Made while the setting is on, it starts solid.
    SystemAccessibility::shared().setReduceTransparency(true);
    const std::unique_ptr<NativeAccessibleMaterial> later = makeWindowMaterial();
    EXPECT_TRUE(later->glass().isHidden());
    EXPECT_TRUE(later->veil().fillColour().isSameObject(NativePalette::surfaceFill()));
}

TEST_F(WindowMaterialTest, aSurfaceThatIsAWindowsContentSlidesOneMaterialUnderItself) {
    NativeSurface surface(NativeSurface::PaletteRole::fixed, NativePalette::clear(), 0, false, false);
    auto* layout = new QVBoxLayout(&surface); // owned by the surface
    auto* label = new QLabel("Library");
    layout->addWidget(label);
    surface.setGeometry(100, 100, 300, 200);
    // The surface has no parent and is a window itself, and it counts as window content even
    // before it is shown.
    EXPECT_TRUE(surface.isWindowContent());
    test::showActive(surface);

    NativeAccessibleMaterial* material = materialIn(surface);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->parentWidget(), &surface);
    EXPECT_EQ(surface.children().indexOf(material), 0); // below every other child
    EXPECT_EQ(material->geometry(), surface.rect());
    // A layout would give the material a slot of its own beside the label. Staying out of it lets
    // the material cover the full rectangle and follow the resize below.
    EXPECT_EQ(layout->indexOf(material), -1); // not laid out with the content
    surface.resize(360, 240);
    EXPECT_EQ(material->geometry(), QRect(0, 0, 360, 240));

    // Shown again, or asked again: still one.
    surface.hide();
    test::showActive(surface);
    // False tells the caller that nothing was added, because the surface already has its material.
    EXPECT_FALSE(surface.slideWindowMaterialUnder());
    EXPECT_EQ(surface.findChildren<NativeAccessibleMaterial*>(QString(), Qt::FindDirectChildrenOnly).size(),
              1u);
}

TEST_F(WindowMaterialTest, onlyTheContentOfAWindowGetsAMaterial) {
    QMainWindow main;
    main.setGeometry(100, 100, 400, 300);
    auto* central =
        new NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::clear(), 0, false, false);
    auto* inner = new NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::surfaceFill(), 12,
                                    false, false, central); // a card inside: no window's content
    inner->setGeometry(10, 10, 100, 60);
    test::showActive(main);

    // Made the central widget of a window already on screen: the material follows once Qt has named it.
    main.setCentralWidget(central);
    test::runPostedEvents();
    EXPECT_TRUE(central->isWindowContent());
    EXPECT_NE(materialIn(*central), nullptr);
    EXPECT_FALSE(inner->isWindowContent());
    EXPECT_EQ(inner->findChild<NativeAccessibleMaterial*>(), nullptr);
    // The search is recursive, so a count of one covers the card inside as well.
    EXPECT_EQ(central->findChildren<NativeAccessibleMaterial*>().size(), 1u);

    // A window whose content already carries a material (deeper down) gets no second one.
    NativeSurface window(NativeSurface::PaletteRole::fixed, NativePalette::clear(), 0, false, false);
    window.setGeometry(100, 100, 200, 100);
    auto* holder = new QWidget(&window);
    std::unique_ptr<NativeAccessibleMaterial> own = makeWindowMaterial();
    own->setParent(holder);
    // Released after setParent, when the holder has already taken over, so the material is at no
    // point without an owner.
    own.release(); // owned by the holder
    test::showActive(window);
    EXPECT_EQ(window.findChildren<NativeAccessibleMaterial*>().size(), 1u);
    EXPECT_EQ(materialIn(window)->parentWidget(), holder);
}

TEST_F(WindowMaterialTest, aWindowsContentRepaintsTheWindowBackgroundOnAnAppearanceChange) {
    QMainWindow main;
    main.setGeometry(100, 100, 300, 200);
    auto* central =
        new NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::clear(), 0, false, false);
    main.setCentralWidget(central);
    QPalette palette = main.palette();
    // Magenta is planted as a marker: the final comparison can hold only if the window's palette
    // was written again.
    palette.setColor(QPalette::Window, Qt::magenta);
    main.setPalette(palette);
    QEvent change(NativePalette::appearanceChangeEvent());
    // The event goes straight to the central widget, yet the palette read afterwards is the main
    // window's, so the content has to pass the change up. sendEvent returns after delivery and
    // takes no ownership, which allows an event on the stack.
    QApplication::sendEvent(central, &change);
    EXPECT_EQ(main.palette().color(QPalette::Window), NativePalette::windowBackground().resolve());
}

} // namespace
} // namespace zav
