#pragma once

#include <nlohmann/json.hpp>

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QMenu;

// Editing the pools of the board: a pool's header menu, the "Edit pool" dialog with its name field and
// colour well, the delete confirmation and the New pool prompt. The sidebar's pool commands use the same
// dialogs. Names and colours go to the state key "zavlib:pooledits"; creating and deleting go through the
// model's pool operations. Main thread only.
namespace zav {

class AddToProjectPrompts;
class NativeAlert;
class NativeLibraryModel;

// How the board asks the person; each unset member falls back to the application's own dialogs.
struct PoolBoardPrompts {
    std::function<int(const NativeAlert&)> present;
    std::function<std::optional<QString>(const QString& message)> promptForText;
    // Opens the colour chooser on `initial`; none when cancelled.
    std::function<std::optional<QColor>(const QColor& initial, QWidget* parent)> chooseColour;
    std::shared_ptr<AddToProjectPrompts> addToProject;

    int presentAlert(const NativeAlert& alert) const;
    // The prompt's answer (trimmed), none when cancelled.
    std::optional<QString> askText(const QString& message) const;
    std::optional<QColor> askColour(const QColor& initial, QWidget* parent) const;
    AddToProjectPrompts& projectPrompts() const;
};

// "#rrggbb" of `colour` in sRGB, each component × 255 cut toward zero; components outside sRGB are
// brought to its edge, and a colour that cannot be read as sRGB gives the accent colour's text.
QString hexColourText(const QColor& colour);
// The desktop's accent colour, opaque.
QColor systemAccentColour();

// "zavlib:pooledits" as a dictionary: any other shape, or no value, is an empty one.
nlohmann::json storedPoolEdits(const nlohmann::json* value);

enum class PoolEditChoice { save, cancel, reset };

// The edit dialog's answer applied to the edits: Save gives the pool "name" (as typed) and "color",
// unless the name is blank (spaces and tabs only); Reset removes both. Other keys of the pool's entry
// (a suggested pool's "description") stay. True when the edits are to be stored.
bool applyPoolEdit(nlohmann::json& edits, const std::string& poolID, PoolEditChoice choice, const QString& name,
                   const QColor& colour);

// The delete confirmation's texts for a pool named `name` holding `count` sounds; `miscName` names the
// catch-all pool the sounds move to.
QString deletePoolMessage(const std::string& name);
QString deletePoolInformativeText(std::size_t count, const std::string& miscName);

// The "Edit pool" dialog for `poolID` (nothing for a folder column).
void editPool(NativeLibraryModel& model, const std::string& poolID, const PoolBoardPrompts& prompts);
// Asks before deleting `poolID` and deletes it on "Delete pool" (nothing for "misc"). True when deleted.
bool confirmDeletePool(NativeLibraryModel& model, const std::string& poolID, const PoolBoardPrompts& prompts);
// Asks for a name ("New pool") and creates a custom pool with it.
void newPoolFromPrompt(NativeLibraryModel& model, const PoolBoardPrompts& prompts);

// The pool's header menu, titled with its name now: "Rename and color…", "New pool…", a separator and
// "Delete pool…" (disabled for "misc"). Each item runs its closure.
struct PoolMenuActions {
    std::function<void()> edit;
    std::function<void()> newPool;
    std::function<void()> remove;
};
std::unique_ptr<QMenu> makePoolMenu(const QString& poolName, const std::string& poolID, PoolMenuActions actions,
                                    QWidget* parent = nullptr);

// The menus' common look: the 13-point system font and a width of at least 240.
void stylePoolBoardMenu(QMenu& menu);

// The edit dialog's colour well: a rounded swatch of its colour; a click opens the colour chooser.
class NativePoolColourWell final : public QWidget {
    Q_OBJECT

public:
    explicit NativePoolColourWell(QColor colour, std::function<std::optional<QColor>(const QColor&, QWidget*)> choose,
                                  QWidget* parent = nullptr);

    const QColor& colour() const { return colour_; }
    void setColour(const QColor& colour);
    // Opens the chooser as a click does.
    void choose();

    std::function<void(const QColor&)> onChange;

    QSize sizeHint() const override { return {44, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QColor colour_;
    std::function<std::optional<QColor>(const QColor&, QWidget*)> choose_;
};

} // namespace zav
