// The board preparation: while one board is shown, the board of the other mode is built on the main
// thread in small steps with 2 ms pauses between them (its columns, their grouped rows, the
// presentations of the columns in view), then the spare cards are made, so switching modes is instant.
#include "pages/organize/NativeOrganizeController.h"

#include "controls/layout/NativeBoardScrollViews.h"
#include "controls/motion/LayoutMorph.h"
#include "model/NativeLibraryModel.h"
#include "pages/organize/NativePoolBoardView.h"
#include "pages/organize/NativePoolColumn.h"
#include "pages/organize/NativePoolSoundCell.h"
#include "pages/organize/PoolColumnRules.h"
#include "platform/MainQueue.h"
#include "platform/Task.h"
#include "search/NativeSearchRanking.h"

#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <unordered_set>

namespace zav {

namespace {

constexpr MainQueue::Seconds kPreparationPause{0.002};
constexpr std::size_t kRowsPerPause = 4096;

PoolBrowsingMode otherMode(PoolBrowsingMode mode) {
    return mode == PoolBrowsingMode::automatic ? PoolBrowsingMode::folders : PoolBrowsingMode::automatic;
}

} // namespace

void NativeOrganizeController::startPreparationIfNeeded() {
    if (!inWindow() || pageHidden()) {
        return;
    }
    const std::string signature = boardSignature();
    if (signature == preparationSignature_) {
        return;
    }
    preparationTask_.cancel();
    preparationSignature_ = signature;
    ++preparationsStarted_;
    preparationTask_ = spawn(mainQueue_, runPreparation(QPointer<NativeOrganizeController>(this), signature));
}

bool NativeOrganizeController::preparationChecksPass(const std::stop_token& stop, const std::string& signature,
                                                     PoolBrowsingMode other) {
    return !stop.stop_requested() && inWindow() && boardSignature() == signature && currentMode_ != other;
}

QSize NativeOrganizeController::boardContentSize(Arrangement& arrangement) const {
    // A hidden board is not laid out: it will fill the same host as the shown one.
    if (arrangement.scroll->isHidden() && boardHost_) {
        return boardHost_->size();
    }
    return arrangement.scroll->viewport()->size();
}

Task<void> NativeOrganizeController::runPreparation(QPointer<NativeOrganizeController> weak, std::string signature) {
    // A pause cut short by cancelling is no failure: the next check ends the task.
    const auto pause = [](MainQueue& queue) -> Task<void> {
        try {
            co_await sleepFor(queue, kPreparationPause);
        } catch (const CancellationError&) {
        }
    };
    // 1.
    co_await yieldNow();
    const std::stop_token stop = co_await currentStopToken();
    if (!weak || stop.stop_requested()) {
        co_return;
    }
    MainQueue& queue = weak->mainQueue_;
    NativeLibraryModel& model = weak->model_;
    if (weak->groupedSignature_ != signature) {
        weak->groupedSignature_ = signature;
        weak->groupedCache_.clear();
        weak->groupedFromModel_ = false;
    }

    // 2. The other mode's board keeps only the columns still wanted, in their order.
    const PoolBrowsingMode other = otherMode(model.poolBrowsingMode());
    Arrangement* board = &weak->arrangementForMode(other);
    // The hidden board stands where the shown one does, so its columns know what would be in view.
    if (board->scroll->isHidden() && weak->boardHost_) {
        board->scroll->setGeometry(weak->boardHost_->rect());
    }
    // A folders board waits for the folder tree, which a large library builds on the thread pool.
    if (other == PoolBrowsingMode::folders && model.builtFolderPoolIndex() == nullptr) {
        const Job<void> task = model.folderPoolIndexTask();
        if (task.isValid() && !task.isDone()) {
            try {
                co_await task;
            } catch (...) {
                // A build stopped because the library changed: the new signature prepares again.
            }
        }
        if (!weak || !weak->preparationChecksPass(stop, signature, other)) {
            co_return;
        }
        if (model.builtFolderPoolIndex() == nullptr) {
            weak->preparationSignature_.clear();
            co_return;
        }
    }
    const std::vector<std::string> ids = weak->columnIDs(other);
    {
        const std::unordered_set<std::string> wanted(ids.begin(), ids.end());
        std::vector<std::string> staying;
        for (const std::string& id : board->ids) {
            if (wanted.contains(id)) {
                staying.push_back(id);
            }
        }
        weak->applyColumnIDs(*board, staying);
    }

    // 3. Columns, one per pause.
    for (const std::string& id : ids) {
        if (!weak) {
            co_return;
        }
        if (board->byID.contains(id)) {
            continue;
        }
        if (!weak || !weak->preparationChecksPass(stop, signature, other)) {
            co_return;
        }
        std::unique_ptr<NativePoolColumn> column = weak->makeColumn(id, *board);
        NativePoolColumn* made = column.get();
        board->boards.push_back(made);
        board->ids.push_back(id);
        board->byID.emplace(id, std::move(column));
        board->columns->insertLane(made->view(), board->columns->lanes().size());
        const double height = std::max(0, weak->boardContentSize(*board).height());
        if (board->columns->viewportHeight() != height) {
            board->columns->setViewportHeight(height);
            board->columns->layoutLanes();
        }
        co_await pause(queue);
    }

    // 4. Final order.
    if (!weak || !weak->preparationChecksPass(stop, signature, other)) {
        co_return;
    }
    weak->applyColumnIDs(*board, ids);

    // 5. A search still running: the next layout pass starts again.
    const NativeSearchRows* results =
        model.query().empty() ? nullptr : model.interactiveResults(std::nullopt, true, false);
    if (!model.query().empty() && results == nullptr) {
        weak->preparationSignature_.clear();
        co_return;
    }

    // 6. Grouping. The worked-out pools of the whole library are the model's grouping itself, read in
    // place (it holds while the board's signature does), never copied in one turn.
    const Grouping* modelGrouping = nullptr;
    if (!weak->groupedCache_.contains(other)) {
        Grouping grouping;
        ++weak->groupingPasses_;
        if (other == PoolBrowsingMode::folders) {
            const std::vector<LibrarySnapshot::Item> searched =
                results != nullptr ? results->rows.items() : std::vector<LibrarySnapshot::Item>{};
            const std::vector<LibrarySnapshot::Item>& source = results != nullptr ? searched : model.items();
            std::size_t next = 0;
            while (next < source.size()) {
                next = groupByFolderUntilPause(source, next, grouping);
                if (next % kFolderGroupingSlice == 0) {
                    co_await pause(queue);
                    if (!weak || !weak->preparationChecksPass(stop, signature, other)) {
                        co_return;
                    }
                }
            }
        } else if (results != nullptr) {
            for (const auto& item : results->rows) {
                grouping[model.poolID(item)].push_back(item);
            }
        } else {
            if (model.soundIDsByPool() == nullptr) {
                const Job<void> task = model.poolGroupingTask();
                if (task.isValid() && !task.isDone()) {
                    try {
                        co_await task;
                    } catch (...) {
                        // A grouping that failed or was stopped gives no rows; the refresh fills them.
                    }
                }
            }
            if (!weak || stop.stop_requested() || weak->boardSignature() != signature ||
                weak->currentMode_ == PoolBrowsingMode::automatic) {
                co_return;
            }
            modelGrouping = model.soundIDsByPool();
            if (modelGrouping == nullptr) {
                co_return;
            }
        }
        if (modelGrouping == nullptr) {
            weak->groupedCache_[other] = std::move(grouping);
        }
    }

    // 7. Rows. The columns take their lists over (a library of 100,000 sounds is not copied again) or
    // copy them from the model's grouping; the cache lets go of this mode's grouping, since the board
    // now holds it. Handing out a large library pauses after every 4,096 sounds.
    Grouping grouped;
    if (modelGrouping == nullptr) {
        grouped = std::move(weak->groupedCache_[other]);
        weak->groupedCache_.erase(other);
    }
    static const std::vector<LibrarySnapshot::Item> kNoRows;
    std::size_t handedOut = 0;
    const std::vector<NativePoolColumn*> columns = board->boards;
    for (NativePoolColumn* column : columns) {
        if (column->preparingRows) {
            column->preparingRows = false;
            if (column->hasPresentation()) {
                column->refreshRows(column->rows());
            }
        }
        if (modelGrouping != nullptr) {
            const auto found = modelGrouping->find(column->pool());
            if (found == modelGrouping->end()) {
                column->refreshRows(kNoRows);
                continue;
            }
            handedOut += found->second.size();
            column->refreshRows(found->second);
        } else {
            const auto found = grouped.find(column->pool());
            if (found == grouped.end()) {
                column->refreshRows(kNoRows);
                continue;
            }
            handedOut += found->second.size();
            column->takeRows(std::move(found->second));
        }
        if (handedOut >= kRowsPerPause) {
            handedOut = 0;
            co_await pause(queue);
            if (!weak || !weak->preparationChecksPass(stop, signature, other)) {
                co_return;
            }
        }
    }
    board->renderSignature = signature;

    // 8. Layout.
    if (weak->root_) {
        layOutSubtree(*weak->root_);
    }
    {
        const double height = std::max(0, weak->boardContentSize(*board).height());
        if (board->columns->viewportHeight() != height) {
            board->columns->setViewportHeight(height);
            board->columns->layoutLanes();
        }
    }

    // 9. The columns in view, one per pause.
    const std::int64_t peaks = model.peaksRevision();
    const double minX = board->scroll->horizontalScrollBar()->value();
    const ColumnRange range =
        visibleColumnRange(minX, minX + weak->boardContentSize(*board).width(), board->boards.size(), board->ids.size());
    const std::vector<std::string> visible(board->ids.begin() + static_cast<std::ptrdiff_t>(range.first),
                                           board->ids.begin() + static_cast<std::ptrdiff_t>(range.end));
    for (const std::string& id : visible) {
        if (!weak || !weak->preparationChecksPass(stop, signature, other)) {
            co_return;
        }
        const auto found = board->byID.find(id);
        NativePoolColumn* column = found == board->byID.end() ? nullptr : found->second.get();
        if (column != nullptr) {
            column->ensurePresentation();
        }
        board->presented.insert(id);
        if (column != nullptr) {
            if (column->view().parentWidget() != board->columns) {
                board->columns->presentLane(column->view());
            }
            layOutSubtree(column->view());
            column->viewportDidLayout(true);
            layOutSubtree(column->view());
        }
        co_await pause(queue);
    }
    if (!weak) {
        co_return;
    }
    board->renderedPeaks = peaks;

    // 10. Spare cards, four at a time.
    bool more = prewarmPoolCards(4, queue);
    while (more) {
        co_await pause(queue);
        if (!weak || stop.stop_requested() || !weak->inWindow()) {
            co_return;
        }
        more = prewarmPoolCards(4, queue);
    }
}

} // namespace zav
