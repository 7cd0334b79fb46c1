// The layout at growing numbers of crossings: samples joined end to end
// (deeply nested) and plane curves of random polygons (crowded); and the
// corpora of scrambled unknots, each figure timed on its own.
//
// Run with --figures instead, it lays out every corpus figure and every
// figure of the read-back test once and prints one line per figure: its
// name, crossings, relaxation steps, the energy where the relaxation ended
// (to 10 digits), the thread's CPU time and a hash of where the labels went;
// for comparing two builds figure by figure.
#include "drawing/drawing.h"
#include "tests/drawing/figures.h"
#include "tests/drawing/readback_figures.h"
#include "tools/corpus/corpus.h"
#include "ui/catalogue.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <map>
#include <string>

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

// The thread's CPU time in milliseconds: the machine is shared, and wall
// time would count other programs' turns.
double threadMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double medianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The 16 unknots of 50, 100 or 200 crossings of the analysis' benchmark
// (same kinds, same seeds), laid out one after another: the median and the
// largest time of one figure, and the median number of relaxation steps.
void BM_LayoutCorpus(benchmark::State& state) {
    using cw::corpus::Kind;
    static const std::map<int, Kind> kinds{{50, Kind::Unknot50}, {100, Kind::Unknot100}, {200, Kind::Unknot200}};
    const Kind kind = kinds.at(static_cast<int>(state.range(0)));
    const auto figures = cw::corpus::make(kind, 16, 2026 + static_cast<std::uint32_t>(kind));
    std::vector<double> times, steps, energies;
    for (auto _ : state) {
        times.clear();
        steps.clear();
        energies.clear();
        for (const auto& terms : figures) {
            const double start = threadMilliseconds();
            auto d = cw::drawing::layout(terms);
            times.push_back(threadMilliseconds() - start);
            if (!d.ok) state.SkipWithError(d.error.c_str());
            steps.push_back(d.iterations);
            energies.push_back(d.energy);
            benchmark::DoNotOptimize(d);
        }
    }
    state.counters["figures"] = static_cast<double>(figures.size());
    state.counters["median_ms"] = medianOf(times);
    state.counters["max_ms"] = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
    state.counters["steps"] = medianOf(steps);
    // The energy where the relaxations ended: the median figure's (compare
    // builds figure by figure with --figures).
    state.counters["energy"] = medianOf(energies);
}
BENCHMARK(BM_LayoutCorpus)->Arg(50)->Arg(100)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond);

// One line per figure: name, crossings, steps, end energy, milliseconds, labels' hash.
int listFigures() {
    auto show = [](const std::string& name, const std::vector<int>& terms) {
        const double start = threadMilliseconds();
        const cw::drawing::Drawing d = cw::drawing::layout(terms);
        const double ms = threadMilliseconds() - start;
        if (!d.ok) {
            std::printf("%s refused: %s\n", name.c_str(), d.error.c_str());
            return false;
        }
        // Where the labels went, as one number: a change shows a label moved.
        std::uint64_t labels = 1469598103934665603ULL;
        for (const cw::drawing::Crossing& c : d.crossings)
            for (double v : {c.labelAt.x, c.labelAt.y}) {
                std::uint64_t bits = 0;
                std::memcpy(&bits, &v, sizeof bits);
                labels = (labels ^ bits) * 1099511628211ULL;
            }
        std::printf("%s %zu %d %.10g %.3f %016llx\n", name.c_str(), terms.size() / 2, d.iterations, d.energy, ms,
                    static_cast<unsigned long long>(labels));
        return true;
    };
    bool ok = true;
    using cw::corpus::Kind;
    for (auto [size, kind] : {std::pair{50, Kind::Unknot50}, std::pair{100, Kind::Unknot100}, std::pair{200, Kind::Unknot200}}) {
        const auto figures = cw::corpus::make(kind, 16, 2026 + static_cast<std::uint32_t>(kind));
        for (std::size_t k = 0; k < figures.size(); ++k)
            ok = show("unknot" + std::to_string(size) + "_" + std::to_string(k), figures[k]) && ok;
    }
    for (const auto& figure : cw::drawing::testing::readBackFigures()) ok = show(figure.name, figure.terms) && ok;
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--figures") == 0) return listFigures();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
