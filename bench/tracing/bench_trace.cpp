// Finding the crossings of a traced string of 2,000 points, as is done on
// every move of a dragged point: a wandering hand-drawn-like loop and a
// Lissajous curve crowded with crossings; and, as the command line reads a
// file, a Lissajous curve in [-10, 10] written with five decimals.
#include "tracing/geometry.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>

namespace {

using cw::tracing::Vec;

// A closed random walk of short steps with a slow drift round a centre, as a
// hand lays points along a photographed string.
std::vector<Vec> walk(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> jitter(0.0, 6.0);
    std::vector<Vec> p;
    for (int k = 0; k < n; ++k) {
        const double t = 2 * std::numbers::pi * k / n;
        const double r = 300 + 150 * std::sin(7 * t);
        p.push_back({1000 + r * std::cos(3 * t) + jitter(rng), 1000 + r * std::sin(2 * t) + jitter(rng)});
    }
    return p;
}

std::vector<Vec> lissajous(int n) {
    std::vector<Vec> p;
    for (int k = 0; k < n; ++k) {
        const double t = 2 * std::numbers::pi * k / n;
        p.push_back({1000 + 800 * std::sin(9 * t + 0.3), 1000 + 800 * std::sin(10 * t)});
    }
    return p;
}

void run(benchmark::State& state, const std::vector<Vec>& points) {
    int crossings = 0;
    for (auto _ : state) {
        const cw::tracing::Tracing t = cw::tracing::trace(points, {});
        crossings = t.problems.empty() ? static_cast<int>(t.crossings.size()) : -1;
        benchmark::DoNotOptimize(t.passes.data());
    }
    state.counters["crossings"] = crossings;
    state.counters["points"] = static_cast<double>(points.size());
}

void BM_TraceWalk(benchmark::State& state) { run(state, walk(static_cast<int>(state.range(0)), 1)); }
void BM_TraceLissajous(benchmark::State& state) { run(state, lissajous(static_cast<int>(state.range(0)))); }

void BM_TraceWrittenDecimals(benchmark::State& state) {
    std::vector<cw::tracing::WrittenPoint> written;
    for (const Vec& p : lissajous(static_cast<int>(state.range(0)))) {
        char x[32], y[32];
        std::snprintf(x, sizeof x, "%.5f", (p.x - 1000) / 80);
        std::snprintf(y, sizeof y, "%.5f", (p.y - 1000) / 80);
        written.push_back({x, y});
    }
    int crossings = 0;
    for (auto _ : state) {
        const cw::tracing::Tracing t = cw::tracing::traceWritten(written, {});
        crossings = t.problems.empty() ? static_cast<int>(t.crossings.size()) : -1;
        benchmark::DoNotOptimize(t.passes.data());
    }
    state.counters["crossings"] = crossings;
    state.counters["points"] = static_cast<double>(written.size());
}

BENCHMARK(BM_TraceWalk)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TraceLissajous)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TraceWrittenDecimals)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
