/*
 * Builds the tool list that tells an AI application which calls exist and which arguments they
 * take, as JSON Schema. Small helpers make the schema pieces, and one function joins them with a
 * name and a description into a tool entry. The list and the shared schemas are built on first use
 * and kept for the rest of the run, and callers get constant references to them. The code here
 * only describes the tools and runs none of them.
 */
#include "ai/StudioMCPTools.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace zav {

namespace {

using nlohmann::json;

using Properties = std::initializer_list<std::pair<const char*, json>>;

// The type goes in unchecked, so it must be a JSON Schema type name. A bare "object" accepts any
// members, which suits effect settings, whose keys differ from effect to effect; "integer" refuses
// 1.5 where "number" takes it.
json leaf(const char* type) {
    return json{{"type", type}};
}

// Returns a copy of the shared schema, so a caller can add a description without touching the
// original.
json stringSchema() {
    return studioMCPStringSchema();
}

json numberSchema() {
    return studioMCPNumberSchema();
}

// Nests for curves and paths: arrayOf(arrayOf(numberSchema())) is a list of points, each a list of
// numbers. That a point has exactly two numbers is said only in the tool's description; the schema
// sets no length.
json arrayOf(const json& items) {
    return json{{"type", "array"}, {"items", items}};
}

// Limits a string to fixed words: the status of step becomes
// {"type":"string","enum":["working","done","skipped"]}. Matching is exact, so "Done" does not
// fit.
json oneOf(std::initializer_list<const char*> values) {
    json list = json::array();
    for (const char* value : values) {
        list.push_back(value);
    }
    return json{{"type", "string"}, {"enum", std::move(list)}};
}

// Takes the schema by value and so changes only its own copy; a description already there is
// replaced. Given an empty object it yields a schema with no type, which match_loudness uses to
// accept a number as well as true or false.
json described(json schema, const char* description) {
    schema["description"] = description;
    return schema;
}

// Joins one entry of the list. For remove_layer the input schema has the single property layer_id
// of type string, required ["layer_id"], and no other members allowed. Both lists are views of
// temporary arrays that last only for the call, so their contents are copied into JSON here and
// the views must not be kept.
json tool(const char* name, const char* description, Properties properties,
          std::initializer_list<const char*> required) {
    // Starts as an object, not as null, so a tool without arguments such as get_project still gets
    // "properties": {}.
    json members = json::object();
    for (const auto& [argument, schema] : properties) {
        // The JSON object sorts its keys, so add_block lists at, block_id, level whatever order
        // they were written in. An argument named twice keeps the later schema.
        members[argument] = schema;
    }
    // An explicit array for the same reason: with nothing required the result is [] and not null.
    // The names keep their written order. They are not compared with the properties, and a
    // misspelt one would give a schema that no call can satisfy, since unknown members are
    // refused.
    json names = json::array();
    for (const char* argument : required) {
        names.push_back(argument);
    }
    return json{{"name", name},
                {"description", description},
                {"inputSchema", studioMCPObjectSchema(std::move(members), std::move(names))}};
}

// The descriptions are the instructions the AI reads, and they refer to other tools by name:
// add_library_sound points to find_sounds, and set_effect to get_project. Renaming a tool means
// changing those texts too. Ranges and defaults such as 60–180 for the tempo stand only in the
// text; the schemas carry no bounds, so a value of 500 still fits them.
json buildTools() {
    // In each entry the first braces hold the arguments and the last the required ones; an
    // argument missing from the last is optional, like level in add_block. Choices between
    // arguments cannot be read from the schema: describe_sound takes sound_id or layer_id and
    // video_frames takes times or a stretch, so these require nothing and leave the choice to the
    // description.
    return json::array(
        {tool(
             "get_project",
             "The open Studio sound: its layers (ids, names, start, length, level, instrument and notes), "
             "tempo, markers and its reference video (length, frame rate, start, cuts and hits). Start here.",
             {}, {}),
         tool("list_blocks",
              "Studio's ready-made sounds (blocks) by group: Interface, Feedback, Success, Error, Haptic, "
              "Motion, Sweep, Rise, Glitch, Sparkle, Ambient, Music, Games, Motion presets. Each has an id for "
              "add_block.",
              {{"group", described(stringSchema(), "Optional group name to narrow the list: one of the groups above.")}},
              {}),
         tool("list_instruments",
              "The playable instruments with their note ranges, and the kits with their drums' pitches.", {},
              {}),
         tool("add_block", "Adds a block as a new layer starting at a time (seconds). Returns the layer id.",
              {{"block_id", stringSchema()},
               {"at", numberSchema()},
               {"level", described(numberSchema(), "0–1, optional.")}},
              {"block_id", "at"}),
         tool("add_instrument",
              "Adds an instrument layer starting at a time, playing the given notes. Returns the layer id.",
              {{"instrument_id", stringSchema()},
               {"at", numberSchema()},
               {"notes", arrayOf(studioMCPNoteSchema())}},
              {"instrument_id", "at", "notes"}),
         tool("set_notes", "Replaces an instrument layer's notes.",
              {{"layer_id", stringSchema()}, {"notes", arrayOf(studioMCPNoteSchema())}},
              {"layer_id", "notes"}),
         tool("set_layer",
              "Edits a layer. Only the fields given change. start (s), level 0–1, muted, name; length (s, "
              "blocks and instruments); a recording's trim_start (s into its file) and use_seconds (how much "
              "of it plays); fade_in, fade_out (s); reverse; tone 0 dark–1 bright; punch, weight 0–1; space "
              "0–1 (reverb); tape_pitch (semitones ±24, added to the current pitch line and keeping its "
              "shape; on a recording it also changes the length, as tape does; for the same length use the "
              "pitch effect); pan −1 left–1 right; curves as points [time 0–1, value 0–1] across the layer: "
              "pitch_curve (0.5 = as designed), loudness_curve, level_curve, pan_curve (0 left, 1 right).",
              {{"layer_id", stringSchema()},
               {"start", numberSchema()},
               {"level", numberSchema()},
               {"muted", leaf("boolean")},
               {"name", stringSchema()},
               {"length", numberSchema()},
               {"trim_start", numberSchema()},
               {"use_seconds", numberSchema()},
               {"fade_in", numberSchema()},
               {"fade_out", numberSchema()},
               {"reverse", leaf("boolean")},
               {"tone", numberSchema()},
               {"punch", numberSchema()},
               {"weight", numberSchema()},
               {"space", numberSchema()},
               {"tape_pitch", numberSchema()},
               {"pan", numberSchema()},
               {"pitch_curve", arrayOf(arrayOf(numberSchema()))},
               {"loudness_curve", arrayOf(arrayOf(numberSchema()))},
               {"level_curve", arrayOf(arrayOf(numberSchema()))},
               {"pan_curve", arrayOf(arrayOf(numberSchema()))}},
              {"layer_id"}),
         tool("set_mix",
              "The finished sound as a whole: match_loudness sets it to a standard loudness (LUFS: −14 "
              "streaming and social, −16 voice, −23 broadcast; true for −14), with peaks kept below −1 dB; "
              "false turns it off.",
              {{"match_loudness", described(json::object(), "A LUFS target (−30 to −8), true, or false.")}},
              {"match_loudness"}),
         tool("duplicate_layer",
              "Copies a layer with its edits and effects to another time (to layer it with itself, or repeat "
              "it). Returns the new layer id.",
              {{"layer_id", stringSchema()}, {"at", numberSchema()}}, {"layer_id"}),
         tool("list_effects",
              "Every effect with its settings (keys, ranges, defaults, what each does). Visual ones: Filter "
              "pad, Motion path (movement left/right and near/far over time), Bounce. Procedural: EQ, "
              "Filter, Compressor, Reverb, Echo, Distortion, Pitch shift, Chorus, Stretch, Tremolo, Flanger, "
              "Stutter, Lo-fi, Stereo width, Remove noise.",
              {}, {}),
         tool("add_effect",
              "Adds an effect to a layer with optional settings. For Motion path give path_shape (Left to "
              "Right, Right to Left, Fly By, Approach, Circle) or path points [across 0–1, near 0–1]. "
              "Returns the effect id.",
              {{"layer_id", stringSchema()},
               {"effect", described(stringSchema(), "Its id or name from list_effects.")},
               {"settings", described(leaf("object"), "Setting keys from list_effects and their values.")},
               {"path_shape", stringSchema()},
               {"path", arrayOf(arrayOf(numberSchema()))},
               {"on", leaf("boolean")}},
              {"layer_id", "effect"}),
         tool("set_effect",
              "Changes an effect's settings, path or on/off. The effect ids are in get_project.",
              {{"layer_id", stringSchema()},
               {"effect_id", stringSchema()},
               {"settings", leaf("object")},
               {"path_shape", stringSchema()},
               {"path", arrayOf(arrayOf(numberSchema()))},
               {"on", leaf("boolean")}},
              {"layer_id", "effect_id"}),
         tool("remove_effect", "Removes an effect from a layer.",
              {{"layer_id", stringSchema()}, {"effect_id", stringSchema()}}, {"layer_id", "effect_id"}),
         tool("try_another",
              "Replaces a block layer's sound with another take of the same block (same character, new "
              "variation). Keeps its place and level.",
              {{"layer_id", stringSchema()}}, {"layer_id"}),
         tool("remove_layer", "Removes a layer (the person can undo).", {{"layer_id", stringSchema()}},
              {"layer_id"}),
         tool("set_tempo", "Sets the tempo in beats per minute (60–180), for instruments and beats.",
              {{"bpm", numberSchema()}}, {"bpm"}),
         tool("add_markers",
              "Marks moments on the timeline (seconds, up to 100), e.g. your spot list, with optional short "
              "names in the same order (\"Logo lands\", \"Door slam\"). The person can move, rename or "
              "delete them.",
              {{"times", arrayOf(numberSchema())}, {"names", arrayOf(stringSchema())}}, {"times"}),
         tool("find_sounds",
              "Finds sounds in the person's library by what they are and how they sound, with the app's own "
              "search (by meaning and by listening, not only names). Describe precisely: kind, material, "
              "movement, length, how it ends. Returns sound ids, names, folders and lengths. Use this first.",
              {{"query", stringSchema()}, {"limit", described(leaf("integer"), "1–30, default 12.")}},
              {"query"}),
         tool("describe_sound",
              "How a library sound (sound_id) or a layer as it plays now (layer_id) sounds: length, "
              "brightness, texture (tonal or noisy), attack, shape (decays, even, builds) and where its hits "
              "are. Use it to choose between sounds and to check an edit.",
              {{"sound_id", stringSchema()}, {"layer_id", stringSchema()}}, {}),
         tool("check_mix",
              "Renders the whole sound and reports its loudness (LUFS), peak, clipping, its hits, quiet "
              "stretches, and which video cuts and hits have no sound hit within two frames. Use after each "
              "section.",
              {}, {}),
         tool("show_plan",
              "Shows your plan to the person as steps (3–8, short). Then mark progress with step.",
              {{"steps", arrayOf(stringSchema())}}, {"steps"}),
         tool("step",
              "Marks a step of your plan: status working, done or skipped, with an optional short note the "
              "person reads.",
              {{"index", described(leaf("integer"), "From 1.")},
               {"status", oneOf({"working", "done", "skipped"})},
               {"note", stringSchema()}},
              {"index", "status"}),
         tool("search_library",
              "Searches the person's library by words in names and folders only. Prefer find_sounds.",
              {{"query", stringSchema()}, {"limit", leaf("integer")}}, {"query"}),
         tool("add_library_sound",
              "Adds one of the person's library sounds (from find_sounds) as a new layer at a time. Then "
              "edit it with set_layer and effects. Returns the layer id.",
              {{"sound_id", stringSchema()}, {"at", numberSchema()}}, {"sound_id", "at"}),
         tool("video_frames",
              "Pictures of the reference video to watch it, 12 per call: either times (seconds of the "
              "video), or a stretch from–to every_frames (1, 4 or 10; never finer than the person allows). "
              "Says where to continue when more remain.",
              {{"times", arrayOf(numberSchema())},
               {"from", numberSchema()},
               {"to", numberSchema()},
               {"every_frames", leaf("integer")}},
              {}),
         tool("play", "Plays the sound for the person from a time (seconds), or stops it.",
              {{"from", numberSchema()}, {"stop", leaf("boolean")}}, {}),
         tool("ask_user",
              "Asks the person one short question in Studio and waits up to 45 seconds. If it says they're "
              "still deciding, call ask_user again with the same question to keep waiting. Offer 2–4 choices "
              "when you can.",
              {{"question", stringSchema()}, {"choices", arrayOf(stringSchema())}}, {"question"})});
}

} // namespace

// Makes a closed object schema, used both for a tool's arguments and for a single note. The first
// argument must be a JSON object and the second a JSON array, even when empty, because they are
// placed in the schema as they are. With additional properties off, a mistyped argument such as
// layerid is a mismatch instead of being silently ignored.
json studioMCPObjectSchema(json properties, json required) {
    return json{{"type", "object"},
                {"properties", std::move(properties)},
                {"required", std::move(required)},
                {"additionalProperties", false}};
}

// Built once, at the first call, which the language makes safe across threads. Being local to the
// function, it is also ready when another file's static initialisation asks for it. The reference
// stays valid until the program ends.
const json& studioMCPStringSchema() {
    static const json schema = leaf("string");
    return schema;
}

// Accepts whole numbers and fractions alike, so it serves times, levels and semitones.
const json& studioMCPNumberSchema() {
    static const json schema = leaf("number");
    return schema;
}

// The form of one note in add_instrument and set_notes. {"pitch":60,"start":0,"length":0.5} fits;
// without length, or with an extra member, it does not.
const json& studioMCPNoteSchema() {
    // Velocity is left out of the required names. Its default of 96 and its range are only
    // described, so whoever reads the notes has to apply them.
    static const json schema = studioMCPObjectSchema(
        json{{"pitch",
              described(leaf("integer"),
                        "MIDI note (60 = middle C). For a kit, the drum's row pitch from list_instruments.")},
             {"start", described(numberSchema(), "Seconds from the layer's start.")},
             {"length", described(numberSchema(), "Seconds.")},
             {"velocity", described(leaf("integer"), "1–127, default 96.")}},
        json::array({"pitch", "start", "length"}));
    return schema;
}

// Gives the same array on each call. It is constant because the callers share it; one that needs a
// changed list must copy it first.
const json& studioMCPTools() {
    // Built at the first call, so a run that does not ask for the tools does not pay for the list.
    static const json tools = buildTools();
    return tools;
}

} // namespace zav
