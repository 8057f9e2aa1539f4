#pragma once

#include <string>
#include <utility>

namespace zav {

// The state of preparing a library sound for preview. Equal when the case and its values are equal.
struct NativePreviewPreparation {
    enum class Case { idle, preparing, ready, failed };

    Case kind = Case::idle;
    std::string soundID; // empty when idle
    std::string message; // the failure's sentence; empty otherwise

    static NativePreviewPreparation idle() { return {}; }
    static NativePreviewPreparation preparing(std::string id) { return {Case::preparing, std::move(id), {}}; }
    static NativePreviewPreparation ready(std::string id) { return {Case::ready, std::move(id), {}}; }
    static NativePreviewPreparation failed(std::string id, std::string message) {
        return {Case::failed, std::move(id), std::move(message)};
    }

    friend bool operator==(const NativePreviewPreparation&, const NativePreviewPreparation&) = default;
};

} // namespace zav
