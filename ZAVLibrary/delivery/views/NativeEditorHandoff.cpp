/*
 * Shows a floating window from which finished audio files are dragged into an editor, copied or
 * revealed. present and presentPrepared prepare their input, build a controller and pass it to
 * makeCurrent, which closes the window before it and stores the new controller in a single static
 * slot. The slot owns the controller, the controller owns its window, and the window reports its
 * closing back to the controller, which then leaves the slot and is deleted later. The constructor
 * builds the whole widget tree, so the methods called afterwards can rely on it.
 */
#include "delivery/views/NativeEditorHandoff.h"

#include "controls/buttons/NativeButton.h"
#include "controls/layout/NativeActionBar.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/layout/NativeStackView.h"
#include "controls/popups/NativeWindowMotion.h"
#include "controls/text/NativeLabel.h"
#include "delivery/views/EditorDestinationIcons.h"
#include "delivery/views/EveryDesktop.h"
#include "delivery/views/SoundDragData.h"
#include "design/NativeIcons.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/NativeWindowStyle.h"
#include "platform/Failure.h"
#include "platform/FolderBookmark.h"
#include "platform/MainQueue.h"
#include "platform/Workspace.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

namespace zav {
namespace fs = std::filesystem;

namespace {

constexpr int kCompactWidth = 420;
constexpr int kPreparedWidth = 620;
// Only the prepared window keeps this height; the compact one is resized to fit its content.
constexpr int kWindowHeight = 470;
constexpr int kInset = 24;
constexpr int kListGap = 8;
constexpr std::size_t kListVisibleLabels = 4;

// Owns the open controller; an empty slot means that no handoff window is current. The static is
// made at first use.
std::unique_ptr<NativeEditorHandoff>& currentSlot() {
    static std::unique_ptr<NativeEditorHandoff> slot;
    return slot;
}

QString qText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A regular file (links followed): a folder, a device node or a missing file is not one.
bool isRegularFile(const fs::path& path) {
    struct stat info {};
    // A relative path is refused before stat, which would resolve it against the working
    // directory.
    return !path.empty() && path.is_absolute() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The editor's mark at 24 points in a 30 × 30 view, tinted with the primary text colour of the
// appearance it is drawn in.
class EditorMarkView final : public QWidget {
public:
    explicit EditorMarkView(NativeEditorDestination destination)
        : destination_(destination) {
        setFixedSize(30, 30);
        setAccessibleName(qText(displayName(destination)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor tint = NativePalette::textPrimary().resolve(NativePalette::currentAppearance());
        // Tinting at each paint lets the mark follow a changed appearance at its next repaint,
        // while the shared cached icon stays black. The offset of 3 centres 24 points in 30.
        const QImage mark = drawTintedImage(editorDestinationIcon(destination_), tint);
        painter.drawImage(QRectF(3, 3, 24, 24), mark);
    }

private:
    NativeEditorDestination destination_;
};

// The file list's scroller: a slim rounded knob in the secondary text colour on no track, drawn for both
// appearances; it takes clicks and drags like any scroll bar.
class ListScroller final : public QScrollBar {
public:
    ListScroller()
        : QScrollBar(Qt::Vertical) {
        setFixedWidth(10);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double range = double(maximum() - minimum());
        const double total = range + double(pageStep());
        const double trackHeight = height() - 4.0;
        // The knob takes the page's share of the whole. With a page of 100, a range of 300 and a
        // track of 200 it is 200 × 100 / 400 = 50 high. The floor of 20 keeps it from shrinking
        // away in long lists.
        const double knobHeight = total > 0 ? std::max(20.0, trackHeight * pageStep() / total) : trackHeight;
        // The knob travels only the part of the track it leaves free: in the same example the last
        // value, 300, gives 150, so the knob ends at the track's end. The test avoids dividing by
        // a range of zero.
        const double offset = range > 0 ? (trackHeight - knobHeight) * (value() - minimum()) / range : 0;
        QColor colour = NativePalette::textSecondary().resolve(NativePalette::currentAppearance());
        colour.setAlphaF(0.55);
        QPainterPath knob;
        knob.addRoundedRect(QRectF(3, 2 + offset, 5, knobHeight), 2.5, 2.5);
        painter.fillPath(knob, colour);
    }
};

} // namespace

// The prepared list has a fixed height. The compact one is as high as its first four labels and
// the gaps between them: six labels of 14 give 4 × 14 + 3 × 8 = 80, and no labels give 0.
int handoffListHeight(bool prepared, const std::vector<qreal>& labelHeights) {
    if (prepared) {
        return 110;
    }
    const std::size_t shown = std::min(labelHeights.size(), kListVisibleLabels);
    qreal height = 0;
    for (std::size_t index = 0; index < shown; ++index) {
        height += labelHeights[index];
    }
    // shown is unsigned, so without this test shown - 1 would wrap round for an empty list.
    if (shown > 1) {
        height += kListGap * qreal(shown - 1);
    }
    return static_cast<int>(std::ceil(height));
}

bool handoffListShowsScroller(bool prepared, std::size_t fileCount) {
    return prepared || fileCount > kListVisibleLabels;
}

// Whether the editor is installed matters only to the prepared form; the compact one returns
// before it is looked at.
QString handoffFirstMessage(bool prepared, NativeEditorDestination target, bool installed) {
    if (!prepared) {
        return QStringLiteral("Ready to drag");
    }
    if (!installed) {
        return qText(displayName(target)) +
               QStringLiteral(" is not installed. These WAV files are ready to import when it is available.");
    }
    return QStringLiteral("Prepared audio is stored locally and kept for editor links.");
}

// The window tells its controller when it closes, whoever closed it.
class NativeEditorHandoff::Window final : public QWidget {
public:
    explicit Window(NativeEditorHandoff& controller)
        : controller_(&controller) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        // The QPointer is null once the controller is destroyed. windowWillClose only schedules
        // the deletion, so this window survives the rest of the event.
        if (controller_) {
            controller_->windowWillClose();
        }
    }

private:
    QPointer<NativeEditorHandoff> controller_;
};

NativeEditorHandoff::NativeEditorHandoff(NativeEditorDestination target, std::vector<NativeEditorAudio> files,
                                         std::vector<NativeEditorAsset> assets, bool prepared,
                                         std::unique_ptr<NativeDropFileAccess> access,
                                         const Environment& environment)
    : target_(target)
    , files_(std::move(files))
    , prepared_(prepared)
    , environment_(environment) {
    // Without a workspace the editor counts as not installed. This must be settled before build,
    // which enables the open button and words the first message by it.
    if (environment_.workspace != nullptr) {
        applicationURL_ = installedApplicationURL(target_, *environment_.workspace);
    }
    build(std::move(assets), std::move(access));
}

NativeEditorHandoff::~NativeEditorHandoff() {
    // If the controller is deleted while the slot still holds it, the slot would delete it a
    // second time; release() makes it forget the pointer. After windowWillClose the slot no longer
    // holds it and nothing is done.
    if (currentSlot().get() == this) {
        (void)currentSlot().release();
    }
}

void NativeEditorHandoff::build(std::vector<NativeEditorAsset> assets,
                                std::unique_ptr<NativeDropFileAccess> access) {
    window_ = std::make_unique<Window>(*this);
    QWidget& window = *window_;
    window.setWindowTitle(QStringLiteral("Direct Drop"));
    // CustomizeWindowHint drops the default title bar hints, leaving the title and the close
    // button that are named here.
    Qt::WindowFlags flags =
        Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint;
    if (!prepared_) {
        // The compact window is a tool window shown without being activated, so that the
        // application the user is working in can keep the focus.
        flags |= Qt::Tool;
        window.setAttribute(Qt::WA_ShowWithoutActivating);
    } else {
        flags |= Qt::Window;
    }
    window.setWindowFlags(flags);
    styleNativeWindow(window);

    auto* mainStack = new NativeStackView(Qt::Vertical);
    mainStack_ = mainStack;
    mainStack->setStackAlignment(StackAlignment::leading);
    mainStack->setSpacing(prepared_ ? 16 : 12);
    auto arrange = [mainStack](QWidget* view) {
        mainStack->addArrangedView(*view);
        mainStack->setMatchesStackWidth(*view, true);
    };

    // Header: the mark, the editor's name, and room.
    auto* header = new NativeStackView(Qt::Horizontal);
    header->setStackAlignment(StackAlignment::center);
    header->setSpacing(12);
    header->addArrangedView(*new EditorMarkView(target_));
    header->addArrangedView(
        *makeWrappingLabel(qText(displayName(target_)), TextStyle::title2, false).release());
    auto* room = new QWidget;
    room->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    header->addArrangedView(*room);
    arrange(header);

    if (prepared_) {
        explanation_ =
            makeWrappingLabel(
                QStringLiteral("Open a project, then drag these files into its media area or timeline."),
                TextStyle::body, true)
                .release();
        arrange(explanation_);
    }

    // The prepared card takes its files from the assets and holds no folder access. The compact
    // card gets the paths and the access, which lasts as long as the card does.
    if (prepared_) {
        dragArea_ = new NativeEditorDragArea(std::move(assets), target_ == NativeEditorDestination::finalCut,
                                             std::nullopt, nullptr);
    } else {
        std::vector<fs::path> urls;
        for (const NativeEditorAudio& file : files_) {
            urls.push_back(file.url);
        }
        dragArea_ = new NativeEditorDragArea({}, false, std::move(urls), std::move(access));
    }
    arrange(dragArea_);

    // The file list.
    auto* listStack = new NativeStackView(Qt::Vertical);
    listStack->setStackAlignment(StackAlignment::leading);
    listStack->setSpacing(kListGap);
    std::vector<qreal> labelHeights;
    for (const NativeEditorAudio& file : files_) {
        auto label = std::make_unique<NativeLabel>(QString::fromStdString(file.title));
        label->setFont(fontForTextStyle(TextStyle::caption1));
        label->setTextColour(NativePalette::textPrimary());
        label->setLineBreakMode(LineBreakMode::truncateMiddle);
        label->setMaximumNumberOfLines(1);
        label->setToolTip(QString::fromStdString(file.title));
        // Measured after the font and the line limit are set, since both affect the height that
        // handoffListHeight adds up.
        labelHeights.push_back(label->sizeHint().height());
        fileLabels_.push_back(label.get());
        listStack->addArrangedView(*label.release());
        listStack->setMatchesStackWidth(*fileLabels_.back(), true);
    }
    std::unique_ptr<NativeContentScrollView> list = makeVerticalScrollView(*listStack);
    list->setEdgeFade(0);
    // Four compact files or fewer are shown whole, so only a longer list needs the bar.
    if (handoffListShowsScroller(prepared_, files_.size())) {
        list->setVerticalScrollBar(new ListScroller);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    list->setFixedHeight(handoffListHeight(prepared_, labelHeights));
    fileList_ = list.get();
    arrange(list.release());

    message_ = makeWrappingLabel(QString(), TextStyle::body, true).release();
    arrange(message_);

    // The actions; each handler does nothing once the controller is gone.
    QPointer<NativeEditorHandoff> self(this);
    std::vector<QWidget*> controls;
    if (prepared_) {
        auto* open =
            new NativeButton(QStringLiteral("Open ") + qText(displayName(target_)), std::nullopt, [self] {
                if (self) {
                    self->openApplication();
                }
            });
        open->setTreatment(ButtonTreatment::primary);
        // The button stays visible but disabled when no installed editor was found.
        open->setEnabled(applicationURL_.has_value());
        buttons_.push_back(open);
    }
    buttons_.push_back(new NativeButton(QStringLiteral("Copy files"), QStringLiteral("doc.on.doc"), [self] {
        if (self) {
            self->copyFiles();
        }
    }));
    buttons_.push_back(new NativeButton(QStringLiteral("Reveal files"), QStringLiteral("folder"), [self] {
        if (self) {
            self->revealFiles();
        }
    }));
    // close() ends in deleteLater, so this button, which lives inside the window, outlasts its own
    // click handler.
    buttons_.push_back(new NativeButton(QStringLiteral("Done"), std::nullopt, [self] {
        if (self) {
            self->close();
        }
    }));
    controls.assign(buttons_.begin(), buttons_.end());
    arrange(new NativeActionBar(controls, 8));

    // The content: the window colour, the stack scrolling inside 24 from every side.
    auto* surface = new NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::windowBackground(), 0,
                                      false, false);
    std::unique_ptr<NativeContentScrollView> scroller = makeVerticalScrollView(*mainStack);
    auto* surfaceLayout = new QVBoxLayout(surface);
    surfaceLayout->setContentsMargins(kInset, kInset, kInset, kInset);
    surfaceLayout->addWidget(scroller.release());
    auto* windowLayout = new QVBoxLayout(&window);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    windowLayout->addWidget(surface);

    // Set before the compact window is measured below, because the wrapped text adds to the
    // height.
    message_->setText(handoffFirstMessage(prepared_, target_, applicationURL_.has_value()));
    const int width = prepared_ ? kPreparedWidth : kCompactWidth;
    window.resize(width, kWindowHeight);
    if (!prepared_) {
        // Applies the pending layout now instead of in a later event, so that the measuring below
        // sees it.
        window.layout()->activate();
        // Wrapped labels make the height depend on the width, here 420 − 2 × 24 = 372. A negative
        // answer means there is no such dependence, and the size hint is used. The inset is then
        // added back above and below.
        const int forWidth = mainStack->heightForWidth(width - 2 * kInset);
        const int fitting = forWidth >= 0 ? forWidth : mainStack->sizeHint().height();
        window.resize(width, fitting + 2 * kInset);
    }
    // Centred in the area that panels leave free; without a screen the window is not moved.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
    }
}

QString NativeEditorHandoff::message() const {
    return message_->text();
}

void NativeEditorHandoff::openApplication() {
    if (!applicationURL_ || environment_.workspace == nullptr) {
        return;
    }
    // The launch is asked for at once, and its result is copied into the report. The report may
    // run later through the queue, so it checks that the controller still exists before it touches
    // the label.
    const bool opened = environment_.workspace->openApplication(*applicationURL_);
    QPointer<NativeEditorHandoff> self(this);
    const QString name = qText(displayName(target_));
    auto report = [self, opened, name] {
        if (!self) {
            return;
        }
        self->message_->setText(opened ? QStringLiteral("Drag the audio into ") + name + QStringLiteral(".")
                                       : name + QStringLiteral(" could not be opened."));
    };
    if (environment_.queue != nullptr) {
        environment_.queue->post(std::move(report));
    } else {
        report();
    }
}

void NativeEditorHandoff::copyFiles() {
    std::vector<fs::path> paths;
    for (const NativeEditorAudio& file : files_) {
        paths.push_back(file.url);
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The former clipboard content is dropped even when the list of files is empty.
    clipboard->clear();
    clipboard->setMimeData(copiedFilesData(paths).release()); // the clipboard owns it
    message_->setText(QStringLiteral("Audio files copied"));
}

void NativeEditorHandoff::revealFiles() {
    // Without a workspace the click has no effect, and the message stays as it was.
    if (environment_.workspace == nullptr) {
        return;
    }
    std::vector<fs::path> paths;
    for (const NativeEditorAudio& file : files_) {
        paths.push_back(file.url);
    }
    environment_.workspace->revealFiles(paths);
}

void NativeEditorHandoff::close() {
    // The close event normally reaches windowWillClose by itself. The direct call at the end then
    // finds that the slot no longer holds this controller and returns; the object is still alive,
    // because its deletion waits for the event loop.
    if (window_) {
        window_->close();
    }
    // A window that was never shown may not report closing; make sure the controller lets go all the same.
    windowWillClose();
}

void NativeEditorHandoff::windowWillClose() {
    // One closing can lead here twice. Only the call that still finds this controller in the slot
    // goes on, so the deletion is scheduled once.
    if (currentSlot().get() != this) {
        return;
    }
    // The slot is emptied at once, so current() returns null and a new controller can be stored.
    // Deleting right here would destroy the window inside its own close event.
    currentSlot().release()->deleteLater();
}

void NativeEditorHandoff::show() {
    if (!prepared_) {
        // Brings the native window into being, so that the desktop properties are set before the
        // window manager first sees it. The result is not used: the window is shown either way.
        window_->winId();
        placeOnEveryDesktop(*window_);
    }
    // The animated way of showing needs a queue for its timing; without one the window appears
    // directly.
    if (environment_.queue != nullptr) {
        presentWindowWithMotion(*window_, std::nullopt, *environment_.queue);
    } else {
        window_->show();
    }
}

NativeEditorHandoff* NativeEditorHandoff::current() {
    return currentSlot().get();
}

void NativeEditorHandoff::closeCurrent() {
    if (NativeEditorHandoff* open = current()) {
        open->close();
    }
}

void NativeEditorHandoff::makeCurrent(std::unique_ptr<NativeEditorHandoff> controller) {
    // Closing first empties the slot and leaves the old controller to the event loop. Assigning
    // over a filled slot would delete the old controller on the spot.
    closeCurrent();
    // Stored before it is shown, because windowWillClose ignores a controller that is not in the
    // slot.
    currentSlot() = std::move(controller);
    currentSlot()->show();
}

void NativeEditorHandoff::present(const std::vector<NativeEditorAudio>& sounds,
                                  NativeEditorDestination destination,
                                  const std::optional<fs::path>& sourceFolder,
                                  const Environment& environment) {
    // Taken before the files are checked, so the checks run with the folder's access started. If
    // one of them throws, the unique_ptr lets the access go again.
    auto access = std::make_unique<NativeDropFileAccess>(sourceFolder, environment.folderAccess != nullptr
                                                                           ? *environment.folderAccess
                                                                           : FolderAccess::system());
    // All checks come before makeCurrent, so a failure leaves a window that is already open in
    // place. A single path that is not a regular file refuses the whole set.
    if (sounds.empty()) {
        throw Failure(kHandoffUnavailableMessage);
    }
    for (const NativeEditorAudio& sound : sounds) {
        if (!isRegularFile(sound.url)) {
            throw Failure(kHandoffUnavailableMessage);
        }
    }
    makeCurrent(std::unique_ptr<NativeEditorHandoff>(
        new NativeEditorHandoff(destination, sounds, {}, false, std::move(access), environment)));
}

void NativeEditorHandoff::presentPrepared(NativeEditorDestination destination,
                                          const std::vector<NativeEditorAsset>& assets,
                                          const Environment& environment) {
    // The titles and paths are copied out for the list, copying and revealing, while the assets
    // themselves go to the drag card.
    std::vector<NativeEditorAudio> files;
    for (const NativeEditorAsset& asset : assets) {
        files.push_back(NativeEditorAudio{asset.title, asset.url});
    }
    auto controller = std::unique_ptr<NativeEditorHandoff>(
        new NativeEditorHandoff(destination, std::move(files), assets, true, nullptr, environment));
    makeCurrent(std::move(controller));
    // The local pointer is empty after the move, so the controller is reached through the slot,
    // which is tested in case showing the window already led to its closing. Without an installed
    // editor nothing is launched.
    if (NativeEditorHandoff* shown = current(); shown && shown->applicationURL_) {
        shown->openApplication();
    }
}

} // namespace zav
