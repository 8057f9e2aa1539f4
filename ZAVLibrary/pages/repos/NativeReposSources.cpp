// The Sources workspace: the catalogue's built-in sound sources and the user's own repository links
// (kept in the state under `zavlib:myrepos`), each a row that opens its website.
#include "pages/repos/NativeReposController.h"

#include "controls/buttons/NativeButton.h"
#include "controls/layout/LayoutKit.h"
#include "controls/layout/NativeStackView.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"
#include "pages/repos/NativeRepoCells.h"
#include "platform/Uuid.h"
#include "repository/FreesoundQuery.h"

#include <QDesktopServices>
#include <QUrl>

namespace zav {
namespace {

// A row of the sources list: one line high whatever its width, so that a long list is measured once per
// row and not again for every width it is offered.
class ReposSourceRow final : public QWidget {
public:
    ReposSourceRow() {
        setObjectName(QStringLiteral("repositorySourceRow"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // QWidget's own version asks the layout, which could say yes because of its contents;
    // answering no here keeps the layout from asking for a height per width.
    bool hasHeightForWidth() const override { return false; }
};

} // namespace

// Turns the catalogue's list and the user's list into rows, and rebuilds the widgets only when one
// of the two has changed since the last build.
void NativeReposController::rebuildSources() {
    if (sources_ == nullptr) {
        return;
    }
    const nlohmann::json& catalog = model_.catalog();
    // A catalogue that is not an object, or has no repositories entry, ends up as a null pointer
    // for repoSourceList.
    const auto repositories = catalog.is_object() ? catalog.find("repositories") : catalog.end();
    nlohmann::json builtIn = repoSourceList(repositories != catalog.end() ? &*repositories : nullptr);
    nlohmann::json user = repoSourceList(model_.stateValue(kRepositoryLinksKey));
    // The comparison is by JSON content, so a refresh with equal lists keeps the existing row
    // widgets. The controls are still updated, since they may depend on other state.
    if (sourcesSignature_ && sourcesSignature_->first == builtIn && sourcesSignature_->second == user) {
        updateControls();
        return;
    }
    ++sourceRebuilds_;
    sourceRows_ = repoSourceRows(builtIn, user);
    // The lists are moved into the signature, so this has to come after repoSourceRows has read
    // them.
    sourcesSignature_.emplace(std::move(builtIn), std::move(user));
    // Built while hidden, so the list is measured once rather than once per row.
    const bool shown = !sources_->isHidden();
    sources_->hide();
    for (QWidget* row : sources_->arrangedViews()) {
        // Detaching takes the row out of the list at once, while deleteLater puts off its
        // destruction until control is back in the event loop. A button in the row whose click
        // handler is still running is therefore not deleted under it.
        row->setParent(nullptr);
        row->deleteLater();
    }
    for (const RepoSourceRow& row : sourceRows_) {
        addSourceRow(row);
    }
    // Restores the earlier state, so a list that was hidden before the rebuild stays hidden.
    sources_->setVisible(shown);
    sourceCount_->setText(QString::fromStdString(repoSourceCountText(sourceRows_.size())));
    sourceCount_->updateGeometry();
    updateControls();
}

void NativeReposController::addSourceRow(const RepoSourceRow& row) {
    QPointer<NativeReposController> weak(this);
    const QString name = QString::fromStdString(row.name);
    // The handler keeps its own copy of the address, as sourceRows_ is replaced by the next
    // rebuild.
    const std::string url = row.url;
    auto* title = new NativeButton(name, QString::fromStdString(row.symbol), [weak, url] {
        if (weak) {
            weak->openSource(url);
        }
    });
    title->setTreatment(ButtonTreatment::navigation);
    title->setHelp(name + QLatin1Char('\n') + QString::fromStdString(url));
    title->setAccessibleName(name);
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Lets the title shrink below its natural width, which the fixed accessory beside it relies on
    // in a narrow pane.
    title->setMinimumWidth(0);
    QWidget* accessory = nullptr;
    // A row that carries a record can be removed and gets a button holding a copy of that record;
    // a row without one shows its licence text in the same place.
    if (row.record) {
        auto* remove = new NativeButton(QString(), QStringLiteral("minus.circle"), [weak, record = *row.record] {
            if (weak) {
                weak->removeRepository(record);
            }
        });
        remove->setHelp(QStringLiteral("Remove repository"));
        remove->setAccessibleName(QStringLiteral("Remove repository"));
        accessory = remove;
    } else {
        auto* licence = new NativeLabel(QString::fromStdString(row.license));
        licence->setFont(fontForTextStyle(TextStyle::caption1));
        licence->setTextColour(NativePalette::textSecondary());
        licence->setMaximumNumberOfLines(1);
        accessory = licence;
    }
    // The accessory keeps its width; a long title is cut first.
    accessory->setSizePolicy(QSizePolicy::Fixed, accessory->sizePolicy().verticalPolicy());
    accessory->setMinimumWidth(accessory->sizeHint().width());
    auto* stack = new NativeStackView(Qt::Horizontal);
    stack->setSpacing(12);
    stack->setStackAlignment(StackAlignment::center);
    stack->setEdgeInsets(QMargins(0, 0, 12, 0));
    stack->addArrangedView(*title);
    // The flexible gap takes up the spare width and pushes the accessory to the far end of the
    // row.
    stack->addArrangedView(*new NativeFlexibleGap());
    stack->addArrangedView(*accessory);
    // The well draws behind the row and lets clicks through to it.
    auto* container = new ReposSourceRow();
    pinToEdges(*new NativeSourceRowWell(), *container, 0);
    pinToEdges(*stack, *container, 0);
    sources_->addArrangedView(*container);
    sources_->setMatchesStackWidth(*container, true);
}

void NativeReposController::openSource(const std::string& url) {
    // An address that webLink turns down opens nothing. Otherwise the link it returns is used, not
    // the text passed in, and an openURL hook takes the place of the desktop's handler.
    const std::optional<std::string> link = webLink(url);
    if (!link) {
        return;
    }
    if (hooks_.openURL) {
        hooks_.openURL(*link);
    } else {
        QDesktopServices::openUrl(QUrl(QString::fromStdString(*link)));
    }
}

void NativeReposController::addRepository() {
    const QPointer<NativeReposController> alive(this);
    const std::optional<QString> name = promptForText(QStringLiteral("Repository name"), QString());
    // The page may be destroyed while the prompt is open, so alive is tested before any member is
    // used again, here and after the second prompt. A cancelled prompt or an empty name ends
    // without a change.
    if (!alive || !name || name->isEmpty()) {
        return;
    }
    const std::optional<QString> url = promptForText(QStringLiteral("Repository URL"), QStringLiteral("https://"));
    if (!alive || !url) {
        return;
    }
    std::optional<nlohmann::json> record = newRepositoryRecord(name->toStdString(), url->toStdString(), newUuidText());
    if (!record) {
        return;
    }
    // The list is read after both prompts have closed, so a link stored while they were open is
    // not overwritten.
    nlohmann::json list = repoSourceList(model_.stateValue(kRepositoryLinksKey));
    list.push_back(std::move(*record));
    model_.setStateValue(kRepositoryLinksKey, std::move(list));
    refresh(false);
}

void NativeReposController::removeRepository(const nlohmann::json& record) {
    // The record is taken out of the list as stored now, not out of the rows on screen, and the
    // whole list is written back before the refresh reads it.
    model_.setStateValue(kRepositoryLinksKey,
                         withoutRepository(repoSourceList(model_.stateValue(kRepositoryLinksKey)), record));
    refresh(false);
}

} // namespace zav
