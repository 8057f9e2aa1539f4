#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

// A small model runtime: loads a compiled model folder written by the project's model generator and
// predicts outputs from named multi-array inputs on the CPU.
namespace zav {

// A dense multi-array in row-major order: shape [d0, d1, ...], element (i0, i1, ...) at the usual
// linear index.
struct MultiArray {
    std::vector<std::int64_t> shape;
    std::variant<std::vector<float>, std::vector<std::int32_t>> values;
};

using ModelFeatures = std::map<std::string, MultiArray>;

class CompiledModel {
public:
    // Loads the model folder. Throws Failure with a sentence naming the folder when it is missing,
    // unreadable, of another format or inconsistent (weights of the wrong size, unknown layer kinds).
    static CompiledModel load(const std::filesystem::path& folder);

    // The declared inputs and outputs, name to shape.
    const std::map<std::string, std::vector<std::int64_t>>& inputShapes() const;
    const std::map<std::string, std::vector<std::int64_t>>& outputShapes() const;

    // Runs the model. Throws Failure when an input is missing or of the wrong shape or element type.
    // Safe to call from several threads at once on one model.
    ModelFeatures predict(const ModelFeatures& inputs) const;

    CompiledModel(CompiledModel&&) noexcept;
    CompiledModel& operator=(CompiledModel&&) noexcept;
    ~CompiledModel();

private:
    struct Impl;
    explicit CompiledModel(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace zav
