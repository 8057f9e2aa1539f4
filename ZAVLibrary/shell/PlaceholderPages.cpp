#include "shell/PlaceholderPages.h"

#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"

#include <QVBoxLayout>

#include <algorithm>

namespace zav {

namespace {

constexpr int kListedSounds = 14;

// The parent owns the label through Qt's object tree, so callers keep or drop the raw pointer
// without deleting it.
NativeLabel* makeLabel(const QString& text, TextStyle style, const DynamicColour& colour, QWidget* parent) {
    auto* label = new NativeLabel(text, parent);
    label->setFont(fontForTextStyle(style));
    label->setTextColour(colour);
    return label;
}

// One stand-in page: its view is made on first use and shows `title`.
template <typename Interface>
class Placeholder : public Interface, public PlaceholderPageBase {
public:
    Placeholder(QString title, bool headerActions)
        : title_(std::move(title))
        , headerActions_(headerActions) {}

    QWidget& view() override {
        if (!view_) {
            // The view has to be stored before viewDidLoad() runs, because overrides reach it
            // through loadedView(), which is null until then. The hook runs once per page, on the
            // first call of view().
            view_ = std::make_unique<PlaceholderPageView>(title_, placeholderLine());
            viewDidLoad();
        }
        return *view_;
    }
    // Answers without making the view, which asking view() would do.
    bool isViewLoaded() const override { return view_ != nullptr; }
    bool providesHeaderActions() const override { return headerActions_; }

protected:
    virtual void viewDidLoad() {}
    PlaceholderPageView* loadedView() const { return view_.get(); }

private:
    QString title_;
    bool headerActions_;
    std::unique_ptr<PlaceholderPageView> view_;
};

class ExplorerPlaceholder final : public Placeholder<ExplorerPage> {
public:
    explicit ExplorerPlaceholder(NativeLibraryModel& model)
        : Placeholder(QStringLiteral("Explorer"), false)
        , model_(model) {}

    // A refresh before the view exists is counted but lists nothing; viewDidLoad() fills the list
    // from the model's state at that later moment.
    void refresh() override {
        ++calls.refreshes;
        if (loadedView()) {
            listSounds();
        }
    }
    void setSidebarVisible(bool visible) override { sidebarVisible_ = visible; }

private:
    void viewDidLoad() override { listSounds(); }
    // Needs a loaded view, since loadedView() is used unchecked; both callers make sure of it.
    void listSounds() {
        QStringList lines;
        const auto& items = model_.items();
        // With 20 sounds this gives 14 names and then "… and 6 more"; with exactly 14 the closing
        // line is left out, and an empty library gives an empty list.
        const int count = static_cast<int>(std::min<std::size_t>(items.size(), kListedSounds));
        for (int index = 0; index < count; ++index) {
            lines << QString::fromStdString(model_.displayName(items[static_cast<std::size_t>(index)]));
        }
        if (items.size() > kListedSounds) {
            lines << QStringLiteral("… and %1 more").arg(items.size() - kListedSounds);
        }
        loadedView()->setLines(lines);
    }

    // Held by reference, so the model must outlive the page.
    NativeLibraryModel& model_;
    bool sidebarVisible_ = true;
};

class OrganizePlaceholder final : public Placeholder<OrganizePage> {
public:
    OrganizePlaceholder()
        : Placeholder(QStringLiteral("Organize"), true) {}
    void refresh() override { ++calls.refreshes; }
};

class ProjectsPlaceholder final : public Placeholder<ProjectsPage> {
public:
    ProjectsPlaceholder()
        : Placeholder(QStringLiteral("Projects"), true) {}
    // Counts the refresh and also keeps the filter, so the last entry of `calls.filters` is the
    // one most recently asked for.
    void refresh(const QString& filter) override {
        ++calls.refreshes;
        calls.filters.push_back(filter);
    }
    std::optional<QString> selectedID() const override { return selected; }
    // These four commands do nothing and leave no trace in `calls`, unlike openPackage(), which
    // records its path.
    void exportPlaylist() override {}
    void newProject() override {}
    void importProject() override {}
    void shareProject() override {}
    void openPackage(const QString& path) override { calls.packages.push_back(path); }

    // Public so that the holder of the page can set what selectedID() reports; no project is
    // selected until then.
    std::optional<QString> selected;
};

class StudioPlaceholder final : public Placeholder<StudioPage> {
public:
    StudioPlaceholder()
        : Placeholder(QStringLiteral("Studio"), true) {}
    void studioDidHide() override { ++calls.hides; }
    void studioDidShow() override { ++calls.shows; }
    bool handleKeyDown(QKeyEvent&) override { return false; }
    void leaveStudio() override { ++calls.leaves; }
    bool canUndo() const override { return calls.undoSteps > 0; }
    bool canRedo() const override { return calls.redoSteps > 0; }
    // Moves one step from the undo count to the redo count, and redo() moves it back, so their sum
    // stays the same: 2 and 0 become 1 and 1. The count is lowered without a check, so canUndo()
    // has to hold before the call, and canRedo() before redo().
    void undo() override {
        --calls.undoSteps;
        ++calls.redoSteps;
    }
    void redo() override {
        --calls.redoSteps;
        ++calls.undoSteps;
    }
};

class ReferencePlaceholder final : public Placeholder<ReferencePage> {
public:
    explicit ReferencePlaceholder(Mode mode)
        : Placeholder(mode == Mode::guide ? QStringLiteral("Guide") : QStringLiteral("How to use"), true) {}
    // Building the guide counts as this page's refresh, with the search text logged as its filter.
    void buildGuide(const QString& searchText) override {
        ++calls.refreshes;
        calls.filters.push_back(searchText);
    }
    // Keeps only a pointer to the bar; its ownership does not pass to this page.
    void setGuideHeader(NativeSlidingSegments* bar) override { guideHeader_ = bar; }

private:
    NativeSlidingSegments* guideHeader_ = nullptr;
};

class ReposPlaceholder final : public Placeholder<ReposPage> {
public:
    ReposPlaceholder()
        : Placeholder(QStringLiteral("Repos"), false) {}
    void refresh(bool) override { ++calls.refreshes; }
    void cancelTasks() override { ++calls.cancels; }
    void startSearch(const std::optional<QString>& query) override {
        // A search without a query is logged as a null string, which compares equal to an empty
        // one, so the log still gains one entry per call but cannot tell the two apart.
        calls.searches.push_back(query.value_or(QString()));
    }
    void focusSearchField() override { ++calls.focuses; }
    std::optional<QString> workspaceSubtitle() const override { return std::nullopt; }
};

class SettingsPlaceholder final : public Placeholder<SettingsPage> {
public:
    SettingsPlaceholder()
        : Placeholder(QStringLiteral("Settings"), false) {}
    void refresh() override { ++calls.refreshes; }
    void highlightSection() override { ++calls.highlights; }
    bool handleSectionKey(QKeyEvent&) override { return false; }
    void close() override { ++calls.closes; }
};

class ActivityPlaceholder final : public Placeholder<ActivityPage> {
public:
    ActivityPlaceholder()
        : Placeholder(QStringLiteral("Background activity"), true) {}
    void setEmbeddedVisible(bool visible) override { visible_ = visible; }
    bool embeddedVisible() const override { return visible_; }
    void reload() override { ++calls.reloads; }
    // Only a flag changes here and no timer runs, so starting twice is the same as starting once
    // and a single stop ends it. The flag is independent of the embedded visibility.
    void startTicker() override { ticker_ = true; }
    void stopTicker() override { ticker_ = false; }
    bool tickerRunning() const override { return ticker_; }
    void close() override { ++calls.closes; }

private:
    bool visible_ = false;
    bool ticker_ = false;
};

} // namespace

QString placeholderLine() {
    return QStringLiteral("This page is not part of this build yet.");
}

PlaceholderPageView::PlaceholderPageView(const QString& title, const QString& line, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 24);
    layout->setSpacing(6);
    layout->addWidget(makeLabel(title, TextStyle::title3, NativePalette::textPrimary(), this));
    layout->addWidget(makeLabel(line, TextStyle::body, NativePalette::textSecondary(), this));
    // The lines get a layout of their own so that setLines() can empty it without touching the
    // title and the line above. The stretch after it takes the spare height and keeps the text at
    // the top.
    list_ = new QVBoxLayout();
    list_->setContentsMargins(0, 12, 0, 0);
    list_->setSpacing(4);
    layout->addLayout(list_);
    layout->addStretch(1);
}

void PlaceholderPageView::setLines(const QStringList& lines) {
    // Unchanged lines keep their labels, so repeated refreshes of the same sounds cost no widget
    // rebuild.
    if (lines == lines_) {
        return;
    }
    lines_ = lines;
    // takeAt() hands over the layout item but leaves its widget alive under this view, so both are
    // deleted; otherwise old labels would stay visible behind the new ones. It returns null once
    // the layout is empty, which ends the loop.
    while (QLayoutItem* item = list_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString& line : lines) {
        list_->addWidget(makeLabel(line, TextStyle::body, NativePalette::textPrimary(), this));
    }
}

// Each maker returns a new page on every call. The Explorer's maker passes the model on, while the
// others ignore it.
WorkspacePageFactory placeholderPageFactory() {
    WorkspacePageFactory factory;
    factory.explorer = [](NativeLibraryModel& model) { return std::make_unique<ExplorerPlaceholder>(model); };
    factory.organize = [](NativeLibraryModel&) { return std::make_unique<OrganizePlaceholder>(); };
    factory.projects = [](NativeLibraryModel&) { return std::make_unique<ProjectsPlaceholder>(); };
    factory.studio = [](NativeLibraryModel&) { return std::make_unique<StudioPlaceholder>(); };
    factory.reference = [](NativeLibraryModel&, ReferencePage::Mode mode) {
        return std::make_unique<ReferencePlaceholder>(mode);
    };
    factory.repos = [](NativeLibraryModel&) { return std::make_unique<ReposPlaceholder>(); };
    factory.settings = [](NativeLibraryModel&) { return std::make_unique<SettingsPlaceholder>(); };
    factory.activity = [](NativeLibraryModel&) { return std::make_unique<ActivityPlaceholder>(); };
    factory.toasts = [](MainQueue& queue) { return std::make_unique<PlaceholderToastStack>(queue); };
    // An empty function rather than an unset one, so that calling it simply does nothing.
    factory.stopAIServer = [] {};
    return factory;
}

// ---- Toasts --------------------------------------------------------------------------------------

PlaceholderToastStack::PlaceholderToastStack(MainQueue& mainQueue)
    : mainQueue_(mainQueue) {}

// The pending timers hold a bare `this`, so they are cancelled before the stack goes away.
PlaceholderToastStack::~PlaceholderToastStack() {
    for (const Card& card : cards_) {
        card.dismissal.cancel();
    }
}

QWidget& PlaceholderToastStack::view() {
    if (!view_) {
        view_ = std::make_unique<QWidget>();
        view_->setObjectName(QStringLiteral("workspaceToasts"));
        // The stack lies over the top of the pages; its cards only show text, so clicks go through it to
        // the controls below.
        view_->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout_ = new QVBoxLayout(view_.get());
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(8);
        // The stretch stays last because show() inserts at index 0, so cards gather at the top
        // with the newest first.
        layout_->addStretch(1);
    }
    return *view_;
}

void PlaceholderToastStack::show(const NativeActivityCenter::Notice& notice) {
    // A notice shown again under the same id replaces its card and gets a full new display time.
    remove(notice.id);
    // The same words twice are one card: the newer one stays.
    while (true) {
        // The search starts afresh after each removal, because erasing from the vector invalidates
        // the iterator. If cards B "saved" and A "copied" are showing and C "copied" arrives, A
        // goes and the list becomes C, B.
        const auto same = std::find_if(cards_.begin(), cards_.end(),
                                       [&](const Card& card) { return card.message == notice.message; });
        if (same == cards_.end()) {
            break;
        }
        remove(same->id);
    }
    // Called for its side effect: the card's parent and `layout_` exist only once the view has
    // been made.
    view();
    auto* card = new NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::surfaceFill(), 10, true,
                                   false, view_.get());
    card->setBorderColour(NativePalette::separator());
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 10, 14, 10);
    const bool failed = notice.outcome == NativeActivityCenter::LogEntry::Outcome::failed;
    auto* label = makeLabel(QString::fromStdString(notice.message), TextStyle::body,
                            failed ? NativePalette::danger() : NativePalette::textPrimary(), card);
    layout->addWidget(label);
    layout_->insertWidget(0, card);
    card->setAccessibleName(QString::fromStdString(notice.message));

    std::weak_ptr<int> alive = alive_;
    const std::string id = notice.id;
    // The timer captures a copy of the id rather than a position, since cards shift as others come
    // and go; an id already removed is simply not found. The weak token makes a late call return
    // before it touches a destroyed stack.
    TimerHandle dismissal = mainQueue_.after(MainQueue::Seconds(kToastSeconds), [this, alive, id] {
        if (!alive.expired()) {
            remove(id);
        }
    });
    // Inserted at the front to match the widget's place at index 0 of the layout.
    cards_.insert(cards_.begin(), Card{notice.id, notice.message, card, dismissal});
}

// Unknown ids are ignored. `id` may refer to the string inside the card being removed, as it does
// when called from removeAll(), so it must not be read after the erase.
void PlaceholderToastStack::remove(const std::string& id) {
    const auto found =
        std::find_if(cards_.begin(), cards_.end(), [&](const Card& card) { return card.id == id; });
    if (found == cards_.end()) {
        return;
    }
    found->dismissal.cancel();
    // Deleting the widget also takes it out of its parent and its layout, so no separate layout
    // step is needed.
    delete found->widget.data();
    cards_.erase(found);
}

void PlaceholderToastStack::removeAll() {
    // Goes through remove() so that each card's timer is cancelled and its widget deleted along
    // with its entry.
    while (!cards_.empty()) {
        remove(cards_.front().id);
    }
}

// The messages come in the order on screen, newest first.
std::vector<std::string> PlaceholderToastStack::messages() const {
    std::vector<std::string> list;
    for (const Card& card : cards_) {
        list.push_back(card.message);
    }
    return list;
}

} // namespace zav
