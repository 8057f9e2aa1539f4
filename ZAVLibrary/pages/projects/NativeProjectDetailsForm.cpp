/*
 * Builds the form that edits one project's texts, colour, status and deadline, and reads the
 * edited values back. The form takes its starting texts from a map and keeps its inputs under the
 * same keys, so its reader asks for a text by the key it was supplied with. Multi-line texts sit
 * in boxes that grow with their content between two limits. When a box's height changes, it tells
 * the form, which discards its cached layout sizes and passes the news on to its owner. Colours
 * put into palettes are resolved once, so the widgets here apply them again on each appearance
 * change.
 */
#include "pages/projects/NativeProjectDetailsForm.h"

#include "controls/buttons/NativeCheck.h"
#include "controls/buttons/NativeInfoButton.h"
#include "controls/buttons/NativePopup.h"
#include "controls/layout/LayoutKit.h"
#include "controls/text/NativeLabel.h"
#include "design/ColourHelpers.h"
#include "design/NativeInputSurface.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/TypeScale.h"
#include "pages/settings/NativeSettingsRows.h"
#include "platform/StoredCallback.h"
#include "projects/ProjectsDocument.h"

#include <QBoxLayout>
#include <QDateEdit>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextDocument>

#include <chrono>
#include <cmath>

namespace zav {

namespace {

const DynamicColour& detailsInputBackground() {
    static const DynamicColour colour = adaptiveHexColour("#FFFFFF", "#2C2C30");
    return colour;
}

const DynamicColour& detailsCardFill() {
    static const DynamicColour colour = adaptiveHexColour("#FFFFFF", "#27272A");
    return colour;
}

// The chrono month and day convert only to unsigned, hence the double casts. No validity check
// happens here: a day that does not exist gives an invalid QDate.
QDate dayToDate(std::chrono::year_month_day day) {
    return QDate(int(day.year()), int(unsigned(day.month())), int(unsigned(day.day())));
}

std::chrono::year_month_day dateToDay(const QDate& date) {
    return std::chrono::year_month_day(std::chrono::year(date.year()), std::chrono::month(unsigned(date.month())),
                                       std::chrono::day(unsigned(date.day())));
}

// The text box's rounded input fill with its one-pixel border in the separator colour.
class NativeProjectTextBoxFrame final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The pen is centred on the path, so moving the path half a pixel inwards puts the
        // one-pixel border on whole pixels inside the widget. At 200 wide the path runs from 0.5
        // to 199.5 and the stroke covers 0 to 200.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        painter.fillPath(shape, detailsInputBackground().resolve());
        painter.setPen(QPen(NativePalette::separator().resolve(), 1));
        painter.drawPath(shape);
    }
};

// Clears the backgrounds so that whatever lies behind the view shows through, and sets the text
// colours. The palette receives plain resolved colours that do not follow a later appearance
// change, so callers must run this again after one.
void applyTransparentInk(QWidget& view) {
    QPalette palette = view.palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    palette.setColor(QPalette::Text, NativePalette::textPrimary().resolve());
    palette.setColor(QPalette::WindowText, NativePalette::textPrimary().resolve());
    palette.setColor(QPalette::ButtonText, NativePalette::textPrimary().resolve());
    view.setPalette(palette);
    view.setAutoFillBackground(false);
}

} // namespace

// ---- Placeholder text view ------------------------------------------------------------------------

NativePlaceholderTextView::NativePlaceholderTextView(QWidget* parent)
    : QTextEdit(parent) {
    // The text sits 12 in from the sides and 9 from the top and bottom.
    document()->setDocumentMargin(0);
    setViewportMargins(int(std::ceil(NativeProjectTextBox::kHorizontalInset)), int(NativeProjectTextBox::kVerticalInset),
                       int(std::ceil(NativeProjectTextBox::kHorizontalInset)), int(NativeProjectTextBox::kVerticalInset));
}

// The document's size leaves out the viewport margins, so both vertical insets are added back: a
// document 100 high with insets of 9 gives 118.
double NativePlaceholderTextView::textHeight() const {
    return document()->size().height() + 2 * NativeProjectTextBox::kVerticalInset;
}

// The base class paints first and the placeholder goes on top while the document is empty.
// Painting on the viewport puts the origin inside the margins, where typed text would begin. The
// area is four lines high, and a longer placeholder is cut off there.
void NativePlaceholderTextView::paintEvent(QPaintEvent* event) {
    QTextEdit::paintEvent(event);
    if (document()->isEmpty() && !placeholder.isEmpty()) {
        QPainter painter(viewport());
        painter.setFont(font());
        painter.setPen(NativePalette::textSecondary().resolve());
        const QFontMetricsF metrics(font());
        const QRectF area(0, 0, viewport()->width(), metrics.height() * 4);
        painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, placeholder);
    }
}

// ---- Text box ---------------------------------------------------------------------------------------

NativeProjectTextBox::NativeProjectTextBox(const QString& text, const QString& label, const QString& placeholder,
                                           double minimumHeight, double maximumHeight, QWidget* parent)
    : NativeContentScrollView(parent)
    , frame_(new NativeProjectTextBoxFrame(this))
    , text_(new NativePlaceholderTextView)
    , minimumHeight_(minimumHeight)
    , maximumHeight_(maximumHeight) {
    setEdgeFade(0);
    // The scroll area must not size the text view itself, because layoutText() sets both its width
    // and its height.
    setWidgetResizable(false);
    // With a fixed vertical policy the height comes from sizeHint(), and so from wantedHeight().
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    text_->setAcceptRichText(false);
    text_->setReadOnly(false);
    text_->setUndoRedoEnabled(true);
    text_->setFont(systemFont(13));
    text_->setFrameShape(QFrame::NoFrame);
    // The text view is made as tall as its text and this outer view does the scrolling, so the
    // inner scroll bars stay off.
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text_->setLineWrapMode(QTextEdit::FixedPixelWidth);
    // A provisional wrap width, which gives the text a measurable height until layoutText() sets
    // the real one.
    text_->setLineWrapColumnOrWidth(380);
    // Set before textChanged is connected below, so filling in the initial text does not report a
    // height change.
    text_->setPlainText(text);
    text_->placeholder = placeholder;
    text_->setAccessibleName(label);
    text_->setTabChangesFocus(true);
    setWidget(text_);
    frame_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The frame is a sibling of the viewport and has to stay beneath it, or its fill would cover
    // the text. The transparent palettes let it show through.
    frame_->lower();
    applyColours();
    QObject::connect(text_, &QTextEdit::textChanged, this, [this] { textDidChange(); });
    // The inner view has no overflow to scroll, so typing or moving past the visible part would
    // lose the cursor unless the outer view followed it.
    QObject::connect(text_, &QTextEdit::cursorPositionChanged, this, [this] {
        const QRect cursor = text_->cursorRect();
        ensureVisible(cursor.center().x(), cursor.center().y(), 0, cursor.height());
    });
}

// The height the box asks of its layout, within its limits. With limits of 72 and 220 and insets
// of 9, a document 30 high gives 50 and is raised to 72, one 100 high gives 120, and from 200
// upwards the result stays at 220 and the text scrolls.
double NativeProjectTextBox::wantedHeight() const {
    if (text_->document()->documentLayout() == nullptr) {
        return minimumHeight_;
    }
    const double height = std::ceil(text_->textHeight() + 2);
    return std::clamp(height, minimumHeight_, maximumHeight_);
}

QSize NativeProjectTextBox::sizeHint() const {
    return {200, int(std::ceil(wantedHeight()))};
}

// The minimum equals the wanted height, so a layout short of room cannot squeeze the box below it.
QSize NativeProjectTextBox::minimumSizeHint() const {
    return sizeHint();
}

void NativeProjectTextBox::textDidChange() {
    updateGeometry();
    // Typing the first character or deleting the last one hides or shows the placeholder, which
    // can cover more than the line that changed, so the whole viewport is repainted.
    text_->viewport()->update();
    // Wrapping must be up to date before the height is measured below.
    layoutText();
    const double height = wantedHeight();
    // Typing that adds no line leaves the height as it was and is not reported.
    if (std::abs(height - lastHeight_) > 0.5) {
        lastHeight_ = height;
        callStored(onHeightChange);
    }
}

// The wrap width is set first because the text's height depends on it. With insets of 12, a
// viewport 400 wide wraps at 400 - 10 - 24 = 366, and a very narrow one still wraps at 40. The
// view is at least as tall as the viewport, so a click below a short text still lands in it.
void NativeProjectTextBox::layoutText() {
    const int width = viewport()->width();
    text_->setLineWrapColumnOrWidth(std::max(40, width - 10 - 2 * int(std::ceil(kHorizontalInset))));
    text_->resize(width, std::max(viewport()->height(), int(std::ceil(text_->textHeight()))));
}

void NativeProjectTextBox::resizeEvent(QResizeEvent* event) {
    NativeContentScrollView::resizeEvent(event);
    frame_->setGeometry(rect());
    frame_->lower();
    layoutText();
    const double width = viewport()->width();
    // Only a new width can wrap the text differently. A report makes the form lay out again and
    // may resize this box in height alone; ignoring that case here keeps the two from calling each
    // other without end.
    if (std::abs(width - laidOutWidth_) > 0.5) {
        laidOutWidth_ = width;
        updateGeometry();
        const double height = wantedHeight();
        if (std::abs(height - lastHeight_) > 0.5) {
            lastHeight_ = height;
            callStored(onHeightChange);
        }
    }
}

bool NativeProjectTextBox::event(QEvent* event) {
    if (event->type() == NativePalette::appearanceChangeEvent()) {
        applyColours();
    }
    return NativeContentScrollView::event(event);
}

void NativeProjectTextBox::applyColours() {
    // The scroll area, the text view and their viewports are each handled, since an opaque
    // background on one of them would hide the frame. The frame resolves its colours while
    // painting and needs only a repaint.
    for (QWidget* view : {static_cast<QWidget*>(this), viewport(), static_cast<QWidget*>(text_), text_->viewport()}) {
        applyTransparentInk(*view);
    }
    frame_->update();
}

// ---- Deadline field ---------------------------------------------------------------------------------

NativeDeadlineField::NativeDeadlineField(const std::optional<std::string>& deadline, QWidget* parent)
    : QWidget(parent)
    , enabled_(new NativeCheck(QString(), CheckState::off, {}, this))
    , picker_(new QDateEdit(this)) {
    setObjectName(QStringLiteral("project-detail-deadline"));
    setFixedHeight(32);
    // A missing deadline and one that does not parse are treated alike: the check starts off and
    // the picker is disabled.
    const std::optional<std::chrono::year_month_day> day =
        deadline ? ProjectDayFormatter::parse(*deadline) : std::nullopt;
    enabled_->setFont(systemFont(13));
    enabled_->setState(day ? CheckState::on : CheckState::off);
    enabled_->setAccessibleName(QStringLiteral("Has a deadline"));
    enabled_->setHandler([this](bool) { toggled(); });

    // Set before the date, because the picker forces dates into its range and its default range
    // starts in 1752.
    picker_->setDateRange(QDate(1, 1, 1), QDate(9999, 12, 31));
    picker_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    picker_->setCalendarPopup(false);
    picker_->setFrame(false);
    // Without a deadline the picker waits at a week from today, so switching the check on offers a
    // date in the future.
    picker_->setDate(day ? dayToDate(*day) : QDate::currentDate().addDays(7));
    picker_->setEnabled(day.has_value());
    picker_->setAccessibleName(QStringLiteral("Deadline date"));
    picker_->setFont(systemFont(13));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(enabled_, 0, Qt::AlignVCenter);
    row->addWidget(picker_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    applyColours();
}

bool NativeDeadlineField::event(QEvent* event) {
    if (event->type() == NativePalette::appearanceChangeEvent()) {
        applyColours();
    }
    return QWidget::event(event);
}

void NativeDeadlineField::applyColours() {
    applyTransparentInk(*picker_);
}

// The check decides: while it is off there is no deadline, whatever date the picker holds. That
// date is kept, so switching off and on again brings it back.
std::optional<std::string> NativeDeadlineField::deadlineText() const {
    if (enabled_->state() != CheckState::on) {
        return std::nullopt;
    }
    return ProjectDayFormatter::format(dateToDay(picker_->date()));
}

void NativeDeadlineField::toggled() {
    picker_->setEnabled(enabled_->state() == CheckState::on);
}

// ---- Form -------------------------------------------------------------------------------------------

NativeProjectDetailsForm::NativeProjectDetailsForm(const std::map<std::string, QString>& texts,
                                                   NativePopup& colourPopup, NativePopup* statusPopup,
                                                   NativeDeadlineField* deadline, QWidget* parent)
    : QWidget(parent) {
    // A key absent from the map starts its input empty.
    const auto initial = [&texts](const std::string& key) {
        const auto found = texts.find(key);
        return found == texts.end() ? QString() : found->second;
    };
    struct FieldSpec {
        const char* key;
        const char* label;
        const char* placeholder;
    };
    for (const FieldSpec& spec : {FieldSpec{"name", "Name", "Project name"},
                                  FieldSpec{"author", "Client", "Who it is for, or by"},
                                  FieldSpec{"tags", "Tags", "Separate tags with commas"}}) {
        auto* field = new QLineEdit(initial(spec.key));
        field->setPlaceholderText(QString::fromUtf8(spec.placeholder));
        field->setAccessibleName(QString::fromUtf8(spec.label));
        fields_[spec.key] = field;
    }
    struct BoxSpec {
        const char* key;
        const char* label;
        const char* placeholder;
        double minimum;
        double maximum;
    };
    QPointer<NativeProjectDetailsForm> self(this);
    for (const BoxSpec& spec : {BoxSpec{"description", "Description", "What this project is, and what its sounds are for", 72, 220},
                                BoxSpec{"notes", "Notes", "Anything to remember while working", 56, 160},
                                BoxSpec{"urls", "Reference links", "https://…", 56, 140}}) {
        auto* box = new NativeProjectTextBox(initial(spec.key), QString::fromUtf8(spec.label),
                                             QString::fromUtf8(spec.placeholder), spec.minimum, spec.maximum);
        box->setObjectName(QStringLiteral("project-detail-") + QString::fromUtf8(spec.key));
        // The box sits in a titled block with a layout of its own. Both layouts cache their sizes,
        // so the inner one is invalidated before the form's; otherwise the owner called last would
        // still read the old height. The guarded pointer makes a late call harmless once the form
        // is gone.
        box->onHeightChange = [self, box] {
            if (self) {
                // The new height reaches the form's layout at once, so the dialog can read it now.
                if (QWidget* block = box->parentWidget(); block != nullptr && block->layout() != nullptr) {
                    block->layout()->invalidate();
                    block->updateGeometry();
                }
                self->layout()->invalidate();
                self->updateGeometry();
                callStored(self->onHeightChange);
            }
        };
        textBoxes_[spec.key] = box;
    }
    const QString linkHelp = QStringLiteral("One HTTP or HTTPS link per line. Add an optional label before |.");
    textBoxes_["urls"]->setToolTip(linkHelp);
    textBoxes_["urls"]->text().setAccessibleDescription(linkHelp);

    // Wraps the line edit stored under the key, which must be one of the three created above. The
    // released surface has no owner until a layout adds it. Object names follow the key and not
    // the visible title, so the "Client" row holds "project-detail-author".
    const auto wrapped = [this](const std::string& key) {
        QWidget* surface = wrapInInputSurface(*fields_[key]).release();
        surface->setObjectName(QStringLiteral("project-detail-") + QString::fromStdString(key));
        return surface;
    };
    const auto titled = [](const QString& title, QWidget* control, bool hugs) {
        auto* block = new QWidget;
        auto* stack = new QVBoxLayout(block);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(8);
        stack->addWidget(sectionTitleLabel(title).release());
        stack->addWidget(control);
        // A hugging block keeps its natural height when the form is given more room, while the
        // others may take up the surplus.
        if (hugs) {
            block->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        }
        return block;
    };

    auto* cardSurface = new NativeSurface(NativeSurface::PaletteRole::fixed, detailsCardFill(), 16, false, true);
    cardSurface->setBorderColour(NativePalette::separator());
    card_ = cardSurface;
    card_->setObjectName(QStringLiteral("project-detail-card"));
    auto* rows = new QVBoxLayout(card_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // A rule precedes each row but the first, which is why the row is recorded only at the end:
    // three rows get two rules, five get four. Adding the control to the row's layout makes it a
    // child of the row, so popups and the deadline field passed in by the caller are destroyed
    // along with the form.
    const auto addRow = [&](const QString& title, QWidget* control) {
        if (!cardRows_.empty()) {
            rows->addWidget(new NativeSettingsRule(card_));
        }
        auto* row = new QWidget(card_);
        // The 32-high deadline field with its 12 margins above and below comes to exactly this
        // height, so shorter controls get rows just as tall.
        row->setMinimumHeight(56);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(12, 12, 12, 12);
        line->setSpacing(12);
        auto* label = new NativeOpticalLabel(title, row);
        label->setFont(fontForTextStyle(TextStyle::body));
        label->setTextColour(NativePalette::textSecondary());
        // Equal label widths make the controls of all rows start at the same place.
        label->setFixedWidth(96);
        line->addWidget(label, 0, Qt::AlignVCenter);
        control->setSizePolicy(QSizePolicy::Expanding, control->sizePolicy().verticalPolicy());
        line->addWidget(control, 1, Qt::AlignVCenter);
        rows->addWidget(row);
        cardRows_.push_back(row);
    };
    addRow(QStringLiteral("Client"), wrapped("author"));
    addRow(QStringLiteral("Tags"), wrapped("tags"));
    colourPopup.setObjectName(QStringLiteral("project-detail-color"));
    colourPopup.setEmbedded(true);
    colourPopup.update();
    addRow(QStringLiteral("Color"), &colourPopup);
    // The status and deadline rows are optional: a null pointer leaves the row and its rule out.
    if (statusPopup != nullptr) {
        statusPopup->setObjectName(QStringLiteral("project-detail-status"));
        statusPopup->setEmbedded(true);
        statusPopup->update();
        addRow(QStringLiteral("Status"), statusPopup);
    }
    if (deadline != nullptr) {
        addRow(QStringLiteral("Deadline"), deadline);
    }

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);
    stack->addWidget(titled(QStringLiteral("Name"), wrapped("name"), true));
    stack->addWidget(titled(QStringLiteral("Description"), textBoxes_["description"], false));
    stack->addWidget(card_);
    stack->addWidget(titled(QStringLiteral("Notes"), textBoxes_["notes"], false));
    stack->addWidget(titled(QStringLiteral("Reference links"), textBoxes_["urls"], false));
    resize(fittingSize());
}

// Looks among the text boxes first, then the single-line fields. An unknown key returns an empty
// string, just as an empty input does. Colour, status and deadline are not available here and are
// read from their own controls.
QString NativeProjectDetailsForm::text(const std::string& key) const {
    if (const auto box = textBoxes_.find(key); box != textBoxes_.end()) {
        return box->second->text().toPlainText();
    }
    if (const auto field = fields_.find(key); field != fields_.end()) {
        return field->second->text();
    }
    return {};
}

QSize NativeProjectDetailsForm::fittingSize() const {
    // Carries out any pending layout first, so boxes that are due a new width wrap their text
    // again before their heights are added up. The width is always 600.
    layout()->activate();
    return {600, layout()->sizeHint().height()};
}

} // namespace zav
