#pragma once

#include "platform/Failure.h"

#include <exception>
#include <string>
#include <utility>

namespace zav {

// An error of the voice generator ("ZAVVoice"), with its code: 1 the speech engine's request failed,
// 2 the take could not be processed, 3 nothing was saved, 4 saved but not yet listed by the library,
// 5 the voices could not be prepared.
class VoiceGeneratorError : public Failure {
public:
    VoiceGeneratorError(int code, std::string message)
        : Failure(std::move(message))
        , code_(code) {}
    int code() const noexcept { return code_; }

    static VoiceGeneratorError unprocessable() { return {2, "The generated voice could not be processed."}; }
    static VoiceGeneratorError notSaved() { return {3, "The voice could not be saved."}; }
    static VoiceGeneratorError notListed() {
        return {4, "The voice was saved to Voice Designer, but the library has not shown it yet."};
    }

private:
    int code_;
};

// The sentence a voice take shows for a failure: a `Failure`'s message, another error's text, else a
// general sentence.
std::string voiceFailureMessage(const std::exception_ptr& failure);

} // namespace zav
