/*
 * Builds the pane that describes one sound, together with the plain functions that produce its
 * texts. The constructor creates the lasting widgets once, and show() then fills them from a
 * content value and hides the sound-only ones when there is no sound. Only the fact rows are
 * deleted and made anew on each show(). factTexts() reads those rows back from the widgets, so it
 * depends on how show() builds them.
 */
#include "pages/explorer/ExplorerInspector.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeMenuButton.h"
#include "controls/text/NativeLabel.h"
#include "controls/waveform/NativeWaveformView.h"
#include "delivery/views/EditorDestinationButton.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "pages/explorer/ExplorerCellTexts.h"
#include "platform/NumberFormat.h"
#include "platform/StoredCallback.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cctype>
#include <cmath>
#include <cstdio>

namespace zav {

namespace {

// Stands for a fact that needs a waveform when there is none, and fills the tags and path labels
// until the first show().
constexpr const char* kDash = "\u2014";

NativeLabel* captionLabel(const QString& text, const DynamicColour& colour, QWidget* parent) {
    auto* label = new NativeLabel(text, parent);
    label->setFont(fontForTextStyle(TextStyle::caption1));
    label->setTextColour(colour);
    return label;
}

NativeLabel* sectionLabel(const QString& text, QWidget* parent) {
    auto* label = new NativeLabel(text, parent);
    label->setFont(systemFont(12, QFont::Medium));
    label->setTextColour(NativePalette::textSecondary());
    return label;
}

// A horizontal hairline in the separator colour of the current appearance.
class InspectorSeparator final : public QWidget {
public:
    explicit InspectorSeparator(QWidget* parent)
        : QWidget(parent) {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The colour is resolved at every paint instead of being stored, so a repaint picks up a
        // changed appearance.
        painter.fillRect(rect(), NativePalette::separator().resolve());
    }
};

// The destinations the inspector's menu lists, in its own order.
const std::vector<NativeEditorDestination>& menuDestinations() {
    static const std::vector<NativeEditorDestination> list = {
        NativeEditorDestination::afterEffects, NativeEditorDestination::premiere,
        NativeEditorDestination::resolve, NativeEditorDestination::finalCut};
    return list;
}

} // namespace

std::string explorerSelectionBadgeText(std::size_t selected) {
    return selected == 0 ? std::string() : formatDecimal(selected) + " selected";
}

// Packs the fields into one text, so that equal fields give equal signatures and a raised revision
// alone gives a different one. The duration is printed with 17 significant digits, enough to tell
// any two finite doubles apart; NaN and infinity count as 0.
std::string explorerInspectorSignature(const ExplorerInspectorSignatureFields& fields) {
    std::string tags;
    for (std::size_t index = 0; index < fields.tags.size(); ++index) {
        if (index > 0) {
            // A control character separates the tags, so the single tag "a, b" and the two tags
            // "a" and "b" give different texts.
            tags += '\x1F';
        }
        tags += fields.tags[index];
    }
    // The duration as a short number text ("1.5", "0"); any change of it changes the text.
    std::string duration = explorerPrinted("%.17g", std::isfinite(fields.duration) ? fields.duration : 0.0);
    return fields.destination + ":" + std::to_string(fields.libraryRevision) + ":" +
           std::to_string(fields.listRevision) + ":" + fields.id + ":" + fields.name + ":" + duration + ":" +
           tags;
}

std::vector<std::pair<std::string, std::string>> explorerInspectorFacts(const LibrarySnapshot::Item& item,
                                                                        const PeakSnapshot* peak) {
    // False both without a waveform and with an unusable duration; the Duration row below tells
    // the two apart.
    const bool finite = peak != nullptr && std::isfinite(peak->d);
    std::string format = std::filesystem::path(item.file).extension().string();
    if (!format.empty()) {
        format.erase(0, 1);
    }
    for (char& c : format) {
        // The cast to unsigned char is needed because std::toupper is undefined for negative
        // values other than EOF, which bytes of a non-ASCII extension can be.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    std::string channels = kDash;
    std::string rate = kDash;
    if (peak != nullptr) {
        // Above two channels the bare number is enough beside the "Channels" caption: 6 gives "6",
        // where explorerChannelText() gives "6 channels".
        channels = peak->c == 2 ? "Stereo" : peak->c == 1 ? "Mono" : std::to_string(peak->c);
        rate = explorerPrinted("%.1f kHz", static_cast<double>(peak->r) / 1000.0);
    }
    // A duration of 1.5 shows "1.50 seconds", a non-finite one "0.00 seconds", and a missing
    // waveform the dash. The table cell differs in the last case and shows zero.
    return {{"Duration", finite            ? explorerPrinted("%.2f seconds", peak->d)
                         : peak != nullptr ? "0.00 seconds"
                                           : kDash},
            {"Format", format},
            {"Channels", channels},
            {"Sample rate", rate},
            {"Size", soundSizeText(item.sizeKb)}};
}

std::string explorerInspectorSubtitle(const std::string& poolName, const std::string& pack) {
    // Pool "Drums" with pack "(root)" gives just "Drums"; the dot appears only when both parts
    // have text, and two empty parts give an empty subtitle.
    const std::string shownPack = pack == "(root)" ? std::string() : pack;
    if (poolName.empty()) {
        return shownPack;
    }
    return shownPack.empty() ? poolName : poolName + " \u00B7 " + shownPack;
}

std::string explorerInspectorTags(const std::vector<std::string>& tags) {
    if (tags.empty()) {
        return "No tags";
    }
    std::string text;
    for (std::size_t index = 0; index < tags.size(); ++index) {
        text += (index > 0 ? " \u00B7 " : "") + tags[index];
    }
    return text;
}

std::string explorerInspectorLicence(const std::map<std::string, DownloadRecord>& records,
                                     const std::string& rel) {
    const auto found = records.find(rel);
    // Unlike explorerLicenseText(), missing provenance gives empty text here, because show() hides
    // the licence label when its text is empty. With provenance the two line breaks alone make the
    // text non-empty.
    if (found == records.end() || !found->second.provenance) {
        return {};
    }
    const Provenance& provenance = *found->second.provenance;
    return provenance.licenseName + "\n" + provenance.author + "\n" + provenance.sourcePage;
}

std::string explorerInspectorSendTooltip(NativeEditorDestination destination) {
    return actionTitle(destination) + " (S). Settings \u25B8 Direct Drop chooses the app.";
}

// ---- The pane -------------------------------------------------------------------------------------------

NativeExplorerInspector::NativeExplorerInspector(MainQueue& queue, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("explorerInspector"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(16);

    stack->addWidget(sectionLabel(QStringLiteral("Sound details"), this));
    // This title stays until the first show(), which replaces it with the content's own title even
    // when there is no sound.
    title_ = new NativeLabel(QStringLiteral("Select a sound"), this);
    title_->setFont(systemFont(13, QFont::DemiBold));
    title_->setTextColour(NativePalette::textPrimary());
    title_->setMaximumNumberOfLines(3);
    stack->addWidget(title_);
    subtitle_ = captionLabel(QString(), NativePalette::textSecondary(), this);
    stack->addWidget(subtitle_);

    wave_ = new NativeWaveformView(queue, this);
    wave_->setCompact(true);
    wave_->setAllowsRegionSelection(false);
    wave_->setFixedHeight(72);
    stack->addWidget(wave_);

    // The send row over the buttons row.
    auto* actions = new QWidget(this);
    // Both rows sit in one widget so that show() can hide them together; a layout by itself cannot
    // be hidden.
    auto* actionsLayout = new QVBoxLayout(actions);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    actionsLayout->setSpacing(8);
    auto* sendRow = new QHBoxLayout();
    sendRow->setSpacing(8);
    // The buttons start without a parent. Qt gives them to `actions` once their row is added to
    // actionsLayout, which belongs to that widget.
    send_ = new NativeButton(QString(), QStringLiteral("arrow.up.forward.app"));
    send_->setObjectName(QStringLiteral("explorerDetailsSend"));
    send_->setTreatment(ButtonTreatment::primary);
    sendRow->addWidget(send_, 1);
    destinationsOwner_ =
        makeEditorDestinationButton(QString(), menuDestinations(), [this](NativeEditorDestination d) {
            // onDestination is read when a destination is picked, not now, so it can be assigned
            // or replaced after construction. Capturing `this` works because the button is a child
            // of this pane and does not outlive it.
            callStored(onDestination, d);
        });
    // release() gives up the smart pointer's ownership, so that the button has one owner: the Qt
    // parent it gets when the row joins the layout below.
    destinations_ = destinationsOwner_.release();
    destinations_->setFixedWidth(32);
    destinations_->setAccessibleName(QStringLiteral("Choose Direct Drop destination"));
    destinations_->setToolTip(QStringLiteral("Choose Direct Drop destination"));
    sendRow->addWidget(destinations_);
    actionsLayout->addLayout(sendRow);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    preview_ = new NativeButton(QStringLiteral("Preview"));
    preview_->setToolTip(QStringLiteral("Play the selected sound (Space)"));
    reveal_ = new NativeButton(QStringLiteral("Reveal"));
    reveal_->setToolTip(QStringLiteral("Show the file in Files"));
    similar_ = new NativeButton(QStringLiteral("Similar"));
    similar_->setToolTip(QStringLiteral("Find similar sounds"));
    for (NativeButton* button : {preview_, reveal_, similar_}) {
        buttons->addWidget(button, 1); // equal widths
    }
    actionsLayout->addLayout(buttons);
    stack->addWidget(actions);

    auto* separator = new InspectorSeparator(this);
    stack->addWidget(separator);

    // The rows have a widget and layout of their own, so show() can empty that layout completely
    // without touching the rest of the pane.
    facts_ = new QWidget(this);
    facts_->setObjectName(QStringLiteral("explorerInspectorFacts"));
    factsLayout_ = new QVBoxLayout(facts_);
    factsLayout_->setContentsMargins(0, 0, 0, 0);
    factsLayout_->setSpacing(8);
    stack->addWidget(facts_);

    auto* tagsHeading = sectionLabel(QStringLiteral("Tags"), this);
    stack->addWidget(tagsHeading);
    tags_ = captionLabel(QString::fromUtf8(kDash), NativePalette::textSecondary(), this);
    tags_->setMaximumNumberOfLines(4);
    stack->addWidget(tags_);
    auto* fileHeading = sectionLabel(QStringLiteral("File"), this);
    stack->addWidget(fileHeading);
    path_ = captionLabel(QString::fromUtf8(kDash), NativePalette::textSecondary(), this);
    path_->setMaximumNumberOfLines(5);
    // Cutting in the middle keeps the start of the path and the file name readable; the tooltip
    // set in show() holds the whole path.
    path_->setLineBreakMode(LineBreakMode::truncateMiddle);
    stack->addWidget(path_);
    licence_ = captionLabel(QString(), NativePalette::textSecondary(), this);
    stack->addWidget(licence_);
    // The stretch takes up spare height, which keeps the content at the top.
    stack->addStretch(1);

    // The widgets that make sense only with a sound. The first heading, title and subtitle are
    // left out because they stay visible without one. A new sound-only widget has to be added
    // here, or show() will not hide it.
    populated_ = {wave_, actions, separator, facts_, tagsHeading, tags_, fileHeading, path_, licence_};
}

NativeExplorerInspector::~NativeExplorerInspector() = default;

// Replaces everything the pane shows, so nothing of the previous sound remains. The send button is
// updated even without a sound, and is therefore current when its row appears again.
void NativeExplorerInspector::show(const ExplorerInspectorContent& content) {
    title_->setText(QString::fromStdString(content.title));
    title_->setToolTip(content.sound ? QString::fromStdString(content.title) : QString());
    const QString sendTitle = QString::fromStdString(actionTitle(content.destination));
    send_->setTitle(sendTitle);
    send_->setToolTip(QString::fromStdString(explorerInspectorSendTooltip(content.destination)));
    subtitle_->setText(QString::fromStdString(content.subtitle));
    wave_->setPeak(content.peak);
    for (QWidget* view : populated_) {
        view->setHidden(!content.sound);
    }
    // takeAt() passes the item to the caller, and deleting an item does not delete its widget, so
    // both are deleted here. Index 0 is taken each time because the remaining items move up.
    while (QLayoutItem* item = factsLayout_->takeAt(0)) {
        if (QWidget* row = item->widget()) {
            delete row;
        }
        delete item;
    }
    for (const auto& [name, value] : content.facts) {
        auto* row = new QWidget(facts_);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        // A braced list is evaluated from left to right, so the name label is created before the
        // value label; factTexts() relies on that order.
        for (NativeLabel* label :
             {captionLabel(QString::fromStdString(name), NativePalette::textSecondary(), row),
              captionLabel(QString::fromStdString(value), NativePalette::textPrimary(), row)}) {
            // Facts are short: each keeps its one line at its own width.
            label->setMaximumNumberOfLines(1);
            // The width is read after the font, text and line limit are set; as a minimum it stops
            // the layout from squeezing the label.
            label->setMinimumWidth(label->sizeHint().width());
            line->addWidget(label);
            // After the name the count is 1 and a stretch follows, pushing the value to the right
            // edge. After the value it is 3, so no second stretch is added.
            if (line->count() == 1) {
                line->addStretch(1);
            }
        }
        factsLayout_->addWidget(row);
    }
    tags_->setText(QString::fromStdString(content.tags));
    path_->setText(QString::fromStdString(content.path));
    path_->setToolTip(content.sound ? QString::fromStdString(content.path) : QString());
    licence_->setText(QString::fromStdString(content.licence));
    // This must follow the loop over populated_, which has just unhidden the label. Without a
    // sound the label is already hidden, and the test keeps a non-empty licence from bringing it
    // back.
    if (content.sound) {
        licence_->setHidden(content.licence.empty());
    }
}

std::vector<std::pair<QString, QString>> NativeExplorerInspector::factTexts() const {
    std::vector<std::pair<QString, QString>> texts;
    for (int index = 0; index < factsLayout_->count(); ++index) {
        QWidget* row = factsLayout_->itemAt(index)->widget();
        // Direct children come in creation order, so labels[0] is the name and labels[1] the
        // value. A row without exactly two labels is left out of the result.
        const auto labels = row->findChildren<NativeLabel*>(Qt::FindDirectChildrenOnly);
        if (labels.size() == 2) {
            texts.emplace_back(labels[0]->text(), labels[1]->text());
        }
    }
    return texts;
}

} // namespace zav
