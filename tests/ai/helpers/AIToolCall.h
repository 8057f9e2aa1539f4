#pragma once

#include "ai/StudioAIExecutor.h"
#include "platform/ManualMainQueue.h"

#include <nlohmann/json.hpp>

#include <string>

// Runs one tool call to its end on a manual main queue, and reads its reply.
namespace zav::testing {

inline nlohmann::json callAITool(StudioAIHost& host, const std::string& name,
                                 nlohmann::json arguments = nlohmann::json::object()) {
    ManualMainQueue queue;
    Job<nlohmann::json> job = spawn(queue, runAITool(host, name, std::move(arguments)));
    // Waited for however long the work takes (a mix of 256 layers under a sanitizer takes many seconds);
    // a call that never ends is left to the test runner's own limit.
    while (!queue.runUntil([&] { return job.isDone(); }, MainQueue::Seconds(60))) {
    }
    return job.result();
}

// The text of the reply's first content item.
inline std::string aiReplyText(const nlohmann::json& result) {
    return result.at("content").at(0).at("text").get<std::string>();
}

inline bool aiReplyFailed(const nlohmann::json& result) {
    return result.at("isError").get<bool>();
}

} // namespace zav::testing
