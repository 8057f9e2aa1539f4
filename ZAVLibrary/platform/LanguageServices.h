#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Task.h"

// Recognising the language of a short text and translating it into English on the machine.
namespace zav {

// The single most likely language of a text, as an ISO 639-1 code where one exists ("es", "fr"; "en"
// for English), with its probability from 0 to 1.
struct LanguageHypothesis {
    std::string code;
    double probability = 0;
};

// The recogniser's best hypothesis for the text, or none when it cannot name one. Any thread.
std::optional<LanguageHypothesis> recognizeLanguage(std::string_view text);

// Whether text can be translated from one language to another on this machine.
enum class TranslationAvailability {
    installed,   // the translator and the language pair are installed
    supported,   // the pair exists for this system but is not installed
    unsupported  // no such pair, or no translator at all
};

TranslationAvailability translationAvailability(std::string_view sourceCode, std::string_view targetCode);

// The Debian package that installs the pair between the two languages ("apertium-eng-spa" for Spanish
// and English); none for a pair Debian does not offer.
std::optional<std::string> translationPackage(std::string_view sourceCode, std::string_view targetCode);

// The translation of one text between an installed pair. Throws Failure when the translator fails or
// takes longer than the timeout; throws CancellationError when the task is cancelled (the translator is
// stopped).
Task<std::string> translateText(std::string text, std::string sourceCode, std::string targetCode,
                                std::chrono::milliseconds timeout = std::chrono::milliseconds(4000));

// The name of a language in the user's current locale ("Spanish" for "es" in English), or the code itself
// when the locale has no name for it.
std::string localizedLanguageName(std::string_view code);

} // namespace zav
