#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace zav {

// Σ ln xᵢ of positive values, through their product: one frexp every four values and one logarithm at
// the end instead of a logarithm per value, which is most of the cost of a spectral flatness. Values
// between 1e-12 and 1e42 (every spectrum magnitude of finite float samples) keep the running product
// far inside the range of a double; the result differs from the plain sum only in the last bits.
class LogSum {
public:
    void add(double value) {
        product_ *= value;
        if (++pending_ == 4) {
            normalize();
        }
    }

    double value() const {
        int exponent = 0;
        const double mantissa = std::frexp(product_, &exponent);
        return std::log(mantissa) + static_cast<double>(exponent_ + exponent) * std::numbers::ln2;
    }

private:
    // The product back to [0.5, 1) and its binary exponent aside; for a normal number straight from its
    // bits, which is what frexp does at several times the cost.
    void normalize() {
        pending_ = 0;
        if (!std::isnormal(product_)) {
            int exponent = 0;
            product_ = std::frexp(product_, &exponent);
            exponent_ += exponent;
            return;
        }
        const auto bits = std::bit_cast<std::uint64_t>(product_);
        exponent_ += static_cast<long>((bits >> 52) & 0x7FF) - 1022;
        product_ =
            std::bit_cast<double>((bits & ~(std::uint64_t{0x7FF} << 52)) | (std::uint64_t{1022} << 52));
    }

    double product_ = 1.0;
    long exponent_ = 0;
    int pending_ = 0;
};

} // namespace zav
