/*
 * Builds the sound card, binds it to one sound at a time, and keeps a process-wide reserve of
 * ready cards. The constructor creates the child widgets once; after that a card changes only
 * through configure, unbind, setSelected and layoutParts, so one widget can serve many sounds in
 * turn. Positions come from poolCardGeometry, with the title's cap height as the one measured
 * input. The reserve belongs to a single MainQueue: prewarmPoolCards fills it, takeSpareCard
 * empties it card by card, and a call with another queue throws the old cards away first.
 */
#include "pages/organize/NativePoolSoundCell.h"

#include "controls/text/NativeLabel.h"
#include "controls/waveform/NativeWaveformView.h"
#include "design/ColourHelpers.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"
#include "pages/organize/PoolColumnRules.h"
#include "platform/MainQueue.h"

#include <QCoreApplication>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zav {

namespace {

// Built on the first call and kept for the process, so callers may hold the returned reference.
const DynamicColour& poolSelectionAccent() {
    static const DynamicColour colour = adaptiveHexColour("#3A3A3F", "#D4D4DA");
    return colour;
}

const DynamicColour& poolWaveformWellFill() {
    static const DynamicColour colour = adaptiveHexColour("#EFEFF3", "#151517");
    return colour;
}

} // namespace

NativePoolIconButton::NativePoolIconButton(const QString& symbolName, Handler handler, QWidget* parent)
    : NativeButton(QString(), symbolName, std::move(handler), parent) {}

// Measures the same 13-point medium font the constructor gives the title; if one changes, the
// other must follow or the text no longer fits the row metrics.
double poolCardMetricX() {
    return poolRowMetricX(QFontMetricsF(systemFont(13, QFont::Medium)).capHeight());
}

int poolCardRowHeight() {
    return poolRowHeight(QFontMetricsF(systemFont(13, QFont::Medium)).capHeight());
}

NativePoolSoundCell::NativePoolSoundCell(MainQueue& queue, QWidget* parent)
    : QWidget(parent)
    , queue_(queue) {
    setObjectName(kIdentifier);
    // 1. The parts, idle until configured.
    well_ = new NativeSurface(NativeSurface::PaletteRole::fixed, poolWaveformWellFill(), 10, false, false, this);
    well_->setObjectName(QStringLiteral("poolSoundWell"));
    // A child of the well, not of the card, so its geometry is in the well's coordinates and it
    // moves with the well.
    waveform_ = new NativeWaveformView(queue, well_);
    waveform_->setCompact(true);
    waveform_->setAllowsRegionSelection(false);
    preview_ = new NativePoolIconButton(QStringLiteral("play.fill"), {}, this);
    preview_->setObjectName(QStringLiteral("poolSoundPreview"));
    similar_ = new NativePoolIconButton(QStringLiteral("zav.similar"), {}, this);
    similar_->setObjectName(QStringLiteral("poolSoundSimilar"));
    similar_->setTreatment(ButtonTreatment::quiet);
    similar_->setAccessibleName(QStringLiteral("Similar sounds"));
    preview_->setAccessibleName(QStringLiteral("Preview"));
    for (NativePoolIconButton* button : {preview_, similar_}) {
        // The same 24 is written into the positions in layoutParts; both must change together.
        // Without focus, a click on a button leaves the keyboard with the table.
        button->setFixedSize(24, 24);
        button->setFocusPolicy(Qt::NoFocus);
    }
    // 2. The title gives way; the length never shrinks.
    title_ = new NativeLabel(QString(), this);
    title_->setObjectName(QStringLiteral("poolSoundTitle"));
    title_->setFont(systemFont(13, QFont::Medium));
    title_->setTextColour(NativePalette::textPrimary());
    title_->setMaximumNumberOfLines(1);
    title_->setLineBreakMode(LineBreakMode::truncateMiddle);
    metadata_ = new NativeLabel(QString(), this);
    metadata_->setObjectName(QStringLiteral("poolSoundLength"));
    metadata_->setFont(systemFont(11));
    metadata_->setTextColour(NativePalette::textSecondary());
    metadata_->setMaximumNumberOfLines(1);
    metadata_->setLineBreakMode(LineBreakMode::clip);
    // Presses outside the buttons go through to the table under the card.
    for (QWidget* part : {static_cast<QWidget*>(title_), static_cast<QWidget*>(metadata_),
                          static_cast<QWidget*>(well_), static_cast<QWidget*>(waveform_)}) {
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    layoutParts();
}

NativePoolSoundCell::~NativePoolSoundCell() = default;

void NativePoolSoundCell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutParts();
}

// Works from the trailing edge inwards, so the title gets what is left. With stackTrailing at 260,
// the similar button starts at 236 and the preview at 204; a length 30 wide spans 166 to 196, and
// the title ends at 158. With no length the title runs on to 196.
void NativePoolSoundCell::layoutParts() {
    const PoolCardGeometry geometry = poolCardGeometry(width(), poolCardMetricX());
    // The stack: title, length, preview, similar; 8 apart, the similar button at the trailing edge.
    const double top = geometry.stackTop;
    const double right = geometry.stackTrailing;
    const double buttonTop = top + (geometry.stackHeight - 24) / 2;
    similar_->setGeometry(static_cast<int>(std::lround(right - 24)), static_cast<int>(std::lround(buttonTop)), 24, 24);
    preview_->setGeometry(static_cast<int>(std::lround(right - 24 - 8 - 24)), static_cast<int>(std::lround(buttonTop)),
                          24, 24);
    // An empty length counts as width 0, which also removes its gap of 8 and hides the label
    // below.
    const double metadataWidth = metadata_->text().isEmpty() ? 0 : metadata_->sizeHint().width();
    const double metadataRight = right - 2 * 24 - 2 * 8;
    const double metadataLeft = metadataRight - metadataWidth;
    const double titleRight = metadataWidth > 0 ? metadataLeft - 8 : metadataRight;
    // On a card too narrow for everything the title shrinks to nothing instead of getting a
    // negative width.
    const double titleWidth = std::max(0.0, titleRight - geometry.stackLeading);
    const auto centred = [&](NativeLabel& label, double x, double width) {
        const int height = label.sizeHint().height();
        label.setGeometry(static_cast<int>(std::lround(x)),
                          static_cast<int>(std::lround(top + (geometry.stackHeight - height) / 2)),
                          static_cast<int>(std::lround(std::max(0.0, width))), height);
    };
    centred(*title_, geometry.stackLeading, titleWidth);
    centred(*metadata_, metadataLeft, metadataWidth);
    metadata_->setVisible(metadataWidth > 0);
    well_->setGeometry(static_cast<int>(geometry.wellLeading), static_cast<int>(std::lround(geometry.wellTop)),
                       static_cast<int>(std::max(0.0, geometry.wellTrailing - geometry.wellLeading)),
                       static_cast<int>(geometry.wellHeight));
    const int inset = static_cast<int>(geometry.waveformInset);
    // Reads the well's new size, so it has to follow the well's setGeometry.
    waveform_->setGeometry(well_->rect().adjusted(inset, inset, -inset, -inset));
}

// Fills every part that depends on the sound, so a reused card needs no unbind first. The button
// handlers keep a raw pointer to the model, which must therefore outlive them.
void NativePoolSoundCell::configure(NativeLibraryModel& model, const LibrarySnapshot::Item& item) {
    // 1.
    boundItemID_ = item.id;
    const QString name = QString::fromStdString(model.displayName(item));
    title_->setText(name);
    // 2., 3.
    const auto found = model.peaks().find(item.id);
    // Points into the model's own map and is used only within this call; the waveform is handed a
    // copy.
    const PeakSnapshot* peaks = found == model.peaks().end() ? nullptr : &found->second;
    metadata_->setText(QString::fromStdString(poolCardDuration(peaks)));
    // 4.
    waveform_->setPeak(peaks != nullptr ? std::optional<PeakSnapshot>(*peaks) : std::nullopt);
    setSelected(model.selectedIDs().contains(item.id));
    // 5. The buttons act on the sound they were configured for.
    NativeLibraryModel* target = &model;
    // Copied into the handlers, because the caller's reference may be gone by the time a button is
    // pressed.
    const LibrarySnapshot::Item sound = item;
    preview_->setHandler([target, sound] { target->playSound(sound, false, false, std::nullopt, std::nullopt); });
    similar_->setHandler([target, sound] { target->showSimilarSounds(sound, true); });
    preview_->setToolTip(QStringLiteral("Preview ") + name);
    similar_->setToolTip(QStringLiteral("Find sounds similar to ") + name);
    // A reused card may still be animating an icon for its previous sound.
    preview_->actionIcon().stopAnimation();
    similar_->actionIcon().stopAnimation();
    // 6.
    setToolTip(QString::fromStdString(poolCardToolTip(model.displayName(item), peaks, item)));
    setAccessibleName(name);
    // A new length text can have another width without any resize, so the parts are placed again
    // here.
    layoutParts();
}

// Empty handlers replace the ones holding the model pointer, so a card waiting for reuse no longer
// reaches the model. Nothing is laid out here; the next configure does that.
void NativePoolSoundCell::unbind() {
    boundItemID_.reset();
    title_->setText(QString());
    metadata_->setText(QString());
    waveform_->setPeak(std::nullopt);
    setSelected(false);
    for (NativePoolIconButton* button : {preview_, similar_}) {
        button->setHandler({});
        button->setToolTip(QString());
        button->actionIcon().stopAnimation();
    }
    setToolTip(QString());
}

// The early return spares the waveform a new accent when configure repeats the present state. A
// new card starts unselected, so binding it to an unselected sound sets no accent.
bool NativePoolSoundCell::setSelected(bool selected) {
    if (selected == selected_) {
        return false;
    }
    selected_ = selected;
    waveform_->setAccent(selected ? std::optional<DynamicColour>(poolSelectionAccent()) : std::nullopt);
    return true;
}

// ---- Spare cards ----------------------------------------------------------------------------------------

namespace {

// Owns its cards outright, since they are made without a parent widget. The queue pointer only
// identifies whose cards these are.
struct SpareCards {
    MainQueue* queue = nullptr;
    std::vector<std::unique_ptr<NativePoolSoundCell>> cards;
    bool cleanupRegistered = false;
};

SpareCards& spareCards() {
    static SpareCards spares;
    return spares;
}

// A plain function without arguments, as qAddPostRoutine requires; Qt runs it while the
// application object is being destroyed.
void dropSpareCardsAtExit() {
    spareCards().cards.clear();
}

// The reserve holds cards of one queue: a card's waveform keeps the queue it was made with.
SpareCards& spareCardsFor(MainQueue& queue) {
    SpareCards& spares = spareCards();
    // Queues are told apart by address. This also runs for takeSpareCard, so merely asking with
    // another queue empties the reserve.
    if (spares.queue != &queue) {
        spares.cards.clear();
        spares.queue = &queue;
    }
    if (!spares.cleanupRegistered) {
        spares.cleanupRegistered = true;
        // The cards are widgets: they must go before the application does.
        qAddPostRoutine(dropSpareCardsAtExit);
    }
    return spares;
}

} // namespace

// The limit is checked before each card. With 60 in reserve and a count of 10, four are made and
// the answer is false; with 10 in reserve and a count of 5, it ends at 15 and answers true. A
// caller can thus fill in small batches until it gets false.
bool prewarmPoolCards(std::size_t count, MainQueue& queue) {
    SpareCards& spares = spareCardsFor(queue);
    const int height = poolCardRowHeight();
    for (std::size_t made = 0; made < count; ++made) {
        if (spares.cards.size() >= kSpareCardLimit) {
            break;
        }
        auto card = std::make_unique<NativePoolSoundCell>(queue);
        card->resize(280, height);
        // Qt holds back the resize event of a widget that is not shown, so resizeEvent would not
        // lay the parts out yet.
        card->layoutParts();
        spares.cards.push_back(std::move(card));
    }
    return spares.cards.size() < kSpareCardLimit;
}

// Ownership passes to the caller, along with a card that has no parent and no sound; it must be
// parented and configured before use. Null means the reserve is empty, not that a card could not
// be made.
std::unique_ptr<NativePoolSoundCell> takeSpareCard(MainQueue& queue) {
    SpareCards& spares = spareCardsFor(queue);
    if (spares.cards.empty()) {
        return nullptr;
    }
    auto card = std::move(spares.cards.back());
    spares.cards.pop_back();
    return card;
}

std::size_t spareCardCount() {
    return spareCards().cards.size();
}

// Forgetting the queue as well lets the next call adopt any queue. The exit routine stays
// registered, so it is not added twice.
void dropSpareCards() {
    spareCards().cards.clear();
    spareCards().queue = nullptr;
}

} // namespace zav
