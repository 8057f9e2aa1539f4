/*
 * Stands in for the voice page's host without showing any user interface. A test fills the public
 * fields, the page reads and writes them through the VoicePageHost overrides, and the test then
 * inspects what was recorded. Prompts and alerts take their answers from queues in first-in order
 * and fall back to a fixed answer when the queue is empty. Activities stay in one list: a begin
 * call appends an entry, and a later finish or cancel call changes that entry in place, found by
 * its id. Nothing is locked, so the page and the test must use it from one thread at a time.
 */
#pragma once

#include "voice/VoicePageModel.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zav::testing {

// The desktop of the voice page for tests: a state dictionary and catalogue, scripted prompt and alert
// answers, and a record of messages, activities and overlay states.
class FakeVoicePageHost final : public VoicePageHost {
public:
    std::map<std::string, nlohmann::json> state;
    nlohmann::json catalog = nlohmann::json::array();
    // Counts writes per key made through setStateValue. A test that assigns to state directly
    // leaves the count alone, so a seeded form still has zero writes.
    std::map<std::string, int> stateWrites;
    std::deque<std::optional<std::string>> promptAnswers;
    std::deque<int> alertAnswers;
    std::vector<std::string> prompts;
    std::vector<std::string> alerts;
    std::vector<std::pair<std::string, bool>> messages;
    bool hasHistoryRows = false;

    struct Activity {
        std::string id;
        std::string title;
        std::optional<std::string> message;
        bool succeeded = false;
        std::vector<std::string> details;
        bool announced = false;
        bool cancelled = false;
    };
    std::vector<Activity> activities;

    struct Overlay {
        VoiceHistoryState state;
        std::string text;
        bool quiet;
        double delay;
    };
    std::vector<Overlay> overlays;

    // The pointer leads into the map itself. Adding other keys leaves it valid, and a later write
    // to the same key shows through it.
    const nlohmann::json* stateValue(const std::string& key) const override {
        const auto found = state.find(key);
        return found == state.end() ? nullptr : &found->second;
    }
    void setStateValue(const std::string& key, nlohmann::json value) override {
        state[key] = std::move(value);
        ++stateWrites[key];
    }
    const nlohmann::json* catalogPresets() const override { return &catalog; }
    std::optional<std::string> promptForText(const std::string& message, const std::string& text,
                                             const std::string&) override {
        prompts.push_back(message + " [" + text + "]");
        // An empty queue gives the same answer as a queued nullopt, so only prompts tells whether
        // the page asked at all.
        if (promptAnswers.empty()) {
            return std::nullopt;
        }
        auto answer = promptAnswers.front();
        promptAnswers.pop_front();
        return answer;
    }
    int presentAlert(const std::string& message, const std::string&,
                     const std::vector<std::string>&) override {
        alerts.push_back(message);
        if (alertAnswers.empty()) {
            // The tests script 1000 to confirm and 1001 to cancel, so an alert without a scripted
            // answer changes nothing.
            return 1001;
        }
        const int answer = alertAnswers.front();
        alertAnswers.pop_front();
        return answer;
    }
    void showMessage(const std::string& text, bool announce) override {
        messages.emplace_back(text, announce);
    }
    void beginActivity(const std::string& id, const std::string& title) override {
        // The empty message marks the activity as still running; running() relies on it.
        activities.push_back({id, title, std::nullopt, false, {}, false, false});
    }
    void finishActivity(const std::string& id, const std::string& message, bool succeeded,
                        const std::vector<std::string>& details, bool announce) override {
        // An id with no running activity is ignored, so a finish that follows a cancel leaves the
        // entry cancelled and without a message.
        if (Activity* activity = running(id)) {
            activity->message = message;
            activity->succeeded = succeeded;
            activity->details = details;
            activity->announced = announce;
        }
    }
    void cancelActivity(const std::string& id) override {
        if (Activity* activity = running(id)) {
            activity->cancelled = true;
        }
    }
    bool historyHasRows() const override { return hasHistoryRows; }
    void setHistoryState(VoiceHistoryState state, const std::string& text, bool quiet,
                         double delay) override {
        overlays.push_back({state, text, quiet, delay});
    }
    void controlsChanged() override {}

    // The sample hooks, forwarded when set (to the page's samples in their tests).
    std::function<void(bool)> onPrepareSample;
    std::function<void()> onAbandonSample;
    int sampleButtonRefreshes = 0;
    void refreshPresetSampleButton() override { ++sampleButtonRefreshes; }
    void preparePresetSample(bool play) override {
        // Calling an empty std::function throws, so an unset hook has to be skipped.
        if (onPrepareSample) {
            onPrepareSample(play);
        }
    }
    void abandonPresetSample() override {
        if (onAbandonSample) {
            onAbandonSample();
        }
    }

private:
    // The activity with `id` that has neither finished nor been cancelled.
    Activity* running(const std::string& id) {
        // Ids may repeat: a finished entry is passed over and a later one with the same id is
        // found. The pointer is good only until the next beginActivity, because growing the vector
        // can move its entries.
        for (auto& activity : activities) {
            if (activity.id == id && !activity.message && !activity.cancelled) {
                return &activity;
            }
        }
        return nullptr;
    }
};

} // namespace zav::testing
