#pragma once

#include "storage/library/LibrarySnapshot.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class QAbstractScrollArea;

// One column of the Organize board: a pool, or a folder of the library ("folder:" and its path). The
// board drives it: it lays out its lane, gives it a presentation while the lane is in view, hands it
// the column's sounds and asks it to show the selection. Until the column's cards exist the
// presentation is a plain card with the pool's name and how many sounds it holds. Main thread only.
namespace zav {

class NativeLabel;
class NativeLibraryModel;
class NativeSurface;

class NativePoolColumn final : public QObject {
    Q_OBJECT

public:
    NativePoolColumn(NativeLibraryModel& model, std::string pool, QObject* parent = nullptr);
    ~NativePoolColumn() override;

    const std::string& pool() const { return pool_; }

    // The column's lane, made on the first call; it lives as long as the column.
    QWidget& view();
    bool isViewLoaded() const { return !lane_.isNull(); }

    // The column's sounds in board order, as last given.
    const std::vector<LibrarySnapshot::Item>& rows() const { return rows_; }
    bool hasPresentation() const { return !presentation_.isNull(); }
    // How many presentations the column has made (each one is built anew).
    std::size_t presentationsMade() const { return presentationsMade_; }
    // How many times the rows were drawn into the presentation.
    std::size_t rowRenders() const { return rowRenders_; }

    // Builds the presentation inside the lane when it has none.
    void ensurePresentation();
    // true: as `ensurePresentation`. false: gives the presentation up, unless the column is the source
    // of a running drag or the window's focus lies inside the lane.
    void setPresented(bool presented);
    // The board laid the column's viewport out: the first time the rows are filled in.
    void viewportDidLayout(bool force);
    // Shows the model's selection.
    void applySelection();
    // Takes `rows` as the column's sounds and shows them; without rows, shows the current ones again.
    void refreshRows(const std::vector<LibrarySnapshot::Item>& rows);
    void refreshRows();
    // Redraws the visible rows after new waveforms arrived.
    void reloadVisibleRows();

    // The column's text as shown now: the sound count, "Preparing sounds…" or "Loading sounds…".
    QString detailText() const;

    bool preparingRows = false;   // the board preparation has not filled the column yet
    bool announcesLoading = false; // the first column of a board that had none announces its loading
    bool draggingSource = false;   // a drag from the column runs
    std::function<void()> onSelectionChanged;
    std::function<void()> onInteractionEnded;
    QPointer<QAbstractScrollArea> horizontalScrollTarget;

private:
    void render();

    NativeLibraryModel& model_;
    std::string pool_;
    std::vector<LibrarySnapshot::Item> rows_;
    bool rowsFilled_ = false;
    std::size_t selectedCount_ = 0;
    QPointer<QWidget> lane_;
    QPointer<NativeSurface> presentation_;
    QPointer<NativeLabel> title_;
    QPointer<NativeLabel> detail_;
    std::size_t presentationsMade_ = 0;
    std::size_t rowRenders_ = 0;
};

} // namespace zav
