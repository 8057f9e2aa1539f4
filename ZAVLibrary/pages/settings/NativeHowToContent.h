#pragma once

#include "settings/HelpCatalog.h"

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The how-to page: the catalogued actions as topic cards of feature rows, filtered by the window's
// header search and a Topic menu, with a count of what shows. Built once from the catalogue; filtering
// changes only visibility, labels and the grid's list. Main thread only.
namespace zav {

class NativeContentScrollView;
class NativeHelpFeatureRow;
class NativeHelpSeparator;
class NativeLabel;
class NativePopup;
class NativeStackView;

using HelpActionHandler = std::function<void(const QString& featureName)>;

// One topic: a header with the group's symbol, name and the count of rows shown, then its rows with a
// hairline before each.
class NativeHelpGroupCard final : public QWidget {
public:
    NativeHelpGroupCard(const NativeHelpGroup& group, const HelpActionHandler& onAction, QWidget* parent = nullptr);

    const std::string& id() const { return group_.id; }
    const std::string& name() const { return group_.name; }
    const std::string& groupSymbol() const { return group_.groupSymbol; }
    const std::vector<NativeHelpFeatureRow*>& rows() const { return rows_; }
    const std::vector<NativeHelpSeparator*>& separators() const { return separators_; }
    NativeLabel& count() const { return *count_; }
    int visibleCount() const { return visibleCount_; }

    // Shows the rows whose text contains the trimmed `query` (ignoring case); the number left visible.
    int applyQuery(std::string_view query);

private:
    NativeHelpGroup group_;
    std::vector<std::string> foldedTexts_;
    std::vector<NativeHelpFeatureRow*> rows_;
    std::vector<NativeHelpSeparator*> separators_;
    NativeLabel* count_ = nullptr;
    int visibleCount_ = 0;
};

// A card for a group, or none when it has no id, name or features.
std::unique_ptr<NativeHelpGroupCard> makeHelpGroupCard(const NativeHelpGroup& group, const HelpActionHandler& onAction);

// The cards shown, one column as wide as the grid. A new list reflows it; the same list does nothing.
class NativeHelpGrid final : public QWidget {
public:
    explicit NativeHelpGrid(QWidget* parent = nullptr);

    // Keeps the shown cards out of sight for its lifetime, so that changes inside them are laid out once.
    class Hold {
    public:
        explicit Hold(NativeHelpGrid& grid);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        NativeHelpGrid& grid_;
        bool hidden_;
    };

    void setCards(const std::vector<QWidget*>& cards);
    const std::vector<QWidget*>& cards() const { return cards_; }
    int columnCount() const { return columnCount_; }
    int reflows() const { return reflows_; }

private:
    void reflow();

    std::vector<QWidget*> cards_;
    NativeStackView* column_ = nullptr;
    QWidget* shelf_; // hidden holder of the cards not shown
    int columnCount_ = 1;
    int reflows_ = 0;
};

class NativeHowToContent final : public QWidget {
public:
    NativeHowToContent(const nlohmann::json& catalog, HelpActionHandler onAction, QWidget* parent = nullptr);
    ~NativeHowToContent() override;

    // Filters the page for the header search text (trimmed here).
    void applyQuery(const QString& query);
    // Turns on or off the action buttons that work on the selected sound; off, their tip says why.
    void setSoundActionsAvailable(bool available);

    NativePopup& topic() const { return *topic_; }
    const std::vector<NativeHelpGroupCard*>& cards() const { return cards_; }
    NativeHelpGrid& grid() const { return *grid_; }
    NativeLabel& summary() const { return *summary_; }
    NativeLabel& emptyDetail() const { return *emptyDetail_; }
    QWidget* empty() const { return empty_; }
    const QString& query() const { return query_; }
    int visibleCount() const { return visibleCount_; }
    int filterPasses() const { return filterPasses_; }

private:
    QWidget& emptyCard();

    NativePopup* topic_ = nullptr;
    std::vector<NativeHelpGroupCard*> cards_;
    NativeHelpGrid* grid_ = nullptr;
    NativeLabel* summary_ = nullptr;
    NativeLabel* emptyDetail_ = nullptr;
    QWidget* empty_ = nullptr;
    QString query_;
    std::optional<std::string> lastSignature_;
    int visibleCount_ = 0;
    int filterPasses_ = 0;
};

} // namespace zav
