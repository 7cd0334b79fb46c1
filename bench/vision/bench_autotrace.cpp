// The finder's time on a 2-megapixel picture (1632 x 1224): a rendered
// photograph and a rendered book drawing of figures of about 12 and 40
// crossings. Google Benchmark reports wall time and CPU time.
#include "tests/vision/render.h"
#include "vision/autotrace.h"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

namespace {

using namespace cw::vision;
using namespace cw::vision::render;

constexpr int kWidth = 1632;
constexpr int kHeight = 1224;

// The figure of about `crossings` crossings: a sample for 12, a generated
// figure of 40.
std::vector<int> figureOf(int crossings) {
    if (crossings == 12) return sampleFigure(2).terms;  // LOM Figure 3
    const auto f = generatedFigure(Generator::Curve, crossings, crossings, 5);
    if (!f) throw std::runtime_error("no figure of " + std::to_string(crossings) + " crossings");
    return f->terms;
}

void run(benchmark::State& state, Kind kind) {
    const int crossings = static_cast<int>(state.range(0));
    const Rendered r = renderFigure(figureOf(crossings), {kind, kWidth, kHeight, 3});
    if (!r.ok) {
        state.SkipWithError(r.error.c_str());
        return;
    }
    bool found = false;
    for (auto _ : state) {
        const AutotraceResult result = autotrace(r.picture);
        found = result.found;
        benchmark::DoNotOptimize(result);
    }
    state.counters["found"] = found ? 1 : 0;
    state.counters["megapixels"] = kWidth * kHeight / 1e6;
}

void BM_AutotracePhoto(benchmark::State& state) { run(state, Kind::Photo); }
void BM_AutotraceDrawing(benchmark::State& state) { run(state, Kind::Drawing); }

BENCHMARK(BM_AutotracePhoto)->Arg(12)->Arg(40)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_AutotraceDrawing)->Arg(12)->Arg(40)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
