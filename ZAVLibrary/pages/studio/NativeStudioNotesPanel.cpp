// Instrument layers on the editor page: the instrument tiles of the sources column, the instrument menu,
// and the notes panel under the lanes with the piano roll, kept in step with the session.
#include "pages/studio/NativeStudioController.h"
#include "pages/studio/StudioTimelineWidgets.h"

#include "composition/model/StudioInstrumentInfo.h"
#include "controls/menus/NativeCommandMenu.h"
#include "pages/studio/StudioEditorWidgets.h"
#include "studio/session/StudioChange.h"
#include "studio/session/StudioPageSession.h"
#include "studio/session/viewmodels/StudioNotePanel.h"
#include "studio/views/NativeStudioMenus.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioSplitView.h"
#include "studio/views/NativeStudioTile.h"
#include "studio/views/StudioColours.h"
#include "studio/views/pianoroll/NativeStudioNoteEditor.h"
#include "studio/views/pianoroll/NativeStudioNotePanel.h"

#include <QBoxLayout>
#include <QMenu>
#include <QTimer>

#include <algorithm>

namespace zav {

namespace {

// The pane above the timeline keeps at least this much when the notes panel opens.
constexpr int kNotesColumnsMinimum = 300;

} // namespace

// The tile has no parent yet, so the caller must place it in a layout to give it an owner. It is
// also filed in tilesByKind_: an id of "piano" gives the key "instrument:piano", and a second tile
// for the same id would replace the first one there.
NativeStudioTile* NativeStudioController::makeInstrumentTile(const StudioInstrumentInfo& info) {
    auto* tile = new NativeStudioTile(StudioSound::makeInstrument(info.id), QString::fromStdString(info.name));
    tile->setCompact(true);
    tile->setObjectName(QStringLiteral("studioInstrument-") + QString::fromStdString(info.id));
    tile->setToolTip(QString::fromStdString(studioInstrumentTileTip(info)));
    tile->setInstrumentArt(QString::fromStdString(info.id));
    QPointer<NativeStudioController> self(this);
    // The callbacks run long after this call, when info may no longer exist, so they keep a copy
    // of the id.
    const std::string id = info.id;
    tile->setOnOpen([self, id] {
        if (self) {
            self->session_->addInstrumentLayer(id);
        }
    });
    tile->setOnPreview([self, id] {
        if (self) {
            self->session_->previewInstrument(id);
        }
    });
    tilesByKind_["instrument:" + id] = tile;
    return tile;
}

// Builds the notes panel, hidden, and routes its callbacks to the session. The panel holds no link
// to the session itself, and showNoteEditor decides later when it is seen.
void NativeStudioController::attachNotePanel(QBoxLayout& timelineRows) {
    auto* panel = new NativeStudioNotePanel;
    notePanel_ = panel;
    QPointer<NativeStudioController> self(this);
    panel->onChooseInstrument = weakly(this, &NativeStudioController::showInstrumentMenu);
    panel->onRecordNotes = [self](bool on) {
        if (!self) {
            return;
        }
        // Recording starts before the focus moves. The focus goes to the note editor, so that key
        // presses reach it and not the button just clicked.
        self->session_->setNoteRecording(on);
        if (on && self->notePanel_) {
            self->notePanel_->editor().setFocus(Qt::OtherFocusReason);
        }
    };
    panel->onClose = [self] {
        if (self) {
            self->session_->closeNoteEditor();
        }
    };
    NativeStudioNoteEditor& editor = panel->editor();
    editor.onAudition = [self](std::int64_t pitch, bool on) {
        if (self) {
            self->session_->auditionNote(pitch, on);
        }
    };
    editor.onChange = [self](const std::vector<StudioNote>& notes, bool final) {
        if (self) {
            self->session_->commitNotes(notes, final);
        }
    };
    editor.onLimit = [self] {
        if (self) {
            self->session_->noteLimitReached();
        }
    };
    // Lets the editor ask for the player's position whenever it needs it, rather than rely on the
    // last playhead it was given.
    editor.clock = [self]() -> std::optional<double> {
        if (!self) {
            return std::nullopt;
        }
        return self->session_->transport().player->position();
    };
    // showNoteEditor tells a first opening from an update by isHidden, so the panel has to start
    // explicitly hidden.
    panel->hide();
    timelineRows.addWidget(panel, 1000);
}

// Opens, updates or closes the panel to match the session, so it can be called after any change. A
// state from studioNotePanel means the panel should be open with that content, and nullopt means
// it should be closed.
void NativeStudioController::showNoteEditor() {
    NativeStudioNotePanel* panel = notePanel_.data();
    if (panel == nullptr) {
        return;
    }
    const std::optional<StudioNotePanelState> state = studioNotePanel(*session_, editPage_ != nullptr);
    if (state) {
        panel->apply(*state);
        panel->setRecording(session_->transport().noteRecording);
        panel->editor().setPlayhead(session_->playheadTime());
        session_->loadInstrument(state->info.id);
        if (panel->isHidden()) {
            panel->show();
            if (QWidget* holder = timeline_ ? timeline_->noteEditorPanel.data() : nullptr) {
                holder->show();
            }
            QPointer<NativeStudioController> self(this);
            // The panel and its holder have only just been shown, so their sizes aren't settled.
            // The zero timer lets the event loop do the layout before the heights are measured. It
            // runs only on opening, so later updates don't undo a divider the user has moved.
            QTimer::singleShot(0, this, [self] {
                if (self) {
                    self->fitNotePanel();
                }
            });
        }
        return;
    }
    if (panel->isHidden()) {
        return;
    }
    // Recording is stopped and held keys are released while the panel is still showing, since a
    // hidden editor won't get the key releases that would end them.
    if (session_->transport().noteRecording) {
        session_->setNoteRecording(false);
    }
    panel->editor().releaseHeldKeys();
    panel->hide();
    if (QWidget* holder = timeline_ ? timeline_->noteEditorPanel.data() : nullptr) {
        holder->hide();
    }
}

void NativeStudioController::fitNotePanel() {
    StudioEditorWidgets& e = *editor_;
    NativeStudioSplitView* split = e.workspaceSplit.data();
    // This runs from a timer, so the panel may have been closed again in the meantime.
    if (split == nullptr || !e.timelineArea || !notePanel_ || notePanel_->isHidden()) {
        return;
    }
    const int height = split->height();
    const int timeline = e.timelineArea->height();
    // The timeline gets 60% of the height, or its present height if that is more, and the pane
    // above keeps at least 300. With a height of 1000 and a timeline of 400, above is 1000 - 600 -
    // 1 = 399 and the timeline gets 601. With 600 and 200, above would be 239 and is raised to
    // 300, leaving 300.
    const int above = std::max(height - std::max(static_cast<int>(0.6 * height), timeline) - 1, kNotesColumnsMinimum);
    // In a split of 300 or less the minimum would leave nothing, or a negative size, for the
    // timeline, so the sizes stay as they are.
    if (height > above) {
        split->setSizes({above, height - above});
    }
    // Centring comes after the resize, because it depends on how much of the roll is visible.
    notePanel_->editor().centreOnNotes();
    notePanel_->editor().setFocus(Qt::OtherFocusReason);
}

void NativeStudioController::showInstrumentMenu() {
    if (!notePanel_) {
        return;
    }
    NativeStudioPill& pill = notePanel_->instrumentPill();
    auto* menu = pill.findChild<QMenu*>(QStringLiteral("studioInstrumentMenu"), Qt::FindDirectChildrenOnly);
    if (menu == nullptr) {
        menu = new QMenu(&pill);
        menu->setObjectName(QStringLiteral("studioInstrumentMenu"));
        menu->setFont(systemFont(13));
        menu->setTitle(QStringLiteral("Instrument"));
    }
    // The menu is kept between openings but its entries are rebuilt, so the marks follow the
    // session's current instrument.
    menu->clear();
    QPointer<NativeStudioController> self(this);
    StudioMenuModel entries;
    for (const StudioInstrumentMenuEntry& entry : studioInstrumentMenu(*session_)) {
        StudioMenuEntry item = StudioMenuEntry::item(entry.title, [self, id = entry.id] {
            if (self) {
                self->session_->addInstrumentLayer(id);
            }
        });
        item.state = entry.on ? StudioMenuEntry::State::on : StudioMenuEntry::State::off;
        entries.push_back(std::move(item));
    }
    appendStudioMenu(*menu, entries);
    presentActionsMenu(*menu, pill, {}, true, NativeInputOrigin::pointer);
}

// Changes that can affect which notes are shown go through showNoteEditor, while playback changes
// only move the playhead, which is far less work for something that happens so often.
void NativeStudioController::applyNoteChange(const StudioChange& change) {
    NativeStudioNotePanel* panel = notePanel_.data();
    if (panel == nullptr) {
        return;
    }
    using K = StudioChange::Kind;
    switch (change.kind) {
    case K::opened:
    case K::selection:
    case K::inspector:
    case K::lanes:
    case K::mixed:
    case K::markers:
    case K::notePanel:
        showNoteEditor();
        break;
    case K::playhead:
    case K::playback:
    case K::playheadStopped:
        if (!panel->isHidden()) {
            panel->editor().setPlayhead(session_->playheadTime());
            panel->editor().advanceRecording();
        }
        break;
    case K::noteRecording: {
        const bool recording = session_->transport().noteRecording;
        // The old flag must be read before setRecording overwrites it. The take is committed only
        // on the step from recording to not recording, so a repeated "off" commits nothing.
        const bool wasRecording = panel->editor().model().recording;
        panel->setRecording(recording);
        if (recording) {
            panel->editor().setFocus(Qt::OtherFocusReason);
        } else if (wasRecording) {
            panel->editor().commitTake();
        }
        break;
    }
    default:
        break;
    }
}

// Null until attachNotePanel has run, and again once the panel has been destroyed.
NativeStudioNotePanel* NativeStudioController::notePanel() const {
    return notePanel_.data();
}

} // namespace zav
