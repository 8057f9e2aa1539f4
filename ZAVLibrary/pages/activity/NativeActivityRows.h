#pragma once

#include "pages/activity/ActivityTexts.h"

#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class QLabel;

// The rows of the Background Activity page's two cards: `NativeActivityRow` for a task running now
// (icon, title, count and elapsed time, percentage, Stop button, progress bar), `NativeActivityLogRow`
// for an entry of this session's log (outcome icon, message, title and time, status, and a report that
// opens and closes when the entry has details), and `NativeActivityRule` between rows. Main thread only.
namespace zav {

class NativeButton;
class NativeLabel;
class NativeProgressBar;
class NativeSurface;

// The separator line between rows, 16 in from either side.
class NativeActivityRule final : public QWidget {
    Q_OBJECT

public:
    explicit NativeActivityRule(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {0, 1}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A 28 × 28 tile in the icon tile fill holding the symbol, 14 × 14, in `tint`.
std::unique_ptr<NativeSurface> makeActivityIconTile(const QString& symbol, const QColor& tint);

// A centred caption for an empty card ("Nothing is running.", "No recent activity").
std::unique_ptr<QWidget> makeActivityEmptyNote(const QString& text);

class NativeActivityRow final : public QWidget {
    Q_OBJECT

public:
    NativeActivityRow(std::string activityID, std::function<void()> stop, QWidget* parent = nullptr);

    const std::string& activityID() const { return activityID_; }
    // Shows the activity as it stands at `now`; the Stop button only when `stoppable`.
    void update(const NativeActivityCenter::Activity& activity, std::chrono::system_clock::time_point now,
                bool stoppable);

    NativeLabel& title() const { return *title_; }
    NativeLabel& detail() const { return *detail_; }
    NativeLabel& percent() const { return *percent_; }
    NativeProgressBar& bar() const { return *bar_; }
    NativeButton& stopButton() const { return *stop_; }

private:
    std::string activityID_;
    NativeLabel* title_;
    NativeLabel* detail_;
    NativeLabel* percent_;
    NativeProgressBar* bar_;
    NativeButton* stop_;
};

class NativeActivityLogRow final : public QWidget {
    Q_OBJECT

public:
    // `toggle` is kept only when the entry has details; it runs whenever the report opens or closes.
    NativeActivityLogRow(const NativeActivityCenter::LogEntry& entry, bool open, std::function<void()> toggle,
                         QWidget* parent = nullptr);

    bool expanded() const { return expanded_; }
    bool hasReport() const { return static_cast<bool>(toggle_); }
    // Opens or closes the report (rows with a report only, and only when the state changes).
    void setExpanded(bool expanded);

    NativeLabel& mainLabel() const { return *main_; }
    NativeLabel& secondLine() const { return *second_; }
    NativeLabel& statusLabel() const { return *status_; }
    NativeLabel& report() const { return *report_; }
    QLabel& chevron() const { return *chevron_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void turnChevron();

    NativeLabel* main_;
    NativeLabel* second_;
    NativeLabel* status_;
    NativeLabel* report_;
    QLabel* chevron_;
    std::function<void()> toggle_;
    bool expanded_ = false;
};

} // namespace zav
