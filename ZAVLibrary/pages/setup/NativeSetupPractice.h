#pragma once

#include "design/NativeSurface.h"
#include "model/NativeLibraryModel.h"
#include "pages/setup/PracticeSounds.h"
#include "platform/MainQueue.h"
#include "quicksearch/NativeQuickSearchPanel.h"
#include "quicksearch/NativeQuickTable.h"
#include "search/NativeQueryInterpretation.h"
#include "search/NativeSearchConfiguration.h"
#include "search/NativeSearchEntry.h"
#include "storage/library/LibrarySnapshot.h"

#include <QAbstractTableModel>
#include <QObject>
#include <QPointer>
#include <QTableView>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// The practice quick search of first-run setup: a card with a search field, a list of the practice
// sounds shipped with the application, a Play button and a status line. It searches by name with the
// library's own search engine through a private library model whose state lives in a private temporary
// folder, so the person's library and settings never change, and it plays through that model's preview
// engine. The card sits on the setup's practice page or, once the shortcut is pressed, in a floating
// "Practice Quick search" panel. Main thread only.
namespace zav {

class NativeButton;
class NativeLabel;
class NativeSearchField;
class NativeTableScrollView;

// The practice list: Return and Space play (`onPlay`); every other key goes to the table.
class NativeSetupPracticeTable final : public QTableView {
    Q_OBJECT

public:
    explicit NativeSetupPracticeTable(QWidget* parent = nullptr);
    std::function<void()> onPlay;
    // The painted cell of a row, made when the row is first drawn (none before).
    std::map<int, NativeQuickCell>& cells() { return cells_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::map<int, NativeQuickCell> cells_;
};

class NativeSetupPractice final : public QObject {
    Q_OBJECT

public:
    // `resources`: the practice folder (none: no practice sounds). `services`: what the private model
    // stands on.
    NativeSetupPractice(MainQueue& queue, NativeLibraryModel::Services services,
                        std::optional<std::filesystem::path> resources = practiceResourcesFolder());
    ~NativeSetupPractice() override;

    // The card; the setup or the panel places it, and the practice deletes it when it goes.
    QWidget& view() const;
    NativeSearchField& field() const { return *field_; }
    NativeSetupPracticeTable& table() const { return *table_; }
    NativeTableScrollView& tableScroll() const { return *scroll_; }
    NativeLabel& status() const { return *status_; }
    NativeButton& playButton() const { return *playButton_; }
    NativeLibraryModel& searchModel() const { return *searchModel_; }
    const std::filesystem::path& directory() const { return directory_; }
    const std::optional<std::filesystem::path>& resources() const { return resources_; }
    const std::vector<NativeSearchEntry>& entries() const { return entries_; }
    const std::unordered_map<std::string, PeakSnapshot>& peaks() const { return peaks_; }
    const std::vector<LibrarySnapshot::Item>& rows() const { return rows_; }
    NativeQuickSearchPanel* panel() const { return panel_.data(); }
    bool isDisposed() const { return disposed_; }
    bool isPlaying() const;
    std::optional<int> selectedRow() const;

    // Lists the sounds matching `text` by name (every sound, in file order, for a blank text).
    void search(const QString& text);
    // Plays the selected sound, or stops it when it plays.
    void play();
    void stopPlayback();
    // Opens the floating practice panel, centred on `setupView`'s window.
    void showPanel(QWidget& setupView);
    void closePanel();
    // Once only: closes everything, shuts the private model down and deletes its folder.
    void dispose();

private:
    class Rows;
    void build();
    void loadSounds();
    void updateRowStates();
    void moveSelection(int step);
    void selectRow(int row);
    bool filterFieldKey(QKeyEvent& event);
    bool eventFilter(QObject* watched, QEvent* event) override;

    MainQueue& queue_;
    QPointer<NativeSurface> view_;
    NativeSearchField* field_ = nullptr;
    NativeSetupPracticeTable* table_ = nullptr;
    NativeTableScrollView* scroll_ = nullptr;
    Rows* model_ = nullptr;
    NativeLabel* status_ = nullptr;
    NativeButton* playButton_ = nullptr;
    std::shared_ptr<NativeLibraryModel> searchModel_;
    std::filesystem::path directory_;
    std::optional<std::filesystem::path> resources_;
    // Read once: the private model's name search and the catalogue's translation rules.
    NativeSearchConfiguration configuration_;
    std::vector<NativeSearchTranslationRule> translationRules_;
    std::vector<NativeSearchEntry> entries_;
    std::unordered_map<std::string, PeakSnapshot> peaks_;
    std::unordered_map<std::string, double> durations_;
    std::vector<LibrarySnapshot::Item> rows_;
    bool player_ = false;
    TimerHandle playerTask_;
    QPointer<NativeQuickSearchPanel> panel_;
    bool disposed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace zav
