#pragma once

#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace zav {

// The one user-facing error of the application: it carries a single finished sentence that tells the user
// what happened and what to do next ("Scan again."), shown as it stands. A failure may also suggest how
// to recover (a second sentence) and offer recovery options by title; an alert that shows such a failure
// turns the options into its buttons.
class Failure : public std::exception {
public:
    explicit Failure(std::string message)
        : message_(std::move(message)) {}
    Failure(std::string message, std::string recoverySuggestion,
            std::vector<std::string> recoveryOptions = {})
        : message_(std::move(message))
        , recoverySuggestion_(std::move(recoverySuggestion))
        , recoveryOptions_(std::move(recoveryOptions)) {}

    const std::string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

    // Empty when the failure suggests nothing beyond its message.
    const std::string& recoverySuggestion() const noexcept { return recoverySuggestion_; }
    // The titles of the ways out the failure offers, in order; empty when it offers none.
    const std::vector<std::string>& recoveryOptions() const noexcept { return recoveryOptions_; }
    bool offersRecovery() const noexcept { return !recoveryOptions_.empty(); }

private:
    std::string message_;
    std::string recoverySuggestion_;
    std::vector<std::string> recoveryOptions_;
};

} // namespace zav
