#pragma once

#include "composition/model/StudioEffect.h"
#include "studio/session/viewmodels/StudioEditorControls.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QMenu;

namespace zav {

class NativeStudioPill;
class StudioSession;
struct StudioChange;
struct StudioEditorWidgets;

// The editor's clean-up pills: Match loudness (its menu of targets), Remove noise, Isolate voice and
// Isolate sounds (on the selected layer) and Clean up (a menu of the three). Their states, titles and
// tips follow the selected layer, the sound's loudness target and a running isolation. Main thread only.
class NativeStudioCleanupPills final : public QObject {
    Q_OBJECT

public:
    NativeStudioCleanupPills(StudioSession& session, QObject* parent);
    ~NativeStudioCleanupPills() override;

    // What the pill does; nothing for a pill that is not a clean-up pill.
    std::function<void()> handler(StudioToolbarPill which);
    // Takes the editor's five pills and follows the session from now on.
    void bind(const StudioEditorWidgets& editor);

    // The five pills for the selected layer (or the whole sound without one).
    void refreshCleanupButtons();
    std::unique_ptr<QMenu> makeLoudnessMenu();
    std::unique_ptr<QMenu> makeCleanupMenu();
    void showLoudnessMenu();
    void showCleanupMenu();
    QMenu* openMenu() const { return menu_.get(); }

private:
    void applyChange(const StudioChange& change);

    StudioSession& session_;
    QPointer<NativeStudioPill> loudness_;
    QPointer<NativeStudioPill> denoise_;
    QPointer<NativeStudioPill> isolateVoice_;
    QPointer<NativeStudioPill> isolateSounds_;
    QPointer<NativeStudioPill> cleanUp_;
    std::unique_ptr<QMenu> menu_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

} // namespace zav
