/*
 * Runs a small name search over practice sounds and plays the selected one. The constructor makes
 * a private folder, a library model inside it and the card of widgets, then reads the sounds into
 * entries_ and lists them. Each search refills rows_, which the table's data and its row painter
 * read directly, so the cached cells and the table must be renewed with it. Playback goes through
 * the model's audio engine, while a repeating queue task watches for its end. The card can also
 * move into a floating panel; dispose() closes that, shuts the model down and then removes the
 * folder.
 */
#include "pages/setup/NativeSetupPractice.h"

#include "controls/buttons/NativeButton.h"
#include "controls/popups/NativeWindowMotion.h"
#include "controls/tables/NativeTableScrollView.h"
#include "controls/tables/NativeTableView.h"
#include "controls/text/NativeLabel.h"
#include "controls/text/NativeSearchField.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/TypeScale.h"
#include "model/PlayerServices.h"
#include "platform/Failure.h"
#include "platform/Places.h"
#include "platform/StoredCallback.h"
#include "platform/Uuid.h"
#include "quicksearch/NativeQuickSearchPanel.h"
#include "search/NativeQueryInterpretation.h"
#include "search/NativeSearchConfiguration.h"
#include "search/NativeSearchRanking.h"
#include "search/NativeSearchScopes.h"
#include "storage/app/NativeFeedback.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <system_error>

namespace zav {

namespace {

const QString kUnavailable = QStringLiteral("Practice sounds are unavailable. You can continue to your library.");
const QString kCouldNotPlay = QStringLiteral("This practice sound could not play. You can continue.");
constexpr int kRowHeight = 52;
constexpr float kPracticeVolume = 0.5F;
// How often the end of a practice sound is looked for, and how long past its length a sound that never
// ends may run.
constexpr double kPracticeEndCheck = 0.05;
constexpr double kPracticeOpeningMargin = 5.0;

// A folder of its own, "zav-practice-" and a UUID, made private (0700) under the private temporary
// folder; a name that is taken is never reused.
std::filesystem::path makePracticeFolder() {
    std::filesystem::path parent;
    try {
        parent = privateTemporaryFolder();
    } catch (const std::filesystem::filesystem_error&) {
        throw Failure("The practice search could not be prepared. You can continue to your library.");
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::filesystem::path folder = parent / ("zav-practice-" + newUuidText());
        // mkdir creates and tests in one step: it fails on a name that exists, so success means
        // the folder was made by this very call.
        if (::mkdir(folder.c_str(), 0700) == 0) {
            return folder;
        }
        // Only a taken name is worth another try; any other error would come back, so the loop
        // ends and the Failure below is thrown.
        if (errno != EEXIST) {
            break;
        }
    }
    throw Failure("The practice search could not be prepared. You can continue to your library.");
}

// The name serves as the id as well, which lets peaks_ and durations_, both keyed by name, be
// looked up by item id. A sound named "click" gets the file "click.wav".
LibrarySnapshot::Item practiceItem(const std::string& name) {
    LibrarySnapshot::Item item;
    item.id = name;
    item.name = name;
    item.file = name + ".wav";
    item.pack = "Practice";
    item.category = "interface";
    item.rel = item.file;
    item.sizeKb = 1;
    return item;
}

} // namespace

// The list's data: one row per shown sound, its name as text and for screen readers.
class NativeSetupPractice::Rows final : public QAbstractTableModel {
public:
    explicit Rows(const std::vector<LibrarySnapshot::Item>& rows, QObject* parent)
        : QAbstractTableModel(parent)
        , rows_(rows) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex& index, int role) const override {
        // The vector can shrink before the view has heard of it, so an old index may point past
        // its end.
        if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) {
            return {};
        }
        const auto& item = rows_[static_cast<std::size_t>(index.row())];
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
            return QString::fromStdString(item.name);
        }
        if (role == Qt::AccessibleDescriptionRole) {
            return QStringLiteral("Practice · WAV");
        }
        return {};
    }
    // The vector has already been refilled when this runs; the empty reset only makes the view
    // drop its old indexes and read the rows again.
    void reload() {
        beginResetModel();
        endResetModel();
    }

private:
    // A reference to the owner's vector, not a copy: it must outlive this model, and each change
    // to it must be followed by reload().
    const std::vector<LibrarySnapshot::Item>& rows_;
};

namespace {

// Draws a practice row as a quick search row: glyph, name over "Practice · WAV", the wave.
class PracticeRowPainter final : public QStyledItemDelegate {
public:
    PracticeRowPainter(NativeSetupPracticeTable& table, std::function<NativeQuickCell(int)> makeCell)
        : QStyledItemDelegate(&table)
        , table_(table)
        , makeCell_(std::move(makeCell)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        auto& cells = table_.cells();
        auto found = cells.find(index.row());
        // Cells are made when a row is first painted and kept by row number, not by sound, so they
        // have to be cleared whenever the rows change.
        if (found == cells.end()) {
            found = cells.emplace(index.row(), makeCell_(index.row())).first;
        }
        painter->save();
        paintQuickCell(*painter, option.rect, found->second, option.state.testFlag(QStyle::State_Selected),
                       NativePalette::currentAppearance().dark);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), kRowHeight};
    }

private:
    NativeSetupPracticeTable& table_;
    std::function<NativeQuickCell(int)> makeCell_;
};

} // namespace

NativeSetupPracticeTable::NativeSetupPracticeTable(QWidget* parent)
    : QTableView(parent) {
    // The row's selection is drawn by the row painter alone.
    QPalette colours = palette();
    colours.setColor(QPalette::Highlight, Qt::transparent);
    setPalette(colours);
}

void NativeSetupPracticeTable::keyPressEvent(QKeyEvent* event) {
    // Enter on the numeric keypad carries the keypad modifier, which is therefore left out of the
    // test. With Shift, Control or the like the key goes on to the table.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        callStored(onPlay);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

NativeSetupPractice::NativeSetupPractice(MainQueue& queue, NativeLibraryModel::Services services,
                                         std::optional<std::filesystem::path> resources)
    : queue_(queue) {
    // The folder comes first because the model is created inside it.
    directory_ = makePracticeFolder();
    // A new model sets the application-wide feedback switch from its own state: keep the person's.
    const bool feedback = NativeFeedback::enabled;
    try {
        searchModel_ = NativeLibraryModel::make(queue_, std::move(services), directory_);
    } catch (...) {
        // A constructor that throws gets no destructor call, so the switch and the folder are put
        // right here. The error code keeps a failed removal from replacing the exception that is
        // passed on.
        NativeFeedback::enabled = feedback;
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
        throw;
    }
    NativeFeedback::enabled = feedback;
    build();
    // The private model searches names only; its state is read here, never written.
    nlohmann::json state = searchModel_->state();
    // Setting a key by name throws on JSON that is neither an object nor null, such as an array,
    // so anything but an object is replaced by an empty one.
    if (!state.is_object()) {
        state = nlohmann::json::object();
    }
    state["native:search-mode"] = "name";
    state["native:search-columns"] = "name";
    configuration_ = readSearchConfiguration(state, searchModel_->catalog());
    translationRules_ = translationRules(configuration_.translations);
    resources_ = std::move(resources);
    // The order matters: search() writes to the widgets made by build() and lists the entries that
    // loadSounds() collects. The empty text shows them all.
    loadSounds();
    search(QString());
}

NativeSetupPractice::~NativeSetupPractice() {
    // Runs while the widgets still exist, because closing the panel updates the table's rows and
    // may take the card out of the panel.
    dispose();
    *alive_ = false;
    // The card's list draws through this object: it goes with it, wherever it is placed.
    delete view_.data();
}

void NativeSetupPractice::build() {
    auto* card = new NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::surfaceFill(), 16, false, false);
    card->setObjectName(QStringLiteral("practiceCard"));
    card->setBorderColour(NativePalette::cardBorder());
    view_ = card;

    field_ = new NativeSearchField(card);
    field_->setPlaceholder(QStringLiteral("Search practice sounds"));
    field_->setObjectName(QStringLiteral("practiceSearch"));
    field_->setAccessibleName(QStringLiteral("Search practice sounds by name"));
    // Lets eventFilter() see Return and the arrow keys before the text field does.
    field_->installEventFilter(this);
    // textEdited is sent for the person's typing but not for setText(), so the text that search()
    // puts into the field does not start another search.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) { search(text); });

    table_ = new NativeSetupPracticeTable;
    table_->setObjectName(QStringLiteral("practiceSounds"));
    table_->setAccessibleName(QStringLiteral("Practice sounds"));
    model_ = new Rows(rows_, table_);
    table_->setModel(model_);
    styleNativeTable(*table_, kRowHeight);
    table_->horizontalHeader()->hide();
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setShowGrid(false);
    table_->setFrameShape(QFrame::NoFrame);
    // Builds the cell for one row from the present state. A row out of range gives an empty cell,
    // and a sound without peaks keeps the cell's default; later playback changes arrive through
    // updateRowStates().
    table_->setItemDelegate(new PracticeRowPainter(*table_, [this](int row) {
        NativeQuickCell cell;
        if (row < 0 || row >= static_cast<int>(rows_.size())) {
            return cell;
        }
        const auto& item = rows_[static_cast<std::size_t>(row)];
        cell.title = item.name;
        cell.detail = "Practice · WAV";
        cell.showsWave = true;
        if (const auto peak = peaks_.find(item.id); peak != peaks_.end()) {
            cell.peak = peak->second;
        }
        const bool selected = selectedRow() == row;
        cell.playback.show(isPlaying() && selected, selected, 0);
        return cell;
    }));
    // The callbacks stored in widgets hold this weak pointer and test it before they touch the
    // object. Connections made with this as their context are cut by Qt itself.
    std::weak_ptr<bool> alive = alive_;
    table_->onPlay = [this, alive] {
        if (!alive.expired()) {
            play();
        }
    };
    connect(table_, &QAbstractItemView::doubleClicked, this, [this] { play(); });
    // Comes after setModel(), which gives the table its selection model. The playing sound is
    // taken to be the selected row's, so a new selection stops it; otherwise the new row would be
    // drawn as playing.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        stopPlayback();
        updateRowStates();
    });
    scroll_ = new NativeTableScrollView(*table_, QStringLiteral("No matching practice sounds."), queue_, card);
    // 160 high where there is room; the panel's fixed 330 leaves it a little less.
    scroll_->setMinimumHeight(2 * kRowHeight);
    // Three rows of 52 make 156, so at full height three fit without scrolling; the minimum of 104
    // holds two.
    scroll_->setMaximumHeight(160);

    playButton_ = new NativeButton(QStringLiteral("Play"), QStringLiteral("play.fill"), [this, alive] {
        if (!alive.expired()) {
            play();
        }
    });
    playButton_->setObjectName(QStringLiteral("practicePlay"));
    auto hint = makeWrappingLabel(QStringLiteral("↑↓ Browse    Return Play"), TextStyle::caption1, true);
    auto status = makeWrappingLabel(QString(), TextStyle::caption1, true);
    // The plain pointer is taken before release() gives the label to the layout below; from then
    // on the card owns it.
    status_ = status.get();
    status_->setObjectName(QStringLiteral("practiceStatus"));
    status_->hide();

    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);
    stack->addWidget(field_);
    stack->addWidget(scroll_);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(playButton_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(hint.release(), 0, Qt::AlignVCenter);
    stack->addLayout(row);
    stack->addWidget(status.release());
}

void NativeSetupPractice::loadSounds() {
    // Without resources entries_ stays empty, and search() then shows the message that practice
    // sounds are unavailable.
    if (!resources_) {
        return;
    }
    const auto sounds = readPracticeSounds(*resources_);
    if (!sounds) {
        return;
    }
    // The key must match the category that practiceItem() gives its items.
    const NativeSearchPoolNames poolNames{{"interface", "Interface"}};
    for (const PracticeSound& sound : *sounds) {
        // A sound whose file is not found is left out of the list. play() looks the file up again,
        // as it may have gone in the meantime.
        if (!practiceSoundFile(*resources_, sound.name)) {
            continue;
        }
        PeakSnapshot peak;
        peak.d = sound.duration;
        peak.r = 22050;
        peak.c = 1;
        peak.p = sound.peaks;
        peaks_[sound.name] = std::move(peak);
        durations_[sound.name] = sound.duration;
        NativeSearchInput input;
        input.item = practiceItem(sound.name);
        input.title = sound.name;
        input.duration = sound.duration;
        entries_.push_back(makeSearchEntry(input, {}, {}, poolNames));
    }
}

QWidget& NativeSetupPractice::view() const {
    return *view_;
}

bool NativeSetupPractice::isPlaying() const {
    // player_ stays true after a sound has run out by itself, so the engine has to be asked as
    // well.
    return player_ && searchModel_ && searchModel_->audio().isPlaying();
}

std::optional<int> NativeSetupPractice::selectedRow() const {
    const QModelIndexList selected = table_->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        return std::nullopt;
    }
    return selected.front().row();
}

void NativeSetupPractice::search(const QString& text) {
    if (disposed_) {
        return;
    }
    // Stops the sound while rows_ still holds its row, since the new results may not contain it.
    stopPlayback();
    // Setting the same text again would send the cursor to the end while the person edits in the
    // middle.
    if (field_->text() != text) {
        field_->setText(text);
    }
    const std::string query = text.toStdString();
    rows_.clear();
    // Text of blanks alone counts as no query and lists the entries in the order they were loaded.
    // Any other text is searched as typed, with its blanks.
    if (!text.trimmed().isEmpty()) {
        try {
            const NativeQueryInterpretation interpretation =
                interpretSearchQuery(query, configuration_, translationRules_);
            rows_ = computeSearchRows(entries_, interpretation.plan, {}, NativeSearchSelection{}, nullptr, {}, false)
                        .rows.items();
        } catch (const std::exception&) {
            // A query that cannot be interpreted or computed gives an empty list instead of an
            // exception thrown through Qt's event handling.
            rows_.clear();
        }
    } else {
        rows_.reserve(entries_.size());
        for (const NativeSearchEntry& entry : entries_) {
            rows_.push_back(entry.item);
        }
    }
    table_->cells().clear();
    {
        // Playback has already been stopped above, so selecting the first row need not run the
        // selection handler.
        const QSignalBlocker quiet(table_->selectionModel());
        model_->reload();
        if (!rows_.empty()) {
            table_->selectRow(0);
        }
    }
    table_->scrollToTop();
    scroll_->updateEmptyState();
    playButton_->setEnabled(!rows_.empty());
    // Depends on the loaded entries, not on the matches: a query that finds nothing is covered by
    // the list's own empty text. An earlier playback message is cleared here too.
    const QString status = entries_.empty() ? kUnavailable : QString();
    status_->setText(status);
    status_->setVisible(!status.isEmpty());
}

void NativeSetupPractice::play() {
    if (disposed_ || !resources_) {
        return;
    }
    const std::optional<int> row = selectedRow();
    if (!row || *row < 0 || *row >= static_cast<int>(rows_.size())) {
        return;
    }
    // The same command starts and stops: while the selected sound plays, a second call only ends
    // it.
    if (isPlaying()) {
        stopPlayback();
        return;
    }
    const LibrarySnapshot::Item item = rows_[static_cast<std::size_t>(*row)];
    AudioPreviewEngine& engine = searchModel_->audio();
    try {
        const auto file = practiceSoundFile(*resources_, item.name);
        if (!file) {
            throw Failure(kCouldNotPlay.toStdString());
        }
        engine.load(*file);
    } catch (const std::exception&) {
        // Marks that no sound is held, so isPlaying() answers false without asking the engine and
        // stopPlayback() leaves the engine alone.
        player_ = false;
        status_->setText(kCouldNotPlay);
        status_->show();
        return;
    }
    player_ = true;
    engine.setVolume(kPracticeVolume);
    engine.play();
    updateRowStates();
    playerTask_.cancel();
    // The sound server may take a while to open the stream: the end is what the player reports, not the
    // clock from this call (a short sound would be stopped before a sample was heard). At its end the
    // player stays, so the server plays out what it still holds; the next play, search or selection
    // releases it. A player that never reports an end is stopped after its length and a generous margin.
    const auto duration = durations_.find(item.id);
    // An unknown or zero length counts as one second. A sound of 0.4 seconds may run until 5.4
    // seconds after this call, an unknown one until 6.
    const double seconds = duration != durations_.end() && duration->second > 0 ? duration->second : 1.0;
    const auto limit = queue_.now() + std::chrono::duration_cast<MainQueue::Clock::duration>(
                                          MainQueue::Seconds(seconds + kPracticeOpeningMargin));
    std::weak_ptr<bool> alive = alive_;
    playerTask_ = queue_.every(MainQueue::Seconds(kPracticeEndCheck), [this, alive, limit] {
        if (alive.expired() || !player_ || !searchModel_) {
            return;
        }
        AudioPreviewEngine& playing = searchModel_->audio();
        // Asked before isPlaying(): a failure that also ends playing would otherwise pass for a
        // normal end and show no message.
        if (playing.outputFailure()) {
            stopPlayback();
            status_->setText(kCouldNotPlay);
            status_->show();
        } else if (!playing.isPlaying()) {
            // Only the watch ends here. player_ stays true, so the next stopPlayback() still stops
            // the engine.
            playerTask_.cancel();
            playerTask_ = {};
            updateRowStates();
        } else if (queue_.now() >= limit) {
            stopPlayback();
        }
    });
}

// Can be called at any time: with no sound held it only drops the watch and refreshes the rows.
void NativeSetupPractice::stopPlayback() {
    playerTask_.cancel();
    playerTask_ = {};
    if (player_ && searchModel_) {
        searchModel_->audio().stop();
    }
    // Cleared before the rows are refreshed, because updateRowStates() asks isPlaying() how to
    // draw them.
    player_ = false;
    updateRowStates();
}

void NativeSetupPractice::updateRowStates() {
    if (table_ == nullptr) {
        return;
    }
    const std::optional<int> selected = selectedRow();
    const bool playing = isPlaying();
    // Only rows that have been painted have a cell; the others pick up the playback state when
    // their cell is made.
    for (auto& [row, cell] : table_->cells()) {
        // With nothing selected the optional is empty and equals no row number, so each cell is
        // shown as unselected.
        const bool isSelected = selected == row;
        if (cell.playback.show(playing && isSelected, isSelected, 0).any()) {
            table_->update(model_->index(row, 0));
        }
    }
}

void NativeSetupPractice::selectRow(int row) {
    // Selecting another row reaches the selection handler, which stops the sound that is playing.
    table_->selectRow(row);
    table_->scrollTo(model_->index(row, 0));
}

void NativeSetupPractice::moveSelection(int step) {
    const int count = static_cast<int>(rows_.size());
    if (count == 0) {
        return;
    }
    const std::optional<int> selected = selectedRow();
    // Stops at the ends instead of wrapping: with three rows, one step down from row 2 stays at 2.
    // Without a selection either direction starts at row 0.
    const int next = selected ? std::clamp(*selected + step, 0, count - 1) : 0;
    selectRow(next);
}

// Browses and plays while the cursor stays in the text field; true means the key is used up. Space
// is not taken here, unlike in the table, because it belongs to the query.
bool NativeSetupPractice::filterFieldKey(QKeyEvent& event) {
    if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return false;
    }
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        play();
        return true;
    case Qt::Key_Down:
        moveSelection(1);
        return true;
    case Qt::Key_Up:
        moveSelection(-1);
        return true;
    default:
        return false;
    }
}

bool NativeSetupPractice::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        return filterFieldKey(*static_cast<QKeyEvent*>(event));
    }
    return QObject::eventFilter(watched, event);
}

void NativeSetupPractice::showPanel(QWidget& setupView) {
    if (disposed_) {
        return;
    }
    // Closes a panel that is still open first, which also takes the card out of it before the card
    // moves to the new one.
    closePanel();
    view_->setParent(nullptr);

    auto* panel = new NativeQuickSearchPanel;
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setObjectName(QStringLiteral("practicePanel"));
    panel->setWindowTitle(QStringLiteral("Practice Quick search"));
    panel->setAccessibleName(QStringLiteral("Practice Quick search"));
    panel->setFixedSize(620, 330);
    auto* root = new NativeQuickRoot(panel);
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto caption = makeWrappingLabel(QStringLiteral("Practice sounds · Name search"), TextStyle::caption1, true);
    header->addWidget(caption.release(), 0, Qt::AlignVCenter);
    header->addStretch(1);
    std::weak_ptr<bool> alive = alive_;
    auto* close = new NativeButton(QStringLiteral("Close"), QStringLiteral("xmark"), [this, alive] {
        if (!alive.expired()) {
            closePanel();
        }
    });
    close->setObjectName(QStringLiteral("practicePanelClose"));
    header->addWidget(close, 0, Qt::AlignVCenter);
    stack->addLayout(header);
    stack->addWidget(view_.data());
    // setParent() hides a widget, so the card has to be shown again in its new place.
    view_->show();
    root->setContent(content);
    auto* fill = new QVBoxLayout(panel);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(root);

    if (const QWidget* window = setupView.window()) {
        const QPoint centre = window->frameGeometry().center();
        // Half of the panel's fixed 620 × 330, which puts its centre on that of the setup window.
        panel->move(centre - QPoint(310, 165));
    }
    panel->onCancel = [this, alive] {
        if (!alive.expired()) {
            closePanel();
        }
    };
    panel->onCommandReturn = [this, alive] {
        if (!alive.expired()) {
            play();
        }
    };
    panel_ = panel;
    presentWindowWithMotion(*panel, std::nullopt, queue_);
    field_->setFocus(Qt::OtherFocusReason);
}

void NativeSetupPractice::closePanel() {
    // Comes before the test for a panel, so the sound also stops when the card is shown elsewhere.
    stopPlayback();
    if (!panel_) {
        return;
    }
    NativeQuickSearchPanel* panel = panel_.data();
    // Forgotten before it is dismissed: a further closePanel() during the dismissal finds no
    // panel, and the cleared callbacks can no longer call back into this object.
    panel_ = nullptr;
    panel->onResign = nullptr;
    panel->onCancel = nullptr;
    panel->onCommandReturn = nullptr;
    // The card stays with the practice until the setup places it again.
    if (view_ && view_->window() == panel) {
        // Left inside, the card would be deleted with the panel, which deletes itself on closing.
        // A card that already sits in another window is not touched.
        view_->hide();
        view_->setParent(nullptr);
    }
    dismissWindowWithMotion(*panel, std::nullopt, queue_);
}

void NativeSetupPractice::dispose() {
    if (disposed_) {
        return;
    }
    // Set before anything is torn down, so search(), play() and showPanel() do nothing from here
    // on and a second dispose() returns at once.
    disposed_ = true;
    closePanel();
    if (searchModel_) {
        // The model is shut down before its folder goes, as it was created to work in there.
        searchModel_->shutDown();
    }
    std::error_code ignored;
    if (!directory_.empty()) {
        // A folder that cannot be removed is left behind without an exception, which matters
        // because the destructor comes through here.
        std::filesystem::remove_all(directory_, ignored);
    }
}

} // namespace zav
