/*
 * Runs the library-wide commands by putting prompts in front of the model and its store. Short
 * commands pass straight to the model or to an optional hook. Importing a folder and collecting
 * sounds ask first, begin an activity, then spawn a coroutine that awaits the store and afterwards
 * reports the result and rescans. Prompts can outlast the window, so it is held weakly and checked
 * again after the alerts.
 */
#include "shell/LibraryCommands.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeSourceButton.h"
#include "controls/menus/NativeCommandMenu.h"
#include "design/NativeIcons.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"
#include "platform/NumberFormat.h"
#include "shell/NativeWindowController.h"
#include "shell/ShellPrompts.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace zav {
namespace {

// Each ID ties the begin call of a flow to the finish call in its coroutine, so both must use the
// same one.
constexpr const char* kImportID = "import";
constexpr const char* kCollectID = "collect";

// Keeps a thrown Failure as it is and wraps any other exception's text in a new one, so callers
// have one type to show.
Failure asFailure(const std::exception& error) {
    if (const auto* failure = dynamic_cast<const Failure*>(&error)) {
        return *failure;
    }
    return Failure(error.what());
}

// The import flow from the store's answer on: the status line, the activity, the rescan, or the failure.
Task<void> runImport(std::weak_ptr<NativeLibraryModel> weakModel, std::shared_ptr<LibraryStore> store,
                     std::filesystem::path folder) {
    // Past the try block exactly one of these two is set, which is why the code below tests
    // `counts` alone and then reads `failure` unchecked.
    std::optional<LibraryStore::ImportCounts> counts;
    std::optional<Failure> failure;
    try {
        counts = co_await store->importFolderInBackground(folder);
    } catch (const CancellationError&) {
        // Cancellation is not treated as a failure: no alert, no status line and no rescan follow.
        co_return;
    } catch (const std::exception& error) {
        failure = asFailure(error);
    }
    const auto model = weakModel.lock();
    // The wait may have lasted into shutdown, when results must no longer touch the model or open
    // an alert.
    if (!model || model->isShuttingDown()) {
        co_return;
    }
    if (counts) {
        // Failed files are counted as skipped in the message: 3 imported, 1 skipped and 1 failed
        // reads "Imported 3 sounds · 2 skipped".
        const std::string message =
            LibraryCommands::importMessage(counts->imported, counts->skipped + counts->failed);
        model->postStatus(message);
        // Announced: the finish is logged and noticed however quickly the copy ended.
        model->activity().finish(kImportID, message, true, {}, true);
        model->scanLibrary(false);
    } else {
        model->activity().finish(kImportID, failure->message(), false);
        shellPrompts().presentError(*failure);
    }
}

// Follows the same steps as runImport, with the store gathering all sounds; linked and copied
// files are added up, so 2 linked and 1 copied reads "Collected 3 sounds".
Task<void> runCollect(std::weak_ptr<NativeLibraryModel> weakModel, std::shared_ptr<LibraryStore> store) {
    std::optional<LibraryStore::GatherCounts> counts;
    std::optional<Failure> failure;
    try {
        counts = co_await store->gatherAllSoundsInBackground();
    } catch (const CancellationError&) {
        co_return;
    } catch (const std::exception& error) {
        failure = asFailure(error);
    }
    const auto model = weakModel.lock();
    if (!model || model->isShuttingDown()) {
        co_return;
    }
    if (counts) {
        const std::string message = LibraryCommands::collectMessage(counts->linked + counts->copied);
        model->postStatus(message);
        model->activity().finish(kCollectID, message, true, {}, true);
        model->scanLibrary(false);
    } else {
        model->activity().finish(kCollectID, failure->message(), false);
        shellPrompts().presentError(*failure);
    }
}

QIcon menuIcon(const QString& symbol) {
    // At a device pixel ratio of 2 these 32 pixels make 16 logical units, which is why the symbol
    // is drawn into a 16 by 16 rectangle. A symbol without an image leaves the icon transparent.
    QPixmap image(32, 32);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    const QImage drawn = symbolImage(symbol);
    if (!drawn.isNull()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, 16, 16), drawn);
    }
    return QIcon(image);
}

} // namespace

LibraryCommands::LibraryCommands(NativeWindowController& window, Hooks hooks)
    : window_(&window)
    , hooks_(std::move(hooks)) {}

// A parented button is deleted by its parent, so only one without a parent is deleted here. The
// QPointer is null if the button has already gone.
LibraryCommands::~LibraryCommands() {
    // A button the header let go of (another screen shows) belongs to nobody else.
    if (gather_ && !gather_->parent()) {
        delete gather_.data();
    }
}

const std::vector<LibraryCommands::MenuItem>& LibraryCommands::libraryMenuItems() {
    static const std::vector<MenuItem> items = {
        {QStringLiteral("Change source folder…"), QStringLiteral("folder"),
         &LibraryCommands::chooseSourceFolder},
        {QStringLiteral("Scan library"), QStringLiteral("arrow.clockwise"), &LibraryCommands::scanLibrary},
        {QStringLiteral("Rebuild waveforms"), QStringLiteral("waveform"),
         &LibraryCommands::rebuildWaveformsFromMenu},
        {QStringLiteral("Auto-organize library"), QStringLiteral("wand.and.stars"),
         &LibraryCommands::autoOrganizeFromMenu},
        {QStringLiteral("Find duplicates…"), QStringLiteral("doc.on.doc"), &LibraryCommands::findDuplicates},
    };
    return items;
}

std::unique_ptr<QMenu> LibraryCommands::makeLibraryMenu() {
    auto menu = std::make_unique<QMenu>(QStringLiteral("Source folder"));
    menu->setFont(systemFont(13));
    menu->setMinimumWidth(240);
    const bool chosen = window_ && window_->model().library().sourceRootURL().has_value();
    for (const MenuItem& item : libraryMenuItems()) {
        // The item is recognised by its command rather than its title. The shared table stays
        // unchanged, and only this menu's copy of the wording depends on whether a folder is set.
        const QString title = item.action == &LibraryCommands::chooseSourceFolder && !chosen
                                  ? QStringLiteral("Choose source folder…")
                                  : item.title;
        QAction* action = menu->addAction(menuIcon(item.symbol), title);
        action->setEnabled(true);
        action->setIconText(title);
        const auto command = item.action;
        // The action is the connection's context, so the connection ends with the menu. `this` is
        // captured raw, so this object must outlive a menu it has built.
        QObject::connect(action, &QAction::triggered, action, [this, command] { (this->*command)(); });
    }
    return menu;
}

void LibraryCommands::showLibraryMenu() {
    if (!window_) {
        return;
    }
    QWidget& anchor = window_->sourceButton();
    auto menu = makeLibraryMenu();
    QMenu* shown = menu.release();
    // The anchor becomes the menu's owner in place of the unique_ptr. The window flags are passed
    // again because setParent without them would clear the popup type and embed the menu as a
    // child widget.
    shown->setParent(&anchor, shown->windowFlags());
    // The button's bottom left corner, in the coordinates of its top-level window.
    const QPoint below = anchor.mapTo(anchor.window(), QPoint(0, anchor.height()));
    presentActionsMenu(*shown, anchor, below, true, NativeInputOrigin::pointer);
}

void LibraryCommands::chooseSourceFolder() {
    if (!window_) {
        return;
    }
    NativeLibraryModel& model = window_->model();
    // The source is reloaded only when the chooser reports a choice; a cancelled one leaves the
    // model as it was.
    if (model.library().chooseSourceFolder()) {
        model.reloadSource();
    }
}

bool LibraryCommands::ensureSourceFolder() {
    if (!window_) {
        return false;
    }
    NativeLibraryModel& model = window_->model();
    if (model.library().sourceRootURL()) {
        return true;
    }
    NativeAlert alert;
    alert.messageText = QStringLiteral("Choose a Source folder first");
    alert.informativeText = QStringLiteral(
        "Sounds are added to your source folder. Choose the folder that holds your sounds, or an empty "
        "one for a new library.");
    alert.addButton(QStringLiteral("Choose Folder…"));
    alert.addButton(QStringLiteral("Cancel"));
    // Response 0 belongs to the button added first, so the order of the addButton calls matters.
    // The window is checked again because it may have gone while the alert was open.
    if (shellPrompts().present(alert) != alertResponse(0) || !window_) {
        return false;
    }
    chooseSourceFolder();
    // The answer is read back from the library, so cancelling the folder chooser gives false even
    // though the alert was accepted.
    return window_ && window_->model().library().sourceRootURL().has_value();
}

void LibraryCommands::scanLibrary() {
    if (window_) {
        window_->model().scanLibrary(false);
    }
}

void LibraryCommands::rebuildWaveformsFromMenu() {
    if (window_) {
        // True is the only difference from the plain scan command, which passes false.
        window_->model().scanLibrary(true);
    }
}

void LibraryCommands::autoOrganizeFromMenu() {
    if (window_ && hooks_.findNewPools) {
        hooks_.findNewPools();
    }
}

void LibraryCommands::findDuplicates() {
    if (window_ && hooks_.showDuplicates) {
        hooks_.showDuplicates();
    }
}

void LibraryCommands::discoverSounds() {
    if (window_ && hooks_.showDiscovery) {
        hooks_.showDiscovery();
    }
}

NativeButton& LibraryCommands::gatherButton() {
    // The QPointer clears itself when a parent deletes the button, so the next call makes a new
    // one. It starts without a parent; whoever places it takes ownership.
    if (!gather_) {
        // The handler copies the hook and a weak window pointer instead of capturing `this`,
        // because a parented button can outlive this object.
        QPointer<NativeWindowController> window = window_;
        std::function<void()> discovery = hooks_.showDiscovery;
        gather_ = new NativeButton(QStringLiteral("Gather sounds…"), QStringLiteral("folder.badge.plus"),
                                   [window, discovery] {
                                       if (window && discovery) {
                                           discovery();
                                       }
                                   });
        gather_->setObjectName(QStringLiteral("headerGatherSounds"));
        gather_->setToolTip(QStringLiteral(
            "Search your folders and drives for sounds you already have, then choose which to bring in "
            "(Add sounds picks files you already know)"));
    }
    return *gather_;
}

void LibraryCommands::addSounds() {
    // A true result also means the window still exists, so the lines below use it without another
    // check.
    if (!ensureSourceFolder()) {
        return;
    }
    std::vector<std::filesystem::path> files = shellPrompts().chooseSoundFiles(&window_->window());
    if (!files.empty()) {
        window_->model().importSounds(std::move(files));
    }
}

Job<void> LibraryCommands::importFolder() {
    if (!ensureSourceFolder()) {
        return {};
    }
    const auto folder =
        shellPrompts().chooseFolder(&window_->window(), QStringLiteral("Import a folder of sounds"));
    if (!folder) {
        return {};
    }
    NativeLibraryModel& model = window_->model();
    // Begun only after a folder was chosen, so a cancelled panel leaves no activity behind, and
    // before the spawn, so that the entry exists when the flow finishes it.
    model.activity().begin(kImportID, "Importing sounds…", 0);
    // The store is held through the model for as long as the copy runs.
    std::shared_ptr<LibraryStore> store(window_->sharedModel(), &model.library());
    return spawn(window_->mainQueue(), runImport(window_->sharedModel(), std::move(store), *folder));
}

Job<void> LibraryCommands::collectSounds() {
    if (!window_) {
        return {};
    }
    NativeAlert alert;
    alert.messageText = QStringLiteral("Collect sounds in All Sounds?");
    alert.informativeText = QStringLiteral(
        "The existing service creates hard links when possible and copies otherwise. Originals are kept.");
    alert.addButton(QStringLiteral("Collect sounds"));
    alert.addButton(QStringLiteral("Cancel"));
    if (shellPrompts().present(alert) != alertResponse(0) || !window_) {
        return {};
    }
    NativeLibraryModel& model = window_->model();
    model.activity().begin(kCollectID, "Collecting sounds…", 0);
    // This shared_ptr points at the store but shares the model's ownership count: it keeps the
    // whole model alive and never deletes the store by itself.
    std::shared_ptr<LibraryStore> store(window_->sharedModel(), &model.library());
    return spawn(window_->mainQueue(), runCollect(window_->sharedModel(), std::move(store)));
}

std::string LibraryCommands::importMessage(std::int64_t imported, std::int64_t skipped) {
    // Only exactly 1 takes the singular, so nothing imported and 2 skipped reads "Imported 0
    // sounds · 2 skipped".
    return "Imported " + formatDecimal(imported) + (imported == 1 ? " sound" : " sounds") + " · " +
           formatDecimal(skipped) + " skipped";
}

std::string LibraryCommands::collectMessage(std::int64_t total) {
    return "Collected " + formatDecimal(total) + (total == 1 ? " sound" : " sounds");
}

} // namespace zav
