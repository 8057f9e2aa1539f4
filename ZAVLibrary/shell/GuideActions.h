#pragma once

#include <QPointer>
#include <QString>

#include <functional>

// The help pages' action buttons: a topic's title names what the window shows or does. Titles are
// compared exactly; a title without a case shows the projects screen. Main thread only.
namespace zav {

class NativeWindowController;
class QuickSearchPanel;
enum class NativeEditorDestination;

class GuideActions {
public:
    // What the window reaches beyond its own screens; each optional.
    struct Hooks {
        std::function<void()> showDuplicates;
        std::function<QuickSearchPanel&()> quickSearch;
        // Opens a workspace of the repository page: "downloads" or "cloud".
        std::function<void(const QString& workspace)> showReposWorkspace;
        // The projects page edits the selected project's details / resolves its missing sounds.
        std::function<void()> editProjectDetails;
        std::function<void()> findMissingSounds;
        // Asks which project receives the selected sounds.
        std::function<void()> promptAddToProject;
        // The player's send: the selection, or the current sound, to the default editor.
        std::function<void()> sendFromPlayer;
        std::function<void()> newTab;
    };

    GuideActions(NativeWindowController& window, Hooks hooks);

    void performGuideAction(const QString& title);
    // Whether `title` has an action of its own (any other title only shows the projects screen).
    static bool handles(const QString& title);
    // Sends the selected sounds (or the current one) to `destination`.
    void sendSelection(NativeEditorDestination destination);

private:
    QPointer<NativeWindowController> window_;
    Hooks hooks_;
};

} // namespace zav
