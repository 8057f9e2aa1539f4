/*
 * Builds a single column of widgets once, in the constructor, and from then on only fills, shows
 * or hides them, so the part pointers set in buildLayout() can be used without a check. Plan rows
 * and question choices are deleted and rebuilt at each call, while stream entries are appended and
 * the oldest dropped. Actions leave through the public callbacks, except a chosen answer, which
 * goes to the handler given with that question. The panel does not change its own style, close its
 * question or hide itself in response; whoever handles the callback does that.
 */
#include "ai/views/NativeAIPanelContent.h"

#include "ai/views/NativeAISmallViews.h"
#include "controls/events/NativeInputOrigin.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/TypeScale.h"
#include "platform/StoredCallback.h"
#include "studio/views/NativeStudioMenus.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/StudioViewUtilities.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace zav {
namespace {

// An empty widget whose expanding width pushes whatever follows it in a row to the trailing edge.
QWidget* spacer(QWidget* parent) {
    auto* view = new QWidget(parent);
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return view;
}

// The shared recipe for the panel's pills: a button role, a separate accessible label for pills
// with no title, and the accent tint.
NativeStudioPill* pill(const QString& title, std::optional<QString> symbol, NativeStudioPill::Style style,
                       std::function<void()> click, const QString& label, QWidget* parent) {
    auto* made = new NativeStudioPill(title, std::move(symbol), style, std::move(click), QAccessible::Button, label,
                                      parent);
    made->setTint(NativePalette::accent());
    return made;
}

} // namespace

NativeAIPanelContent::NativeAIPanelContent(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("studioAIPanel"));
    setAccessibleName(QStringLiteral("Your AI in Studio"));
    buildLayout();
}

NativeAIPanelContent::~NativeAIPanelContent() = default;

// Must run exactly once and before any other method, since the setters use these parts unchecked.
// The order of the addWidget calls on `column` is the order on screen. Pill callbacks hold `self`,
// a QPointer that turns null when the panel is destroyed, so a click after that does nothing.
void NativeAIPanelContent::buildLayout() {
    QPointer<NativeAIPanelContent> self(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);

    // 1. Header: the mark, the name over the status, the options pill.
    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setSpacing(10);
    mark_ = new NativeAIMark(header);
    headerRow->addWidget(mark_, 0, Qt::AlignVCenter);
    auto* names = new QWidget(header);
    auto* nameColumn = new QVBoxLayout(names);
    nameColumn->setContentsMargins(0, 0, 0, 0);
    nameColumn->setSpacing(2);
    name_ = makeAILabel(QStringLiteral("Your AI"), 13, true, false, names);
    name_->setObjectName(QStringLiteral("aiPanelName"));
    makeSingleLine(*name_);
    nameColumn->addWidget(name_);
    auto* statusRow = new QHBoxLayout();
    statusRow->setSpacing(6);
    statusDot_ = new NativeAIDot(names);
    statusRow->addWidget(statusDot_, 0, Qt::AlignVCenter);
    status_ = makeAILabel(QString(), 11, false, true, names);
    status_->setObjectName(QStringLiteral("aiPanelStatus"));
    statusRow->addWidget(status_, 1);
    nameColumn->addLayout(statusRow);
    headerRow->addWidget(names, 1);
    menuButton_ = pill(QString(), QStringLiteral("ellipsis"), NativeStudioPill::Style::plain,
                       [self] {
                           if (self) {
                               self->showOptionsMenu();
                           }
                       },
                       QStringLiteral("Panel options"), header);
    menuButton_->setObjectName(QStringLiteral("aiPanelOptions"));
    menuButton_->setToolTip(QStringLiteral("Where the panel lives, or hide it"));
    headerRow->addWidget(menuButton_, 0, Qt::AlignVCenter);
    // 16 points below the header instead of the column's 12.
    headerRow->setContentsMargins(0, 0, 0, 4);
    column->addWidget(header);

    // 2. The plan.
    planBox_ = new QWidget(this);
    planBox_->setObjectName(QStringLiteral("aiPlanBox"));
    auto* planColumn = new QVBoxLayout(planBox_);
    planColumn->setContentsMargins(0, 0, 0, 0);
    planColumn->setSpacing(8);
    auto* planHeader = new QHBoxLayout();
    planHeader->setSpacing(6);
    planTitle_ = makeAILabel(QStringLiteral("Plan"), 13, true, false, planBox_);
    planHeader->addWidget(planTitle_);
    planHeader->addStretch(1);
    planCount_ = makeAILabel(QString(), 11, false, true, planBox_);
    planCount_->setObjectName(QStringLiteral("aiPlanCount"));
    planHeader->addWidget(planCount_);
    planColumn->addLayout(planHeader);
    progress_ = new NativeAIProgressBar(planBox_);
    planColumn->addWidget(progress_);
    planSteps_ = new QWidget(planBox_);
    planStepsLayout_ = new QVBoxLayout(planSteps_);
    planStepsLayout_->setContentsMargins(0, 0, 0, 0);
    planStepsLayout_->setSpacing(6);
    planColumn->addWidget(planSteps_);
    // Hidden until renderPlan() gets at least one step; a hidden widget takes no room or spacing
    // in the column.
    planBox_->hide();
    column->addWidget(planBox_);

    // 3. The stream, taking all spare height.
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("aiStreamScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    // Made without a parent because setWidget() below takes ownership of it.
    auto* document = new QWidget();
    document->setAutoFillBackground(false);
    auto* documentColumn = new QVBoxLayout(document);
    documentColumn->setContentsMargins(0, 0, 0, 0);
    stream_ = new QWidget(document);
    stream_->setObjectName(QStringLiteral("aiStream"));
    streamLayout_ = new QVBoxLayout(stream_);
    streamLayout_->setContentsMargins(0, 0, 0, 0);
    streamLayout_->setSpacing(8);
    documentColumn->addWidget(stream_);
    // Keeps a short stream at the top of the viewport instead of spreading its entries over the
    // height.
    documentColumn->addStretch(1);
    scroll_->setWidget(document);
    // The scroll area fills its document by default; the panel's own background shows through instead.
    document->setAutoFillBackground(false);
    // On a low panel the stream can shrink to 120 points but no further, so a few entries stay
    // readable beside the question card.
    scroll_->setMinimumHeight(120);
    scroll_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // The only item in the column with a stretch factor, so extra height goes here and the other
    // sections keep theirs.
    column->addWidget(scroll_, 1);

    // 4. The question card.
    questionCard_ = new NativeSurface(NativeSurface::PaletteRole::fixed, aiQuietFill(), 14, false, false, this);
    questionCard_->setObjectName(QStringLiteral("aiQuestionCard"));
    auto* questionColumn = new QVBoxLayout(questionCard_);
    questionColumn->setContentsMargins(12, 12, 12, 12);
    questionColumn->setSpacing(10);
    questionLabel_ = makeAILabel(QString(), 12, true, false, questionCard_);
    questionLabel_->setObjectName(QStringLiteral("aiQuestion"));
    questionColumn->addWidget(questionLabel_);
    questionChoices_ = new QWidget(questionCard_);
    questionChoicesLayout_ = new QVBoxLayout(questionChoices_);
    questionChoicesLayout_->setContentsMargins(0, 0, 0, 0);
    questionChoicesLayout_->setSpacing(6);
    questionColumn->addWidget(questionChoices_);
    questionCard_->hide();
    // The stream gives way first: the question and its choices keep their height.
    questionCard_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column->addWidget(questionCard_);

    // 5. Undo AI Changes / Keep at the trailing edge.
    decision_ = new QWidget(this);
    decision_->setObjectName(QStringLiteral("aiDecision"));
    decision_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* decisionRow = new QHBoxLayout(decision_);
    decisionRow->setContentsMargins(0, 0, 0, 0);
    decisionRow->setSpacing(8);
    decisionRow->addWidget(spacer(decision_), 1);
    undo_ = pill(QStringLiteral("Undo AI Changes"), std::nullopt, NativeStudioPill::Style::bordered,
                 [self] {
                     // The handler is tested at the click, not when the pill is built, so `onUndo`
                     // can be assigned or replaced at any time after construction.
                     if (self && self->onUndo) {
                         self->onUndo();
                     }
                 },
                 QStringLiteral("Undo AI Changes"), decision_);
    undo_->setObjectName(QStringLiteral("aiUndoChanges"));
    undo_->setToolTip(QStringLiteral("Puts the sound back as it was before your AI started (or before your last "
                                     "Keep). One step: Undo (Ctrl+Z) brings it back."));
    decisionRow->addWidget(undo_);
    keep_ = pill(QStringLiteral("Keep"), std::nullopt, NativeStudioPill::Style::prominent,
                 [self] {
                     if (self && self->onKeep) {
                         self->onKeep();
                     }
                 },
                 QStringLiteral("Keep"), decision_);
    keep_->setObjectName(QStringLiteral("aiKeepChanges"));
    decisionRow->addWidget(keep_);
    column->addWidget(decision_);

    // 6. The send box.
    auto* box = new NativeSurface(NativeSurface::PaletteRole::fixed, aiFieldFill(), 14, false, false, this);
    box->setBorderColour(NativePalette::hairline());
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(12, 8, 8, 8);
    boxRow->setSpacing(8);
    field_ = new QLineEdit(box);
    field_->setObjectName(QStringLiteral("aiMessageField"));
    field_->setPlaceholderText(QStringLiteral("Message your AI…"));
    field_->setFont(systemFont(12));
    field_->setFrame(false);
    // Turns off the focus ring macOS draws around the field, which would sit inside the rounded
    // box.
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    field_->setAccessibleName(QStringLiteral("Message your AI"));
    // Return and the send pill both end in submit(), so the two cannot differ. The connection ends
    // with the panel, which is why a plain `this` is enough here.
    connect(field_, &QLineEdit::returnPressed, this, [this] { submit(); });
    boxRow->addWidget(field_, 1);
    send_ = pill(QString(), QStringLiteral("zav.arrow.up"), NativeStudioPill::Style::prominent,
                 [self] {
                     if (self) {
                         self->submit();
                     }
                 },
                 QStringLiteral("Send"), box);
    send_->setSmall(true);
    send_->setObjectName(QStringLiteral("aiSend"));
    boxRow->addWidget(send_, 0, Qt::AlignVCenter);
    column->addWidget(box);
}

// Null before the first beginGroup(), and again once the group has been trimmed from the stream:
// deleting it clears the QPointer. Callers have to check.
NativeAIActionGroup* NativeAIPanelContent::group() const {
    return group_.data();
}

QScrollArea* NativeAIPanelContent::scroll() const {
    return scroll_.data();
}

// The accessible name follows the AI's name: "Nova" makes the panel read "Nova in Studio".
void NativeAIPanelContent::setName(const QString& name, const QString& initials) {
    name_->setText(name);
    mark_->setInitials(initials);
    setAccessibleName(name + QStringLiteral(" in Studio"));
}

void NativeAIPanelContent::setStatus(const QString& text, AIPanelTone tone) {
    status_->setText(text);
    statusDot_->setTone(tone);
}

void NativeAIPanelContent::setPulsing(bool pulsing) {
    statusDot_->setPulsing(pulsing);
}

// Redraws the whole plan from the list instead of patching rows, so callers pass every step each
// time and must not keep pointers to rows. An empty list removes the rows and hides the box.
void NativeAIPanelContent::renderPlan(const std::vector<AIPlanStep>& plan) {
    planBox_->setHidden(plan.empty());
    const AIPlanCount count = aiPlanCount(plan);
    planCount_->setText(QString::fromStdString(aiPlanCountText(count)));
    progress_->setFraction(count.fraction);
    // takeAt() only detaches the layout item; the widget remains a child of `planSteps_`, so both
    // need deleting. The widget goes first because it is reached through the item.
    while (QLayoutItem* item = planStepsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    std::size_t number = 1;
    for (const AIPlanStep& step : plan) {
        // Numbers come from the position in the list, starting at 1: three steps give rows 1, 2
        // and 3.
        planStepsLayout_->addWidget(new NativeAIStepRow(number++, QString::fromStdString(step.title),
                                                        QString::fromStdString(step.status), planSteps_));
    }
}

// At most one group is current. The previous one stays in the stream, folded, and its header is
// refreshed after the fold so that it is drawn from the new state.
void NativeAIPanelContent::beginGroup(const QString& title) {
    if (group_) {
        group_->setCollapsed(true);
        group_->refreshHeader();
    }
    auto* made = new NativeAIActionGroup(title, stream_);
    group_ = made;
    appendToStream(made);
}

int NativeAIPanelContent::streamCount() const {
    return streamLayout_->count();
}

// An index outside the stream gives null, because itemAt() does.
QWidget* NativeAIPanelContent::streamEntry(int index) const {
    QLayoutItem* item = streamLayout_->itemAt(index);
    return item != nullptr ? item->widget() : nullptr;
}

// Takes ownership of `view`. With 80 entries present, the next one makes 81 and the entry at index
// 0 is deleted immediately, so a pointer kept to an older entry can dangle unless it is a
// QPointer, as `group_` is.
void NativeAIPanelContent::appendToStream(QWidget* view) {
    view->setParent(stream_);
    streamLayout_->addWidget(view);
    while (streamLayout_->count() > static_cast<int>(kAIStreamEntries)) {
        QLayoutItem* oldest = streamLayout_->takeAt(0);
        delete oldest->widget();
        delete oldest;
    }
    animateAIEntry(*view);
    // Comes after the trimming, though the scroll itself waits for the event loop, when the final
    // set of entries can be measured.
    scrollToEnd();
}

// Replaces any question already showing, its handler and choices included. An empty `choices`
// leaves just the text field for answering. Typed answers do not reach `pick`: they go out through
// `onSend` like any message, with questionOpen() still true, so the receiver can tell that a
// question is waiting.
void NativeAIPanelContent::showQuestion(const QString& question, const std::vector<std::string>& choices,
                                        std::function<void(const std::string&)> pick) {
    questionPick_ = std::move(pick);
    questionLabel_->setText(question);
    while (QLayoutItem* item = questionChoicesLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QPointer<NativeAIPanelContent> self(this);
    for (const std::string& choice : choices) {
        const QString title = QString::fromStdString(choice);
        auto* made = pill(title, std::nullopt, NativeStudioPill::Style::bordered,
                          [self, choice] {
                              // The handler is looked up at the click, so an empty `pick` makes
                              // the choices do nothing. It receives the original string, not the
                              // displayed title. The card stays open until someone calls
                              // closeQuestion().
                              if (self && self->questionPick_) {
                                  // The handler may close the card and delete this pill: keep a copy.
                                  auto pickNow = self->questionPick_;
                                  pickNow(choice);
                              }
                          },
                          title, questionChoices_);
        made->setObjectName(QStringLiteral("aiQuestionChoice"));
        made->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        questionChoicesLayout_->addWidget(made, 0, Qt::AlignLeft);
    }
    // A flag of its own, because a widget's isVisible() is also false whenever the panel around it
    // is hidden.
    questionOpen_ = true;
    questionCard_->show();
    animateAIEntry(*questionCard_);
    field_->setPlaceholderText(QStringLiteral("Or type your answer…"));
}

// Answers nothing: the stored handler is not called, and it stays with the hidden pills until the
// next showQuestion() replaces them.
void NativeAIPanelContent::closeQuestion() {
    questionOpen_ = false;
    questionCard_->hide();
    field_->setPlaceholderText(QStringLiteral("Message your AI…"));
}

// New entries have no final size until the layout has run, so the scroll is put off to the event
// loop. Ten entries appended in one go set one timer: the first call raises the flag and the other
// nine return.
void NativeAIPanelContent::scrollToEnd() {
    if (scrollPending_) {
        return;
    }
    scrollPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the early return below, otherwise one skipped scroll would block all
        // later ones.
        scrollPending_ = false;
        if (!scroll_ || scroll_->widget() == nullptr) {
            return;
        }
        // Sizes the document to its new content first, so that the scroll bar's maximum already
        // includes the last entry when it is read.
        scroll_->widget()->adjustSize();
        QScrollBar* bar = scroll_->verticalScrollBar();
        bar->setValue(bar->maximum());
    });
}

void NativeAIPanelContent::setDecisionVisible(bool visible) {
    decision_->setVisible(visible);
}

// When aiMessageText() yields no message, the field keeps its text and nothing is sent.
void NativeAIPanelContent::submit() {
    const std::optional<std::string> message = aiMessageText(field_->text().toStdString());
    if (!message) {
        return;
    }
    // Cleared before the callback, so text that the handler puts into the field is not wiped
    // afterwards. `message` is already a separate copy.
    field_->clear();
    callStored(onSend, *message);
}

// Only appends, so a reused menu has to be cleared by the caller, as showOptionsMenu() does.
void NativeAIPanelContent::fillOptionsMenu(QMenu& menu) {
    QPointer<NativeAIPanelContent> self(this);
    StudioMenuModel entries;
    entries.push_back(StudioMenuEntry::heading("Show the panel"));
    for (const AIPanelStyle style : {AIPanelStyle::docked, AIPanelStyle::standard, AIPanelStyle::floating}) {
        StudioMenuEntry item = StudioMenuEntry::item(std::string(aiPanelStyleTitle(style)), [self, style] {
            if (self && self->onStyle) {
                // Just reports the choice. The tick moves when setStyleCurrent() is called and the
                // menu is filled again.
                self->onStyle(style);
            }
        });
        // Exactly one style is ticked: with docked current, docked is on and the other two are
        // off.
        item.state = style == styleCurrent_ ? StudioMenuEntry::State::on : StudioMenuEntry::State::off;
        entries.push_back(std::move(item));
    }
    entries.push_back(StudioMenuEntry::divider());
    entries.push_back(StudioMenuEntry::item("Hide Panel", [self] {
        if (self && self->onHide) {
            self->onHide();
        }
    }));
    appendStudioMenu(menu, entries);
}

// One menu is created on first use, owned by the panel, and reused. It is refilled at each opening
// because the ticks are fixed when the entries are made and the style may have changed since.
void NativeAIPanelContent::showOptionsMenu() {
    if (!optionsMenu_) {
        optionsMenu_ = new QMenu(this);
        optionsMenu_->setObjectName(QStringLiteral("aiPanelOptionsMenu"));
        optionsMenu_->setFont(systemFont(13));
        optionsMenu_->setMinimumWidth(240);
    }
    optionsMenu_->clear();
    fillOptionsMenu(*optionsMenu_);
    presentActionsMenu(*optionsMenu_, *menuButton_, {}, true, NativeInputOrigin::pointer);
}

// Qt passes keys that a focused child ignores up to its parent, so Escape can arrive here from
// inside the panel. `onEscape` returns true if it used the key; on false, or with no handler, the
// event continues to QWidget and may travel on to the panel's parent.
void NativeAIPanelContent::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && onEscape && onEscape()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace zav
