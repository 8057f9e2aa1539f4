#pragma once

#include "platform/LoginItem.h"

#include <functional>
#include <vector>

namespace zav::testing {

// A login item whose status the test sets; records what it was asked.
class FakeLoginItem final : public LoginItem {
public:
    Status reported = Status::notRegistered;
    std::optional<Failure> failure;
    std::vector<bool> changes;
    // Runs when asked to change, before answering.
    std::function<void()> onSet;

    bool isEnabled() const override { return reported == Status::enabled; }
    Status status() const override { return reported; }
    std::optional<Failure> setEnabled(bool on) override {
        changes.push_back(on);
        if (onSet) {
            onSet();
        }
        if (failure) {
            return failure;
        }
        reported = on ? Status::enabled : Status::notRegistered;
        return std::nullopt;
    }
};

} // namespace zav::testing
