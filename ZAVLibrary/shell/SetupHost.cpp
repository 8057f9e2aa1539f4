/*
 * Puts either the first-run setup or the welcome tour over the window's central widget and takes
 * it away again; while one is up, a request for the other is ignored. Setup hides the workspace's
 * own views, remembers them in hidden_ and shows them again when it ends, whereas the tour lies on
 * top of views that stay visible. Setup reports its end through its `finish` callback, while the
 * tour is ended by a call to endWelcomeTour, which hands the tour object back. What the user got
 * through is recorded in the library model's state, but shutdown takes both down without recording
 * anything.
 */
#include "shell/SetupHost.h"

#include "controls/buttons/NativeButton.h"
#include "controls/menus/NativeChoiceMenu.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/text/NativeLabel.h"
#include "controls/text/NativeSearchField.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"
#include "shell/BackgroundMode.h"
#include "shell/NativeWelcomeTour.h"
#include "shell/NativeWindowController.h"
#include "shell/ShellLaunch.h"

#include <QAccessible>
#include <QLayout>
#include <QVBoxLayout>

namespace zav {
namespace {

// A single card with a title, a line of text and one button. The button is the only way it calls
// `finish`, and it passes false, so this card never reports setup as skipped.
class PlaceholderSetupView final : public SetupView {
public:
    explicit PlaceholderSetupView(NativeLibraryModel& model)
        : model_(model) {
        view_ = std::make_unique<NativeSurface>(NativeSurface::PaletteRole::fixed,
                                                NativePalette::windowBackground(), 0, false, false);
        view_->setObjectName(QStringLiteral("firstRunSetup"));
        auto* column = new QVBoxLayout(view_.get());
        column->setAlignment(Qt::AlignCenter);
        column->setSpacing(16);
        auto title =
            makeWrappingLabel(QStringLiteral("Welcome to ") + QString::fromStdString(applicationName()),
                              TextStyle::title1, false);
        title->setAlignment(Qt::AlignHCenter);
        // As the body below: a centred item takes its own width, so the title gets the column's width
        // and the height its lines need there, or its end is cut.
        title->setFixedWidth(420);
        title->setMinimumHeight(title->heightForWidth(420));
        auto body =
            makeWrappingLabel(QStringLiteral("Get started asks for the folder that holds your sounds; "
                                             "then search it by name, meaning or sound."),
                              TextStyle::body, true);
        body->setAlignment(Qt::AlignHCenter);
        // A centred item is laid out at its own width, so the wrapped text takes its width and the
        // height it needs there, or its second line is cut.
        body->setFixedWidth(420);
        body->setMinimumHeight(body->heightForWidth(420));
        auto* start = new NativeButton(QStringLiteral("Get started"), std::nullopt, [this] {
            // A new library starts with its folder: the panel opens over the card; cancelling it still
            // ends setup, and the empty library then offers the same choice.
            LibraryStore& library = model_.library();
            if (!library.sourceRootURL() && library.chooseSourceFolder()) {
                model_.reloadSource();
            }
            // Written before `finish` and whether or not a folder was chosen, so a cancelled
            // folder panel does not leave setup unrecorded.
            model_.setStateValue("native:setup-version", 2);
            if (finish) {
                finish(false);
            }
        });
        start->setTreatment(ButtonTreatment::brand);
        start->setPill(true);
        start->setObjectName(QStringLiteral("setupGetStarted"));
        column->addWidget(title.release(), 0, Qt::AlignHCenter);
        column->addWidget(body.release(), 0, Qt::AlignHCenter);
        column->addWidget(start, 0, Qt::AlignHCenter);
    }
    // A view that still has a parent is released and deleted by the event loop; one without a
    // parent is deleted along with view_.
    ~PlaceholderSetupView() override {
        if (view_ && view_->parent()) {
            view_.release()->deleteLater();
        }
    }
    QWidget& view() override { return *view_; }
    void tearDown() override {}
    // Reports every press of the shortcut as handled, which setupHandlesShortcut passes on to
    // quick search while the card is up.
    bool handleShortcutPress() override { return true; }
    void closePracticePanel() override {}

private:
    NativeLibraryModel& model_;
    std::unique_ptr<NativeSurface> view_;
};

// Only a NativeSurface can carry an overlay; another kind of widget, or null, is ignored. A null
// overlay removes the current one.
void setAccessibilityOverlay(QWidget* surface, QWidget* overlay) {
    if (auto* native = qobject_cast<NativeSurface*>(surface)) {
        native->setAccessibilityOverlay(overlay);
    }
}

} // namespace

SetupViewFactory makePlaceholderSetupView() {
    return [](NativeLibraryModel& model) { return std::make_unique<PlaceholderSetupView>(model); };
}

SetupHost::SetupHost(NativeWindowController& window, BackgroundMode& background,
                     SetupViewFactory makeSetupView)
    : window_(&window)
    , background_(background)
    , makeSetupView_(std::move(makeSetupView)) {
    // The callback holds `this`, so the destructor clears it before anything else. BackgroundMode
    // is kept by reference and must outlive this object.
    background_.closeSetupPractice = [this] {
        if (setup_) {
            setup_->closePracticePanel();
        }
    };
}

SetupHost::~SetupHost() {
    background_.closeSetupPractice = nullptr;
    shutdown();
}

QWidget* SetupHost::host() const {
    return window_ ? window_->window().centralWidget() : nullptr;
}

void SetupHost::showFirstRunSetup() {
    if (setup_ || tour_ || !window_) {
        return;
    }
    QWidget* workspace = host();
    if (!workspace) {
        return;
    }
    for (QObject* child : workspace->children()) {
        auto* view = qobject_cast<QWidget*>(child);
        // Hidden means hidden on purpose: a child of a window not shown yet counts as visible.
        const bool hidden = view && view->isHidden() && view->testAttribute(Qt::WA_WState_ExplicitShowHide);
        // Only views hidden here go into hidden_, so ending setup does not reveal one that was
        // hidden before. With a visible list, a panel hidden on purpose and the windowMaterial
        // view, just the list is hidden and later shown again. This runs before the setup view
        // becomes a child, or it would be hidden too.
        if (view && !view->isWindow() && !hidden && view->objectName() != QStringLiteral("windowMaterial")) {
            view->hide();
            hidden_.emplace_back(view);
        }
    }
    // A menu opened from the views just hidden must not stay open over the setup view.
    NativeChoiceMenu::dismissCurrent(false);
    NativeCommandMenu::dismissCurrent(false);
    setup_ = makeSetupView_(window_->model());
    QPointer<NativeWindowController> window = window_;
    // The window is held by a QPointer, so a finish that comes after the window is gone does
    // nothing.
    setup_->finish = [this, window](bool skipped) {
        if (window) {
            setupFinished(skipped);
        }
    };
    setup_->updateQuickSearch = [this, window] {
        if (window) {
            background_.registerQuickSearchHotKey();
        }
    };
    background_.quickSearch().shortcutOverride = [this] { return setupHandlesShortcut(); };
    QWidget& view = setup_->view();
    view.setParent(workspace);
    if (QLayout* layout = workspace->layout()) {
        layout->addWidget(&view);
    } else {
        view.setGeometry(workspace->rect());
    }
    view.show();
    setAccessibilityOverlay(workspace, &view);
    setAccessibilityOverlay(window_->window().centralWidget(), &view);
    // Tells assistive technology that the children of the workspace have changed, so it reads the
    // setup view instead of the hidden ones.
    QAccessibleEvent changed(workspace, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&changed);
}

bool SetupHost::setupHandlesShortcut() {
    return setup_ ? setup_->handleShortcutPress() : false;
}

void SetupHost::setupFinished(bool skipped) {
    if (!setup_) {
        return;
    }
    setup_->tearDown();
    if (QuickSearchPanel* quick = background_.existingQuickSearch()) {
        quick->shortcutOverride = nullptr;
    }
    // setup_ is emptied before the views change, so a call that comes back in meanwhile finds no
    // setup.
    std::unique_ptr<SetupView> finished = std::move(setup_);
    QWidget& view = finished->view();
    view.hide();
    if (QWidget* workspace = host(); workspace && workspace->layout()) {
        workspace->layout()->removeWidget(&view);
    }
    view.setParent(nullptr);
    finished.reset();
    restoreSetupHiddenViews();
    // The same key and value that endWelcomeTour records, so completing setup also marks the tour
    // as seen; skipping setup leaves the mark alone.
    if (!skipped && window_) {
        window_->model().setStateValue("native:welcome-tour-version", 2);
    }
}

void SetupHost::restoreSetupHiddenViews() {
    for (const QPointer<QWidget>& view : hidden_) {
        // A view deleted while setup was up has become null in its QPointer and is passed over.
        if (view) {
            view->show();
        }
    }
    hidden_.clear();
    if (window_) {
        setAccessibilityOverlay(window_->window().centralWidget(), nullptr);
        setAccessibilityOverlay(host(), nullptr);
    }
}

// Takes ownership even when it declines: if a tour or setup is already up, the tour passed in is
// destroyed on return.
void SetupHost::showWelcomeTour(std::unique_ptr<NativeWelcomeTour> tour,
                                std::optional<QString> returnScreen) {
    if (!window_ || tour_ || setup_) {
        return;
    }
    tour_ = std::move(tour);
    tourReturnScreen_ = std::move(returnScreen);
    QWidget* content = window_->window().centralWidget();
    // Setting the parent hides a widget and makes its geometry relative to that parent, so
    // placing, showing and raising come after it.
    tour_->setParent(content);
    tour_->setGeometry(content->rect());
    tour_->show();
    tour_->raise();
    window_->setWelcomeTourShowing(true);
    setAccessibilityOverlay(content, tour_.get());
}

std::unique_ptr<NativeWelcomeTour> SetupHost::endWelcomeTour(bool completed, bool record,
                                                             bool returnToScreen) {
    if (!tour_) {
        return nullptr;
    }
    // Moved out first, so calls coming back from the window below find no tour. Removing the
    // parent leaves the caller as the only owner of the returned tour.
    std::unique_ptr<NativeWelcomeTour> removed = std::move(tour_);
    removed->stop();
    removed->hide();
    removed->setParent(nullptr);
    if (!window_) {
        return removed;
    }
    window_->setWelcomeTourShowing(false);
    QWidget* content = window_->window().centralWidget();
    if (qobject_cast<NativeSurface*>(content)) {
        setAccessibilityOverlay(content, nullptr);
        QAccessibleEvent changed(content, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&changed);
    }
    // The version is written for a skipped tour as well as a completed one; only the result tells
    // them apart.
    if (record) {
        window_->model().setStateValue("native:welcome-tour-version", 2);
        window_->model().setStateValue("native:welcome-tour-result", completed ? "completed" : "skipped");
    }
    // The screen changes only if one was given to showWelcomeTour, but the keyboard focus is moved
    // either way, as the tour that may have held it is gone.
    if (returnToScreen) {
        if (tourReturnScreen_) {
            window_->showScreen(*tourReturnScreen_);
        }
        if (window_->searchFieldHidden()) {
            window_->window().setFocus();
        } else {
            window_->searchField().setFocus();
        }
    }
    tourReturnScreen_.reset();
    return removed;
}

// Can run twice, as when the destructor follows an explicit call: both members are empty by then.
// The tour handed back by endWelcomeTour is not kept, so it is destroyed here.
void SetupHost::shutdown() {
    if (setup_) {
        setup_->tearDown();
        std::unique_ptr<SetupView> finished = std::move(setup_);
        finished->view().hide();
        finished->view().setParent(nullptr);
        finished.reset();
        restoreSetupHiddenViews();
    }
    endWelcomeTour(false, false, false);
}

} // namespace zav
