#pragma once

#include "ai/StudioMCPJSON.h"
#include "platform/Task.h"

#include <QPointer>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The handler of the AI application's tool calls: it gates each call on Studio, brings the Studio
// screen forward, takes the undo checkpoint before the first changing call, runs the tool in Studio,
// writes a short line into the AI panel, shows or hides its Keep / Undo decision and hands over the
// messages the person typed. Studio's AI side, the panel and the connection's server are interfaces
// here (their subsystems fill them). Main thread only.
namespace zav {

class NativeWindowController;

// Studio's side of AI tool calls.
class StudioAIController {
public:
    virtual ~StudioAIController() = default;
    virtual void ensureAICheckpoint() = 0;
    virtual Task<nlohmann::json> runAITool(std::string name, nlohmann::json arguments) = 0;
    virtual bool aiChangedSound() const = 0;
    // Whether the sound was put back.
    virtual bool revertAIChanges() = 0;
    virtual void clearAICheckpoint() = 0;
    // Shows the open sound in Studio's editor when the start page is in front (with no sound opened yet,
    // the new one the AI's first call starts), so that the person sees what the AI does or asks.
    virtual void showEditorForAI() = 0;
    // `opened` runs whenever a sound opens in the editor, by the person or the AI (the latest given wins).
    virtual void watchOpenedSounds(std::function<void()> opened) = 0;
    // The id of the open mix (its AI frames folder is named after it); none without one.
    virtual std::optional<std::string> openMixID() const = 0;
};

// The AI activity panel.
class AIPanel {
public:
    virtual ~AIPanel() = default;
    virtual void clientConnected(const std::optional<std::string>& client) = 0;
    virtual void clientDisconnected() = 0;
    // Whether the panel counts an AI application as connected.
    virtual bool isConnected() const = 0;
    virtual void beginWorking() = 0;
    virtual void restartIdleTimer() = 0;
    // The person's messages since the last call, now marked as seen by the AI.
    virtual std::vector<std::string> takeOutbox() = 0;
    virtual void addActivity(const std::string& text, const std::optional<std::string>& layerID,
                             bool succeeded) = 0;
    virtual void setHasChanges(bool changed) = 0;
    virtual void setDecisionVisible(bool visible) = 0;
    // The window the panel serves, with the bridge's Undo AI Changes and Keep; a panel that shows nothing
    // needs none of it.
    virtual void attach(NativeWindowController& window, std::function<bool()> undo, std::function<void()> keep) {
        (void)window;
        (void)undo;
        (void)keep;
    }
};

// The read-only tools, for which no checkpoint is taken.
const std::vector<std::string>& readOnlyAITools();

// The activity line of a finished call: text, layer id and success; none for tools that write none.
struct AIActivityLine {
    std::string text;
    std::optional<std::string> layerID;
    bool succeeded = true;
    friend bool operator==(const AIActivityLine&, const AIActivityLine&) = default;
};
std::optional<AIActivityLine> aiActivityLine(const std::string& tool, const nlohmann::json& arguments,
                                             const nlohmann::json& result);

// Text from another program shown in the panel: control and format characters removed, at most
// `longest` characters kept.
std::string shownAIText(const std::string& text, std::size_t longest);

class AIToolBridge {
public:
    // `studio` answers the Studio page's AI side (none while there is no Studio page); `panel` is the
    // shared AI panel.
    AIToolBridge(NativeWindowController& window, std::function<StudioAIController*()> studio, AIPanel& panel);
    ~AIToolBridge() { memoryReturn_.cancel(); }
    AIToolBridge(const AIToolBridge&) = delete;
    AIToolBridge& operator=(const AIToolBridge&) = delete;

    Task<nlohmann::json> handleAIToolCall(std::string name, nlohmann::json arguments);

    void aiClientsChanged(int count);
    // Whether the sound was put back.
    bool undoAIChanges();
    void keepAIChanges();
    void feedbackNotify(const std::string& message, bool succeeded);
    // After the Studio tab closed (the window's `onStudioTabClosed`): rebuilds the Studio page unless Studio
    // shows again. While a tool call runs on the page, the rebuild waits for its end.
    void recycleStudioPage();
    // Makes the Studio page anew and installs its hooks again (the window's page setup).
    std::function<void()> rebuildStudioPage;
    // Deletes the AI frames of a mix (`removeAIFrameFolder`).
    std::function<void(const std::string& mixID)> removeAIFrames;

    int memoryReturns() const { return memoryReturns_; }

private:
    // The decision row offered exactly while the open sound differs from its AI checkpoint.
    void refreshDecision();

    QPointer<NativeWindowController> window_;
    std::function<StudioAIController*()> studio_;
    AIPanel& panel_;
    int memoryReturns_ = 0;
    int callsRunning_ = 0;        // tool calls awaiting the Studio page
    bool recycleWaiting_ = false; // the page's rebuild waits for them
    TimerHandle memoryReturn_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0); // what the page calls back holds it weakly
};

} // namespace zav
