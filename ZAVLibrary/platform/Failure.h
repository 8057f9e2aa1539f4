#pragma once

#include <exception>
#include <string>

namespace zav {

// The one user-facing error of the application: it carries a single finished sentence that tells the user
// what happened and what to do next ("Scan again."), shown as it stands.
class Failure : public std::exception {
public:
    explicit Failure(std::string message) : message_(std::move(message)) {}
    const std::string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

} // namespace zav
