#pragma once

#include "composition/model/StudioInstrumentInfo.h"
#include "composition/model/StudioKind.h"
#include "helpers/AIToolCall.h"
#include "helpers/FakeStudioAIHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// A fake Studio with a few layers for the tools that change the sound, and the check that a refused call
// left the sound and its undo history as they were.
namespace zav::testing {

class AISoundFixture : public ::testing::Test {
protected:
    // A block layer, an instrument layer and a layer playing a loaded 10 s file.
    void SetUp() override {
        const StudioKind& kind = StudioKind::blocks().front();
        StudioLayer block;
        block.sound = kind.makeSound(1, 7);
        block.sound.name = "Whoosh";
        block.offset = 1.5;
        block.level = 0.4;
        block.effects = {StudioEffect::make(StudioEffect::Kind::reverb)};
        StudioLayer instrument;
        instrument.sound = StudioSound::makeInstrument(StudioInstrumentInfo::all().front().id);
        StudioLayer file;
        file.sound = StudioSound::recording("Door", 10);
        file.sourcePath = "/library/door.wav";
        host.open.layers = {block, instrument, file};
        auto source = std::make_shared<StudioSource>();
        source->sampleRate = 1000;
        source->samples.assign(10000, 0.25f);
        host.sources[file.id] = source;
    }

    const StudioLayer& layer(std::size_t index) const { return host.mix().layers.at(index); }
    std::string layerID(std::size_t index) const { return layer(index).id; }

    nlohmann::json call(const std::string& name, nlohmann::json arguments = nlohmann::json::object()) {
        return callAITool(host, name, std::move(arguments));
    }

    // Calls a tool that must refuse with `text`, changing nothing.
    void expectRefusal(const std::string& name, const nlohmann::json& arguments, const std::string& text) {
        SCOPED_TRACE(name + " " + arguments.dump());
        const StudioMix before = host.mix();
        const std::size_t steps = host.undoStepCount();
        const auto rendersBefore = host.renders.size();
        const nlohmann::json result = call(name, arguments);
        EXPECT_TRUE(aiReplyFailed(result));
        EXPECT_EQ(aiReplyText(result), text);
        EXPECT_EQ(host.mix(), before);
        EXPECT_EQ(host.undoStepCount(), steps);
        EXPECT_EQ(host.renders.size(), rendersBefore);
    }

    // The limits every tool keeps, whatever it was sent: finite times and levels, starts within 0…600 s,
    // at most 256 layers, 12 effects, 512 notes and 64-point curves beyond what the sound held.
    void expectSoundWithinLimits() const {
        const StudioMix& mix = host.mix();
        EXPECT_LE(mix.layers.size(), 256u);
        for (const StudioLayer& layer : mix.layers) {
            EXPECT_TRUE(std::isfinite(layer.offset) && layer.offset >= 0 && layer.offset <= 600) << layer.offset;
            EXPECT_TRUE(layer.level >= 0 && layer.level <= 1) << layer.level;
            EXPECT_TRUE(layer.pan >= -1 && layer.pan <= 1) << layer.pan;
            EXPECT_TRUE(std::isfinite(layer.fadeIn) && std::isfinite(layer.fadeOut));
            EXPECT_TRUE(std::isfinite(layer.sound.length) && layer.sound.length > 0) << layer.sound.length;
            EXPECT_LE(layer.effects.size(), 12u);
            EXPECT_LE(layer.sound.notes().size(), 512u);
            EXPECT_LE(layer.sound.pitchKeys.size(), 64u);
            EXPECT_LE(layer.sound.loudKeys.size(), 64u);
            for (const StudioEffect& effect : layer.effects) {
                for (const auto& [key, value] : effect.values) {
                    EXPECT_TRUE(std::isfinite(value)) << key;
                }
                EXPECT_LE(effect.path ? effect.path->size() : 0u, 64u);
            }
        }
        EXPECT_LE(mix.markers.size(), 100u);
        EXPECT_TRUE(mix.tempo >= 60 && mix.tempo <= 180) << mix.tempo;
    }

    // Fills the sound up to `count` layers.
    void fillLayers(std::size_t count) {
        while (host.open.layers.size() < count) {
            host.open.layers.push_back(StudioLayer{});
        }
    }

    FakeStudioAIHost host;
};

// A library sound with its id, own name and path in the library.
inline LibrarySnapshot::Item aiLibrarySound(std::string id, std::string name, std::string rel) {
    LibrarySnapshot::Item item;
    item.id = std::move(id);
    item.name = std::move(name);
    item.rel = std::move(rel);
    return item;
}

// The 36 characters after "Layer id: " or ". Effect id: " at the end of a reply.
inline std::string idAfter(const std::string& text, const std::string& marker) {
    const auto at = text.rfind(marker);
    return at == std::string::npos ? std::string() : text.substr(at + marker.size());
}

} // namespace zav::testing
