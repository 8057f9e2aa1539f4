/*
 * Builds and runs an "About" window: a sidebar of sections beside a card with the chosen section's
 * text. The first `show` builds the window, and `Parts` keeps pointers to the widgets that later
 * calls change. A selected row leads to `selectSection`, a popup choice to `chooseNotice` and a
 * new appearance straight to `renderSection`, where all three paths end. That method rewrites the
 * heading and the text from `section_` and the popup's index, so those two values decide what is
 * on view.
 */
#include "controls/dialogs/NativeAboutController.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativePopup.h"
#include "controls/dialogs/NativeAlert.h"
#include "controls/layout/LayoutKit.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/layout/NativeStackView.h"
#include "controls/motion/EdgeFade.h"
#include "controls/tables/NativeSidebarCell.h"
#include "controls/tables/NativeTableView.h"
#include "controls/text/NativeLabel.h"
#include "design/ApplicationIcon.h"
#include "design/NativeAccessibleMaterial.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/NativeWindowStyle.h"
#include "design/TypeScale.h"
#include "platform/BundleInfo.h"
#include "platform/StoredCallback.h"
#include "storage/app/ApplicationFolders.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace zav {
namespace {

constexpr int kSidebarWidth = 190;
constexpr int kSidebarInset = 20;

// The maker's texts. The project names no web site of its own, so the sections carry no links to one;
// the licence links to its published text.
const QString kMaker = QStringLiteral("The ZAV Library authors");
const QString kCopyright = QStringLiteral("Copyright © 2026 the ZAV Library authors.");
const QString kLicenceAddress = QStringLiteral("https://www.gnu.org/licenses/gpl-3.0.html");

// The window: it re-renders its text when the appearance changes, since the text holds resolved colours.
class AboutWindow final : public QWidget {
public:
    explicit AboutWindow(std::function<void()> appearanceChanged)
        : QWidget(nullptr, Qt::Window)
        , appearanceChanged_(std::move(appearanceChanged)) {}

protected:
    bool event(QEvent* event) override {
        if (event->type() == NativePalette::appearanceChangeEvent() && appearanceChanged_)
            appearanceChanged_();
        // The event still goes to the base class, so its ordinary handling is kept.
        return QWidget::event(event);
    }

private:
    std::function<void()> appearanceChanged_;
};

// The application icon of the sidebar; decoration, so assistive technology passes it by.
class AboutIconView final : public QWidget {
public:
    AboutIconView() {
        setFixedSize(64, 64);
        setObjectName("aboutIcon");
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const qreal ratio = devicePixelRatioF();
        // The icon is fetched at the first paint and again when the pixel ratio differs, for
        // instance after the window moves from a screen of ratio 1 to one of ratio 2. Other paints
        // reuse the kept image.
        if (image_.isNull() || image_.devicePixelRatio() != ratio)
            image_ = applicationIconImage(QSizeF(size()), ratio);
        painter.drawImage(QRectF(rect()), image_);
    }

private:
    QImage image_;
};

class IgnoredAccessible final : public QAccessibleWidget {
public:
    explicit IgnoredAccessible(QWidget& widget)
        : QAccessibleWidget(&widget, QAccessible::NoRole) {}
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // The flag is added whatever the widget's real visibility, so the icon is reported as
        // invisible even while it is on screen.
        state.invisible = true;
        return state;
    }
};

// `AboutIconView` has no Q_OBJECT, so Qt reports its class as "QWidget". The class name cannot
// tell it from other plain widgets; the object name set in its constructor does, and the two
// strings must stay the same.
QAccessibleInterface* aboutIconAccessibleFactory(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr || className != QLatin1String("QWidget") || widget->objectName() != "aboutIcon")
        return nullptr;
    return new IgnoredAccessible(*widget);
}

// Paragraph spacing and line spacing of the section texts, and of a notice.
struct ParagraphStyle {
    qreal spacing;
    qreal lineSpacing;
};
constexpr ParagraphStyle kSectionStyle{12, 3};
constexpr ParagraphStyle kNoticeStyle{4, 2};

// Builds the attributed text of a section, one paragraph after the other.
class AboutText {
public:
    AboutText(QTextDocument& document, ParagraphStyle style)
        : cursor_(&document)
        , style_(style) {
        document.clear();
        // The cursor is taken again once the document is empty, so that writing begins at its
        // start.
        cursor_ = QTextCursor(&document);
    }

    void paragraph(const QString& text, bool heading = false) {
        QTextCharFormat format;
        format.setFont(systemFont(13, heading ? QFont::DemiBold : QFont::Normal));
        format.setForeground(NativePalette::textPrimary().resolve());
        append(text, format);
    }

    void link(const QString& text, const QString& address) {
        QTextCharFormat format;
        format.setFont(systemFont(13));
        format.setForeground(NativePalette::accent().resolve());
        format.setAnchor(true);
        format.setAnchorHref(address);
        append(text, format);
    }

private:
    void append(const QString& text, const QTextCharFormat& format) {
        QTextBlockFormat block;
        block.setBottomMargin(style_.spacing);
        block.setLineHeight(style_.lineSpacing, QTextBlockFormat::LineDistanceHeight);
        // Empty parts are kept, so two line ends in a row, as `reflowNotice` puts between
        // paragraphs, give an empty block between two filled ones.
        const QStringList lines = text.split('\n');
        for (const QString& line : lines) {
            // An emptied document still has one block. The first line formats and fills that
            // block, since inserting another would leave a blank line at the top.
            if (first_) {
                cursor_.setBlockFormat(block);
                first_ = false;
            } else {
                cursor_.insertBlock(block);
            }
            cursor_.insertText(line, format);
        }
    }

    QTextCursor cursor_;
    ParagraphStyle style_;
    bool first_ = true;
};

// A notice file's lines are wrapped for a terminal; the window wraps them itself. Lines of one paragraph
// are joined by a blank; blank lines stay as the breaks between paragraphs.
QString reflowNotice(const QString& text) {
    QStringList paragraphs;
    QStringList lines;
    const auto flush = [&] {
        // With no lines gathered nothing is added, so several blank lines in a row make a single
        // break.
        if (!lines.isEmpty())
            paragraphs.push_back(lines.join(' '));
        lines.clear();
    };
    for (const QString& line : text.split('\n')) {
        // Trimming also removes indentation and a carriage return left at the end of the line.
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty()) {
            flush();
            continue;
        }
        lines.push_back(trimmed);
    }
    // The last paragraph needs this when no blank line follows it.
    flush();
    // The lines "MIT License", "", "", "Permission is", "hereby granted" come out as two
    // paragraphs, "MIT License" and "Permission is hereby granted", with one empty line between
    // them.
    return paragraphs.join("\n\n");
}

} // namespace

// The widget pointers are borrowed from the window's widget tree and stay null until `buildWindow`
// fills them in. The section model is owned here and has to outlast the table that reads it.
struct NativeAboutController::Parts {
    QStandardItemModel sections;
    NativeTableView* navigation = nullptr;
    NativeLabel* heading = nullptr;
    QTextBrowser* text = nullptr;
    NativePopup* noticePicker = nullptr;
    NativeButton* checkForUpdates = nullptr;
    NativeLabel* product = nullptr;
    NativeLabel* version = nullptr;
};

// The order matters: the popup lists these entries after its own first item, so popup index 1 is
// entry 0 here. Each file name is looked up in the licences folder.
const std::vector<NativeAboutController::Notice>& NativeAboutController::notices() {
    static const std::vector<Notice> list{
        {"Studio instruments — Fluid (R3) MIT", "FluidR3-MIT.txt"},
        {"WordNet — WordNet 3.0 License", "WordNet-LICENSE.txt"},
        {"Lucide — ISC", "LICENSE-LUCIDE.txt"},
    };
    return list;
}

// Without a default case, a compiler that checks switches over enums can point out a new section
// that has no title. The empty text after the switch answers values outside the enum.
QString NativeAboutController::sectionTitle(Section section) {
    switch (section) {
    case Section::about:
        return "About";
    case Section::license:
        return "License";
    case Section::contributors:
        return "Contributors";
    case Section::credits:
        return "Credits";
    }
    return {};
}

QString NativeAboutController::sectionSymbol(Section section) {
    switch (section) {
    case Section::about:
        return "info.circle";
    case Section::license:
        return "doc.text";
    case Section::contributors:
        return "person.2";
    case Section::credits:
        return "sparkles";
    }
    return {};
}

QString NativeAboutController::productName(const nlohmann::json& info) {
    return comparisonBuildTag(info) ? QStringLiteral("ZAV Vorlek A-251") : QStringLiteral("ZAV Vorlek");
}

// A version of "2.1" with the build identifier "345" reads "Version 2.1 (345)".
QString NativeAboutController::versionText(const nlohmann::json& info) {
    QString version = QStringLiteral("Development");
    // The type is checked as well as the key, because `get<std::string>` throws for a value that
    // is not a string. In either case "Development" stays.
    if (const auto found = info.find("CFBundleShortVersionString"); found != info.end() && found->is_string())
        version = QString::fromStdString(found->get<std::string>());
    return "Version " + version + " (" + QString::fromStdString(buildIdentifier(info)) + ")";
}

QString NativeAboutController::noticeFailureText() {
    return QStringLiteral("This notice could not be loaded. Please contact support for a copy.");
}

// Answers the whole text or nothing. The caller cannot tell a missing file from an unreadable one
// or from bytes that are not UTF-8, and shows the same fallback for all of them.
std::optional<QString> NativeAboutController::loadLicenseNotice(const std::filesystem::path& folder,
                                                                const QString& fileName) {
    // Only a bare file name is taken, since a slash would lead to another folder.
    if (fileName.isEmpty() || fileName.contains('/'))
        return std::nullopt;
    QFile file(QString::fromStdString((folder / fileName.toStdString()).string()));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // `readAll` returns the bytes it got even when reading breaks off, so the error state is asked
    // too; part of a licence must not pass for the whole.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Calling the decoder only prepares the work; the conversion to QString carries it out.
    // `hasError` therefore has an answer only after this line, and declaring `text` as `auto`
    // would change that.
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

NativeAboutController::NativeAboutController(nlohmann::json info, std::filesystem::path licensesFolder)
    : info_(std::move(info))
    , licensesFolder_(std::move(licensesFolder)) {
    static const bool accessibleFormInstalled = [] {
        QAccessible::installFactory(&aboutIconAccessibleFactory);
        return true;
    }();
    (void)accessibleFormInstalled;
}

NativeAboutController::~NativeAboutController() {
    // The window's table reads the section model, so the window goes first.
    window_.reset();
}

NativeAboutController& NativeAboutController::shared() {
    // The controller is never deleted. Its window is thus not torn down during static destruction,
    // when the QApplication may already be gone.
    static NativeAboutController* const controller =
        new NativeAboutController(mainBundleInfo(), resourcesFolder() / "Licenses");
    return *controller;
}

// This and the accessors below answer null until the first `show` has built the window.
QTableView* NativeAboutController::navigation() const {
    return parts_ ? parts_->navigation : nullptr;
}
NativeLabel* NativeAboutController::heading() const {
    return parts_ ? parts_->heading : nullptr;
}
QTextBrowser* NativeAboutController::text() const {
    return parts_ ? parts_->text : nullptr;
}
NativePopup* NativeAboutController::noticePicker() const {
    return parts_ ? parts_->noticePicker : nullptr;
}
NativeButton* NativeAboutController::checkForUpdatesButton() const {
    return parts_ ? parts_->checkForUpdates : nullptr;
}
NativeLabel* NativeAboutController::productLabel() const {
    return parts_ ? parts_->product : nullptr;
}
NativeLabel* NativeAboutController::versionLabel() const {
    return parts_ ? parts_->version : nullptr;
}

// May be called before or after the window exists: `buildWindow` reads the stored function for the
// button's first state, and here an existing button follows it. An empty function disables the
// button.
void NativeAboutController::setCheckForUpdates(std::function<void()> check) {
    checkForUpdates_ = std::move(check);
    if (parts_ && parts_->checkForUpdates != nullptr)
        parts_->checkForUpdates->setEnabled(static_cast<bool>(checkForUpdates_));
}

void NativeAboutController::show(QWidget* over) {
    if (window_ == nullptr)
        buildWindow();
    // This is read before `show()`, after which the window would count as visible. A window that
    // is already open keeps the place the user gave it.
    const bool opening = !window_->isVisible();
    // Placing it before it is shown keeps it from appearing elsewhere and then jumping. The frame
    // around the content is not known yet, so the plain window size has to do.
    if (opening)
        placeOverMainWindow(over, window_->size());
    window_->show();
    // Shown, the window knows its frame: placed again with it, so the frame too lies on the screen.
    if (opening && window_->frameGeometry().size() != window_->size())
        placeOverMainWindow(over, window_->frameGeometry().size());
    // Needed for a window that is already open but lies behind others.
    window_->raise();
    window_->activateWindow();
}

void NativeAboutController::placeOverMainWindow(QWidget* over, QSize frameSize) {
    // Centred on the main window, moved as little as needed to lie wholly on its screen.
    QWidget* main = over && over->isVisible() ? over->window() : mainAlertWindow();
    // Centring the window on itself would say nothing, so it is then centred on the screen.
    if (main == window_.get())
        main = nullptr;
    QScreen* screen = main && main->screen() ? main->screen() : QGuiApplication::primaryScreen();
    QRect frame(QPoint(0, 0), frameSize);
    if (main)
        frame.moveCenter(main->frameGeometry().center());
    else if (screen)
        frame.moveCenter(screen->availableGeometry().center());
    if (screen) {
        // `QRect::right()` is the last column inside, hence the + 1 below. With columns 0 to 1439
        // and a frame 760 wide, the left edge may be at most 1439 + 1 - 760 = 680, and a frame
        // centred further right moves back to it. The inner `max` keeps the upper bound from
        // falling below the lower one, which `std::clamp` does not allow; a frame too big for the
        // screen lines up with its left or top edge.
        const QRect room = screen->availableGeometry();
        frame.moveLeft(
            std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() + 1 - frame.width())));
        frame.moveTop(
            std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() + 1 - frame.height())));
    }
    // For a top-level window `move` sets the corner of the frame, title bar included, which
    // matches the rectangle worked out above.
    window_->move(frame.topLeft());
}

void NativeAboutController::buildWindow() {
    const QString product = productName(info_);
    // An appearance change during the building reaches `renderSection` while `window_` is still
    // null, and it returns at once.
    auto window = std::make_unique<AboutWindow>([this] { renderSection(); });
    window->setWindowTitle("About " + product);
    window->resize(760, 540);
    window->setMinimumSize(660, 440);
    styleNativeWindow(*window);
    // Needed this early because the section model inside it is filled and given to the table
    // below.
    parts_ = std::make_unique<Parts>();

    // The content: the window material below everything, the sidebar and the card side by side.
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // A window that already has a material gets no second one. The view goes in before the
    // content, so it lies beneath.
    if (!hasWindowMaterial(*window)) {
        std::unique_ptr<NativeAccessibleMaterial> material = makeWindowMaterial();
        pinToEdges(*material.release(), *window, 0);
    }
    pinToEdges(*content, *window, 0);

    // Sidebar: the icon, the name, the version and the update button above the section list.
    auto* sidebar = new QWidget;
    auto* icon = new AboutIconView;
    auto* name = new NativeLabel(product);
    name->setFont(systemFont(15, QFont::DemiBold));
    name->setTextColour(NativePalette::textPrimary());
    auto* version = new NativeLabel(versionText(info_));
    version->setFont(systemFont(12));
    version->setTextColour(NativePalette::textSecondary());
    // The button captures the controller and not the function, so a click runs whatever
    // `setCheckForUpdates` stored last.
    auto* update = new NativeButton("Check for Updates…", std::nullopt, [this] {
        callStored(checkForUpdates_);
    });
    update->setToolTip("Look for a newer version of " + product + " now");
    update->setEnabled(static_cast<bool>(checkForUpdates_));
    auto* header = new NativeStackView(Qt::Vertical);
    header->setStackAlignment(StackAlignment::leading);
    header->setSpacing(8);
    // The list's type is spelled out because the pointers have different types, from which no
    // common one can be deduced.
    for (QWidget* view : std::initializer_list<QWidget*>{icon, name, version, update})
        header->addArrangedView(*view);
    header->setMatchesStackWidth(*name, true);
    header->setMatchesStackWidth(*version, true);
    header->setCustomSpacing(12, *version);

    // The rows draw nothing of their own: their cells show the titles.
    for (int row = 0; row < kSectionCount; ++row) {
        auto* item = new QStandardItem;
        // The row number is cast to the section, so the enum has to run from 0 without gaps in the
        // order of the list. The title is set as accessible text only; as display text the row
        // would draw it as well as the cell.
        item->setData(sectionTitle(Section(row)), Qt::AccessibleTextRole);
        // Otherwise a double click could open an editor on the row.
        item->setEditable(false);
        parts_->sections.appendRow(item);
    }
    auto* table = new NativeTableView;
    // Setting the model also creates the table's selection model, so the connection to
    // `selectionChanged` has to come later.
    table->setModel(&parts_->sections);
    styleNativeTable(*table, 32);
    table->horizontalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setFrameShape(QFrame::NoFrame);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setAccessibleName("About sections");
    table->rows().setStyleFor([](const QModelIndex&) { return NativeSoundRow::Style{.sidebar = true}; });
    for (int row = 0; row < kSectionCount; ++row) {
        // The table takes ownership of each cell. It accepts one only for an index of its own
        // model, which is why the model is filled and set first.
        table->setIndexWidget(parts_->sections.index(row, 0),
                              new NativeSidebarCell({.title = sectionTitle(Section(row)),
                                                     .symbol = sectionSymbol(Section(row))}));
    }
    auto* sidebarStack = new NativeStackView(Qt::Vertical);
    sidebarStack->setStackAlignment(StackAlignment::fill);
    sidebarStack->setSpacing(24);
    sidebarStack->addArrangedView(*header);
    sidebarStack->addArrangedView(*table);
    table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    pinToEdges(*sidebarStack, *sidebar, kSidebarInset);
    // 190 wide, or wider when the update button's title needs it in the fonts at hand.
    sidebar->setFixedWidth(std::max(kSidebarWidth, update->sizeHint().width() + 2 * kSidebarInset));

    // The card: the section's heading, the notice chooser (Credits only) and the text.
    auto* card =
        new NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::toolbarFill(), 0, false, false);
    auto* heading = new NativeLabel("About");
    heading->setFont(systemFont(17, QFont::DemiBold));
    heading->setTextColour(NativePalette::textPrimary());
    makeSingleLine(*heading);
    auto* picker = new NativePopup;
    // Item 0 stands for the Credits text itself; the notices follow from 1 on, the numbering
    // `renderSection` counts on.
    QStringList items{"Acknowledgements"};
    for (const Notice& notice : notices())
        items.push_back(notice.title);
    picker->addItems(items);
    picker->setFont(systemFont(13));
    picker->setAccessibleName("Third-party license");
    picker->setToolTip("Read the included license and attribution notices");
    picker->setHandler([this](NativePopup& popup) { chooseNotice(popup.indexOfSelectedItem()); });
    auto* text = new QTextBrowser;
    text->setReadOnly(true);
    text->setOpenLinks(false);
    text->setOpenExternalLinks(true);
    text->setFrameShape(QFrame::NoFrame);
    // The kit's scrolling: no scroll bars drawn, the text fading out toward an edge it continues beyond.
    text->setVerticalScrollBar(new NativeHiddenScroller(Qt::Vertical));     // owned by the browser
    text->setHorizontalScrollBar(new NativeHiddenScroller(Qt::Horizontal)); // owned by the browser
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    new NativeEdgeFade(*text); // a child of the browser
    // The viewport, the widget and the style sheet each have a say in the background; all three
    // are made transparent so that the card's fill shows through.
    text->viewport()->setAutoFillBackground(false);
    text->setAttribute(Qt::WA_TranslucentBackground);
    text->setStyleSheet("QTextBrowser { background: transparent; }");
    // A document has a margin of its own by default, which would push the text in from the heading
    // above it.
    text->document()->setDocumentMargin(0);
    text->setAccessibleName("About information");
    text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* cardStack = new NativeStackView(Qt::Vertical);
    cardStack->setStackAlignment(StackAlignment::fill);
    cardStack->setSpacing(16);
    for (QWidget* view : std::initializer_list<QWidget*>{heading, picker, text})
        cardStack->addArrangedView(*view);
    pinToEdges(*cardStack, *card, 24);

    row->addWidget(sidebar);
    // The sidebar has a fixed width, so this stretch gives the card all the room that resizing
    // adds.
    row->addWidget(card, 1);

    // `renderSection` uses the heading, text and popup without checking them for null, so they
    // have to be in place before `window_` is set and lets it run.
    parts_->navigation = table;
    parts_->heading = heading;
    parts_->text = text;
    parts_->noticePicker = picker;
    parts_->checkForUpdates = update;
    parts_->product = name;
    parts_->version = version;

    // No empty selection: losing it (a click below the rows, say) selects the shown section again.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, table] {
        const QModelIndexList rows = table->selectionModel()->selectedRows();
        if (rows.isEmpty()) {
            // This sends the signal again, now with one row, and that second pass goes on to
            // `selectSection`. `section_` has not changed, so the same section comes back.
            table->selectRow(int(section_));
            return;
        }
        selectSection(rows.front().row());
    });

    // Set before the row is selected: the selection signal ends in `renderSection`, which does
    // nothing while `window_` is null.
    window_ = std::move(window);
    table->setFocus();
    table->selectRow(int(section_));
    // Draws the text even if selecting the row sent no signal.
    renderSection();
}

void NativeAboutController::selectSection(int row) {
    if (row < 0 || row >= kSectionCount)
        return;
    // Stored before the table is touched, because `selectRow` sends its signal at once and calls
    // this method again from within.
    section_ = Section(row);
    if (parts_ && parts_->navigation != nullptr) {
        // Called from the selection signal, the row is already selected and the table is left
        // alone; called from elsewhere, the table follows. Without this comparison each pass would
        // ask the table to select the row again.
        const QModelIndexList rows = parts_->navigation->selectionModel()->selectedRows();
        if (rows.isEmpty() || rows.front().row() != row)
            parts_->navigation->selectRow(row);
    }
    renderSection();
}

void NativeAboutController::chooseNotice(int index) {
    // From the popup's own handler the index already matches. A call from code has to move the
    // popup first, since `renderSection` reads the choice from the popup and is handed no index.
    if (parts_ && parts_->noticePicker != nullptr && parts_->noticePicker->indexOfSelectedItem() != index)
        parts_->noticePicker->selectItem(index);
    renderSection();
}

void NativeAboutController::renderSection() {
    // Callers may come before the window is built; the later building renders whatever `section_`
    // holds by then.
    if (window_ == nullptr || !parts_)
        return;
    const QString product = productName(info_);
    parts_->heading->setText(sectionTitle(section_));
    parts_->noticePicker->setVisible(section_ == Section::credits);

    QTextDocument& document = *parts_->text->document();
    const int chosen = parts_->noticePicker->indexOfSelectedItem();
    // Hiding the popup leaves its choice as it was, so the section is tested too; otherwise a
    // notice picked earlier would replace the text of About. With three notices, index 2 shows
    // entry 1, while 0 or -1 falls through to the section's own text.
    if (section_ == Section::credits && chosen >= 1 && chosen <= int(notices().size())) {
        AboutText text(document, kNoticeStyle);
        const Notice& notice = notices()[std::size_t(chosen - 1)];
        // The file is read anew at each rendering. The fallback text is a single line, which
        // reflowing leaves as it is.
        text.paragraph(
            reflowNotice(loadLicenseNotice(licensesFolder_, notice.file).value_or(noticeFailureText())));
    } else {
        AboutText text(document, kSectionStyle);
        switch (section_) {
        case Section::about:
            text.paragraph("A sound design workspace for finding, organizing and using your sounds.");
            text.paragraph(kCopyright);
            text.paragraph(product +
                           " is free software of the ZAV Library authors, licensed under the GNU General "
                           "Public License, version 3 or any later version.");
            break;
        case Section::license:
            text.paragraph(product, true);
            text.paragraph(kCopyright);
            text.paragraph(product +
                           " is free software: you can redistribute it and/or modify it under the terms of "
                           "the GNU General Public License as published by the Free Software Foundation, "
                           "either version 3 of the License, or (at your option) any later version. It is "
                           "distributed in the hope that it will be useful, but WITHOUT ANY WARRANTY; "
                           "without even the implied warranty of MERCHANTABILITY or FITNESS FOR A "
                           "PARTICULAR PURPOSE.");
            text.paragraph(
                "Third-party components retain their own copyrights and licenses. Those licenses govern "
                "their respective components and take priority over conflicting restrictions. This "
                "notice does not grant rights in sounds or other content you import, download or "
                "generate. Mandatory consumer rights remain unaffected.");
            text.link("App Terms & Licence", kLicenceAddress);
            break;
        case Section::contributors:
            text.paragraph(kMaker, true);
            text.paragraph("Design and development");
            text.paragraph("Third-party software and model authors are acknowledged in Credits.");
            break;
        case Section::credits:
            text.paragraph("Software and models", true);
            text.paragraph("Lucide · WordNet");
            text.paragraph("Studio instruments", true);
            text.paragraph(
                "The Studio instruments play notes rendered from Fluid (R3), the General MIDI sound font "
                "by Frank Wen and its contributors, released under the MIT License. Note playback may "
                "resample them.");
            text.paragraph("Sounds and services", true);
            text.paragraph(
                "Freesound is a project of the Music Technology Group at Universitat Pompeu Fabra. Each "
                "sound retains its author’s rights and license.");
            text.paragraph("Trademarks", true);
            text.paragraph(
                "Product and company names belong to their respective owners. Compatibility does not "
                "imply affiliation or endorsement.");
            break;
        }
    }
    // Moves both the text cursor and the scroll position to the top, so a new section does not
    // open at the place where the last one was scrolled to.
    QTextCursor start(&document);
    start.movePosition(QTextCursor::Start);
    parts_->text->setTextCursor(start);
    parts_->text->verticalScrollBar()->setValue(0);
    // Showing or hiding the popup changes the room left for the text, and activating the layout
    // applies that now instead of at a later event. The window may have no layout, hence the
    // check.
    if (QLayout* layout = window_->layout())
        layout->activate();
}

} // namespace zav
