// The note editor for screen readers: a group named after the instrument whose children are one button
// per note, pressed to select it, with the action "Delete note".
#include "studio/views/pianoroll/NativeStudioNoteEditor.h"

#include "studio/views/StudioAccessible.h"

#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QWindow>

#include <algorithm>

namespace zav {

namespace {

// The list of actions and the dispatch both use this one string, so the names they compare can't
// drift apart.
const QString& deleteNoteAction() {
    static const QString name = QStringLiteral("Delete note");
    return name;
}

// The group keeps no list of its own. Each query about children goes through the editor's
// noteElements(), which returns the same pointer for a note as long as it lives, so counts,
// indexes and pointers agree while the notes stay unchanged.
class StudioNoteEditorAccessible final : public QAccessibleWidget {
public:
    explicit StudioNoteEditorAccessible(NativeStudioNoteEditor& editor)
        : QAccessibleWidget(&editor, QAccessible::Grouping) {}

    QString text(QAccessible::Text kind) const override {
        const StudioNoteEditorModel& model = editor().model();
        switch (kind) {
        case QAccessible::Name:
            return QString::fromStdString(model.accessibleLabel());
        case QAccessible::Value:
            return QString::fromStdString(model.accessibleValue());
        case QAccessible::Help:
            return QString::fromStdString(model.accessibleHelp());
        default:
            return QAccessibleWidget::text(kind);
        }
    }
    // Even a count brings the elements up to date: it may register new ones and delete those of
    // removed notes.
    int childCount() const override { return static_cast<int>(editor().noteElements().size()); }
    QAccessibleInterface* child(int index) const override {
        const auto elements = editor().noteElements();
        // The sign is tested before the cast, which would turn -1 into a huge index. An index out
        // of range gives null.
        return index >= 0 && static_cast<std::size_t>(index) < elements.size()
                   ? elements[static_cast<std::size_t>(index)]
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto elements = editor().noteElements();
        // Comparing pointers is enough, since an element keeps its identity; a stranger or a
        // removed element gives -1.
        const auto place = std::find(elements.begin(), elements.end(), child);
        return place == elements.end() ? -1 : static_cast<int>(place - elements.begin());
    }

private:
    // The cast holds because the constructor accepts no other kind of widget.
    NativeStudioNoteEditor& editor() const { return *static_cast<NativeStudioNoteEditor*>(widget()); }
};

} // namespace

// One note for assistive technology. It holds the editor weakly: once the editor has gone its press and
// action answer failure. Qt's accessibility cache owns it once registered.
class NativeStudioNoteElement final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The note is remembered by id and not by address, because setNotes() replaces the whole
    // vector.
    NativeStudioNoteElement(NativeStudioNoteEditor& editor, std::string id)
        : editor_(&editor)
        , id_(std::move(id)) {}

    // Called for each listed note whenever noteElements() runs. Between those calls the element
    // answers from these copies and doesn't ask the model.
    void update(const QString& label, bool selected, const QRectF& frame) {
        label_ = label;
        selected_ = selected;
        frame_ = frame;
    }
    bool press() {
        if (!editor_) {
            return false;
        }
        editor_->pressElement(id_);
        return true;
    }
    // False if the editor has gone or the model has no such note to delete.
    bool deleteNote() { return editor_ && editor_->deleteElementNote(id_); }

    bool isValid() const override { return !editor_.isNull(); }
    // There is no QObject behind a note, which is why the editor registers the element by hand and
    // keeps its id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        const QWidget* top = editor_ ? editor_->window() : nullptr;
        return top != nullptr ? top->windowHandle() : nullptr;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return editor_ ? QAccessible::queryAccessibleInterface(editor_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override { return kind == QAccessible::Name ? label_ : QString(); }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!editor_) {
            return {};
        }
        // The frame is in the editor's coordinates and screen readers expect the screen's. Corner
        // and size are rounded separately: a frame at (300.4, 41.6), 24.6 by 13.2, becomes the
        // point (300, 42) and the size 25 by 13 before the corner is mapped.
        return QRect(editor_->mapToGlobal(frame_.topLeft().toPoint()), frame_.size().toSize());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.selectable = true;
        state.selected = selected_;
        state.invalid = editor_.isNull();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // Qt finds the actions through this cast. The class has two bases, so the pointer must be
        // converted to the action base before it becomes a void pointer; a plain `this` would
        // point at the wrong one.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction(), deleteNoteAction()}; }
    // A name that is neither of the two actions does nothing.
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            press();
        } else if (name == deleteNoteAction()) {
            deleteNote();
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    const QRectF& frame() const { return frame_; }

private:
    QPointer<NativeStudioNoteEditor> editor_;
    std::string id_;
    QString label_;
    bool selected_ = false;
    QRectF frame_;
};

void NativeStudioNoteEditor::installAccessible() {
    installStudioAccessible<NativeStudioNoteEditor, StudioNoteEditorAccessible>();
}

void NativeStudioNoteEditor::dropGoneElements() {
    for (auto entry = elements_.begin(); entry != elements_.end();) {
        // Checked against all the model's notes and not just those with a row, so a note without a
        // row keeps its element.
        const bool lives = std::any_of(model_.notes.begin(), model_.notes.end(),
                                       [&](const StudioNote& note) { return note.id == entry->first; });
        if (lives) {
            ++entry;
            continue;
        }
        // The interface goes before the map entry, because the entry holds the id needed to find
        // it.
        if (QAccessible::accessibleInterface(entry->second) != nullptr) {
            QAccessible::deleteAccessibleInterface(entry->second);
        }
        // Erasing invalidates the iterator, so the loop goes on from the one returned.
        entry = elements_.erase(entry);
    }
}

std::vector<QAccessibleInterface*> NativeStudioNoteEditor::noteElements() {
    dropGoneElements();
    std::vector<QAccessibleInterface*> result;
    for (const StudioNoteEditorModel::AccessibleNote& note : model_.accessibleNotes()) {
        NativeStudioNoteElement* element = nullptr;
        if (const auto found = elements_.find(note.id); found != elements_.end()) {
            // The map holds only ids registered below, so the interface is known to be of this
            // class. It is null if Qt has dropped it.
            element = static_cast<NativeStudioNoteElement*>(QAccessible::accessibleInterface(found->second));
        }
        // Reached for a note seen for the first time and for one whose interface Qt has dropped;
        // the new id then replaces the old.
        if (element == nullptr) {
            element = new NativeStudioNoteElement(*this, note.id);
            elements_[note.id] = QAccessible::registerAccessibleInterface(element);
        }
        // Old elements are refreshed as well, since the note may have moved or its selection
        // changed.
        element->update(QString::fromStdString(note.label), note.selected,
                        QRectF(note.frame.x, note.frame.y, note.frame.width, note.frame.height));
        result.push_back(element);
    }
    return result;
}

void NativeStudioNoteEditor::pressElement(const std::string& id) {
    if (!model_.selectOnly(id)) {
        return;
    }
    noteLayer_->update();
    // Tells assistive technology that the selection inside the group has changed. It is sent after
    // the model has changed, so a reader that asks back gets the new state.
    QAccessibleEvent event(this, QAccessible::SelectionWithin);
    postStudioAccessibleEvent(event);
}

bool NativeStudioNoteEditor::deleteElementNote(const std::string& id) {
    // The note's element stays registered until the next noteElements() call drops it.
    const bool deleted = model_.deleteNote(id);
    if (deleted) {
        notesChanged();
    }
    return deleted;
}

} // namespace zav
