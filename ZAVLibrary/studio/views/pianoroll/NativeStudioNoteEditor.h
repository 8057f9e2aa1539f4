#pragma once

#include "studio/viewcore/StudioNoteEditorModel.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QAccessibleInterface;
class QPainter;
class QWheelEvent;

namespace zav {

class DynamicColour;
class NativeStudioNoteEditor;

// The note editor's drawing layer: covers the editor and draws the notes, the marquee, the playhead and
// the keyboard gutter, so that those changes never redraw the rows and grid below. It takes no input.
class NativeStudioNoteLayer final : public QWidget {
public:
    explicit NativeStudioNoteLayer(NativeStudioNoteEditor& editor);
    // The regions asked to repaint since the last reset (tests and the benchmark read them).
    const std::vector<QRect>& repaintedRegions() const { return repainted_; }
    void resetRepainted() { repainted_.clear(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    NativeStudioNoteEditor& editor_;
    std::vector<QRect> repainted_;
};

// The piano roll of an instrument layer: the instrument's rows with a keyboard gutter, the timeline's
// time grid with the part outside the layer shaded, and the layer's notes, edited with the pointer and
// played and recorded from the computer keyboard. The rules live in `StudioNoteEditorModel`; this view
// forwards events to it, draws what it computes, offers its notes to screen readers and shows the
// context menu. It never writes the layer: the host answers `onChange`. Main thread only.
class NativeStudioNoteEditor final : public QWidget {
    Q_OBJECT

public:
    explicit NativeStudioNoteEditor(QWidget* parent = nullptr);
    ~NativeStudioNoteEditor() override;

    StudioNoteEditorModel& model() { return model_; }
    const StudioNoteEditorModel& model() const { return model_; }
    NativeStudioNoteLayer& noteLayer() const { return *noteLayer_; }

    // ---- What the host sets; each redraws what it touches.
    void setInstrument(const StudioInstrumentInfo& info);
    // Replaces the notes only when they differ.
    void setNotes(const std::vector<StudioNote>& notes);
    void setLayerOffset(double seconds);
    void setLayerLength(double seconds);
    void setTotal(double seconds);
    void setSpan(double lower, double upper);
    void setTempo(double tempo);
    void setMarkers(std::vector<double> markers) { model_.markers = std::move(markers); }
    // The layer's palette index (none: the accent).
    void setColourIndex(std::optional<std::int64_t> index);
    void setPlayhead(std::optional<double> seconds);
    void setRecording(bool recording);
    void setDrawsNotes(bool draws) { model_.drawsNotes = draws; }
    void setSelection(std::set<std::string> ids);

    // ---- Host callbacks
    std::function<void(const std::vector<StudioNote>&, bool final)> onChange;
    std::function<void(std::int64_t pitch, bool on)> onAudition;
    std::function<void()> onLimit;
    // A wheel gesture that is not a vertical scroll of the rows, or one with Alt or Ctrl: true if handled.
    std::function<bool(QWheelEvent&)> onScroll;
    std::function<std::optional<double>()> clock;

    // ---- Operations of the host
    void centreOnNotes();
    void snapNotesToGrid(bool selectedOnly);
    void deleteSelectedNotes();
    void releaseHeldKeys();
    void advanceRecording();
    void commitTake();

    // ---- Drawing, for the note layer and the tests
    void drawNotes(QPainter& painter, const QRect& dirty);
    void drawKeyboard(QPainter& painter);
    QColor layerColour() const;

    // ---- Accessibility
    // The elements of the notes that have a row, in reading order; an element keeps its identity while
    // its note lives. Ids of notes that are gone are dropped first.
    std::vector<QAccessibleInterface*> noteElements();
    void pressElement(const std::string& id);
    bool deleteElementNote(const std::string& id);
    // The context menu last built (tests read its items).
    QMenu* contextMenu() const { return contextMenu_.data(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static void installAccessible();
    void redrawAll();
    void notesChanged();
    void dropGoneElements();

    StudioNoteEditorModel model_;
    QPointer<NativeStudioNoteLayer> noteLayer_;
    std::optional<std::int64_t> colourIndex_;
    std::map<std::string, unsigned> elements_; // note id → registered accessibility id
    QPointer<QMenu> contextMenu_;
    bool keyboardFocus_ = false;
};

} // namespace zav
