/*
 * Builds the notes panel's widgets once, in the constructor, and later pushes new values into
 * them. State comes down through apply and setRecording, and choices go up through callbacks that
 * the owner may leave unset. The tool switch and the snap pill act on the editor directly, while
 * instrument, record and close are passed to the owner. The panel keeps no recording flag of its
 * own but reads it from the editor's model.
 */
#include "studio/views/pianoroll/NativeStudioNotePanel.h"

#include "controls/buttons/NativeInfoButton.h"
#include "controls/text/NativeLabel.h"
#include "design/TypeScale.h"
#include "studio/views/NativeStudioGroupIcon.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioSegmented.h"
#include "studio/views/StudioColours.h"
#include "studio/views/pianoroll/NativeStudioNoteEditor.h"

#include <QBoxLayout>

namespace zav {

namespace {

// Passes the length along, since a string_view need not end in a zero byte.
QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A small plain pill in the accent tint, as every pill of the bar.
NativeStudioPill* notePanelPill(const QString& title, std::optional<QString> symbol, QAccessible::Role role,
                                const QString& label, std::string_view tip, std::function<void()> handler) {
    // The pill has no parent until the constructor's row layout puts it in the bar. The label is
    // given apart from the title because a pill may show no words, as the close pill does.
    auto* pill = new NativeStudioPill(title, std::move(symbol), NativeStudioPill::Style::plain, std::move(handler),
                                      role, label);
    pill->setSmall(true);
    pill->setTint(studio_tokens::accentColour());
    pill->setToolTip(fromView(tip));
    return pill;
}

} // namespace

NativeStudioNotePanel::NativeStudioNotePanel(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("studioNoteEditor"));
    // The handlers below test this guarded pointer first, so a call that comes once the panel is
    // gone does nothing. They read editor_ when they run, which is why they can be set before the
    // editor is made.
    QPointer<NativeStudioNotePanel> self(this);

    auto* title = new NativeLabel;
    title->setFont(systemFont(13, QFont::DemiBold));
    makeSingleLine(*title);
    title->setLineBreakMode(LineBreakMode::truncateTail);
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    title_ = title;

    instrumentPill_ = notePanelPill(QStringLiteral("Piano"), QStringLiteral("chevron.down"), QAccessible::Button,
                                    QStringLiteral("Piano"), StudioNotePanelTexts::instrumentTip, [self] {
                                        if (self && self->onChooseInstrument) {
                                            self->onChooseInstrument();
                                        }
                                    });
    instrumentPill_->setObjectName(QStringLiteral("studioInstrumentPill"));
    keysTip_ = makeInfoButton(fromView(StudioNotePanelTexts::keysTip), QStringLiteral("Playing notes")).release();
    drumsTip_ = makeInfoButton(fromView(StudioNotePanelTexts::drumsTip), QStringLiteral("Playing drums")).release();

    tool_ = new NativeStudioSegmented({QStringLiteral("Select"), QStringLiteral("Draw")},
                                      QStringLiteral("Piano roll tool"));
    tool_->setObjectName(QStringLiteral("studioNoteTool"));
    tool_->setToolTip(fromView(StudioNotePanelTexts::selectTip) + QStringLiteral(". ") +
                      fromView(StudioNotePanelTexts::drawTip) + QStringLiteral("."));
    // Index 1 is Draw by its place in the titles above, so reordering them would break this test.
    // Focus moves to the piano roll so that the next keys typed go there and not to the switch.
    tool_->onChange = [self](int index) {
        if (self) {
            self->editor_->setDrawsNotes(index == 1);
            self->editor_->setFocus(Qt::OtherFocusReason);
        }
    };

    snapPill_ = notePanelPill(QStringLiteral("Snap to grid"), std::nullopt, QAccessible::Button,
                              QStringLiteral("Snap to grid"), StudioNotePanelTexts::snapTip, [self] {
                                  if (self) {
                                      self->editor_->snapNotesToGrid(false);
                                  }
                              });
    snapPill_->setObjectName(QStringLiteral("studioSnapNotes"));
    // The handler asks for the opposite of the present state: with recording on it sends false. It
    // does not set the pill itself; that happens in setRecording.
    recordPill_ = notePanelPill(QStringLiteral("Record notes"), QStringLiteral("zav.record"), QAccessible::CheckBox,
                                QStringLiteral("Record notes"), StudioNotePanelTexts::recordTip, [self] {
                                    if (self && self->onRecordNotes) {
                                        self->onRecordNotes(!self->editor_->model().recording);
                                    }
                                });
    recordPill_->setObjectName(QStringLiteral("studioRecordNotes"));
    closePill_ = notePanelPill(QString(), QStringLiteral("xmark"), QAccessible::Button, QStringLiteral("Close notes"),
                               StudioNotePanelTexts::closeTip, [self] {
                                   if (self && self->onClose) {
                                       self->onClose();
                                   }
                               });
    closePill_->setObjectName(QStringLiteral("studioCloseNotes"));
    closePill_->setAlignsInk(false, true);

    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("studioNoteBar"));
    bar->setFixedHeight(kBarHeight);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    for (QWidget* view : std::initializer_list<QWidget*>{title_, instrumentPill_, keysTip_, drumsTip_}) {
        row->addWidget(view, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    for (QWidget* view : std::initializer_list<QWidget*>{tool_, snapPill_, recordPill_, closePill_}) {
        row->addWidget(view, 0, Qt::AlignVCenter);
    }

    auto* rule = new NativeStudioRule;
    rule->setFixedHeight(1);
    editor_ = new NativeStudioNoteEditor;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addWidget(rule);
    // The editor alone stretches: in a panel 300 high the bar takes 40 and the rule 1, leaving
    // 259.
    column->addWidget(editor_, 1);
    drumsTip_->hide();
}

NativeStudioNotePanel::~NativeStudioNotePanel() = default;

// Leaves recording alone, so a change of that state needs its own call to setRecording.
void NativeStudioNotePanel::apply(const StudioNotePanelState& state) {
    NativeStudioNoteEditor& e = *editor_;
    e.setInstrument(state.info);
    e.setNotes(state.notes);
    e.setLayerOffset(state.layerOffset);
    e.setLayerLength(state.layerLength);
    e.setTotal(state.total);
    e.setTempo(state.tempo);
    e.setMarkers(state.markers);
    e.setColourIndex(state.colour);

    const QString title = QString::fromStdString(state.title);
    if (title_->text() != title) {
        title_->setText(title);
    }
    const QString instrument = QString::fromStdString(state.instrumentTitle);
    // The accessible name is set along with the title, so this one comparison covers both; each
    // starts as "Piano".
    if (instrumentPill_->title() != instrument) {
        instrumentPill_->setTitle(instrument);
        instrumentPill_->setAccessibleName(instrument);
    }
    instrumentPill_->setVisible(!state.instrumentPillHidden);
    keysTip_->setVisible(!state.kit);
    drumsTip_->setVisible(state.kit);
}

// Editor and pill must change together: the user sees the pill, but the next click on it is worked
// out from the editor's model.
void NativeStudioNotePanel::setRecording(bool recording) {
    editor_->setRecording(recording);
    recordPill_->setOn(recording);
}

} // namespace zav
