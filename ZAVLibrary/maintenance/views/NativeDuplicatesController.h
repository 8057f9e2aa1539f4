#pragma once

#include "maintenance/views/DuplicatesTexts.h"
#include "platform/Task.h"

#include <QAbstractTableModel>
#include <QObject>
#include <QPointer>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace zav {

class Failure;
class MainQueue;
class NativeButton;
class NativeLabel;
class NativeLibraryModel;
class NativeTableScrollView;
class NativeTableView;
class VisibleCellWidgets;
struct LibraryFileActionResult;

// The duplicates window: the groups of library sounds that hold the same audio, one sound of each marked
// to keep, the others moved to the Trash through the library model. The groups are the model's; the
// window never compares sounds itself. A library of up to 500 sounds is checked at once, a larger one in
// the background with a loading overlay, each new check dropping the wait of the one before.
//
// One per main window, made on first use and presented again (with a fresh check) on every request;
// closing only hides it. Main thread only.
class NativeDuplicatesController final : public QObject {
public:
    static constexpr std::size_t kImmediateLimit = 500;

    struct Row {
        enum class Kind { header, sound };
        Kind kind = Kind::header;
        std::size_t group = 0;
        std::size_t position = 0; // the sound's place in its group (sound rows)
    };

    struct Services {
        MainQueue* queue = nullptr;
        // Asks before moving the given number of sounds to the Trash.
        std::function<bool(std::size_t)> confirm;
        // Shows a batch's failure.
        std::function<void(const Failure&)> presentError;
    };
    // The application's alert and error presentation.
    static Services desktopServices(MainQueue& queue);

    NativeDuplicatesController(NativeLibraryModel& model, Services services);
    ~NativeDuplicatesController() override;
    NativeDuplicatesController(const NativeDuplicatesController&) = delete;
    NativeDuplicatesController& operator=(const NativeDuplicatesController&) = delete;

    QWidget& window() const { return *window_; }

    // Checks again, then shows the window centred on `parent` (when given).
    void present(QWidget* parent = nullptr);
    void close();

    void runCheck();
    void showGroups(duplicates::Groups groups);
    void reloadRows();
    duplicates::Group itemsToTrash(std::size_t group) const;
    void setKeeper(const LibrarySnapshot::Item& sound, std::size_t group);
    void trashAllDuplicates();
    void trash(const duplicates::Group& sounds);
    void trashFinished(const LibraryFileActionResult& result, const duplicates::Group& sent);

    const duplicates::Groups& groups() const { return groups_; }
    const duplicates::Keepers& keepers() const { return keepers_; }
    const std::vector<Row>& rows() const { return rows_; }
    const Job<void>& search() const { return search_; }
    NativeLabel& summary() const { return *summary_; }
    NativeButton& trashAllButton() const { return *trashAll_; }
    NativeButton& checkAgainButton() const { return *checkAgain_; }
    NativeTableView& table() const { return *table_; }
    NativeTableScrollView& tableScroll() const { return *tableScroll_; }

    // The view of row `row`; none for a row that does not exist.
    QWidget* makeCell(int row);

private:
    class Model;
    void build();
    static Task<void> awaitCheck(QPointer<NativeDuplicatesController> self);

    NativeLibraryModel& model_;
    Services services_;
    std::unique_ptr<QWidget> window_;
    duplicates::Groups groups_;
    duplicates::Keepers keepers_;
    std::vector<Row> rows_;
    NativeTableView* table_ = nullptr;
    NativeTableScrollView* tableScroll_ = nullptr;
    Model* tableModel_ = nullptr;
    VisibleCellWidgets* cells_ = nullptr;
    NativeLabel* summary_ = nullptr;
    NativeButton* trashAll_ = nullptr;
    NativeButton* checkAgain_ = nullptr;
    Job<void> search_;
};

} // namespace zav
