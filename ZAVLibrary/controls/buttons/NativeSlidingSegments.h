#pragma once

#include "controls/buttons/NativeButton.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

// A segmented chooser: one button per segment in a selecting control cluster, the highlight under the
// selected one. It starts with the first segment selected, without motion; a press on another segment
// selects it (the highlight slides there) and runs the action once; selecting from code runs nothing.
// The selected title is semibold, the others medium. Assistive technology sees a group of radio
// buttons. Main thread only.
namespace zav {

class NativeControlCluster;

// One segment's button: a radio button for assistive technology, on while its segment is selected.
class NativeSegmentButton final : public NativeButton {
    Q_OBJECT

public:
    using NativeButton::NativeButton;

    bool segmentOn() const { return segmentOn_; }
    void setSegmentOn(bool on);

protected:
    void nextCheckState() override {}

private:
    bool segmentOn_ = false;
};

class NativeSlidingSegments final : public QWidget {
    Q_OBJECT

public:
    using Action = std::function<void()>;

    // Segments with `titles`, or, when there are none, with the symbols of `symbolItems` (symbol name,
    // label), each 34 wide with its label as tool tip and accessible name.
    NativeSlidingSegments(const QStringList& titles,
                          const std::vector<std::pair<QString, QString>>& symbolItems,
                          QWidget* parent = nullptr);
    ~NativeSlidingSegments() override;

    const std::vector<NativeSegmentButton*>& buttons() const { return buttons_; }
    NativeControlCluster& cluster() const { return *cluster_; }
    int selectedSegment() const { return selected_; }
    // Selects a segment from code (the action does not run); an index outside the segments is ignored.
    void setSelectedSegment(int index);
    void setAction(Action action) { action_ = std::move(action); }

    // A segment button was pressed: selects it and runs the action, unless it is already selected.
    void segmentPressed(int index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void applySelection(int previous);

    std::vector<NativeSegmentButton*> buttons_; // children of the cluster
    NativeControlCluster* cluster_ = nullptr;   // a child
    int selected_ = -1;
    Action action_;
};

} // namespace zav
