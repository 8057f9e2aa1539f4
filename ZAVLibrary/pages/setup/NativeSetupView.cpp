/*
 * Builds the setup widgets and runs them: a root holds a background, a page viewport and a shared
 * footer, and showPage puts one page in the viewport and matches the footer to it. Clicks go
 * through advance, goBack and skipPractice to showPage, until advance finds no next page and
 * complete stores the results and calls finish. Root reports window changes, which switch the
 * application event filter on and off; keys from that filter reach the shortcut page through
 * handleMonitoredKey. The pages share the model's state and the practice_ object. Button callbacks
 * hold a weak reference to alive_, because the widgets can outlive the view.
 */
#include "pages/setup/NativeSetupView.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeSwitch.h"
#include "controls/dialogs/ErrorPresentation.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/layout/NativePageHost.h"
#include "controls/layout/NativeStackView.h"
#include "controls/text/NativeLabel.h"
#include "design/ApplicationIcon.h"
#include "design/NativeAccessibleMaterial.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/ShapeGeometry.h"
#include "pages/settings/NativeSetupPermissionRow.h"
#include "pages/setup/NativeSetupPractice.h"
#include "pages/setup/NativeSetupShortcutPicker.h"
#include "pages/setup/NativeShortcutKeyboard.h"
#include "platform/Executor.h"
#include "platform/LoginItem.h"
#include "platform/MainQueue.h"
#include "platform/StoredCallback.h"
#include "quicksearch/NativeBackgroundPolicy.h"
#include "quicksearch/NativeShortcutRecorder.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>

namespace zav {

// ---- The page indicator ---------------------------------------------------------------------------

NativeSetupDots::NativeSetupDots(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The dots are no controls: a click on them goes on to whatever lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The size hint follows the count, so a new count needs a new layout as well as a repaint. An
// equal count does nothing, which lets showPage pass the count again at each page change.
void NativeSetupDots::setCount(int count) {
    if (count != count_) {
        count_ = count;
        updateGeometry();
        update();
    }
}

// A repaint is enough here: sizeHint depends on count_ alone, so moving the current dot leaves the
// widget's size as it is.
void NativeSetupDots::setCurrent(int current) {
    if (current != current_) {
        current_ = current;
        update();
    }
}

QSize NativeSetupDots::sizeHint() const {
    return setupDotsSize(count_).toSize();
}

void NativeSetupDots::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor accent = NativePalette::accent().resolve();
    const QColor rest = withAlpha(NativePalette::textSecondary().resolve(), 0.35);
    // The rectangles already allow for the wider current dot, so this loop picks just the colour.
    // A current_ outside 0 to count_ - 1 matches no index and leaves all the dots in the resting
    // colour.
    const std::vector<QRectF> dots = setupDotRects(count_, current_);
    for (std::size_t index = 0; index < dots.size(); ++index) {
        painter.setBrush(static_cast<int>(index) == current_ ? accent : rest);
        painter.drawPath(continuousCornerPath(dots[index], 3));
    }
}

// ---- The view's root and its pages' documents ---------------------------------------------------------

// The widget the window hosts; it tells its setup when it moves between windows and lays itself out.
class NativeSetupView::Root final : public QWidget {
public:
    explicit Root(NativeSetupView& owner)
        : owner_(&owner) {
        setObjectName(QStringLiteral("firstRunSetup"));
        setAccessibleName(QStringLiteral("Welcome to ZAV Vorlek"));
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (owner_) {
            owner_->layoutRoot();
        }
    }
    // QWidget handles the event first, so the parent is already up to date when the owner is told.
    // A new parent, or being shown as a top-level window, counts as entering a window; losing the
    // parent counts as leaving. Moving straight from one parent to another therefore calls
    // movedToWindow again with no leavingWindow between.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::DeferredDelete) {
            return QWidget::event(event); // deletes this view: nothing of it may be read afterwards
        }
        const bool handled = QWidget::event(event);
        if (owner_ && event->type() == QEvent::ParentChange) {
            if (parentWidget()) {
                owner_->movedToWindow();
            } else {
                owner_->leavingWindow();
            }
        } else if (owner_ && event->type() == QEvent::Show && isWindow()) {
            owner_->movedToWindow();
        }
        return handled;
    }

private:
    // Guarded, because this widget is deleted by deleteLater and so can still receive events after
    // the view is gone.
    QPointer<NativeSetupView> owner_;
};

namespace {

// The login item as finishing setup changes it: read at once, written on `writer`, with a failure shown
// on `queue` (setup may be gone by then).
class DeferredLoginItem final : public LoginItem {
public:
    DeferredLoginItem(std::shared_ptr<LoginItem> item, Executor& writer, MainQueue& queue,
                      std::function<void(const Failure&)> present)
        : item_(std::move(item))
        , writer_(writer)
        , queue_(queue)
        , present_(std::move(present)) {}

    bool isEnabled() const override { return item_->isEnabled(); }
    Status status() const override { return item_->status(); }
    // Returns no failure at once, since the write has not happened yet; a caller that sees success
    // knows just that the write was queued. Until it runs, isEnabled and status still report the
    // old setting. The task captures copies instead of `this`, because commitBackgroundChoice
    // makes this object on its stack and it is gone before a slow write ends. The queue is
    // captured as a plain pointer and must outlive the task.
    std::optional<Failure> setEnabled(bool enabled) override {
        writer_.execute([item = item_, enabled, queue = &queue_, present = present_] {
            if (std::optional<Failure> failure = item->setEnabled(enabled)) {
                queue->post([failure = std::move(*failure), present] {
                    if (present) {
                        present(failure);
                    } else {
                        presentError(failure);
                    }
                });
            }
        });
        return std::nullopt;
    }

private:
    std::shared_ptr<LoginItem> item_;
    Executor& writer_;
    MainQueue& queue_;
    std::function<void(const Failure&)> present_;
};

// A page's document: as wide as the scroll view, at least as high as it, with the content centred
// horizontally (at most 620 wide, 16 from either edge) and vertically while it is shorter.
class SetupPageDocument final : public QWidget {
public:
    // Takes over the content: the layout makes it a child of this widget. The content has the one
    // stretch factor in its row, so it grows to 620 first and the side stretches share what is
    // left. At a width of 1000 the margins leave 968, the content takes 620 and each side gets
    // 174.
    explicit SetupPageDocument(std::unique_ptr<QWidget> content) {
        QWidget* placed = content.release();
        placed->setMaximumWidth(620);
        placed->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 0, 16, 0);
        column->setSpacing(0);
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        row->addStretch(0);
        row->addWidget(placed, 1);
        row->addStretch(0);
        column->addStretch(1);
        column->addLayout(row);
        column->addStretch(1);
    }
    bool hasHeightForWidth() const override { return true; }
    // The parent's height is the lower bound, which gives the two vertical stretches room to
    // centre short content. With a parent 592 high, content of 400 yields 592 and 96 above and
    // below, while content of 800 yields 800 and scrolls.
    int heightForWidth(int width) const override {
        const QWidget* clip = parentWidget();
        return std::max(layout()->totalHeightForWidth(width), clip ? clip->height() : 0);
    }
};

std::unique_ptr<NativeStackView> makeSetupStack() {
    auto stack = std::make_unique<NativeStackView>(Qt::Vertical);
    stack->setSpacing(24);
    stack->setStackAlignment(StackAlignment::center);
    return stack;
}

// The returned pointer does not own the label; release hands it to the widget tree, so callers
// that keep it use a QPointer.
NativeLabel* addSetupTitle(NativeStackView& stack, const QString& text) {
    auto title = makeWrappingLabel(text, TextStyle::title1, false);
    title->setAlignment(Qt::AlignHCenter);
    title->setMaximumNumberOfLines(2);
    NativeLabel* raw = title.release();
    stack.addArrangedView(*raw);
    stack.setMatchesStackWidth(*raw, true);
    return raw;
}

NativeLabel* addSetupBody(NativeStackView& stack, const QString& text) {
    auto body = makeWrappingLabel(text, TextStyle::body, true);
    body->setAlignment(Qt::AlignHCenter);
    NativeLabel* raw = body.release();
    stack.addArrangedView(*raw);
    stack.setMatchesStackWidth(*raw, true);
    return raw;
}

// The page as the viewport shows it: the stack in a document in a scroll view without background.
std::unique_ptr<QWidget> wrapSetupPage(std::unique_ptr<NativeStackView> stack) {
    auto* document = new SetupPageDocument(std::move(stack));
    auto scroll = makeVerticalScrollView(*document);
    scroll->setStyleSheet(QString());
    // Neither the scroll view nor its viewport fills itself, so the surface behind the page host
    // shows through.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);
    return scroll;
}

} // namespace

// ---- The view ------------------------------------------------------------------------------------------

NativeSetupView::NativeSetupView(NativeLibraryModel& model, Environment environment,
                                 BackgroundChoiceHandler applyBackgroundChoice, std::function<void(bool)> finish)
    : model_(model)
    , environment_(std::move(environment))
    , applyBackgroundChoice_(std::move(applyBackgroundChoice)) {
    this->finish = std::move(finish);
    // The switch on the library page starts from this value, and later changes stay in the member
    // until complete commits them.
    backgroundChoice_ = initialBackgroundChoice(model_.state());

    auto* root = new Root(*this);
    root_ = root;
    auto* background = new NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::toolbarFill(), 0, false,
                                         false, root);
    background_ = background;
    viewport_ = new NativePageHost(root);

    // The view holds the one strong reference, so the weak one expires with the view. The buttons
    // live on until the root's deferred deletion, and a click arriving in that time must not call
    // into a destroyed view.
    std::weak_ptr<bool> alive = alive_;
    const auto weakly = [this, alive](void (NativeSetupView::*step)()) {
        return [this, alive, step] {
            if (!alive.expired()) {
                (this->*step)();
            }
        };
    };
    primary_ = new NativeButton(QStringLiteral("Continue"), std::nullopt, weakly(&NativeSetupView::advance));
    primary_->setTreatment(ButtonTreatment::primary);
    primary_->setObjectName(QStringLiteral("setupPrimary"));
    primary_->setMinimumWidth(120);
    back_ = new NativeButton(QStringLiteral("Back"), std::nullopt, weakly(&NativeSetupView::goBack));
    back_->setTreatment(ButtonTreatment::quiet);
    back_->setObjectName(QStringLiteral("setupBack"));
    skip_ = new NativeButton(QStringLiteral("Skip practice"), std::nullopt, weakly(&NativeSetupView::skipPractice));
    skip_->setTreatment(ButtonTreatment::subtle);
    skip_->setObjectName(QStringLiteral("setupSkip"));
    dots_ = new NativeSetupDots;
    dots_->setCount(static_cast<int>(kSetupPages.size()));

    footer_ = new QWidget(root);
    footer_->setObjectName(QStringLiteral("setupFooter"));
    auto* row = new QHBoxLayout(footer_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(skip_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(dots_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(back_, 0, Qt::AlignVCenter);
    row->addWidget(primary_, 0, Qt::AlignVCenter);
    for (QWidget* kept : {static_cast<QWidget*>(skip_), static_cast<QWidget*>(dots_), static_cast<QWidget*>(back_),
                          static_cast<QWidget*>(primary_)}) {
        // A hidden control keeps its place, so the dots stay in the middle.
        QSizePolicy policy = kept->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        kept->setSizePolicy(policy);
    }
    for (NativeButton* button : {primary_, back_, skip_}) {
        button->actionIcon().stopAnimation();
    }
    root->resize(1000, 700);
    // Comes last, because showPage uses the viewport, the dots, the three buttons and the footer's
    // layout. The root is still its own window at this point, so no focus is moved.
    showPage(SetupPage::welcome);
}

NativeSetupView::~NativeSetupView() {
    *alive_ = false;
    tearDown();
    // The root is already null when the hosting window destroyed its children first; then there is
    // nothing left to hand over.
    if (root_) {
        // Setup often ends inside one of its own buttons' clicks: the widgets go at the next turn.
        QWidget* root = root_.data();
        // Cleared before setParent(nullptr), which sends Root a ParentChange while its owner
        // pointer is still valid. That runs leavingWindow and tearDown a second time, and with
        // root_ null, the filter off and the practice gone, the second run finds nothing to do.
        root_ = nullptr;
        root->hide();
        root->setParent(nullptr);
        root->deleteLater();
    }
}

QWidget& NativeSetupView::view() {
    return *root_;
}

// Places the footer 24 above the bottom edge and gives the viewport the rest, 16 above the footer.
// For 1000 by 700 the footer is 620 wide at x 190 and y 632, and the viewport is 952 by 592 from
// (24, 24), ending at 616. At a width of 600 the footer shrinks to 552 at x 24. The max calls keep
// a tiny window from giving negative sizes.
void NativeSetupView::layoutRoot() {
    if (!root_) {
        return;
    }
    const QRect bounds = root_->rect();
    background_->setGeometry(bounds);
    constexpr int kFooterHeight = 44;
    const int footerWidth = std::max(0, std::min(620, bounds.width() - 48));
    const int footerTop = bounds.height() - 24 - kFooterHeight;
    footer_->setGeometry((bounds.width() - footerWidth) / 2, footerTop, footerWidth, kFooterHeight);
    viewport_->setGeometry(24, 24, std::max(0, bounds.width() - 48), std::max(0, footerTop - 16 - 24));
}

bool NativeSetupView::inWindow() const {
    return root_ && (root_->parentWidget() != nullptr || root_->isVisible());
}

// Runs at each parent change and each top-level show, so both steps have to bear repetition: the
// material is added when there is none yet, and the event filter is installed once.
void NativeSetupView::movedToWindow() {
    if (!root_) {
        return;
    }
    QWidget* window = root_->window();
    const auto* main = qobject_cast<QMainWindow*>(window);
    // The root gets a window material when it fills the window, either as the window itself or as
    // a main window's central widget. Nested deeper in another widget, it gets none.
    const bool contentView = window == root_.data() || (main && main->centralWidget() == root_.data());
    if (contentView && !hasWindowMaterial(*root_)) {
        auto material = makeWindowMaterial();
        material->setParent(root_);
        material->setGeometry(root_->rect());
        // Put below its siblings, or it would cover the background surface and the pages. After
        // setParent the root owns it, so the unique_ptr gives it up.
        material->lower();
        material->show();
        material.release();
    }
    if (!keyMonitor_) {
        installKeyMonitor();
    }
}

void NativeSetupView::leavingWindow() {
    tearDown();
}

void NativeSetupView::installKeyMonitor() {
    if (!keyMonitor_ && qApp) {
        qApp->installEventFilter(this);
        keyMonitor_ = true;
    }
}

void NativeSetupView::removeKeyMonitor() {
    if (keyMonitor_) {
        if (qApp) {
            qApp->removeEventFilter(this);
        }
        keyMonitor_ = false;
    }
}

void NativeSetupView::presentFailure(const Failure& failure) {
    if (environment_.presentError) {
        environment_.presentError(failure);
    } else {
        presentError(failure);
    }
}

// ---- Pages ---------------------------------------------------------------------------------------------

QWidget* NativeSetupView::renderedPage(SetupPage page) const {
    const auto found = renderedPages_.find(page);
    return found == renderedPages_.end() ? nullptr : found->second.data();
}

// Makes the practice on first need, from the practice page or from a shortcut press, and keeps an
// existing one. Without a queue, or when the constructor throws, practice_ stays null; a thrown
// error is shown and setup goes on, so users of practice_ must test it.
void NativeSetupView::ensurePractice() {
    if (practice_ || !environment_.queue) {
        return;
    }
    try {
        practice_ = std::make_unique<NativeSetupPractice>(*environment_.queue, environment_.practiceServices,
                                                          environment_.practiceResources);
    } catch (const Failure& failure) {
        presentFailure(failure);
    } catch (const std::exception& error) {
        presentFailure(Failure(error.what()));
    }
}

void NativeSetupView::disposePractice() {
    if (practice_) {
        // Moved out first, so practice_ is already null while dispose runs, and a call that comes
        // back into this view finds no half-disposed practice.
        std::unique_ptr<NativeSetupPractice> practice = std::move(practice_);
        practice->dispose();
    }
}

// Puts the practice's card into the practice page when it sits elsewhere. This matters when the
// page was built without a practice and a shortcut press made one later: going back to the page
// then fills the empty container.
void NativeSetupView::placePracticeInContainer() {
    if (!practice_ || !practiceContainer_) {
        return;
    }
    QWidget& card = practice_->view();
    if (card.parentWidget() == practiceContainer_.data()) {
        return;
    }
    card.setParent(practiceContainer_);
    if (QLayout* layout = practiceContainer_->layout()) {
        layout->addWidget(&card);
    }
    // Changing a widget's parent hides it in Qt, so it has to be shown again.
    card.show();
}

// Switches pages in a fixed order: the practice falls silent and its panel closes, page_ changes,
// the page is built or found again, then the footer follows. Built pages are kept, so going back
// shows the same widgets with their contents.
void NativeSetupView::showPage(SetupPage page) {
    if (!root_) {
        return;
    }
    if (practice_) {
        practice_->stopPlayback();
        practice_->closePanel();
    }
    page_ = page;
    if (page == SetupPage::practice) {
        // On the first visit there is no container yet and this does nothing; buildPractice places
        // the card itself.
        placePracticeInContainer();
    }
    QWidget* view = renderedPage(page);
    if (!view) {
        std::unique_ptr<QWidget> built = buildPage(page);
        view = built.release();
        renderedPages_[page] = view;
    }
    viewport_->showPage(*view, std::nullopt);

    const SetupFooter footer = setupFooter(page);
    dots_->setCount(static_cast<int>(kSetupPages.size()));
    dots_->setCurrent(setupPageIndex(page));
    dots_->setVisible(footer.showsDots);
    back_->setVisible(footer.showsBack);
    primary_->setVisible(footer.showsPrimary);
    skip_->setVisible(footer.showsSkip);
    primary_->setTitle(footer.primaryTitle);
    primary_->updateGeometry();
    // A new title can change the primary button's width, so the footer is laid out again now
    // instead of at a later event.
    footer_->layout()->invalidate();
    footer_->layout()->activate();

    // Focus moves when the root sits inside another window, and not on the welcome page, which has
    // its own start button answering Return. On the practice page the search field takes the focus
    // from the primary button, so typing can begin at once.
    if (page != SetupPage::welcome && root_->window() != root_.data()) {
        primary_->setFocus(Qt::OtherFocusReason);
        if (page == SetupPage::practice && practice_) {
            practice_->field().setFocus(Qt::OtherFocusReason);
        }
    }
    QAccessibleEvent changed(root_.data(), QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&changed);
}

std::unique_ptr<QWidget> NativeSetupView::buildPage(SetupPage page) {
    switch (page) {
    case SetupPage::welcome:
        return buildWelcome();
    case SetupPage::practice:
        return buildPractice();
    case SetupPage::shortcut:
        return buildShortcut();
    case SetupPage::library:
        return buildLibrary();
    }
    return buildWelcome();
}

std::unique_ptr<QWidget> NativeSetupView::buildWelcome() {
    auto stack = makeSetupStack();
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("setupAppIcon"));
    const qreal ratio = root_ ? root_->devicePixelRatioF() : 2;
    // Asked for at a scale of at least 2: a screen ratio of 1 or 1.5 still requests 2, and a ratio
    // of 3 requests 3. The label scales the pixmap to its fixed 112 by 112.
    QImage image = applicationIconImage(QSizeF(112, 112), std::max<qreal>(ratio, 2));
    icon->setPixmap(QPixmap::fromImage(image));
    icon->setScaledContents(true);
    icon->setFixedSize(112, 112);
    icon->setAccessibleName(QString());
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    stack->addArrangedView(*icon);
    addSetupTitle(*stack, QStringLiteral("Find the sound. Stay in the edit."));
    addSetupBody(*stack, QStringLiteral("Find, preview and send your sounds without leaving your work."));
    std::weak_ptr<bool> alive = alive_;
    auto* start = new NativeButton(QStringLiteral("Get started"), std::nullopt, [this, alive] {
        if (!alive.expired()) {
            advance();
        }
    });
    start->setTreatment(ButtonTreatment::primary);
    start->setObjectName(QStringLiteral("setupGetStarted"));
    start->setShortcut(QKeySequence(Qt::Key_Return));
    start->actionIcon().stopAnimation();
    stack->addArrangedView(*start);
    return wrapSetupPage(std::move(stack));
}

std::unique_ptr<QWidget> NativeSetupView::buildPractice() {
    // This may leave practice_ null; the page is then built with its texts and an empty container.
    ensurePractice();
    auto stack = makeSetupStack();
    addSetupTitle(*stack, QStringLiteral("Find your first sound"));
    addSetupBody(*stack, QStringLiteral("Try searching for “click”, then select a sound and press Return to listen."));
    auto* container = new QWidget;
    container->setObjectName(QStringLiteral("setupPracticeContainer"));
    container->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* fill = new QVBoxLayout(container);
    fill->setContentsMargins(0, 0, 0, 0);
    stack->addArrangedView(*container);
    stack->setMatchesStackWidth(*container, true);
    addSetupBody(*stack, QStringLiteral("Practice sounds · your library stays unchanged"));
    practiceContainer_ = container;
    if (practice_) {
        QWidget& card = practice_->view();
        card.setParent(nullptr);
        fill->addWidget(&card);
        card.show();
    }
    return wrapSetupPage(std::move(stack));
}

std::unique_ptr<QWidget> NativeSetupView::buildShortcut() {
    // The stored shortcut is read once, so the title, the lit keys, the picker's highlight and the
    // waiting text agree from the start. Later changes go through shortcutChosen, which updates
    // the title, the keyboard and the text through the pointers kept here.
    const NativeHotKey hotKey = NativeHotKey::fromState(model_.state());
    auto stack = makeSetupStack();
    NativeLabel* title = addSetupTitle(*stack, setupShortcutTitle(hotKey));
    title->setObjectName(QStringLiteral("setupShortcutTitle"));
    shortcutTitle_ = title;

    auto* keyboard = new NativeShortcutKeyboard;
    keyboard->setTargets(NativeShortcutKeyboard::targetKeys(hotKey.modifiers));
    keyboard->setObjectName(QStringLiteral("setupShortcutKeyboard"));
    keyboard->setFixedSize(460, 212);
    shortcutKeyboard_ = keyboard;
    stack->addArrangedView(*keyboard);

    std::weak_ptr<bool> alive = alive_;
    auto* change = new NativeButton(QStringLiteral("Change shortcut"), std::nullopt, [this, alive] {
        if (!alive.expired()) {
            togglePicker();
        }
    });
    change->setTreatment(ButtonTreatment::subtle);
    change->setObjectName(QStringLiteral("setupChangeShortcut"));
    change->actionIcon().stopAnimation();
    stack->addArrangedView(*change);

    auto* picker = new NativeSetupShortcutPicker(hotKey, true, [this, alive](const NativeHotKey& chosen) {
        if (!alive.expired()) {
            shortcutChosen(chosen);
        }
    });
    // Hidden until the button above it calls togglePicker.
    picker->hide();
    picker_ = picker;
    stack->addArrangedView(*picker);
    stack->setMatchesStackWidth(*picker, true);

    auto* surface = new NativeSurface(
        NativeSurface::PaletteRole::fixed,
        DynamicColour([](const Appearance& appearance) {
            // Worked out from the appearance each time the colour is resolved, so the tint is not
            // frozen to the appearance in force when the page was built.
            return withAlpha(NativePalette::controlFill().resolve(appearance), 0.6);
        }),
        18, false, false);
    surface->setBorderColour(NativePalette::hairline());
    surface->setObjectName(QStringLiteral("setupShortcutFeedbackSurface"));
    auto feedback = makeWrappingLabel(setupShortcutWaitingText(hotKey), TextStyle::body, true);
    feedback->setAlignment(Qt::AlignHCenter);
    feedback->setObjectName(QStringLiteral("setupShortcutFeedback"));
    shortcutFeedback_ = feedback.get();
    surface->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* inset = new QVBoxLayout(surface);
    inset->setContentsMargins(10, 10, 10, 10);
    inset->addWidget(feedback.release());
    surface->setMinimumWidth(260);
    stack->addArrangedView(*surface);

    stack->setCustomSpacing(32, *title);
    stack->setCustomSpacing(12, *keyboard);
    stack->setCustomSpacing(40, *change);
    stack->setCustomSpacing(40, *picker);
    return wrapSetupPage(std::move(stack));
}

std::unique_ptr<QWidget> NativeSetupView::buildLibrary() {
    // Marks that the person has been given this choice. If the page was not built, complete leaves
    // the background setting alone instead of applying a default nobody saw.
    sawBackgroundChoice_ = true;
    auto stack = makeSetupStack();
    addSetupTitle(*stack, QStringLiteral("Make room for your sounds"));
    NativeLabel* status = addSetupBody(*stack, model_.library().sourceRootURL()
                                                   ? QStringLiteral("Your current sound folder is ready.")
                                                   : QStringLiteral("Choose your existing sound folder, or add "
                                                                    "sounds later."));
    status->setObjectName(QStringLiteral("setupLibraryStatus"));
    libraryStatus_ = status;
    std::weak_ptr<bool> alive = alive_;
    auto* choose = new NativeButton(QStringLiteral("Choose sound folder…"), QStringLiteral("folder"), [this, alive] {
        if (!alive.expired()) {
            chooseFolder();
        }
    });
    choose->setObjectName(QStringLiteral("setupChooseFolder"));
    choose->actionIcon().stopAnimation();
    stack->addArrangedView(*choose);

    auto* card = new NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::surfaceFill(), 16, false, false);
    card->setBorderColour(NativePalette::cardBorder());
    card->setObjectName(QStringLiteral("setupBackgroundCard"));
    // The switch records the choice and applies nothing, so it can be flipped freely until setup
    // completes.
    auto* toggle = new NativeSwitch(backgroundChoice_, [this, alive](bool on) {
        if (!alive.expired()) {
            backgroundChoice_ = on;
        }
    });
    toggle->setObjectName(QStringLiteral("setupBackgroundChoice"));
    backgroundSwitch_ = toggle;
    auto* row = new NativeSetupPermissionRow(
        QStringLiteral("clock"), QStringLiteral("Keep Quick search ready"),
        QStringLiteral("Closing the window or Ctrl+Q keeps a tray icon. Opens at login; previews stop."),
        QStringLiteral("This also opens the app at login. Use Quit Completely to exit, or change this in Settings."),
        toggle);
    // Wrapped content: the card takes the height it needs and no leftover room.
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Its row's smallest size is measured at its narrowest: the stack asks its height for the width.
    card->setMinimumHeight(1);
    auto* inset = new QVBoxLayout(card);
    inset->setContentsMargins(16, 16, 16, 16);
    inset->addWidget(row);
    stack->addArrangedView(*card);
    stack->setMatchesStackWidth(*card, true);
    addSetupBody(*stack, QStringLiteral("Files stay where they are. Editor access is requested only when you send "
                                        "a sound."));
    return wrapSetupPage(std::move(stack));
}

// ---- Navigation and completion ----------------------------------------------------------------------

void NativeSetupView::advance() {
    if (completed_) {
        return;
    }
    if (const std::optional<SetupPage> next = setupPageAfter(page_)) {
        showPage(*next);
    } else {
        complete();
    }
}

void NativeSetupView::goBack() {
    if (completed_) {
        return;
    }
    if (const std::optional<SetupPage> previous = setupPageBefore(page_)) {
        showPage(*previous);
    }
}

// Jumps past the shortcut page as well, straight to the library page.
void NativeSetupView::skipPractice() {
    if (completed_) {
        return;
    }
    showPage(SetupPage::library);
    // The practice goes before its page is deleted: its card is a child of that page and would
    // otherwise be destroyed while practice_ still used it. The library page is shown earlier
    // still, so that page_ no longer names the page being removed.
    disposePractice();
    if (QWidget* built = renderedPage(SetupPage::practice)) {
        built->hide();
        built->setParent(nullptr);
        delete built;
    }
    // With the entry gone, coming back to the practice page builds a new page and a new practice.
    renderedPages_.erase(SetupPage::practice);
    practiceContainer_ = nullptr;
}

void NativeSetupView::complete() {
    if (completed_) {
        return;
    }
    // Set before anything else, because the calls below run outside code that could come back into
    // advance or goBack.
    completed_ = true;
    if (sawBackgroundChoice_) {
        commitBackgroundChoice();
    }
    tearDown();
    model_.setStateValue("native:setup-version", 2);
    // Stays last: finish may lead to this view's destruction, so no member may be read after it.
    // The setup version is stored by then, so code run by finish already sees setup as done.
    callStored(finish, false);
}

// Tries the ways to apply the choice in order: the caller's handler, the login item written on the
// executor, the login item written directly, and otherwise a failure text. On the executor path
// `failure` does not carry the login item's write error, which arrives later through the queue.
void NativeSetupView::commitBackgroundChoice() {
    if (backgroundChoiceNeedsApplying(model_.state(), backgroundChoice_)) {
        std::optional<Failure> failure;
        if (applyBackgroundChoice_) {
            failure = applyBackgroundChoice_(backgroundChoice_);
        } else if (environment_.loginItem && environment_.loginItemWriter && environment_.queue) {
            DeferredLoginItem deferred(environment_.loginItem, *environment_.loginItemWriter,
                                       *environment_.queue, environment_.presentError);
            failure = NativeBackgroundPolicy::setKeepRunning(backgroundChoice_, model_, deferred);
        } else if (environment_.loginItem) {
            failure = NativeBackgroundPolicy::setKeepRunning(backgroundChoice_, model_, *environment_.loginItem);
        } else {
            failure = Failure("Opening at login could not be changed, because this build has no login item. "
                              "Change it in Settings.");
        }
        if (failure) {
            presentFailure(*failure);
        }
    }
    // Stored whether or not the choice needed applying or failed, so a failure does not leave the
    // prompt marked as unseen.
    model_.setStateValue("native:background-prompt-seen", true);
    callStored(updateQuickSearch);
}

void NativeSetupView::chooseFolder() {
    // A false result ends the step with the model and the status text unchanged.
    if (!model_.library().chooseSourceFolder()) {
        return;
    }
    model_.reloadSource();
    if (libraryStatus_) {
        libraryStatus_->setText(QStringLiteral("Your sound folder is ready."));
    }
}

// Runs on leaving the window, on completion and on destruction, often more than once for one view,
// so each step must do nothing when its work is already done.
void NativeSetupView::tearDown() {
    removeKeyMonitor();
    disposePractice();
    // viewport_ is a plain pointer to a child of the root and is not reset when the root dies;
    // root_ is the guarded pointer that tells whether it can still be used.
    if (viewport_ && root_) {
        viewport_->finishTransitions();
    }
}

void NativeSetupView::closePracticePanel() {
    if (practice_) {
        practice_->closePanel();
    }
}

// ---- The shortcut page ---------------------------------------------------------------------------------

void NativeSetupView::shortcutChosen(const NativeHotKey& hotKey) {
    // Stored first, because matchesQuickSearchShortcut compares each key press with the stored
    // state: the next press is then judged by the new shortcut.
    model_.setStateValue("native:quick-search-shortcut", hotKey.stateValue());
    if (shortcutTitle_) {
        shortcutTitle_->setText(setupShortcutTitle(hotKey));
    }
    if (shortcutKeyboard_) {
        shortcutKeyboard_->setTargets(NativeShortcutKeyboard::targetKeys(hotKey.modifiers));
        shortcutKeyboard_->reset();
    }
    if (shortcutFeedback_) {
        shortcutFeedback_->setText(setupShortcutWaitingText(hotKey));
        // Undoes the success colour that handleShortcutPress may have set for the earlier
        // shortcut.
        shortcutFeedback_->setTextColour(NativePalette::textSecondary());
    }
    callStored(updateQuickSearch);
}

void NativeSetupView::togglePicker() {
    if (!picker_) {
        return;
    }
    // Asks isHidden, not isVisible: the latter is also false when a parent is not shown, so
    // toggling would then show the picker each time and never hide it.
    picker_->setVisible(picker_->isHidden());
    if (QWidget* parent = picker_->parentWidget()) {
        if (QLayout* layout = parent->layout()) {
            // The layout is settled now, so the cluster has its final geometry when
            // updateSelection places the highlight below.
            layout->activate();
        }
        parent->updateGeometry();
    }
    if (picker_->isVisible()) {
        picker_->cluster().updateSelection();
    }
}

// Reports the press as taken in every case; on another page, or after completion, it is swallowed
// with no effect. On the shortcut page it marks the keys as recognised, changes the feedback and
// opens the practice panel over the root, if a practice could be made.
bool NativeSetupView::handleShortcutPress() {
    if (page_ != SetupPage::shortcut || completed_) {
        return true;
    }
    if (shortcutKeyboard_ && !shortcutKeyboard_->recognized()) {
        shortcutKeyboard_->markRecognized();
    }
    if (shortcutFeedback_) {
        shortcutFeedback_->setText(QStringLiteral("Quick search opened"));
        shortcutFeedback_->setTextColour(NativePalette::success());
    }
    ensurePractice();
    if (practice_ && root_) {
        practice_->showPanel(*root_);
    }
    return true;
}

// A match is also acted on, so this is not a plain test. Key releases are refused here although
// the keyboard picture follows them, and a press that forms no shortcut gives no value and is left
// alone.
bool NativeSetupView::matchesQuickSearchShortcut(const QKeyEvent& event) {
    if (page_ != SetupPage::shortcut || event.type() != QEvent::KeyPress) {
        return false;
    }
    const std::optional<NativeHotKey> pressed = hotKeyFromEvent(event);
    if (!pressed || *pressed != NativeHotKey::fromState(model_.state())) {
        return false;
    }
    handleShortcutPress();
    return true;
}

// The application filter sees keys for all windows, so the receiver is traced to its top-level
// widget and compared with the root's. Qt sends a key to the window handle first and then to the
// focused widget, hence the two kinds of receiver. A key not taken at the first stage comes by
// again, so trackEvent can meet the same press more than once.
bool NativeSetupView::handleMonitoredKey(const QObject* receiver, const QKeyEvent& event) {
    if (!qApp || QThread::currentThread() != qApp->thread() || completed_ || !root_) {
        return false;
    }
    const QWidget* window = nullptr;
    if (const auto* widget = qobject_cast<const QWidget*>(receiver)) {
        window = widget->window();
    } else if (const auto* handle = qobject_cast<const QWindow*>(receiver)) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->windowHandle() == handle) {
                window = top;
            }
        }
    }
    // A receiver that is neither a widget nor a known window leaves `window` null, which cannot
    // equal the root's window, so its key passes on.
    if (window != root_->window()) {
        return false;
    }
    if (page_ == SetupPage::shortcut && shortcutKeyboard_) {
        shortcutKeyboard_->trackEvent(event);
    }
    return matchesQuickSearchShortcut(event);
}

bool NativeSetupView::eventFilter(QObject* watched, QEvent* event) {
    // Other events, ShortcutOverride among them, pass on untouched. True from the handler stops
    // the key here, before its receiver gets it.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        return handleMonitoredKey(watched, *static_cast<QKeyEvent*>(event));
    }
    return QObject::eventFilter(watched, event);
}

SetupViewFactory makeNativeSetupViewFactory(NativeSetupView::Environment environment) {
    // The environment is captured by value and copied into each view, but its queue and executor
    // are plain pointers and must outlive the views. No background handler is given, so these
    // views use the login item, and finish starts empty.
    return [environment](NativeLibraryModel& model) {
        return std::make_unique<NativeSetupView>(model, environment);
    };
}

} // namespace zav
