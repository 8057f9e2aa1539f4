/*
 * Turns the catalogue JSON into the StudioCatalog tables, strictly and all or nothing. shared()
 * calls read(), which loads and parses the file and hands the object to fromJson(), which reads
 * one table after another. Small readers check one value and throw a StudioDecodeError that holds
 * a reason but mostly no place. Their callers wrap them in studio_json::within, which puts the
 * place in front as the error travels outwards, so the finished path runs from table to field. The
 * first error ends the whole read, and shared() is the one place here that turns such an error
 * into empty tables.
 */
#include "composition/model/StudioCatalog.h"

#include "composition/model/StudioCoding.h"
#include "platform/BundleInfo.h"
#include "platform/SystemLog.h"

#include <array>
#include <cmath>
#include <exception>
#include <fstream>
#include <iterator>
#include <set>
#include <string_view>
#include <utility>

namespace zav {

namespace {

using Json = nlohmann::json;

// The member under `key`; throws "missing" when there is none.
const Json& requiredMember(const Json& object, std::string_view key) {
    // A member that holds null counts as present here, so "id": null is reported as "not a text"
    // and not as "missing". The result refers into the caller's document and must not outlive it.
    const auto found = object.find(key);
    if (found == object.end()) {
        throw StudioDecodeError("missing"); // callers add the key
    }
    return *found;
}

// Whole numbers pass as well and become doubles; true and false do not count as numbers. The
// finite check matters for the comparisons made later: NaN would slip through both range tests in
// readFraction, since each comparison with it is false.
double readNumber(const Json& value) {
    if (!value.is_number()) {
        throw StudioDecodeError("not a number");
    }
    const double number = value.get<double>();
    if (!std::isfinite(number)) {
        throw StudioDecodeError("not a finite number");
    }
    return number;
}

// Both ends belong to the range: 0 and 1 pass, 1.01 does not.
double readFraction(const Json& value) {
    const double number = readNumber(value);
    if (number < 0 || number > 1) {
        throw StudioDecodeError("not within 0…1");
    }
    return number;
}

std::string readText(const Json& value) {
    if (!value.is_string()) {
        throw StudioDecodeError("not a text");
    }
    return value.get<std::string>();
}

// A size of 0 means that no length is demanded, so an empty list passes then. With a size of 3, a
// list of two fails as "not a list of 3". The value itself comes back, which lets callers check
// and bind it in one line.
const Json& readArray(const Json& value, std::size_t size = 0) {
    if (!value.is_array()) {
        throw StudioDecodeError("not a list");
    }
    if (size != 0 && value.size() != size) {
        throw StudioDecodeError("not a list of " + std::to_string(size));
    }
    return value;
}

const Json& readObject(const Json& value) {
    if (!value.is_object()) {
        throw StudioDecodeError("not an object");
    }
    return value;
}

StudioKind::Section readSection(const Json& value) {
    const auto section = sectionFromRawValue(readText(value));
    if (!section) {
        throw StudioDecodeError("unknown section");
    }
    return *section;
}

StudioSound::Character readCharacter(const Json& value) {
    const auto character = StudioSound::characterFromRawValue(readText(value));
    if (!character) {
        throw StudioDecodeError("unknown character");
    }
    return *character;
}

// Reads keys of the form [t, v, ease]. At least two are needed, and their times may stay equal but
// not fall: 0, 0.5, 0.5 passes, while 0, 0.5, 0.4 fails at "[2]".
std::vector<StudioKey> readPitchKeys(const Json& value) {
    std::vector<StudioKey> keys;
    const Json& list = readArray(value);
    if (list.size() < 2) {
        throw StudioDecodeError("fewer than two keys");
    }
    for (std::size_t index = 0; index < list.size(); ++index) {
        keys.push_back(studio_json::within(studio_json::indexPlace(index), [&] {
            const Json& key = readArray(list[index], 3);
            // The ease is read before the two numbers, so a key with several wrong values is
            // reported by its ease first.
            const auto ease =
                StudioKey::easeFromRawValue(studio_json::within("[2]", [&] { return readText(key[2]); }));
            if (!ease) {
                // The text was read inside its own within, but this check stands outside it and
                // has to name "[2]" itself. For the second key the path becomes "[1][2]".
                throw StudioDecodeError("unknown ease", "[2]");
            }
            return StudioKey{studio_json::within("[0]", [&] { return readFraction(key[0]); }),
                             studio_json::within("[1]", [&] { return readFraction(key[1]); }), *ease};
        }));
        // Compares with the key before, so it starts at index 1 and must run after the new key has
        // been pushed. It stands outside the within above, hence the place given by hand.
        if (index > 0 && keys[index].t < keys[index - 1].t) {
            throw StudioDecodeError("keys out of order", studio_json::indexPlace(index));
        }
    }
    return keys;
}

// The amounts an entry may set, with the field each one sets.
constexpr std::array<std::pair<std::string_view, double StudioSound::*>, 11> kAmounts{{
    {"tone", &StudioSound::tone},
    {"wobble", &StudioSound::wobble},
    {"retro", &StudioSound::retro},
    {"swirl", &StudioSound::swirl},
    {"steps", &StudioSound::steps},
    {"repeats", &StudioSound::repeats},
    {"space", &StudioSound::space},
    {"punch", &StudioSound::punch},
    {"weight", &StudioSound::weight},
    {"pass", &StudioSound::pass},
    {"detune", &StudioSound::detune},
}};

// Tells whether an entry may hold this key. The set is built on the first call and stores views,
// which stay valid because they point at string literals, those of kAmounts included. A new amount
// needs its row in kAmounts alone to be both accepted here and read by readEntry; any other new
// key must be added to the list below and read there by hand.
bool isEntryKey(std::string_view key) {
    static const std::set<std::string_view, std::less<>> kKeys = [] {
        std::set<std::string_view, std::less<>> keys{"id",    "name",      "section", "character", "length",
                                                     "pitch", "pitchKeys", "middle",  "envelope",  "reverse"};
        for (const auto& [name, field] : kAmounts) {
            keys.insert(name);
        }
        return keys;
    }();
    return kKeys.contains(key);
}

// Builds one block or preset on top of a default StudioKind, so whatever an optional key leaves
// out keeps its default value.
StudioKind readEntry(const Json& value) {
    const Json& object = readObject(value);
    // Runs before any value is read. Without it a misspelt optional key, say "revers", would be
    // passed over and the sound would quietly keep its default.
    for (const auto& [key, unused] : object.items()) {
        if (!isEntryKey(key)) {
            throw StudioDecodeError("unknown key", key);
        }
    }
    StudioKind entry;
    entry.id = studio_json::within("id", [&] { return readText(requiredMember(object, "id")); });
    if (entry.id.empty()) {
        throw StudioDecodeError("empty id", "id");
    }
    entry.name = studio_json::within("name", [&] { return readText(requiredMember(object, "name")); });
    entry.section =
        studio_json::within("section", [&] { return readSection(requiredMember(object, "section")); });

    StudioSound& sound = entry.sound;
    sound.character =
        studio_json::within("character", [&] { return readCharacter(requiredMember(object, "character")); });
    // The length has to be above 0 but has no upper bound here, unlike the fractions, which end at
    // 1.
    sound.length = studio_json::within("length", [&] {
        const double length = readNumber(requiredMember(object, "length"));
        if (length <= 0) {
            throw StudioDecodeError("not above 0");
        }
        return length;
    });

    const bool hasShape = object.contains("pitch");
    // The two flags are equal when both keys are there or neither is, so this one test refuses
    // both cases. Presence alone counts: "pitch": null next to "pitchKeys" is still refused as
    // having both.
    if (hasShape == object.contains("pitchKeys")) {
        throw StudioDecodeError("needs either pitch or pitchKeys");
    }
    if (hasShape) {
        studio_json::within("pitch", [&] {
            const Json& shape = readArray(requiredMember(object, "pitch"), 3);
            // Values in a braced list are read from left to right, so the first wrong one of the
            // three is the one reported.
            sound.setPitchShape({studio_json::within("[0]", [&] { return readFraction(shape[0]); }),
                                 studio_json::within("[1]", [&] { return readFraction(shape[1]); }),
                                 studio_json::within("[2]", [&] { return readFraction(shape[2]); })});
        });
        // The contains test has to come first, because indexing a const JSON object with an absent
        // key is undefined behaviour in this library. The same holds for "reverse" below.
        if (object.contains("middle")) {
            studio_json::within("middle", [&] { sound.setPitchMiddleTime(readFraction(object["middle"])); });
        }
    } else {
        // The middle time belongs to the three-value shape. With explicit keys it would have no
        // effect, so it is refused instead of ignored.
        if (object.contains("middle")) {
            throw StudioDecodeError("middle needs pitch", "middle");
        }
        sound.pitchKeys = studio_json::within(
            "pitchKeys", [&] { return readPitchKeys(requiredMember(object, "pitchKeys")); });
    }

    // The three values stand in the order attack, release, sustain. They are read as function
    // arguments, whose order of evaluation C++ leaves open, so with two wrong values either may be
    // the one reported.
    studio_json::within("envelope", [&] {
        const Json& envelope = readArray(requiredMember(object, "envelope"), 3);
        sound.loudKeys =
            StudioSound::envelopeKeys(studio_json::within("[0]", [&] { return readFraction(envelope[0]); }),
                                      studio_json::within("[1]", [&] { return readFraction(envelope[1]); }),
                                      studio_json::within("[2]", [&] { return readFraction(envelope[2]); }));
    });

    if (object.contains("reverse")) {
        const Json& reverse = object["reverse"];
        if (!reverse.is_boolean()) {
            throw StudioDecodeError("not a boolean", "reverse");
        }
        sound.reverse = reverse.get<bool>();
    }
    // Each row pairs a key with a pointer to a member, so one loop fills all the amounts: "space":
    // 0.3 sets sound.space to 0.3. An absent key leaves the default, but a null is found and fails
    // as "not a number".
    for (const auto& [key, field] : kAmounts) {
        if (const auto found = object.find(key); found != object.end()) {
            sound.*field = studio_json::within(key, [&] { return readFraction(*found); });
        }
    }
    return entry;
}

// Reads the blocks or the presets in file order. Ids must be unique within the one table; a block
// and a preset may share an id, since each call starts with an empty set.
std::vector<StudioKind> readEntries(const Json& catalog, std::string_view key) {
    return studio_json::within(key, [&] {
        const Json& list = readArray(requiredMember(catalog, key));
        std::vector<StudioKind> entries;
        std::set<std::string, std::less<>> ids;
        for (std::size_t index = 0; index < list.size(); ++index) {
            entries.push_back(
                studio_json::within(studio_json::indexPlace(index), [&] { return readEntry(list[index]); }));
            // insert reports false in its second part when the id is already there. If the third
            // block repeats the id of the first, the error reads "studioBlocks[2].id: repeated
            // id".
            if (!ids.insert(entries.back().id).second) {
                throw StudioDecodeError("repeated id", studio_json::indexPlace(index) + ".id");
            }
        }
        return entries;
    });
}

// One wrong element fails the whole list and is named by its index; an empty list gives an empty
// vector.
std::vector<std::string> readTexts(const Json& value) {
    std::vector<std::string> texts;
    const Json& list = readArray(value);
    for (std::size_t index = 0; index < list.size(); ++index) {
        texts.push_back(
            studio_json::within(studio_json::indexPlace(index), [&] { return readText(list[index]); }));
    }
    return texts;
}

std::vector<StudioKind::BlockGroup> readBlockGroups(const Json& catalog) {
    return studio_json::within("studioBlockGroups", [&] {
        const Json& list = readArray(requiredMember(catalog, "studioBlockGroups"));
        std::vector<StudioKind::BlockGroup> groups;
        for (std::size_t index = 0; index < list.size(); ++index) {
            // The inner places join into a path such as "studioBlockGroups[1].ids[0]" when one id
            // of the second group is not a text.
            groups.push_back(studio_json::within(studio_json::indexPlace(index), [&] {
                const Json& group = readObject(list[index]);
                return StudioKind::BlockGroup{
                    studio_json::within("title", [&] { return readText(requiredMember(group, "title")); }),
                    studio_json::within("ids", [&] { return readTexts(requiredMember(group, "ids")); })};
            }));
        }
        return groups;
    });
}

// The table is an object whose keys are the ids, so the id itself serves as the place: a wrong
// second word under "kick" is reported at "studioKeywords.kick[1]".
std::map<std::string, std::vector<std::string>, std::less<>> readKeywords(const Json& catalog) {
    return studio_json::within("studioKeywords", [&] {
        const Json& table = readObject(requiredMember(catalog, "studioKeywords"));
        std::map<std::string, std::vector<std::string>, std::less<>> keywords;
        for (const auto& [id, words] : table.items()) {
            const Json& list = words; // Clang 14 cannot capture a structured binding
            keywords.emplace(id, studio_json::within(id, [&] { return readTexts(list); }));
        }
        return keywords;
    });
}

// A list of definitions with an id, a name and rows, each row read by `readRow`.
template <class Definition, class ReadRow>
std::vector<Definition> readRowDefinitions(const Json& catalog, const char* key, ReadRow readRow) {
    // Shared by the motion presets and the music beds, which differ in their row type alone.
    // Definition needs id, name and rows members, and readRow must return something that rows can
    // hold. A bad row is named in full, for example "studioMotionPresets[0].rows[2].level".
    return studio_json::within(key, [&] {
        const Json& list = readArray(requiredMember(catalog, key));
        std::vector<Definition> definitions;
        for (std::size_t index = 0; index < list.size(); ++index) {
            definitions.push_back(studio_json::within(studio_json::indexPlace(index), [&] {
                const Json& object = readObject(list[index]);
                Definition definition;
                definition.id =
                    studio_json::within("id", [&] { return readText(requiredMember(object, "id")); });
                definition.name =
                    studio_json::within("name", [&] { return readText(requiredMember(object, "name")); });
                studio_json::within("rows", [&] {
                    const Json& rows = readArray(requiredMember(object, "rows"));
                    for (std::size_t row = 0; row < rows.size(); ++row) {
                        // readRow gets a value already known to be an object, so the row readers
                        // can look up members without testing that again.
                        definition.rows.push_back(studio_json::within(
                            studio_json::indexPlace(row), [&] { return readRow(readObject(rows[row])); }));
                    }
                });
                return definition;
            }));
        }
        return definitions;
    });
}

std::vector<StudioCatalog::MotionPresetDefinition> readMotionPresets(const Json& catalog) {
    return readRowDefinitions<StudioCatalog::MotionPresetDefinition>(
        catalog, "studioMotionPresets", [](const Json& fields) {
            return StudioKind::MotionRow{
                studio_json::within("id", [&] { return readText(requiredMember(fields, "id")); }),
                studio_json::within("level", [&] { return readFraction(requiredMember(fields, "level")); })};
        });
}

std::vector<StudioCatalog::MusicBedDefinition> readMusicBeds(const Json& catalog) {
    return readRowDefinitions<StudioCatalog::MusicBedDefinition>(
        catalog, "studioMusicBeds", [](const Json& fields) {
            // Filled field by field because the pattern is optional: when the key is absent the
            // field keeps the default of BedRow. A pattern that is present but null still fails as
            // "not a text".
            StudioKind::BedRow bedRow;
            bedRow.id = studio_json::within("id", [&] { return readText(requiredMember(fields, "id")); });
            if (fields.contains("pattern")) {
                bedRow.pattern = studio_json::within("pattern", [&] { return readText(fields["pattern"]); });
            }
            bedRow.level =
                studio_json::within("level", [&] { return readFraction(requiredMember(fields, "level")); });
            return bedRow;
        });
}

} // namespace

StudioCatalog StudioCatalog::fromJson(const nlohmann::json& catalog) {
    // Checked first so that a document that is, say, a list fails as "not an object" and not as a
    // missing first table.
    readObject(catalog);
    StudioCatalog result;
    // The order of these calls decides which table is reported when several are wrong. Since
    // result is local, a throw halfway leaves the caller with no partly filled catalogue.
    result.blocks = readEntries(catalog, "studioBlocks");
    result.blockGroups = readBlockGroups(catalog);
    result.presets = readEntries(catalog, "studioPresets");
    result.keywords = readKeywords(catalog);
    result.motionPresets = readMotionPresets(catalog);
    result.musicBeds = readMusicBeds(catalog);
    return result;
}

StudioCatalog StudioCatalog::read(const std::filesystem::path& path) {
    std::string text;
    try {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            throw StudioDecodeError("cannot be opened");
        }
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (file.bad()) {
            throw StudioDecodeError("cannot be read");
        }
    } catch (const StudioDecodeError&) {
        // Passes on errors that already carry their reason. StudioDecodeError is itself a
        // std::exception, so without this handler the next one would turn "cannot be opened" into
        // "cannot be read".
        throw;
    } catch (const std::exception&) {
        // A folder opens like a file and fails only when read, by throwing.
        throw StudioDecodeError("cannot be read");
    }
    // With exceptions switched off the parser returns a discarded value for bad text, which must
    // be tested before the value is used.
    const Json catalog = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (catalog.is_discarded()) {
        throw StudioDecodeError("not JSON");
    }
    return fromJson(catalog);
}

const StudioCatalog& StudioCatalog::shared() {
    // The outcome is kept for the life of the process, the empty catalogue included, so a file put
    // right later is read only after a restart. An exception of another type passes through and
    // leaves the static unset, and the next call then tries again.
    static const StudioCatalog catalog = [] {
        const std::filesystem::path path = resourcesFolder() / "catalog.json";
        try {
            return read(path);
        } catch (const StudioDecodeError& error) {
            systemLog(LogCategory::diagnostics, LogLevel::error,
                      "The Studio catalogue " + path.string() + " does not read: " + error.what());
            return StudioCatalog{};
        }
    }();
    return catalog;
}

} // namespace zav
