/*
 * Reads and stores the search kind in the model's state and builds the messages for searches
 * without matches or translation.
 */
#include "model/SearchResultKind.h"

#include "model/NativeLibraryModel.h"

namespace zav {

bool prefersNameResults(const nlohmann::json& state) {
    if (!state.is_object()) {
        return false;
    }
    const auto found = state.find(kSearchResultKindKey);
    // The type test must come before `get_ref`, which throws on a value that is not a string.
    return found != state.end() && found->is_string() && found->get_ref<const std::string&>() == "name";
}

void setSearchResultKind(bool byName, NativeLibraryModel& model) {
    // With no key stored, choosing meaning counts as unchanged, so the key stays absent.
    if (byName == prefersNameResults(model.state())) {
        return;
    }
    // Stored before the revision and the callback, so that whoever reads the state in response
    // sees the new kind.
    model.setStateValue(kSearchResultKindKey, byName ? "name" : "meaning");
    model.librarySearch().raiseSearchRevision();
    if (model.onChange) {
        model.onChange();
    }
}

std::string noMatchesMessage(const std::string& query, bool byName) {
    return (byName ? "No file names match \u201C" : "Nothing is named or sounds like \u201C") + query +
           "\u201D";
}

std::string translationRemedy(const std::string& language, const std::string& package) {
    return package.empty() ? "the Apertium pair for " + language + " and English" : "the package " + package;
}

std::string translationHint(const std::string& language, const std::string& package) {
    return "To search in " + language + ", install " + translationRemedy(language, package) +
           "; until then only names in " + language + " are found.";
}

} // namespace zav
