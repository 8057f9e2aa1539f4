#include "shell/BackgroundMode.h"

#include "controls/NativeChoiceMenu.h"
#include "controls/NativeCommandMenu.h"
#include "controls/NativeInlineDialog.h"
#include "model/NativeLibraryModel.h"
#include "shell/NativeWindowController.h"
#include "shell/ShellPrompts.h"

#include <QApplication>
#include <QWidget>

#include <charconv>
#include <malloc.h>

namespace zav {
namespace {

std::optional<std::uint32_t> unsignedNumber(std::string_view text) {
    std::uint32_t value = 0;
    if (text.empty()) {
        return std::nullopt;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

struct KeyName {
    std::uint32_t code;
    const char* name;
    std::uint32_t keysym;
};

// The key codes of the original keyboard table, their names and the X11 key symbols they stand for.
const std::vector<KeyName>& keyTable() {
    static const std::vector<KeyName> table = {
        {0, "A", 'a'},          {1, "S", 's'},         {2, "D", 'd'},
        {3, "F", 'f'},          {4, "H", 'h'},         {5, "G", 'g'},
        {6, "Z", 'z'},          {7, "X", 'x'},         {8, "C", 'c'},
        {9, "V", 'v'},          {11, "B", 'b'},        {12, "Q", 'q'},
        {13, "W", 'w'},         {14, "E", 'e'},        {15, "R", 'r'},
        {16, "Y", 'y'},         {17, "T", 't'},        {18, "1", '1'},
        {19, "2", '2'},         {20, "3", '3'},        {21, "4", '4'},
        {22, "6", '6'},         {23, "5", '5'},        {24, "=", '='},
        {25, "9", '9'},         {26, "7", '7'},        {27, "-", '-'},
        {28, "8", '8'},         {29, "0", '0'},        {30, "]", ']'},
        {31, "O", 'o'},         {32, "U", 'u'},        {33, "[", '['},
        {34, "I", 'i'},         {35, "P", 'p'},        {36, "Return", 0xff0d},
        {37, "L", 'l'},         {38, "J", 'j'},        {39, "'", '\''},
        {40, "K", 'k'},         {41, ";", ';'},        {42, "\\", '\\'},
        {43, ",", ','},         {44, "/", '/'},        {45, "N", 'n'},
        {46, "M", 'm'},         {47, ".", '.'},        {48, "Tab", 0xff09},
        {49, "Space", ' '},     {50, "`", '`'},        {51, "Backspace", 0xff08},
        {53, "Escape", 0xff1b}, {96, "F5", 0xffc2},    {97, "F6", 0xffc3},
        {98, "F7", 0xffc4},     {99, "F3", 0xffc0},    {100, "F8", 0xffc5},
        {101, "F9", 0xffc6},    {103, "F11", 0xffc8},  {109, "F10", 0xffc7},
        {111, "F12", 0xffc9},   {118, "F4", 0xffc1},   {120, "F2", 0xffbf},
        {122, "F1", 0xffbe},    {123, "Left", 0xff51}, {124, "Right", 0xff53},
        {125, "Down", 0xff54},  {126, "Up", 0xff52},
    };
    return table;
}

const KeyName* keyEntry(std::uint32_t code) {
    for (const KeyName& entry : keyTable()) {
        if (entry.code == code) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

NativeHotKey NativeHotKey::fromState(const nlohmann::json& state) {
    const auto found = state.is_object() ? state.find("native:quick-search-shortcut") : state.end();
    if (!state.is_object() || found == state.end() || !found->is_string()) {
        return optionSpace();
    }
    const std::string text = found->get<std::string>();
    const auto colon = text.find(':');
    if (colon == std::string::npos) {
        return optionSpace();
    }
    const auto code = unsignedNumber(std::string_view(text).substr(0, colon));
    const auto modifiers = unsignedNumber(std::string_view(text).substr(colon + 1));
    if (!code || !modifiers) {
        return optionSpace();
    }
    return {*code, *modifiers};
}

std::string NativeHotKey::stateValue() const {
    return std::to_string(keyCode) + ":" + std::to_string(modifiers);
}

QString NativeHotKey::modifierSymbols() const {
    QString text;
    if (modifiers & kControl) {
        text += QStringLiteral("Ctrl+");
    }
    if (modifiers & kOption) {
        text += QStringLiteral("Alt+");
    }
    if (modifiers & kShift) {
        text += QStringLiteral("Shift+");
    }
    if (modifiers & kCommand) {
        text += QStringLiteral("Super+");
    }
    return text;
}

QString NativeHotKey::keyName() const {
    if (const KeyName* entry = keyEntry(keyCode)) {
        return QString::fromUtf8(entry->name);
    }
    return QStringLiteral("Key %1").arg(keyCode);
}

std::uint32_t NativeHotKey::keySymbol() const {
    const KeyName* entry = keyEntry(keyCode);
    return entry ? entry->keysym : 0;
}

// ---- The policy -------------------------------------------------------------------------------------

namespace NativeBackgroundPolicy {

namespace {
bool positiveConsent(const nlohmann::json& state) {
    const auto found = state.find("native:background-consent");
    return found != state.end() && found->is_number_integer() && found->get<std::int64_t>() > 0;
}
} // namespace

bool keepsRunning(const nlohmann::json& state) {
    if (!state.is_object() || !positiveConsent(state)) {
        return false;
    }
    const auto found = state.find("native:keep-running");
    return found != state.end() && found->is_boolean() && found->get<bool>();
}

bool shouldAskBeforeQuit(const nlohmann::json& state) {
    if (!state.is_object()) {
        return true;
    }
    const auto seen = state.find("native:background-prompt-seen");
    return !positiveConsent(state) && !(seen != state.end() && seen->is_boolean() && seen->get<bool>());
}

std::optional<Failure> setKeepRunning(bool on, NativeLibraryModel& model, LoginItem& loginItem) {
    model.setStateValue("native:keep-running", on);
    model.setStateValue("native:background-consent", 1);
    model.setStateValue("native:background-login-v1", true);
    return loginItem.setEnabled(on);
}

} // namespace NativeBackgroundPolicy

// ---- The window's side ------------------------------------------------------------------------------

BackgroundMode::BackgroundMode(NativeWindowController& window, BackgroundServices services)
    : window_(&window)
    , services_(std::move(services)) {
    otherWindowVisible = [this] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && window_ && top != &window_->window() && top->isWindow() &&
                !(top->windowFlags() & Qt::Popup) && !top->inherits("QMenu")) {
                return true;
            }
        }
        return false;
    };
    hideApplication = [] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->isWindow()) {
                top->hide();
            }
        }
    };
}

BackgroundMode::~BackgroundMode() = default;

bool BackgroundMode::isQuickSearchEnabled() const {
    if (!window_) {
        return false;
    }
    const nlohmann::json* value = window_->model().stateValue("native:quick-search");
    return !(value && value->is_boolean()) || value->get<bool>();
}

QuickSearchPanel& BackgroundMode::quickSearch() {
    if (!quickSearch_) {
        quickSearch_ = services_.makeQuickSearch(window_->model());
    }
    return *quickSearch_;
}

StatusItem& BackgroundMode::statusItem() {
    if (!statusItem_) {
        QPointer<NativeWindowController> window = window_;
        statusItem_ = services_.makeStatusItem(
            [this, window] {
                if (window) {
                    quickSearch().show();
                }
            },
            [this, window] {
                if (window) {
                    showWorkspace();
                }
            },
            [this]() -> std::optional<NativeHotKey> {
                return quickSearch_ ? quickSearch_->registration().active() : std::nullopt;
            });
    }
    return *statusItem_;
}

void BackgroundMode::quitOrContinueInBackground(const std::function<void()>& terminate,
                                                const std::function<void()>& activate) {
    if (!window_) {
        terminate();
        return;
    }
    NativeLibraryModel& model = window_->model();
    if (NativeBackgroundPolicy::shouldAskBeforeQuit(model.state())) {
        model.setStateValue("native:background-prompt-seen", true);
        NativeAlert alert;
        alert.messageText = QStringLiteral("Keep quick search ready in the background?");
        alert.informativeText = QStringLiteral(
            "Ctrl+Q and closing the window will leave an icon in the tray, and the app will open at login "
            "without a window, so Quick search is always ready. Previews stop. If your desktop asks, allow "
            "it in its startup applications. You can change this in Settings.");
        alert.addButton(QStringLiteral("Continue in Background"));
        alert.addButton(QStringLiteral("Quit Completely"));
        alert.addButton(QStringLiteral("Cancel"));
        const int response = shellPrompts().present(alert);
        if (!window_) {
            return;
        }
        if (response == alertResponse(0) || response == alertResponse(1)) {
            const bool keep = response == alertResponse(0);
            if (auto failure = NativeBackgroundPolicy::setKeepRunning(keep, model, loginItem())) {
                shellPrompts().presentError(*failure);
            }
            registerQuickSearchHotKey();
            if (!keep) {
                terminate();
                return;
            }
        } else {
            return;
        }
    }
    if (!NativeBackgroundPolicy::keepsRunning(model.state())) {
        terminate();
    } else if (!continueInBackground()) {
        activate();
    }
}

bool BackgroundMode::continueInBackground() {
    if (!window_ || QApplication::activeModalWidget() || NativeInlineDialog::current()) {
        return false;
    }
    NativeLibraryModel& model = window_->model();
    model.stopPlayback();
    model.setTransportSuspended(true);
    if (closeSetupPractice) {
        closeSetupPractice();
    }
    if (quickSearch_) {
        quickSearch_->close("closed");
    }
    NativeChoiceMenu::dismissCurrent(false);
    NativeCommandMenu::dismissCurrent(false);
    statusItem().setVisible(true);
    hideApplication();
    malloc_trim(0);
    return true;
}

void BackgroundMode::showWorkspace() {
    if (!window_) {
        return;
    }
    window_->model().setTransportSuspended(false);
    NativeWorkspaceWindow& window = window_->window();
    if (window.isMinimized()) {
        window.showNormal();
    } else {
        window.show();
        window.raise();
    }
    window.activateWindow();
}

void BackgroundMode::windowWillClose() {
    if (!window_) {
        return;
    }
    NativeLibraryModel& model = window_->model();
    model.stopPlayback();
    if (closeSetupPractice) {
        closeSetupPractice();
    }
    if (quickSearch_) {
        quickSearch_->close("closed");
    }
    model.setTransportSuspended(!otherWindowVisible());
}

void BackgroundMode::registerQuickSearchHotKey() {
    if (!window_ || window_->isShuttingDown()) {
        return;
    }
    problem_.reset();
    NativeLibraryModel& model = window_->model();
    if (isQuickSearchEnabled()) {
        const NativeHotKey chosen = NativeHotKey::fromState(model.state());
        if (!quickSearch().registration().registerHotKey(chosen)) {
            const std::optional<std::string> unavailable = quickSearch().registration().unavailableReason();
            std::optional<NativeHotKey> fallback;
            if (!unavailable) {
                for (const NativeHotKey& candidate :
                     {NativeHotKey::optionSpace(), NativeHotKey::controlOptionSpace()}) {
                    if (candidate == chosen) {
                        continue;
                    }
                    if (quickSearch().registration().registerHotKey(candidate)) {
                        fallback = candidate;
                        break;
                    }
                }
            }
            if (unavailable) {
                problem_ = QString::fromStdString(*unavailable);
            } else if (fallback) {
                problem_ = chosen.shown() + QStringLiteral(" is used by another app, so quick search uses ") +
                           fallback->shown() +
                           QStringLiteral(" for now. You can change it in Settings > Shortcuts.");
            } else {
                problem_ = chosen.shown() +
                           QStringLiteral(
                               " is used by another app. Choose another shortcut in Settings > Shortcuts.");
            }
            model.postStatus(problem_->toStdString());
        }
    } else if (quickSearch_) {
        quickSearch_->close("closed");
        quickSearch_->registration().unregisterHotKey();
    }
    statusItem().setVisible(NativeBackgroundPolicy::keepsRunning(model.state()));
}

void BackgroundMode::setShortcutPaused(bool paused) {
    if (!paused) {
        registerQuickSearchHotKey();
    } else if (quickSearch_) {
        quickSearch_->registration().unregisterHotKey();
    }
}

} // namespace zav
