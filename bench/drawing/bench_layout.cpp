// The layout at growing numbers of crossings: samples joined end to end
// (deeply nested) and plane curves of random polygons (crowded).
#include "drawing/drawing.h"
#include "drawing/tests/figures.h"
#include "ui/catalogue.h"

#include <benchmark/benchmark.h>

namespace {

void measure(benchmark::State& state, const std::vector<int>& terms) {
    int steps = 0;
    for (auto _ : state) {
        auto d = cw::drawing::layout(terms);
        if (!d.ok) state.SkipWithError(d.error.c_str());
        steps = d.iterations;
        benchmark::DoNotOptimize(d);
    }
    state.counters["crossings"] = static_cast<double>(terms.size() / 2);
    state.counters["steps"] = steps;
}

void BM_Layout(benchmark::State& state) {
    std::vector<std::vector<int>> parts;
    for (const auto& s : cw::kSampleCatalogue) parts.push_back(cw::drawing::testing::parseTerms(s.sequence));
    measure(state, cw::drawing::testing::joinedFigure(parts, static_cast<int>(state.range(0)), 11));
}
BENCHMARK(BM_Layout)->Arg(10)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_LayoutCurve(benchmark::State& state) {
    measure(state, cw::drawing::testing::randomCurve(static_cast<int>(state.range(0)), 11));
}
BENCHMARK(BM_LayoutCurve)->Arg(10)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
