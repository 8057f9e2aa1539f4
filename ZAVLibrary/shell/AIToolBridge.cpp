/*
 * Carries a tool call from an AI client into the Studio page and reports back through the panel
 * and the returned result. handleAIToolCall first refuses or greets, then takes a checkpoint for
 * tools that may change the sound, awaits the tool, and afterwards updates the Keep and Undo row,
 * writes the activity line and appends the person's messages. undoAIChanges and keepAIChanges
 * settle that row. callsRunning_ and recycleWaiting_ tie the calls to recycleStudioPage, which
 * puts off rebuilding the page while a tool runs on it.
 */
#include "shell/AIToolBridge.h"

#include "ai/StudioAIQuestionTools.h"
#include "ai/StudioMCPServer.h"

#include "model/NativeLibraryModel.h"
#include "platform/HeapTrim.h"
#include "shell/NativeWindowController.h"
#include "shell/ShellLaunch.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>

namespace zav {
namespace {

const char* const kUnavailable =
    "Studio is turned off in ZAV Vorlek (Settings ▸ General). Ask the person to turn it on.";

bool isUuid(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return pattern.match(text).hasMatch();
}

// Looks at the first content element only; when it holds no text, the tool's name stands in.
std::string resultText(const std::string& tool, const nlohmann::json& result) {
    const auto content = result.find("content");
    if (content != result.end() && content->is_array() && !content->empty() && content->front().is_object()) {
        const auto text = content->front().find("text");
        if (text != content->front().end() && text->is_string()) {
            return text->get<std::string>();
        }
    }
    return tool;
}

} // namespace

// A name that is not listed counts as changing: its call takes a checkpoint first, and its result
// text becomes the activity line. Listing a tool switches off both, so a tool that alters the
// sound must stay out.
const std::vector<std::string>& readOnlyAITools() {
    static const std::vector<std::string> tools = {
        "get_project",    "list_blocks", "list_instruments", "list_effects", "search_library", "find_sounds",
        "describe_sound", "check_mix",   "video_frames",     "show_plan",    "step",           "ask_user"};
    return tools;
}

std::string shownAIText(const std::string& text, std::size_t longest) {
    const QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QString cleaned;
    for (const QChar c : decoded) {
        // Line breaks and tabs are control characters too and leave no blank behind: "a", a line
        // break and "b" become "ab".
        if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format) {
            cleaned += c;
        }
    }
    // Characters as the person sees them: a surrogate pair is one.
    const auto ucs4 = cleaned.toUcs4();
    // Counted in code points: 61 emoji of two UTF-16 units each measure 61, not 122, and a limit
    // of 60 keeps 60 whole ones.
    if (static_cast<std::size_t>(ucs4.size()) > longest) {
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs4.constData()),
                                 static_cast<qsizetype>(longest))
            .toStdString();
    }
    return cleaned.toStdString();
}

std::optional<AIActivityLine> aiActivityLine(const std::string& tool, const nlohmann::json& arguments,
                                             const nlohmann::json& result) {
    // Tested before the tool's name, so a failed search or a failed quiet tool gets this line too.
    // An "isError" that is no boolean counts as success.
    const auto error = result.find("isError");
    if (error != result.end() && error->is_boolean() && error->get<bool>()) {
        return AIActivityLine{"A step didn't work; your AI was told why.", std::nullopt, false};
    }
    if (tool == "video_frames") {
        return AIActivityLine{"Watched the video.", std::nullopt, true};
    }
    if (tool == "find_sounds" || tool == "search_library") {
        std::string query;
        if (arguments.is_object()) {
            const auto found = arguments.find("query");
            if (found != arguments.end() && found->is_string()) {
                query = shownAIText(found->get<std::string>(), 60);
            }
        }
        return AIActivityLine{"Searched your library for “" + query + "”.", std::nullopt, true};
    }
    if (tool == "describe_sound") {
        return AIActivityLine{"Listened to a sound.", std::nullopt, true};
    }
    if (tool == "check_mix") {
        return AIActivityLine{"Checked the mix.", std::nullopt, true};
    }
    const auto& quiet = readOnlyAITools();
    // Reached after the listed tools that have a line of their own, so only the remaining ones,
    // such as "get_project" or "ask_user", stay silent.
    if (std::find(quiet.begin(), quiet.end(), tool) != quiet.end()) {
        return std::nullopt;
    }
    const std::string text = resultText(tool, result);
    AIActivityLine line{shownAIText(text, 500), std::nullopt, true};
    if (tool.starts_with("add_") || tool == "duplicate_layer") {
        const std::string marker = "Layer id: ";
        // Searched in the full text rather than in line.text, where the cut at 500 characters
        // could have removed the id.
        if (const auto at = text.find(marker); at != std::string::npos) {
            // A UUID in text form has 36 characters: 32 hex digits and 4 hyphens. Whatever follows
            // is cut off, and a candidate of another shape leaves layerID empty.
            const QString candidate = QString::fromStdString(text.substr(at + marker.size())).left(36);
            if (isUuid(candidate)) {
                line.layerID = candidate.toStdString();
            }
        }
    }
    return line;
}

AIToolBridge::AIToolBridge(NativeWindowController& window, std::function<StudioAIController*()> studio,
                           AIPanel& panel)
    : window_(&window)
    , studio_(std::move(studio))
    , panel_(panel) {}

Task<nlohmann::json> AIToolBridge::handleAIToolCall(std::string name, nlohmann::json arguments) {
    // window_ is a QPointer and turns null once the window is destroyed, so it is tested before
    // the model is asked.
    if (!window_ || !window_->model().studioBetaEnabled()) {
        co_return studioMCPToolResult(kUnavailable, true);
    }
    StudioAIController* studio = studio_ ? studio_() : nullptr;
    if (studio == nullptr) {
        co_return studioMCPToolResult(kStudioMCPNoStudio, true);
    }
    if (window_->screen() != QStringLiteral("studio")) {
        window_->showScreen(QStringLiteral("studio"));
    }
    // The greeting ends here: it runs no tool, takes no checkpoint and leaves the outbox to a
    // later call.
    if (name == "_hello") {
        std::optional<std::string> client;
        if (arguments.is_object()) {
            const auto found = arguments.find("client");
            if (found != arguments.end() && found->is_string()) {
                client = shownAIText(found->get<std::string>(), 80);
            }
        }
        panel_.clientConnected(client);
        co_return studioMCPToolResult("Hello.", false);
    }
    // A relay that outlived a restart of the program does not greet it again: its first call says that
    // an AI is connected, so that the panel says so and passes on what the person writes.
    if (!panel_.isConnected()) {
        panel_.clientConnected(std::nullopt);
    }
    // The decision row follows the open sound, also when the person opens another one between calls.
    studio->watchOpenedSounds([this, life = std::weak_ptr<int>(life_)] {
        // The page may keep this callback longer than the bridge lives. life_ expires with the
        // bridge, and then its members are not touched.
        if (!life.expired()) {
            refreshDecision();
        }
    });
    // A plan, a step or a question is for the person's eyes: the editor with the panel comes forward.
    const bool forThePerson = name == "show_plan" || name == "step" || name == "ask_user";
    if (forThePerson) {
        studio->showEditorForAI();
    }
    panel_.beginWorking();
    const auto& readOnly = readOnlyAITools();
    const bool mayChange = std::find(readOnly.begin(), readOnly.end(), name) == readOnly.end();
    // Has to come before the tool runs: the checkpoint is the state that undo goes back to and
    // that the decision row compares with.
    if (mayChange) {
        studio->ensureAICheckpoint();
    }
    ++callsRunning_;
    nlohmann::json result = co_await studio->runAITool(name, arguments);
    // Only the last call to end carries out a postponed rebuild. With two calls running, the first
    // takes the count from 2 to 1 and the rebuild waits; the second reaches 0 and starts it.
    // recycleStudioPage checks the screen again, so nothing is rebuilt if Studio is in front by
    // then.
    if (--callsRunning_ == 0 && recycleWaiting_) {
        recycleWaiting_ = false;
        recycleStudioPage();
    }
    // The page may have been rebuilt while the tool ran: ask again.
    studio = window_ && studio_ ? studio_() : nullptr;
    // Asked after read-only tools as well, so the row still shows for changes that earlier calls
    // made.
    const bool changed = studio && studio->aiChangedSound();
    // The AI's changes are shown where they happen, whatever was in front.
    if (changed && mayChange) {
        studio->showEditorForAI();
    }
    // An unanswered question is told to be still on the person's screen: it is, wherever they went meanwhile.
    if (studio && name == "ask_user" && result.is_object() && resultText(name, result) == kAIStillDeciding) {
        if (window_->screen() != QStringLiteral("studio")) {
            window_->showScreen(QStringLiteral("studio"));
        }
        studio->showEditorForAI();
    }
    panel_.setHasChanges(changed);
    panel_.setDecisionVisible(changed);
    // The steps below search the result as an object, so any other value, such as null, is
    // replaced by an empty one.
    if (!result.is_object()) {
        result = nlohmann::json::object();
    }
    if (const auto line = aiActivityLine(name, arguments, result)) {
        panel_.addActivity(line->text, line->layerID, line->succeeded);
    }
    const std::vector<std::string> outbox = panel_.takeOutbox();
    if (!outbox.empty()) {
        auto content = result.find("content");
        if (content != result.end() && content->is_array() &&
            std::all_of(content->begin(), content->end(),
                        [](const auto& element) { return element.is_object(); })) {
            std::string note = "The person wrote to you in Studio:";
            for (const std::string& message : outbox) {
                note += " “" + message + "”";
            }
            // Added as an element of its own at the end, so the tool's own elements keep their
            // places.
            content->push_back({{"type", "text"}, {"text", note}});
        }
    }
    panel_.restartIdleTimer();
    co_return result;
}

// Only the count 0 matters here; a connection is announced by the greeting or by the first tool
// call.
void AIToolBridge::aiClientsChanged(int count) {
    if (window_ && count == 0) {
        panel_.clientDisconnected();
    }
}

// The row is hidden even when there is no Studio page or nothing was put back; the return value
// tells the caller which it was.
bool AIToolBridge::undoAIChanges() {
    bool putBack = false;
    if (StudioAIController* studio = window_ && studio_ ? studio_() : nullptr) {
        putBack = studio->revertAIChanges();
    }
    panel_.setHasChanges(false);
    panel_.setDecisionVisible(false);
    return putBack;
}

void AIToolBridge::refreshDecision() {
    StudioAIController* studio = window_ && studio_ ? studio_() : nullptr;
    const bool changed = studio && studio->aiChangedSound();
    panel_.setHasChanges(changed);
    panel_.setDecisionVisible(changed);
}

void AIToolBridge::keepAIChanges() {
    if (StudioAIController* studio = window_ && studio_ ? studio_() : nullptr) {
        studio->clearAICheckpoint();
        // Runs for the mix open at this moment; without an open mix or an installed hook, no
        // frames are removed.
        if (const auto mix = studio->openMixID(); mix && removeAIFrames) {
            removeAIFrames(*mix);
        }
    }
    panel_.setHasChanges(false);
    panel_.setDecisionVisible(false);
}

void AIToolBridge::feedbackNotify(const std::string& message, bool succeeded) {
    if (window_) {
        window_->model().activity().postNotice(message,
                                               succeeded ? NativeActivityCenter::LogEntry::Outcome::done
                                                         : NativeActivityCenter::LogEntry::Outcome::failed);
    }
}

// The order matters: a visible Studio page is left alone, a running call postpones the work, and
// only then is the old page told to leave and a new one built.
void AIToolBridge::recycleStudioPage() {
    if (!window_ || window_->screen() == QStringLiteral("studio")) {
        return;
    }
    // A tool running on the page (a question waiting for the person) holds it: it goes once the call ends.
    if (callsRunning_ > 0) {
        recycleWaiting_ = true;
        return;
    }
    // Gives null when the page is missing or of another type; the rebuild below still runs.
    if (auto* studio = dynamic_cast<StudioPage*>(window_->page(QStringLiteral("studio")))) {
        studio->leaveStudio();
    }
    if (rebuildStudioPage) {
        rebuildStudioPage();
    }
    // Restarts the wait, so two recycles within 0.6 seconds lead to one trim and raise
    // memoryReturns_ by one. The timer uses the bridge directly, which is why the destructor
    // cancels it.
    memoryReturn_.cancel();
    memoryReturn_ = window_->mainQueue().after(MainQueue::Seconds(0.6), [this] {
        requestHeapTrim();
        ++memoryReturns_;
    });
}

} // namespace zav
