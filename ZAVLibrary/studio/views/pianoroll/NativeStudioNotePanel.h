#pragma once

#include "studio/session/viewmodels/StudioNotePanel.h"

#include "controls/buttons/NativeInfoButton.h"
#include "controls/text/NativeLabel.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioSegmented.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace zav {

class NativeStudioNoteEditor;

// The notes panel under the lanes: a 40-point bar (the layer's title, the instrument pill, the help for
// keys or drums, the Select/Draw tool, Snap to grid, Record notes and Close) over a rule and the piano
// roll. It shows what `StudioNotePanelState` says and reports the bar's choices to its owner; the
// editor's own callbacks are the owner's to set. Main thread only.
class NativeStudioNotePanel final : public QWidget {
    Q_OBJECT

public:
    explicit NativeStudioNotePanel(QWidget* parent = nullptr);
    ~NativeStudioNotePanel() override;

    static constexpr int kBarHeight = 40;

    NativeStudioNoteEditor& editor() const { return *editor_; }
    NativeStudioPill& instrumentPill() const { return *instrumentPill_; }
    NativeStudioPill& recordPill() const { return *recordPill_; }
    NativeStudioPill& snapPill() const { return *snapPill_; }
    NativeStudioPill& closePill() const { return *closePill_; }
    NativeStudioSegmented& toolSwitch() const { return *tool_; }
    NativeLabel& title() const { return *title_; }
    NativeInfoButton& keysTip() const { return *keysTip_; }
    NativeInfoButton& drumsTip() const { return *drumsTip_; }

    // Fills the bar and the editor from `state` (the editor's values change only where they differ).
    void apply(const StudioNotePanelState& state);
    // Recording on or off: the editor's playhead colour and the Record notes pill.
    void setRecording(bool recording);

    // The bar's choices.
    std::function<void()> onChooseInstrument; // the instrument pill: open the instrument menu
    std::function<void(bool)> onRecordNotes;  // the Record notes pill: start (true) or stop
    std::function<void()> onClose;            // the close pill

private:
    QPointer<NativeLabel> title_;
    QPointer<NativeStudioPill> instrumentPill_;
    QPointer<NativeInfoButton> keysTip_;
    QPointer<NativeInfoButton> drumsTip_;
    QPointer<NativeStudioSegmented> tool_;
    QPointer<NativeStudioPill> snapPill_;
    QPointer<NativeStudioPill> recordPill_;
    QPointer<NativeStudioPill> closePill_;
    QPointer<NativeStudioNoteEditor> editor_;
};

} // namespace zav
