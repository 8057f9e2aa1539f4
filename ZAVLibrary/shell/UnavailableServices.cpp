#include "shell/UnavailableServices.h"

#include "platform/Failure.h"

#include <limits>

namespace zav {

namespace {

class UnavailablePreviewEngine final : public AudioPreviewEngine {
public:
    void load(const std::filesystem::path&) override {
        ++generation_;
        throw Failure(kPreviewUnavailable);
    }
    void stop() override { ++generation_; }
    bool hasPlayer() const override { return false; }
    std::int64_t generation() const override { return generation_; }
    void play() override {}
    void pause() override {}
    bool isPlaying() const override { return false; }
    double currentTime() const override { return 0; }
    void setCurrentTime(double) override {}
    double duration() const override { return 0; }
    void setVolume(float) override {}

private:
    std::int64_t generation_ = 0;
};

class UnavailableStreamPlayer final : public StreamPlayer {
public:
    void play() override {}
    void pause() override {}
    void seek(std::int64_t, std::int64_t) override {}
    double currentTime() const override { return std::numeric_limits<double>::quiet_NaN(); }
    double itemDuration() const override { return std::numeric_limits<double>::quiet_NaN(); }
    std::optional<std::optional<std::string>> failure() const override {
        return std::optional<std::string>(kStreamUnavailable);
    }
    double rate() const override { return 0; }
    void setVolume(float) override {}
};

class SilentOutputObserver final : public NativeOutputObserver {
public:
    void stop() override {}
};

class UnavailableProjectStore final : public NativeProjectStore {
public:
    const nlohmann::json& document() const override { return document_; }
    bool hasStoredDocument() const override { return false; }
    std::int64_t presentationRevision() const override { return 0; }
    nlohmann::json projects() const override { return nlohmann::json::array(); }
    std::optional<LibrarySnapshot::Item> resolveCue(const nlohmann::json&) const override {
        return std::nullopt;
    }
    void flushWriter() override {}

private:
    nlohmann::json document_ = nlohmann::json::object();
};

} // namespace

std::unique_ptr<AudioPreviewEngine> UnavailablePlayerServices::makePreviewEngine() {
    return std::make_unique<UnavailablePreviewEngine>();
}

std::unique_ptr<StreamPlayer> UnavailablePlayerServices::makeStreamPlayer(const std::string&) {
    return std::make_unique<UnavailableStreamPlayer>();
}

std::unique_ptr<NativeOutputObserver> UnavailablePlayerServices::observeDefaultOutput(std::function<void()>) {
    return std::make_unique<SilentOutputObserver>();
}

std::unique_ptr<NativeProjectStore>
UnavailableProjectServices::openProjectStore(NativeLibraryModel&, const std::filesystem::path&) {
    return std::make_unique<UnavailableProjectStore>();
}

Task<std::string> UnavailableSettingsServices::importLegacySettings() {
    co_return std::string();
}

void UnavailableSettingsServices::scheduleFeedbackPrompt(std::int64_t, NativeLibraryModel&) {}

} // namespace zav
