#pragma once

#include <exception>
#include <string>
#include <utility>

namespace zav::inference {

// A model's files could not be used: one finished sentence naming the file at fault ("The model file
// …/model.safetensors is damaged (…)."), shown as it stands. The runtime stands on nothing of the program's,
// so the program turns this into its own failure where it reaches a person.
class ModelError : public std::exception {
public:
    explicit ModelError(std::string message)
        : message_(std::move(message)) {}

    const std::string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// "The model file <file> is damaged (<why>)."
inline ModelError damagedModelFile(const std::string& file, const std::string& why) {
    return ModelError("The model file " + file + " is damaged (" + why + ").");
}

} // namespace zav::inference
