#pragma once

#include "pages/host/WorkspacePages.h"
#include "platform/MainQueue.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QVBoxLayout;

// Stand-ins for the pages and the toast stack, on which the shell's tests check the window's side. Each
// shows its screen's title and one line saying the page is not part of this build, answers the window's
// calls without doing the page's work, and counts the calls. The Explorer's stand-in lists the library's
// sounds by name. Main thread only.
namespace zav {

// The counts of the window's calls a stand-in page received.
struct PlaceholderCalls {
    int refreshes = 0;
    int shows = 0;   // studioDidShow
    int hides = 0;   // studioDidHide
    int leaves = 0;  // leaveStudio
    int reloads = 0; // activity reload
    int closes = 0;  // settings and activity close
    int cancels = 0; // repos cancelTasks
    int focuses = 0; // repos search field
    int highlights = 0;
    int undoSteps = 0; // the Studio stand-in's history: steps to undo and to redo
    int redoSteps = 0;
    std::vector<QString> filters;  // projects refresh and guide texts, in order
    std::vector<QString> searches; // repos startSearch queries ("" for none)
    std::vector<QString> packages; // projects openPackage paths
};

// What every stand-in page has besides its interface.
class PlaceholderPageBase {
public:
    virtual ~PlaceholderPageBase() = default;
    PlaceholderCalls calls;
};

// The view every stand-in shows: the title, one explaining line and, for the Explorer, a list of names.
class PlaceholderPageView final : public QWidget {
public:
    PlaceholderPageView(const QString& title, const QString& line, QWidget* parent = nullptr);
    void setLines(const QStringList& lines);
    const QStringList& lines() const { return lines_; }

private:
    QVBoxLayout* list_ = nullptr;
    QStringList lines_;
};

// The line a stand-in page shows under its title.
QString placeholderLine();

// The factory of stand-ins for every page and the toast stack.
WorkspacePageFactory placeholderPageFactory();

// A plain toast stack: cards, newest on top, each dismissed after `kToastSeconds` on the main queue.
class PlaceholderToastStack final : public WorkspaceToasts {
public:
    static constexpr double kToastSeconds = 5;

    explicit PlaceholderToastStack(MainQueue& mainQueue);
    ~PlaceholderToastStack() override;

    QWidget& view() override;
    void show(const NativeActivityCenter::Notice& notice) override;
    void removeAll() override;
    void withdraw(const std::string& noticeID) override { remove(noticeID); }

    // The messages of the cards on show, top first.
    std::vector<std::string> messages() const;

private:
    struct Card {
        std::string id;
        std::string message;
        QPointer<QWidget> widget;
        TimerHandle dismissal;
    };
    void remove(const std::string& id);

    MainQueue& mainQueue_;
    std::unique_ptr<QWidget> view_;
    QVBoxLayout* layout_ = nullptr;
    std::vector<Card> cards_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace zav
