// Quick Voice in the list: the voice bar under the field, the two voice scopes' lists, keys and menus.
// The voice state and the generation are `QuickVoice`'s; this file joins it to the list and the card.

#include "quicksearch/NativeQuickSearchList.h"

#include "model/QuickSearchLog.h"
#include "platform/StoredCallback.h"
#include "quicksearch/NativeQuickSearchCard.h"
#include "quicksearch/NativeQuickTable.h"
#include "quicksearch/NativeQuickVoiceBar.h"
#include "quicksearch/QuickSearchModel.h"
#include "quicksearch/QuickVoiceScopes.h"

#include <QLineEdit>
#include <QMenu>
#include <QPointer>

#include <algorithm>

namespace zav {

// The list, the card and the library as Quick Voice reaches them; the halo, the panel's notice and
// height and Direct Drop through the list's hooks.
class NativeQuickSearchList::VoiceHost final : public QuickVoiceHost {
public:
    // The list owns this host through `voiceHost_`, and the host keeps a plain reference back, so
    // it must not be used once the list is gone.
    explicit VoiceHost(NativeQuickSearchList& search)
        : search_(search) {}

    // Null means either that the model has no `stateValue` hook or that the hook itself returned
    // null, so a reader must cope with a missing value.
    const nlohmann::json* stateValue(const std::string& key) const override {
        return search_.model_.stateValue ? search_.model_.stateValue(key) : nullptr;
    }
    void setStateValue(const std::string& key, const nlohmann::json& value) override {
        callStored(search_.model_.setStateValue, key, value);
    }
    const nlohmann::json* catalogPresets() const override { return search_.library_->catalogPresets(); }
    const std::vector<LibrarySnapshot::Item>& items() const override { return search_.library_->allSounds(); }
    std::string displayName(const LibrarySnapshot::Item& item) const override {
        return search_.library_->displayName(item);
    }
    // A missing folder passes on as an empty optional. Otherwise path and access are moved out of
    // the library's result together, so the access travels with the path it came with.
    std::optional<SourceFolder> openSourceFolder() override {
        auto folder = search_.library_->openSourceFolder();
        if (!folder) {
            return std::nullopt;
        }
        return SourceFolder{std::move(folder->path), std::move(folder->access)};
    }
    void beginActivity(const std::string& id, const std::string& title, int total) override {
        callStored(search_.model_.beginActivity, id, title, total);
    }
    void finishActivity(const std::string& id, const std::string& message, bool succeeded) override {
        callStored(search_.model_.finishActivity, id, message, succeeded);
    }
    void cancelActivity(const std::string& id) override {
        callStored(search_.model_.cancelActivity, id);
    }
    // The hook is told first, then the library plays, and the rows are refreshed last, so that the
    // refresh runs after the library has been asked to play.
    void playSound(const LibrarySnapshot::Item& take) override {
        search_.hooks_.playbackStarted();
        search_.library_->playSound(take);
        search_.refreshPlaybackStates();
    }

    void log(const std::string& text) override { QuickSearchLog::write(text); }
    void startDirectDrop(const std::vector<LibrarySnapshot::Item>& sounds) override {
        search_.hooks_.startDirectDrop(sounds);
    }
    void setHaloActive(bool active) override { search_.hooks_.setHaloActive(active); }
    void voiceBarChanged(const VoiceBarState& state) override {
        search_.voiceBar_->apply(state);
        search_.updateFooterHints();
    }
    void setVoiceBarShown(bool shown) override { search_.voiceBar_->setVisible(shown); }
    // Replaces the whole content with `takes`: counts and suggestions left over from an ordinary
    // search are cleared first, so the reload sees nothing but takes.
    void showTakes(const std::vector<LibrarySnapshot::Item>& takes,
                   const std::optional<std::string>& selected, const std::string& emptyText) override {
        QuickSearchContent& content = search_.content_;
        content.results = takes;
        content.matchCount.reset();
        content.similarCount.reset();
        content.closeMatch = true;
        content.isSuggesting = false;
        content.suggestions.clear();
        // The reload has to come before the selection below, because `selectRows` ignores rows
        // that the table's model does not have yet.
        search_.reloadList(fieldText());
        search_.card_.setEmptyText(QString::fromStdString(emptyText));
        // Outside the voice scope, as when generated voices are listed, the selection stays as the
        // reload left it.
        if (inVoiceScope()) {
            // The last take first and selected; without it nothing is selected.
            const auto found =
                selected
                    ? std::find_if(takes.begin(), takes.end(),
                                   [&](const LibrarySnapshot::Item& item) { return item.id == *selected; })
                    : takes.end();
            if (found != takes.end()) {
                // The position in `takes` serves directly as the table row, so no other row may
                // stand above the takes. If the selected id is the third take, row 2 is selected.
                search_.table_->selectRows({static_cast<int>(found - takes.begin())});
            } else {
                search_.table_->clearSelection();
            }
            search_.updateFooterHints();
        }
    }
    void updateNotice() override { search_.hooks_.updateNotice(); }
    void updateHeight() override { search_.hooks_.updateHeight(false); }
    void focusField() override {
        static_cast<QWidget&>(search_.card_.field()).setFocus(Qt::OtherFocusReason);
    }
    bool inVoiceScope() const override { return search_.inVoiceScope(); }
    std::string fieldText() const override {
        return static_cast<QLineEdit&>(search_.card_.field()).text().toStdString();
    }

private:
    NativeQuickSearchList& search_;
};

// Order matters here: `QuickVoice` is built on the host, so the host comes first. The host uses
// `voiceBar_` without a null check, so the bar must exist before the voice reports any bar state.
void NativeQuickSearchList::installQuickVoice() {
    voiceHost_ = std::make_unique<VoiceHost>(*this);
    voice_ = std::make_unique<QuickVoice>(*voiceHost_, queue());
    // Without a generator in the model, `voice_->generateVoice` keeps the value it was constructed
    // with.
    if (model_.generateVoice) {
        voice_->generateVoice = model_.generateVoice;
    }
    voiceBar_ = new NativeQuickVoiceBar();
    card_.setVoiceBar(voiceBar_);
    // The bar's callbacks hold this guarded pointer instead of `this`; it turns null when the list
    // is destroyed, and a late click then does nothing.
    QPointer<NativeQuickSearchList> self(this);
    voiceBar_->onTileClicked = [self](int tile) {
        if (self) {
            self->showTileMenu(tile);
        }
    };
    voiceBar_->onPresets = [self] {
        if (self) {
            self->showVoicePresets();
        }
    };
    voiceBar_->onGenerate = [self] {
        if (self) {
            self->handleVoiceCommand(QuickCommand::generateVoice);
        }
    };
}

// False also when no scope is set at all.
bool NativeQuickSearchList::inVoiceScope() const {
    return content_.scope && content_.scope->kind == QuickSearchScope::Kind::voice;
}

// Waiting autoplay is cancelled for both voice scopes before the list changes. Whatever is not the
// voice scope is treated as the generated voices list, so call this only while one of the two is
// open.
void NativeQuickSearchList::refreshVoiceScope(const std::string& trimmed) {
    autoplayTask_.cancel();
    if (inVoiceScope()) {
        voice_->showVoiceLine(trimmed);
        return;
    }
    // The symbols are read from the state on each refresh, so a changed voice symbol is picked up
    // the next time the list is refreshed.
    const auto symbols = NativePanelSymbols::fromState(
        model_.stateValue ? model_.stateValue(NativePanelSymbols::kStateKey) : nullptr);
    voice_->showGeneratedVoices(trimmed, symbols.voice);
}

// Returns true when the command was one of Quick Voice's and has been passed on, whatever came of
// it; false leaves the command to the caller.
bool NativeQuickSearchList::handleVoiceCommand(QuickCommand command) {
    // Read when the command runs, so generation gets the text as it stands in the field at that
    // moment.
    const auto fieldText = [this] { return static_cast<QLineEdit&>(card_.field()).text().toStdString(); };
    switch (command) {
    case QuickCommand::stepVoiceForward:
        voice_->stepVoiceSetting(1);
        return true;
    case QuickCommand::stepVoiceBack:
        voice_->stepVoiceSetting(-1);
        return true;
    case QuickCommand::nextTile:
        voice_->moveActiveTile(1);
        return true;
    case QuickCommand::previousTile:
        voice_->moveActiveTile(-1);
        return true;
    case QuickCommand::generateVoice:
        voice_->generateVoiceLine(fieldText(), false);
        return true;
    case QuickCommand::generateVoiceAndSend:
        voice_->generateVoiceLine(fieldText(), true);
        return true;
    default:
        return false;
    }
}

// Tiles are numbered 0 to 3; another number is dropped before it reaches the voice or the bar.
void NativeQuickSearchList::showTileMenu(int tile) {
    if (tile < 0 || tile > 3) {
        return;
    }
    const std::vector<VoiceMenuItem> items = voice_->tileClicked(tile);
    QWidget& view = voiceBar_->tile(tile);
    auto* menu = new QMenu(&view);
    // `popup` returns at once, so the menu cannot live on the stack. It deletes itself on closing,
    // or goes with its parent tile if that is destroyed first.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<NativeQuickSearchList> self(this);
    NativeQuickVoiceBar::fillMenu(*menu, items, [self](const VoiceMenuItem& item) {
        if (self) {
            self->voice_->chooseMenuItem(item);
        }
    });
    // The menu's top edge 4 above the tile's, hanging down over it.
    menu->popup(view.mapToGlobal(QPoint(0, -4)));
}

// Works like the tile menu, with the entries from `presetsMenu` and the position supplied by the
// bar. The choice arrives after this function has returned, hence the guarded pointer.
void NativeQuickSearchList::showVoicePresets() {
    auto* menu = new QMenu(&voiceBar_->presetsButton());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<NativeQuickSearchList> self(this);
    NativeQuickVoiceBar::fillMenu(*menu, voice_->presetsMenu(), [self](const VoiceMenuItem& item) {
        if (self) {
            self->voice_->chooseMenuItem(item);
        }
    });
    menu->popup(voiceBar_->presetsButton().mapToGlobal(voiceBar_->presetsMenuOrigin()));
}

} // namespace zav
