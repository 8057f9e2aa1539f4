/*
 * Carries a kind for callers to branch on and hands the matching sentence to the Failure base.
 */
#pragma once

#include <string>

#include "platform/Failure.h"

namespace zav {

// The errors of search by sound, each with the sentence the user sees.
class NativeAudioSearchFailure : public Failure {
public:
    // Batch indexing counts an unreadable sound as failed and goes on; the other kinds end the
    // run.
    enum class Kind { unavailable, unreadable, invalidModel };

    explicit NativeAudioSearchFailure(Kind kind) : Failure(sentence(kind)), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

    // Static, since the constructor calls it before the base is built.
    static std::string sentence(Kind kind) {
        switch (kind) {
        case Kind::unavailable:
            return "Audio search model is missing. Reinstall the complete app to enable local audio search.";
        case Kind::unreadable:
            return "This audio file could not be decoded for search.";
        case Kind::invalidModel:
            return "The audio search model or index is invalid. Reinstall the complete app.";
        }
        // Reached only by a value outside the enumerators.
        return {};
    }

private:
    Kind kind_;
};

} // namespace zav
