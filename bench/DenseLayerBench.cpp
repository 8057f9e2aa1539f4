// Our dense layer's GFLOP/s on one thread for the product shapes of the CLAP audio tower (rows of a window
// at each stage and the stage's widths: attention's q·k·v and output, the MLP's up and down) and of the
// sentence encoder, in single and half precision, in thread processor time, the best of five rounds. A
// report, not a timed test.
//
//   DenseLayerBench [--precision half|single|both] [--rows <count>]
//       --rows: only the products of that many rows

#include "BenchMachine.h"
#include "inference/DenseLayer.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <random>
#include <string>
#include <vector>

using namespace zav;
using namespace zav::bench;

namespace {

struct Shape {
    const char* name;
    std::size_t rows;
    std::size_t inputs;
    std::size_t outputs;
    bool adding;
};

double rate(const Shape& shape, inference::Precision precision) {
    std::mt19937 random(3);
    std::normal_distribution<float> normal(0.0f, 0.05f);
    std::vector<float> in(shape.rows * shape.inputs), weight(shape.outputs * shape.inputs), bias(shape.outputs),
        out(shape.rows * shape.outputs);
    for (float& v : in) v = normal(random);
    for (float& v : weight) v = normal(random);
    for (float& v : bias) v = normal(random);
    const inference::DenseLayer layer(weight.data(), bias.data(), shape.inputs, shape.outputs, precision);
    const auto run = [&] {
        if (shape.adding) {
            layer.applyAdding(in.data(), shape.rows, out.data());
        } else {
            layer.apply(in.data(), shape.rows, out.data());
        }
    };
    const double flops = 2.0 * static_cast<double>(shape.rows * shape.inputs * shape.outputs);
    // Enough repetitions that a round takes some 20 ms at 100 GFLOP/s.
    const int repeats = std::max(1, static_cast<int>(2e9 / flops));
    run();
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        const double start = threadSeconds();
        for (int i = 0; i < repeats; ++i) {
            run();
        }
        best = std::min(best, (threadSeconds() - start) / repeats);
    }
    return flops / best / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    bool single = true;
    bool half = true;
    std::size_t onlyRows = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--precision" && i + 1 < argc) {
            const std::string chosen = argv[++i];
            single = chosen != "half";
            half = chosen != "single";
        } else if (argument == "--rows" && i + 1 < argc) {
            onlyRows = std::stoul(argv[++i]);
        } else {
            std::cerr << "usage: DenseLayerBench [--precision half|single|both] [--rows <count>]\n";
            return 2;
        }
    }
    std::printf("cores allowed: %s; load average at the start: %s\n", allowedCores().c_str(), loadAverage().c_str());
    std::vector<Shape> shapes;
    // The audio tower: a window's rows at each stage, its width C; q·k·v C→3C, output C→C, MLP C→4C, 4C→C
    // (the last adding to the residual).
    const std::size_t stages[][2] = {{4096, 96}, {1024, 192}, {256, 384}, {64, 768}};
    for (const auto& stage : stages) {
        const std::size_t rows = stage[0];
        const std::size_t c = stage[1];
        // The MLP a chunk of rows at a time, as the encoder takes it.
        const std::size_t mlpRows = std::max<std::size_t>(64, 65536 / (4 * c) / 6 * 6);
        shapes.push_back({"qkv", rows, c, 3 * c, false});
        shapes.push_back({"output", rows, c, c, false});
        shapes.push_back({"mlp up", mlpRows, c, 4 * c, false});
        shapes.push_back({"mlp down", mlpRows, 4 * c, c, true});
    }
    // The sentence encoder (hidden 384, 64 documents of some 12 tokens, and a query).
    shapes.push_back({"text qkv", 768, 384, 1152, false});
    shapes.push_back({"text up", 768, 384, 1536, false});
    shapes.push_back({"text down", 768, 1536, 384, false});
    shapes.push_back({"query qkv", 8, 384, 1152, false});
    std::printf("%-10s %5s %5s %5s %8s %8s\n", "product", "rows", "in", "out", "single", "half");
    for (const Shape& shape : shapes) {
        if (onlyRows != 0 && shape.rows != onlyRows) {
            continue;
        }
        const double s = single ? rate(shape, inference::Precision::single) : 0.0;
        const double h = half ? rate(shape, inference::Precision::half) : 0.0;
        std::printf("%-10s %5zu %5zu %5zu %8.1f %8.1f\n", shape.name, shape.rows, shape.inputs, shape.outputs, s, h);
    }
    return 0;
}
