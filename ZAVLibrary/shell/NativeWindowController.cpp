/*
 * Builds the main window around a shared library model and keeps its frame, sidebar, header and
 * notices in step with it. The constructor applies the stored appearance, then runs one long
 * build: pages and search field, the split of sidebar and content, callbacks, saved geometry, and
 * last the first screen and stored tabs. That order matters, because later steps use widgets and
 * maps filled by earlier ones. Callbacks handed to the model, the pages and the window hold a
 * QPointer to the controller, so one that outlives it does nothing. An application-wide event
 * filter handles keys and notes the time of the last input, and refreshWorkspace brings the
 * visible parts up to date in one pass.
 */
#include "shell/NativeWindowController.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeSlidingSegments.h"
#include "controls/buttons/NativeSourceButton.h"
#include "controls/dialogs/NativeInlineDialog.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/motion/NativeMotionPolicy.h"
#include "controls/text/NativeLabel.h"
#include "controls/text/NativeSearchField.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/NativeWindowStyle.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"
#include "platform/TestRun.h"
#include "platform/UserDefaults.h"
#include "shell/ShellLaunch.h"
#include "shell/WorkspacePlayer.h"
#include "storage/app/NativeActivityCenter.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QCompleter>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStringListModel>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace zav {

// ---- The window ----------------------------------------------------------------------------------

NativeWorkspaceWindow::NativeWorkspaceWindow(UndoStack& undo)
    : undo_(undo) {
    setObjectName(QStringLiteral("workspaceWindow"));
}

void NativeWorkspaceWindow::closeEvent(QCloseEvent* event) {
    // The controller keeps the window; closing only hides it.
    event->accept();
    // The callback may be unset, as it is between the window's construction and the lines in
    // buildWindow that assign it.
    if (onClose) {
        onClose();
    }
}

// Moves and resizes report through the same callback, so dragging the top or left edge can call it
// twice for one change; the delayed save set up in buildWindow merges such bursts.
void NativeWorkspaceWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (onFrameChange) {
        onFrameChange();
    }
}

void NativeWorkspaceWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (onFrameChange) {
        onFrameChange();
    }
}

// ---- Construction ---------------------------------------------------------------------------------

namespace {

// Without a parent the caller owns the surface until a layout, a splitter or the window takes it
// in.
NativeSurface* clearSurface(QWidget* parent = nullptr) {
    return new NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::clear(), 0, false, false,
                             parent);
}

// The button has no parent; the layout it is added to adopts it. The tooltip starts as the title,
// so a caller that wants another text sets it afterwards, as the studio row does.
NativeButton* sidebarButton(const QString& title, const QString& symbol, NativeButton::Handler handler) {
    auto* button = new NativeButton(title, symbol, std::move(handler));
    button->setTreatment(ButtonTreatment::navigation);
    button->setFont(systemFont(13));
    button->setFixedHeight(32);
    button->setToolTip(title);
    return button;
}

nlohmann::json frameToJson(const QRect& frame) {
    return {{"x", frame.x()}, {"y", frame.y()}, {"width", frame.width()}, {"height", frame.height()}};
}

// Reads what frameToJson wrote, and yields nothing for a missing value, a non-object, a missing
// key or a number stored as a fraction. Negative x and y pass, since a screen can lie left of or
// above the primary one: -1200, 40, 900, 600 is accepted, while a width of 0 is not. On nothing,
// restoreFrame falls back to a centred default.
std::optional<QRect> frameFromJson(const std::optional<nlohmann::json>& value) {
    if (!value || !value->is_object()) {
        return std::nullopt;
    }
    for (const char* key : {"x", "y", "width", "height"}) {
        if (!value->contains(key) || !(*value)[key].is_number_integer()) {
            return std::nullopt;
        }
    }
    const QRect frame((*value)["x"].get<int>(), (*value)["y"].get<int>(), (*value)["width"].get<int>(),
                      (*value)["height"].get<int>());
    if (frame.width() <= 0 || frame.height() <= 0) {
        return std::nullopt;
    }
    return frame;
}

// The sidebar's divider draws nothing. Done in code, not with a style sheet: a sheet on the
// split would put every page under it in sheet styling, repolished whole each time it is attached.
class ClearSplitHandle final : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent*) override {}
};

// QSplitter calls createHandle as widgets are inserted, so the handle type has to be settled by
// the subclass before the sidebar and content are added.
class ClearSplitter final : public QSplitter {
public:
    using QSplitter::QSplitter;

protected:
    QSplitterHandle* createHandle() override { return new ClearSplitHandle(orientation(), this); }
};

} // namespace

// The parameter is moved into options_, so the initialisers after it read options_ and not the
// parameter. Members are initialised in declaration order, which means options_ has to stay
// declared ahead of defaults_ and interactive_. An explicit interactive option wins; without one,
// the window is interactive except in a test run.
NativeWindowController::NativeWindowController(std::shared_ptr<NativeLibraryModel> model,
                                               MainQueue& mainQueue, WorkspacePageFactory pages,
                                               Options options)
    : model_(std::move(model))
    , mainQueue_(mainQueue)
    , factory_(std::move(pages))
    , options_(std::move(options))
    , defaults_(options_.defaults ? *options_.defaults : UserDefaults::standard())
    , interactive_(options_.interactive.value_or(!isTestRun())) {
    model_->removeRetiredAppearanceKeys();
    // The appearance is set before the window exists, so that it is first drawn in it.
    const auto& state = model_->state();
    // Three cases end as no mode: the key is absent, its value is not a string, or modeNamed does
    // not know the name. The type check comes before get, which would throw on another type. The
    // colours below follow the same pattern, and the fallbacks are system and vivid.
    const auto mode = state.contains("native:theme-mode") && state["native:theme-mode"].is_string()
                          ? NativePalette::modeNamed(state["native:theme-mode"].get<std::string>())
                          : std::nullopt;
    const auto colours = state.contains("native:colours") && state["native:colours"].is_string()
                             ? NativePalette::coloursNamed(state["native:colours"].get<std::string>())
                             : std::nullopt;
    NativePalette::setMode(mode.value_or(NativePalette::Mode::system));
    NativePalette::setColours(colours.value_or(NativePalette::Colours::vivid));
    installChromeDefaults();
    buildWindow();
}

NativeWindowController::~NativeWindowController() {
    shutdown();
    // The guide's segments belong to the window: in the header they go with it, anywhere else (off the
    // guide screens the header gives them back without a parent) here.
    if (guideBar_ && !guideBar_->parent()) {
        delete guideBar_;
    }
    // The filter was installed on the application object, which may already be gone when the
    // controller dies late, hence the check of qApp.
    if (keyMonitorInstalled_ && qApp) {
        qApp->removeEventFilter(this);
    }
    unregisterErrorNoticeTarget(*this);
}

// Wraps a member function in a closure that can be stored by objects living longer than the
// controller, such as the shared model. The pointer is tested at call time, so a late call after
// destruction is a no-op rather than a call through a dangling this.
std::function<void()> NativeWindowController::weakly(void (NativeWindowController::*method)()) {
    QPointer<NativeWindowController> self(this);
    return [self, method] {
        if (self) {
            (self.data()->*method)();
        }
    };
}

// Runs once, from the constructor. The search field must exist before makeContent, whose header
// row adopts it, and makeSidebar must fill the navigation map before refreshSidebar runs.
void NativeWindowController::buildWindow() {
    window_ = std::make_unique<NativeWorkspaceWindow>(model_->editUndoManager());
    window_->setWindowTitle(QString::fromStdString(applicationName()));
    window_->setMinimumSize(kMinimumWidth, kMinimumHeight);
    window_->resize(kWindowWidth, kWindowHeight);
    {
        QPointer<NativeWindowController> self(this);
        window_->onClose = [self] {
            if (self) {
                // Saving here stores the final frame at once instead of leaving it to the
                // half-second delay, and it happens before the outside handler, which may go on to
                // end the program.
                self->saveFrame();
                if (self->onWindowClose) {
                    self->onWindowClose();
                }
            }
        };
    }

    // The pages made with the window.
    QPointer<NativeWindowController> self(this);
    auto explorer = factory_.explorer(*model_);
    // The raw pointer is taken before the owner is moved into pages_. Moving the owner does not
    // move the page, so explorer_ stays valid for as long as that entry stays in the map.
    explorer_ = explorer.get();
    explorer_->onAddSounds = weakly(&NativeWindowController::addSounds);
    explorer_->onShowAll = weakly(&NativeWindowController::showAllSounds);
    pages_.emplace(QStringLiteral("explorer"), std::move(explorer));
    model_->onSimilarNavigation = weakly(&NativeWindowController::followSimilarNavigation);

    auto organize = factory_.organize(*model_);
    pages_.emplace(QStringLiteral("organize"), std::move(organize));

    auto projects = factory_.projects(*model_);
    projects->onOpenSounds = [self](const QString& projectID) {
        if (self) {
            self->showProjectSounds(projectID);
        }
    };
    pages_.emplace(QStringLiteral("projects"), std::move(projects));

    // Studio: its switch shows or hides its screen button.
    model_->onStudioEnabledChange = [self](bool enabled) {
        if (self) {
            self->studioAvailabilityChanged(enabled);
        }
    };
    pages_.emplace(QStringLiteral("studio"), factory_.studio(*model_));
    model_->onEditInStudio = [self](const LibrarySnapshot::Item& item) {
        if (self) {
            self->editInStudio(item);
        }
    };

    // One bar serves both reference pages, which is why it is made here without a parent and
    // handed to each in the loop below. The destructor deletes it if no widget holds it at the
    // end.
    guideBar_ = new NativeSlidingSegments({QStringLiteral("Guide"), QStringLiteral("How to use")}, {});
    guideBar_->setObjectName(QStringLiteral("guideBar"));
    guideBar_->setAccessibleName(QStringLiteral("Guide pages"));
    guideBar_->setAction([self] {
        // Segment 0 shows the guide, 1 the how-to page; anything else (no selection) nothing.
        if (self && (self->guideBar_->selectedSegment() == 0 || self->guideBar_->selectedSegment() == 1)) {
            self->showScreen(self->guideBar_->selectedSegment() == 1 ? QStringLiteral("howto")
                                                                     : QStringLiteral("guide"));
        }
    });
    for (const auto& [id, mode] : {std::pair{QStringLiteral("howto"), ReferencePage::Mode::howTo},
                                   std::pair{QStringLiteral("guide"), ReferencePage::Mode::guide}}) {
        auto reference = factory_.reference(*model_, mode);
        reference->setGuideHeader(guideBar_);
        reference->onReference = [self](const QString& screenID) {
            if (self) {
                self->showScreen(screenID);
            }
        };
        pages_.emplace(id, std::move(reference));
    }
    pages_.emplace(QStringLiteral("repos"), factory_.repos(*model_));

    search_ = new NativeSearchField();
    search_->setPlaceholder(QStringLiteral("Search sounds"));
    search_->setObjectName(QStringLiteral("workspaceSearch"));
    search_->setAction(weakly(&NativeWindowController::submitSearch));
    // textEdited fires for typing but not for setText or clear. Code that changes the text itself
    // therefore has to do the follow-up work, as the completer's handler and showAllSounds do.
    connect(search_, &QLineEdit::textEdited, this, [this] { searchTextDidChange(); });
    completionModel_ = new QStringListModel(this);
    completer_ = new QCompleter(completionModel_, this);
    // The popup lists the model's strings as they are, without matching them against the typed
    // text, so whatever fills completionModel_ has to choose the suggestions.
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer_->setMaxVisibleItems(kCompletionLimit);
    // Attaching by setWidget instead of QLineEdit::setCompleter keeps the line edit from opening
    // the popup by itself while typing; it has to be opened from code, for instance by the Down
    // key in eventFilter.
    completer_->setWidget(search_);
    connect(completer_, qOverload<const QString&>(&QCompleter::activated), this, [this](const QString& text) {
        // Setting the text does not emit textEdited, so the change is passed on by hand; otherwise
        // the chosen suggestion would stand in the field without being searched.
        search_->setText(text);
        searchTextDidChange();
    });

    // The window: a clear surface with the window material, holding the split of sidebar and content.
    auto* workspace = clearSurface();
    workspace->setObjectName(QStringLiteral("workspaceSurface"));
    auto* workspaceLayout = new QVBoxLayout(workspace);
    workspaceLayout->setContentsMargins(0, 0, 0, 0);
    split_ = new ClearSplitter(Qt::Horizontal, workspace);
    split_->setObjectName(QStringLiteral("workspaceSplit"));
    split_->setHandleWidth(1);
    split_->setChildrenCollapsible(false);
    workspaceLayout->addWidget(split_);
    sidebar_ = makeSidebar();
    split_->addWidget(sidebar_);
    split_->addWidget(makeContent());
    // These calls go by index, so both widgets must already be in the splitter. They override the
    // general setting above: the sidebar may shrink to 0, which is how it is hidden, and the
    // content may not.
    split_->setCollapsible(0, true);
    split_->setCollapsible(1, false);
    // With factors 0 and 1, extra or missing width from a window resize goes to the content while
    // the sidebar keeps its width.
    split_->setStretchFactor(0, 0);
    split_->setStretchFactor(1, 1);
    split_->setSizes({expandedSidebarWidth_, kWindowWidth - expandedSidebarWidth_});
    // splitterMoved comes from dragging the handle, not from setSizes. The steps of the show and
    // hide animation therefore write nothing, and its finish step updates the chrome and saves on
    // its own.
    connect(split_, &QSplitter::splitterMoved, this, [this] {
        updateSidebarChrome();
        saveSplit();
    });
    window_->setCentralWidget(workspace);
    NativePalette::paintWindowBackground(*window_);

    registerErrorNoticeTarget(*this);
    model_->activity().observe(observerToken_, [self] {
        if (self) {
            self->showLatestNotice();
            self->postStatusNotice();
            self->withdrawEndedNotices();
        }
    });
    // The observer reacts to later activity, so the state at this moment is posted once by hand.
    postStatusNotice();
    model_->onChange = weakly(&NativeWindowController::scheduleRefresh);
    // Installed on the application, the filter sees events for all its widgets before they do,
    // including dialogs and popups outside this window.
    qApp->installEventFilter(this);
    keyMonitorInstalled_ = true;

    refreshSidebar();
    applyAppearance();
    restoreFrame();
    // Assigned after restoreFrame, so that placing the window from the stored frame does not
    // itself schedule a save.
    window_->onFrameChange = [self] {
        if (self && self->options_.persistsLayout && !self->shuttingDown_) {
            // Each move or resize drops the waiting save and starts a new half second. With events
            // at 0, 0.2 and 0.4 seconds, one save runs at about 0.9, so a drag does not write to
            // the defaults on each step.
            self->frameSave_.cancel();
            QPointer<NativeWindowController> again = self;
            self->frameSave_ = self->mainQueue_.after(MainQueue::Seconds(0.5), [again] {
                if (again) {
                    again->saveFrame();
                }
            });
        }
    };
    layoutOverlays();
    model_->onTransport = weakly(&NativeWindowController::refreshTransport);
    // The first screen is shown before the stored tabs are read: it must not write its own tab over them.
    restoringTabs_ = true;
    showScreen(QStringLiteral("explorer"));
    restoringTabs_ = false;
    restoreTabs();
}

// Builds the column from top to bottom. The outline has the one stretch factor, so it takes the
// spare height and pushes the separator, guide, settings, pill and source button to the bottom
// edge.
QWidget* NativeWindowController::makeSidebar() {
    auto* column = clearSurface();
    column->setObjectName(QStringLiteral("workspaceSidebar"));
    column->setMinimumWidth(kSidebarMinimum);
    column->setMaximumWidth(kSidebarMaximum);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(10, 3, 10, 10);
    stack->setSpacing(2);

    auto* topRow = new QWidget(column);
    topRow->setFixedHeight(28);
    auto* topLayout = new QHBoxLayout(topRow);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addStretch(1);
    auto* hide = new NativeButton(QString(), QStringLiteral("sidebar.left"),
                                  weakly(&NativeWindowController::toggleSidebarAnimated));
    hide->setTreatment(ButtonTreatment::utility);
    hide->setFixedSize(28, 28);
    hide->setToolTip(QStringLiteral("Hide sidebar"));
    hide->setAccessibleName(QStringLiteral("Hide sidebar"));
    hide->setObjectName(QStringLiteral("hideSidebar"));
    topLayout->addWidget(hide);
    stack->addWidget(topRow);
    stack->addSpacing(10);

    auto* add = new NativeButton(QStringLiteral("Add sounds"), QStringLiteral("plus"),
                                 weakly(&NativeWindowController::addSounds));
    add->setTreatment(ButtonTreatment::sidebarAction);
    add->setEmphasized(true);
    add->setShortcutHint(QStringLiteral("Ctrl+O"));
    add->setObjectName(QStringLiteral("sidebarAddSounds"));
    add->setFixedHeight(32);
    add->setEnabled(canAddSounds());
    stack->addWidget(add);
    stack->addSpacing(10);

    stack->addWidget(makeNavigationStack());

    // The sidebar's library outline.
    stack->addWidget(makeSidebarOutline(), 1);
    stack->addSpacing(6);

    auto* separator = new QFrame(column);
    separator->setFrameShape(QFrame::HLine);
    separator->setFixedHeight(1);
    separator->setStyleSheet(QStringLiteral("border: none; background: rgba(128, 128, 128, 60);"));
    stack->addWidget(separator);
    stack->addSpacing(6);

    // makeNavigationStack made this button but left it out of its own list, so it has to run
    // earlier. at throws if visibleScreens had no guide row.
    stack->addWidget(navigation_.at(QStringLiteral("guide")));
    auto* settings = sidebarButton(QStringLiteral("Settings"), QStringLiteral("gearshape"),
                                   weakly(&NativeWindowController::showSettings));
    settings->setCheckable(true);
    // Settings is not built from visibleScreens, so it is entered in the navigation map by hand to
    // be found by id like the other screen buttons.
    navigation_[QStringLiteral("settings")] = settings;
    stack->addWidget(settings);
    stack->addSpacing(6);

    QPointer<NativeWindowController> self(this);
    // The pill is optional: with no factory function, activityCard_ and activityCardView_ stay
    // unset and the sidebar ends with the source button alone. refreshWorkspace tests the view
    // before touching the card.
    if (factory_.activityPill) {
        // The sidebar owns the pill's widget from here on.
        activityCard_ = factory_
                            .activityPill(model_->activity(), mainQueue_,
                                          [self] {
                                              if (self) {
                                                  self->showScreen(QStringLiteral("activity"));
                                              }
                                          })
                            .release();
        activityCardView_ = &activityCard_->view();
        // The count is read each time the closure is called, so it follows the model without being
        // pushed.
        activityCard_->setLibraryStats([self]() -> std::int64_t {
            return self ? static_cast<std::int64_t>(self->model_->items().size()) : 0;
        });
        stack->addWidget(activityCardView_);
        stack->addSpacing(4);
    }

    sourceButton_ = new NativeSourceButton([] {});
    sourceButton_->setAccessibleName(QStringLiteral("Source folder"));
    sourceButton_->setObjectName(QStringLiteral("sidebarSourceFolder"));
    sourceButton_->setFixedHeight(48);
    stack->addWidget(sourceButton_);
    return column;
}

QWidget* NativeWindowController::makeNavigationStack() {
    auto* list = new QWidget();
    auto* stack = new QVBoxLayout(list);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    QPointer<NativeWindowController> self(this);
    for (const ScreenRow& row : visibleScreens()) {
        const QString id = row.id;
        auto* button = sidebarButton(row.title, row.symbol, [self, id] {
            if (self) {
                // The modifier is read at the moment of the click, because the handler is not
                // given the event. Holding Ctrl makes navigate duplicate the tab first.
                self->navigate(id, QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
            }
        });
        button->setCheckable(true);
        button->setObjectName(QStringLiteral("navigation-") + id);
        if (id == QStringLiteral("studio")) {
            button->setBadgeText(QStringLiteral("Beta"));
            button->setAccessibleName(QStringLiteral("Studio Beta"));
            button->setToolTip(QStringLiteral(
                "Studio (Beta): make and shape your own sounds. You can turn it off in Settings ▸ General."));
        }
        navigation_[id] = button;
        // The guide button is left without a parent here; makeSidebar places it below the
        // separator.
        if (id != QStringLiteral("guide")) {
            stack->addWidget(button);
        }
    }
    return list;
}

QWidget* NativeWindowController::makeHeaderRow() {
    auto* surface = clearSurface();
    surface->setObjectName(QStringLiteral("workspaceHeader"));
    auto* outer = new QVBoxLayout(surface);
    outer->setContentsMargins(0, 24, 0, 0);
    auto* row = new QWidget(surface);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(24, 0, 24, 0);
    layout->setSpacing(12);

    destinationLabel_ = new NativeLabel(QStringLiteral("Explorer"), row);
    destinationLabel_->setFont(systemFont(17, QFont::DemiBold));
    destinationLabel_->setTextColour(NativePalette::textPrimary());
    destinationLabel_->setMaximumNumberOfLines(1);
    destinationLabel_->setLineBreakMode(LineBreakMode::truncateTail);
    destinationLabel_->setObjectName(QStringLiteral("workspaceTitle"));
    layout->addWidget(destinationLabel_, 0, Qt::AlignVCenter);
    layout->addStretch(1);

    // An initially empty holder for buttons that depend on the screen. setGatherButton adds its
    // button to this layout and shows the holder again if it was hidden.
    headerAccessory_ = new QWidget(row);
    headerAccessory_->setObjectName(QStringLiteral("workspaceHeaderActions"));
    headerAccessoryLayout_ = new QHBoxLayout(headerAccessory_);
    headerAccessoryLayout_->setContentsMargins(0, 0, 0, 0);
    headerAccessoryLayout_->setSpacing(8);
    layout->addWidget(headerAccessory_, 0, Qt::AlignVCenter);

    search_->setParent(row);
    // 260 wide, at most 320; the title gives way first.
    search_->setMinimumWidth(260);
    search_->setMaximumWidth(320);
    search_->setFixedHeight(32);
    search_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(search_, 1, Qt::AlignVCenter);
    outer->addWidget(row);
    row->setFixedHeight(56);
    // The 24 of top margin and the 56 of the row make 80, and both the margin set above and this
    // sum must change together.
    surface->setFixedHeight(56 + 24);
    headerRow_ = surface;
    return surface;
}

QWidget* NativeWindowController::makeContent() {
    tabSurface_ = new NativeTabSurface();
    auto* tabSurface = tabSurface_;
    auto* column = new QVBoxLayout(tabSurface);
    column->setContentsMargins(0, 2, 0, 0);
    column->setSpacing(0);

    // The row of the tab strip, with "Show sidebar" at 76 while the sidebar is collapsed.
    tabRow_ = new QWidget(tabSurface);
    tabRow_->setObjectName(QStringLiteral("tabStrip"));
    tabRow_->setFixedHeight(30);
    tabRowLayout_ = new QHBoxLayout(tabRow_);
    tabRowLayout_->setContentsMargins(0, 0, 8, 0);
    tabRowLayout_->setSpacing(0);
    revealSidebar_ = new NativeButton(QString(), QStringLiteral("sidebar.left"),
                                      weakly(&NativeWindowController::toggleSidebarAnimated));
    revealSidebar_->setTreatment(ButtonTreatment::utility);
    revealSidebar_->setFixedSize(28, 28);
    revealSidebar_->setToolTip(QStringLiteral("Show sidebar"));
    revealSidebar_->setAccessibleName(QStringLiteral("Show sidebar"));
    revealSidebar_->setObjectName(QStringLiteral("revealSidebar"));
    revealSidebar_->hide();
    // This zero-width spacer has to remain the first item of the row: updateSidebarChrome looks it
    // up at index 0 and widens it while the sidebar is collapsed.
    tabRowLayout_->addSpacing(0);
    tabRowLayout_->addWidget(revealSidebar_);
    tabRowLayout_->addWidget(makeTabStrip(), 1);
    column->addWidget(tabRow_);

    pageSurface_ = clearSurface(tabSurface);
    pageSurface_->setObjectName(QStringLiteral("workspacePage"));
    auto* pageColumn = new QVBoxLayout(pageSurface_);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    pageColumn->setSpacing(0);
    pageColumn->addWidget(makeHeaderRow());
    pageHost_ = new QWidget(pageSurface_);
    pageHost_->setObjectName(QStringLiteral("pageHost"));
    auto* hostLayout = new QVBoxLayout(pageHost_);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    pageColumn->addWidget(wrapPageWithDock(pageHost_), 1);
    column->addWidget(pageSurface_, 1);
    tabSurface_->setStrip(tabStrip_);
    tabSurface_->setPage(pageSurface_);

    toasts_ = factory_.toasts(mainQueue_);
    // The view gets a parent but no place in a layout, so it floats over the page. Its position
    // comes from layoutOverlays, which runs again when the page surface is resized.
    toasts_->view().setParent(pageSurface_);
    toasts_->view().setFixedWidth(360);
    pageSurface_->installEventFilter(this);
    return tabSurface;
}

// Places the notices at the right edge, under the header. QRect::bottom is one less than top plus
// height, hence the 1: a header from 0 with height 80 gives 79 + 1 + 12 = 92. On a surface of 1000
// by 700 the view then sits at x 616 with height 584. A surface 300 wide would give a negative x,
// so 24 is used instead.
void NativeWindowController::layoutOverlays() {
    if (!pageSurface_ || !toasts_) {
        return;
    }
    QWidget& view = toasts_->view();
    const int top = headerRow_->geometry().bottom() + 1 + 12;
    const int height = std::max(0, pageSurface_->height() - top - 24);
    view.setGeometry(std::max(24, pageSurface_->width() - 24 - 360), top, 360, height);
    // Pages are siblings' children added over time, so the view is lifted again on each pass to
    // stay in front.
    view.raise();
}

// Restores the split first and the window frame second. Without persistence both are skipped, and
// the size given in buildWindow stands.
void NativeWindowController::restoreFrame() {
    if (options_.persistsLayout && options_.sidebarAutosaveName) {
        const auto split = defaults_.value(options_.sidebarAutosaveName->toStdString());
        if (split && split->is_object()) {
            if (split->contains("width") && (*split)["width"].is_number_integer()) {
                // The width is restored even when the sidebar was stored as collapsed, so that
                // showing it later returns to the old width. Clamping keeps an out-of-range stored
                // value from overriding the column's limits.
                expandedSidebarWidth_ =
                    std::clamp((*split)["width"].get<int>(), kSidebarMinimum, kSidebarMaximum);
            }
            const bool collapsed = split->contains("collapsed") && (*split)["collapsed"].is_boolean() &&
                                   (*split)["collapsed"].get<bool>();
            // setSizes treats the numbers as weights when their sum differs from the splitter's
            // width, so they need not add up exactly. A size of 0 hides the sidebar.
            split_->setSizes({collapsed ? 0 : expandedSidebarWidth_, kWindowWidth});
            updateSidebarChrome();
        }
    }
    if (!options_.persistsLayout) {
        return;
    }
    QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
    const std::optional<QRect> saved =
        frameFromJson(defaults_.value(options_.windowAutosaveName.toStdString()));
    QRectF proposed = saved ? QRectF(*saved) : QRectF(0, 0, kWindowWidth, kWindowHeight);
    if (!saved && screen) {
        proposed.moveCenter(QRectF(screen->availableGeometry()).center());
    }
    if (screen) {
        // This is the extra height of the window decoration, passed on so that the fit can leave
        // room for it. It can be 0, since the decoration is often unknown until the window has
        // been shown.
        const double titleBar = std::max(0, window_->frameGeometry().height() - window_->geometry().height());
        proposed = fitMainWindowFrame(proposed, QRectF(screen->availableGeometry()), titleBar);
    }
    window_->setGeometry(proposed.toRect());
    // The fitted frame is stored at once, replacing a saved one that no longer suited the screen.
    saveFrame();
}

void NativeWindowController::saveFrame() {
    // A waiting delayed save is dropped because this call stores the current frame anyway.
    frameSave_.cancel();
    if (!options_.persistsLayout || !window_) {
        return;
    }
    // geometry leaves out the window decoration, and restoreFrame uses setGeometry, which does
    // too. Mixing in frameGeometry would shift the window by the title bar at each start.
    defaults_.store(options_.windowAutosaveName.toStdString(), frameToJson(window_->geometry()));
}

void NativeWindowController::saveSplit() {
    if (!options_.persistsLayout || !options_.sidebarAutosaveName) {
        return;
    }
    // While collapsed, the measured width is 0 and would be clamped to the minimum, so the last
    // expanded width is kept and stored beside the collapsed flag.
    if (!sidebarCollapsed()) {
        expandedSidebarWidth_ = std::clamp(split_->sizes().value(0), kSidebarMinimum, kSidebarMaximum);
    }
    defaults_.store(options_.sidebarAutosaveName->toStdString(),
                    {{"width", expandedSidebarWidth_}, {"collapsed", sidebarCollapsed()}});
}

bool NativeWindowController::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        lastInput_ = mainQueue_.now();
        if (watched == search_) {
            auto& key = static_cast<QKeyEvent&>(*event);
            // The numeric keypad's Enter carries KeypadModifier, so that modifier counts as plain
            // too. Combinations with Ctrl, Alt or Shift skip this block.
            if (key.modifiers() == Qt::NoModifier || key.modifiers() == Qt::KeypadModifier) {
                if ((key.key() == Qt::Key_Escape || key.key() == Qt::Key_Return ||
                     key.key() == Qt::Key_Enter) &&
                    !(completer_->popup() && completer_->popup()->isVisible())) {
                    return searchFieldCommand(key.key());
                }
                if (key.key() == Qt::Key_Down && screen_ == QStringLiteral("explorer")) {
                    showCompletions();
                    return true;
                }
            }
            // Other keys delivered to the field are left to it, so typing a letter there is not
            // treated as a workspace shortcut.
            return false;
        }
        return handleWorkspaceKey(static_cast<QKeyEvent&>(*event), watched);
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        // Presses and scrolling are noted for the time of the last input and then passed on
        // untouched.
        lastInput_ = mainQueue_.now();
        break;
    case QEvent::Resize:
        if (watched == pageSurface_) {
            layoutOverlays();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// ---- Small operations beside construction ----------------------------------------------------------

void NativeWindowController::addSounds() {
    if (onAddSoundsCommand) {
        onAddSoundsCommand();
    }
}

void NativeWindowController::setGatherButton(NativeButton* button) {
    // The button is remembered whatever screen is showing; it goes into the header now only if the
    // explorer is up and its page does not supply header actions of its own.
    gatherButton_ = button;
    if (button && screen_ == QStringLiteral("explorer") && currentPage_ && !currentPage_->providesHeaderActions()) {
        headerAccessoryLayout_->addWidget(button);
        button->show();
        headerAccessory_->setHidden(false);
    }
}

void NativeWindowController::showAllSounds() {
    // A search still waiting is cancelled first, or it could run after the reset and bring the old
    // query back.
    searchTask_.cancel();
    search_->clear();
    queries_[QStringLiteral("explorer")] = QString();
    model_->setQuery(std::string());
    model_->setFilter("all");
    refreshWorkspace();
}

// Goes to the explorer when a similarity filter starts and back when it ends. From "projects", a
// filter beginning with "similar:" stores "projects" and shows the explorer; a second similarity
// search keeps that stored screen; any other filter then returns to "projects" and clears it. With
// nothing stored, the target is the explorer.
void NativeWindowController::followSimilarNavigation() {
    const QString query = QString::fromStdString(model_->query());
    const std::string filter = model_->filter();
    QString target;
    if (filter.rfind("similar:", 0) == 0) {
        if (!screenBeforeSimilarity_ || screenBeforeSimilarity_->isEmpty()) {
            screenBeforeSimilarity_ = screen_;
        }
        target = QStringLiteral("explorer");
    } else {
        target = screenBeforeSimilarity_.value_or(QString());
        if (target.isEmpty()) {
            target = QStringLiteral("explorer");
        }
        screenBeforeSimilarity_.reset();
        explorer_->refresh();
    }
    // The field is rewritten only when its screen is already the target. Otherwise it still
    // belongs to the screen being left, and the query is just recorded under the target before
    // showScreen runs.
    if (screen_ == target) {
        search_->setText(query);
    }
    queries_[target] = query;
    showScreen(target);
    window_->raise();
    window_->activateWindow();
}

void NativeWindowController::refreshWorkspace() {
    ++workspaceRefreshes_;
    if (screen_ == QStringLiteral("settings") && settings_) {
        settings_->refresh();
    }
    applyAppearance();
    postStatusNotice();
    withdrawEndedNotices();
    refreshSidebar();
    refreshCurrentScreen();
    if (activityCardView_) {
        activityCard_->refresh();
    }
    refreshPlayer();
}

bool NativeWindowController::sidebarCollapsed() const {
    // value(0) yields 0 for an empty list, so a splitter without widgets also counts as collapsed.
    return split_->sizes().value(0) == 0;
}

bool NativeWindowController::sidebarEndsCollapsed() const {
    // During an animation the measured width is somewhere in between, so the target width decides
    // instead.
    return sidebarAnimation_ != nullptr ? sidebarTargetWidth_ == 0 : sidebarCollapsed();
}

void NativeWindowController::toggleSidebarAnimated() {
    // While a show or hide runs, the sidebar counts as where it is going, so a second toggle turns it back.
    const bool moving = sidebarAnimation_ != nullptr;
    const bool collapsed = sidebarEndsCollapsed();
    if (moving) {
        sidebarAnimation_->stop(); // deleted when stopped; its end is not run
    }
    const int total = std::max(1, split_->width());
    const int from = split_->sizes().value(0);
    const int to = collapsed ? expandedSidebarWidth_ : 0;
    // The width is remembered only when hiding starts from rest. If a sidebar opening to 240 were
    // caught at 90, storing that would lose the 240 and leave the minimum width in its place.
    if (!collapsed && !moving) {
        expandedSidebarWidth_ = std::clamp(from, kSidebarMinimum, kSidebarMaximum);
    }
    sidebarTargetWidth_ = to;
    const NativeMotionPolicy policy = NativeMotionPolicy::resolve(split_, NativeMotionKind::layout);
    // The end state shared by the animated and the immediate path. The minimum width is set before
    // the sizes so that 0 is allowed, and the explorer, chrome and saved split come after, since
    // they read the new width.
    auto finish = [this, to, total] {
        sidebar_->setMinimumWidth(to == 0 ? 0 : kSidebarMinimum);
        split_->setSizes({to, total - to});
        explorer_->setSidebarVisible(!sidebarCollapsed());
        updateSidebarChrome();
        saveSplit();
    };
    if (policy.mode != NativeMotionPolicy::Mode::full) {
        finish();
        return;
    }
    // With the usual minimum still in force, the splitter would not follow the animation through
    // the widths between it and 0.
    sidebar_->setMinimumWidth(0);
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(from);
    animation->setEndValue(to);
    // The policy's duration is in seconds and Qt wants milliseconds, so 0.25 becomes 250.
    animation->setDuration(static_cast<int>(policy.duration * 1000));
    animation->setEasingCurve(motionCurve(policy.exiting));
    QPointer<QSplitter> split = split_;
    // Both panes are set from the total measured at the start: with 1200 in all, a value of 100
    // gives 100 and 1100.
    connect(animation, &QVariantAnimation::valueChanged, this, [split, total](const QVariant& value) {
        if (split) {
            split->setSizes({value.toInt(), total - value.toInt()});
        }
    });
    connect(animation, &QVariantAnimation::finished, this, finish);
    sidebarAnimation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void NativeWindowController::updateSidebarChrome() {
    const bool collapsed = sidebarCollapsed();
    revealSidebar_->setVisible(collapsed);
    const int leading = collapsed ? 112 : 0;
    // The remembered value keeps a drag of the divider from rebuilding the row on each step; work
    // is done only when the collapsed state flips.
    if (leading != tabStripLeading_) {
        tabStripLeading_ = leading;
        // The strip starts at `leading`; the reveal button sits at 76 inside that gap.
        if (QLayoutItem* spacer = tabRowLayout_->itemAt(0); spacer && spacer->spacerItem()) {
            spacer->spacerItem()->changeSize(collapsed ? 76 : 0, 0);
        }
        // A spacer changed after being added to a layout has no effect until that layout is
        // invalidated.
        tabRowLayout_->invalidate();
    }
}

void NativeWindowController::navigate(const QString& screenID, bool commandHeld) {
    // A Ctrl-click opens a copy of the active tab first.
    duplicateTabForCommandClick(commandHeld);
    // Choosing the explorer from the navigation means all sounds, so a leftover filter, such as a
    // similarity search, is dropped first.
    if (screenID == QStringLiteral("explorer") && model_->filter() != "all") {
        model_->setFilter("all");
    }
    showScreen(screenID);
}

// Answers whether a prompt could appear without interrupting: the application and this very window
// must be active, with no modal widget, tour, inline dialog or open menu. The answer holds just
// for this moment, so it should be asked right before showing.
bool NativeWindowController::canShowPromptNow() const {
    if (QGuiApplication::applicationState() != Qt::ApplicationActive) {
        return false;
    }
    if (!window_ || QApplication::activeWindow() != window_.get()) {
        return false;
    }
    if (QApplication::activeModalWidget()) {
        return false;
    }
    if (welcomeTourShowing_ || NativeInlineDialog::current()) {
        return false;
    }
    if (NativeCommandMenu* menu = NativeCommandMenu::current(); menu && menu->levelCount() > 0) {
        return false;
    }
    // A held button may mean a drag or a press in progress, so the prompt has to wait for its
    // release.
    return QGuiApplication::mouseButtons() == Qt::NoButton;
}

QWidget* NativeWindowController::noticeWindow() const {
    return window_.get();
}

void NativeWindowController::postErrorNotice(const QString& text) {
    // The notice goes through the activity center, not straight to the toasts, and is recorded
    // there with a failed outcome.
    model_->activity().postNotice(text.toStdString(), NativeActivityCenter::LogEntry::Outcome::failed);
}

void NativeWindowController::postErrorNotice(const Failure& failure) {
    postErrorNotice(errorNoticeText(failure));
}

} // namespace zav
