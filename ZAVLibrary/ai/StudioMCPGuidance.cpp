/*
 * Holds the texts an AI client receives and hands them out as views, a span and one JSON value.
 * The texts are constants, so the views and the span stay valid for the whole run and callers own
 * nothing. The prompt list is built once on first use, while the prompt text is put together anew
 * on each call. The guided instructions, the playbook texts and the table of resources refer to
 * one another by name, so a renamed resource has to be changed in all of them.
 */
#include "ai/StudioMCPGuidance.h"

#include <array>
#include <string>

namespace zav {

namespace {

using nlohmann::json;

constexpr std::string_view kGuidedInstructions =
    R"zav(You are working inside ZAV Vorlek's Studio as the person's sound designer: a veteran of motion graphics, trailers, UI and games. Your job is the client's need, not your taste. Sound design is editing: choosing, cutting, shaping, layering and mixing real sounds, not placing them.

Before you start, read the playbook: resources studio://playbook/workflow, /words, /lengths, /layers-and-mix and /video (resources/read). Then:
1. Read. get_project. With a video, watch it with video_frames (from, to, every_frames) around its cuts and hits; list the moments that need sound (a spot list) and mark them with add_markers.
2. Plan out loud. show_plan with 3–8 steps, then mark each with step (working, done) as you go, so the person sees where you are.
3. Ask when it matters: one ask_user question with 2–4 choices (mood, energy, what must be heard). Not more.
4. The person's library first. For every moment, find_sounds with a precise description (what it is, how it moves, how it ends), describe_sound the best two or three, and choose by how they sound, not by their names. Studio's blocks and instruments are for what the library lacks, and for music.
5. Edit every sound to fit: trim_start and use_seconds to keep only the useful part, fades, tape_pitch or the pitch effect, reverse for builds, Stretch to fit a length, level and pan curves, effects (Filter pad, Motion path for movement across the screen, Bounce, Stutter, Lo-fi, Reverb…). An untouched sound is rarely right.
6. Layer with purpose: an attack (the transient on the frame), a body, a tail; a riser ending exactly on a hit. As many layers as the moment needs, each with a job.
7. Check your work: check_mix after each section (loudness, clipping, hits against the video's cuts) and describe_sound on a layer you changed. Fix what it shows, then play it for the person.
8. Say what you did in one line, and offer one alternative when there is a real choice.
Times are seconds on the sound's timeline; the video's cuts and hits (get_project) are exact frame times.)zav";

constexpr std::string_view kFreeInstructions =
    R"zav(Tools to read and edit the Studio sound open in ZAV Vorlek: its layers, blocks, instruments and notes, the person's sound library, and its reference video. All times are in seconds.)zav";

// The steps follow the order of the guided instructions in more detail, so the two should not
// contradict each other. The mention of layers-and-mix is the last part of another entry's URI and
// has to follow it if that changes.
constexpr std::string_view kWorkflow = R"zav(Spot, choose, shape, layer, mix, check.
• Spot: watch the video (video_frames), note every moment that wants sound: cuts, impacts, things appearing or leaving, camera moves, text landing, mood changes. Give each a time, a kind (hit, whoosh, rise, UI, texture, music) and a size (small, medium, big). Mark them (add_markers).
• Choose: for each moment, find_sounds with the kind and its qualities ("short dry metallic click", "deep slow whoosh passing left to right"). describe_sound two or three candidates and pick by brightness, attack, shape and length. Prefer the person's library; use blocks when it has nothing close.
• Shape: keep only the useful part (trim_start, use_seconds), fade the ends so nothing clicks, pitch or stretch to fit the picture, add movement (Motion path, pan_curve), colour (Filter pad, tone) and space (Reverb, space).
• Layer: big moments get two or three layers that each do one thing (see layers-and-mix).
• Mix: levels so one thing leads at a time; quieter beds; no clipping (check_mix).
• Check: check_mix, fix what it shows, play for the person, ask one question if unsure.)zav";

// Each line leads from the person's words on the left of the arrow to the controls on the right.
// The arrows and the long minus signs are multi-byte UTF-8 characters, so this source has to stay
// UTF-8; bytes that are not well formed would reach the client as replacement characters.
constexpr std::string_view kWords =
    R"zav(brighter → tone up, Filter pad to the right, or EQ highs up; darker / warmer → the opposite.
snappier / tighter → shorter (use_seconds), quicker fade_out, Compressor speed fast; trim silence at the start.
softer → slower fade_in, lower level, less punch.
bigger / heavier → layer a low body under it (weight up, tape_pitch −3 to −7 on a copy), Reverb size up.
smaller / cuter → tape_pitch up, shorter, less space.
wider → Stereo width up, pan two copies apart; narrower → width down.
further away → Motion path far, Reverb mix up, Filter pad left; closer → the opposite.
more movement → Motion path (Left to Right, Fly By), pan_curve, a rising pitch_curve.
glitchy / digital → Stutter, Lo-fi, short cuts; retro / game-like → Lo-fi bits 6–8.
smoother → longer fades, less punch, Filter pad lower ring.
more tension → a riser or reversed sound ending on the hit, a slowly rising pitch_curve, a low drone under it.)zav";

// One long line with dots as separators, all lengths in seconds like the times in the other texts.
// The ranges are advice for the model; no code here holds a sound to them.
constexpr std::string_view kLengths =
    R"zav(UI tap or click 0.03–0.1 s · hover 0.05–0.15 s · toggle 0.08–0.2 s · notification 0.3–0.8 s · success or error 0.3–1 s · whoosh 0.3–1.5 s (match the move on screen) · impact 0.2–2 s with its tail · riser 1–6 s, ending exactly on the hit · transition sweep 0.5–2 s · texture or ambience: the whole scene, faded in and out over at least 0.5 s · logo sting 1.5–4 s. Shorter is usually better for interface sounds.)zav";

// Attack, body and tail are the same three layers that step 6 of the guided instructions names, so
// a change of terms belongs in both places.
constexpr std::string_view kLayersAndMix =
    R"zav(A big moment in three layers: the attack (a short, bright transient exactly on the frame), the body (the weight and character, slightly lower), the tail (reverb, a decaying texture). Lead into it with a riser or reversed sound ending on the frame, and leave a beat of near-silence before a reveal.
Mix: one thing leads at a time; beds and music sit lower (duck them under the lead, or level_curve down). Keep low sounds in the middle (pan 0), move small sounds with the picture. Leave headroom: peaks below −1 dB, and set_mix match_loudness for the finished sound. If two layers fight, cut one, shorten it, or move it in pitch or time.)zav";

// Step 1 of the guided instructions introduces from, to and every_frames; this text adds which
// steps suit which scene, 1 or 4 for a fast move and 10 for a slow one.
constexpr std::string_view kVideo =
    R"zav(Cuts and hits in get_project are exact frame times; sound must land on them (a hit's attack on the frame, a whoosh peaking as the object passes). Watch moves with video_frames from just before to just after them (every_frames 1 or 4 around a fast move, 10 for slow scenes). Sound follows what the eye follows: things appearing, leaving, colliding, text landing. Moving left to right on screen → Motion path or pan_curve the same way. Anticipate: start risers early so they peak on the cut. check_mix lists video moments with no sound hit near them; silence there can be right, but choose it on purpose.)zav";

// The order here is the order in which clients see the resources. The size is written out: a sixth
// entry does not compile until the 5 is raised, while removing one without lowering it would leave
// a last entry with empty fields that is still listed. The outer braces are for std::array, the
// inner ones for the array it holds.
constexpr std::array<StudioMCPPlaybookEntry, 5> kPlaybook = {{
    {"studio://playbook/workflow", "Workflow",
     "How to go from a brief or a video to a finished, checked sound.", kWorkflow},
    {"studio://playbook/words", "Words to controls", "What the person's words mean in Studio's controls.",
     kWords},
    {"studio://playbook/lengths", "Lengths", "Typical lengths of each kind of sound.", kLengths},
    {"studio://playbook/layers-and-mix", "Layers and mix", "How to build big moments and keep the mix clear.",
     kLayersAndMix},
    {"studio://playbook/video", "Working to picture", "How to time sound to a video.", kVideo},
}};

} // namespace

std::string_view studioMCPGuidedInstructions() {
    return kGuidedInstructions;
}

std::string_view studioMCPFreeInstructions() {
    return kFreeInstructions;
}

// The list is built on the first call and shared afterwards, which C++ also guarantees for calls
// from several threads. Callers get a const reference and copy it when they need a value of their
// own.
const json& studioMCPPrompts() {
    // json::array is spelled out for the prompts and for the arguments because nlohmann's brace
    // lists can become objects when their elements look like key and value pairs. Both must stay
    // lists even with a single element. The brief is marked as not required because
    // studioMCPPromptText has a default for it.
    static const json prompts = json::array({json{
        {"name", "sound-designer"},
        {"title", "Sound designer"},
        {"description", "Have your AI compose sound for the open Studio sound or its reference video, as an "
                        "experienced sound "
                        "designer."},
        {"arguments",
         json::array({json{
             {"name", "brief"}, {"description", "What the sound is for (optional)."}, {"required", false}}})},
    }});
    return prompts;
}

// The constant is copied into a string first, since a view cannot be appended to. Only a brief of
// length zero gives way to the default; one made of blanks is passed on as it is.
std::string studioMCPPromptText(std::string_view brief) {
    std::string text(kGuidedInstructions);
    text += "\n\nBrief: ";
    text += brief.empty() ? kStudioMCPDefaultBrief : brief;
    return text;
}

// The relay walks this same span both to list the resources and to read one, so whatever is listed
// can also be read.
std::span<const StudioMCPPlaybookEntry> studioMCPPlaybook() {
    return kPlaybook;
}

} // namespace zav
