#pragma once

#include <cstddef>
#include <random>
#include <vector>

namespace zav::inference {

// `count` values drawn from a normal distribution around `centre`, from the test's own seeded generator.
inline std::vector<float> randomValues(std::size_t count, std::mt19937& random, float spread = 1.0f,
                                       float centre = 0.0f) {
    std::normal_distribution<float> normal(centre, spread);
    std::vector<float> values(count);
    for (float& value : values) {
        value = normal(random);
    }
    return values;
}

} // namespace zav::inference
