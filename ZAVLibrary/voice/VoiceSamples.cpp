/*
 * Builds the JSON recipe of a preset's spoken sample and derives from it the cache key, the render
 * request and the title. `voiceSampleKey` and `voiceSampleRenderRecipe` read the same recipe, so a
 * form value that changes the sound also changes the key.
 */
#include "voice/VoiceSamples.h"

#include "model/NativeStateValues.h"
#include "platform/JSONShape.h"
#include "platform/Sha256.h"
#include "platform/Utf8.h"
#include "storage/app/ApplicationFolders.h"

#include <limits>

namespace zav {
namespace {

// Null stands for a missing key or a value that is not an object, and the callers then fall back
// to a default. The pointer refers into `object` and must not outlive it.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

} // namespace

nlohmann::json voiceSampleRecipe(const nlohmann::json& form, const nlohmann::json& preset) {
    // Works on a copy; a form that is not an object counts as empty.
    nlohmann::json recipe = form.is_object() ? form : nlohmann::json::object();
    const std::string text =
        storedString(member(preset, "text")).value_or(std::string(kDefaultVoiceSampleText));
    recipe["text"] = firstCharacters(text, kVoiceSampleTextLength);
    recipe["name"] = storedString(member(preset, "name")).value_or(std::string(kDefaultVoiceSampleName));
    return recipe;
}

std::optional<std::string> voiceSampleKey(const nlohmann::json& recipe) {
    if (!recipe.is_object() || !holdsOnlyFiniteNumbers(recipe)) {
        return std::nullopt;
    }
    nlohmann::json keyed = recipe;
    // Renaming a preset keeps its cached sample, while raising `kVoiceSampleRenderer` gives every
    // recipe a new key. Invalid UTF-8 is replaced when the text is written, where the library's
    // default would throw.
    keyed.erase("name");
    keyed["renderer"] = kVoiceSampleRenderer;
    // nlohmann's objects keep their keys sorted, and `dump()` without indentation is compact.
    return hexEncodeDigest(sha256(keyed.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
}

NativeVoiceRecipe voiceSampleRenderRecipe(const nlohmann::json& recipe) {
    NativeVoiceRecipe render;
    render.text = storedString(member(recipe, "text")).value_or(std::string(kDefaultVoiceSampleText));
    const auto voice = storedInteger(member(recipe, "voice"));
    // Checked before narrowing to 32 bits: 3000000000 becomes voice 0 instead of wrapping to
    // another number.
    render.voice = voice && *voice >= std::numeric_limits<std::int32_t>::min() &&
                           *voice <= std::numeric_limits<std::int32_t>::max()
                       ? static_cast<std::int32_t>(*voice)
                       : 0;
    render.speed = static_cast<float>(storedNumber(member(recipe, "speed")).value_or(1.0));
    render.pitch = storedNumber(member(recipe, "pitch")).value_or(0.0);
    render.place = storedString(member(recipe, "place")).value_or("dry");
    return render;
}

std::string voiceSampleTitle(const nlohmann::json& recipe) {
    return storedString(member(recipe, "name")).value_or(std::string(kDefaultVoiceSampleName));
}

std::filesystem::path voiceSampleFolder() {
    return cachesFolder() / "com.zavlib.mac" / "VoiceSamples" / "v2";
}

} // namespace zav
