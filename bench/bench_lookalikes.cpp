// Look-alikes of a 30-crossing sample (Mammoth) with its first k crossings
// marked unknown, and of a 200-crossing unknot made of trefoil drawings and
// curls: the moves and the determinant on every weave; the verdict,
// which names the knots, is not part of this measure (a stand-in answers at
// once and counts the diagrams the helper would be asked about). For
// Mammoth, arg 0 is k, arg 1 the number of threads, arg 2 whether the
// analysis is shared between weaves (1, as the program runs) or made for
// each weave on its own (0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "core/lookalikes.h"
#include "ui/catalogue.h"

namespace {

std::string markedSample(int k) {
    const std::string_view seq = cw::kSampleCatalogue[11].sequence;  // Mammoth, 30 crossings
    std::string s(seq), out;
    char* p = s.data();
    char* end = nullptr;
    for (long v = std::strtol(p, &end, 10); end != p; v = std::strtol(p, &end, 10)) {
        const long a = std::labs(v);
        if (!out.empty()) out += ' ';
        out += a <= k ? "?" + std::to_string(a) : std::to_string(v);
        p = end;
    }
    return out;
}

// A 200-crossing unknot: `trefoils` trefoil drawings with every crossing
// unknown ("?1 ?2 ?3 ?1 ?2 ?3", then "?4 ?5 ?6 ?4 ?5 ?6", ...), then curls
// "n -n" up to label 200. With 8 drawings: 24 unknowns, 6^8 look-alikes.
std::string trefoilsAndCurls(int trefoils) {
    std::string out;
    int label = 0;
    for (int t = 0; t < trefoils; ++t, label += 3)
        for (int round = 0; round < 2; ++round)
            for (int j = 1; j <= 3; ++j) out += (out.empty() ? "?" : " ?") + std::to_string(label + j);
    while (label < 200) {
        ++label;
        out += " " + std::to_string(label) + " -" + std::to_string(label);
    }
    return out;
}

void runLookalikes(benchmark::State& state, const std::string& text, int threads, bool share) {
    auto prepared = cw::prepareLookalikes(text);
    if (std::holds_alternative<std::string>(prepared)) {
        state.SkipWithError(std::get<std::string>(prepared).c_str());
        return;
    }
    const auto& pr = std::get<cw::LookalikeProblem>(prepared);
    cw::LookalikeOptions options;
    options.shareAnalysis = share;
    options.parallelFor = [threads](std::size_t count, const std::function<void(std::size_t)>& task) {
        std::atomic<std::size_t> next{0};
        std::vector<std::jthread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&] {
                for (std::size_t i = next++; i < count; i = next++) task(i);
            });
    };
    // A verdict that answers at once: counts the distinct diagrams a real
    // run would send to the verdict helper.
    options.verdict = [](const std::vector<int>&) { return cw::WeaveVerdict{}; };
    cw::LookalikeSummary last;
    for (auto _ : state) {
        const cw::LookalikeResult r = cw::solveLookalikes(pr, options);
        last = r.summary;
        benchmark::DoNotOptimize(r.lookalikes.data());
    }
    state.counters["weaves"] = static_cast<double>(last.weaves);
    state.counters["unknots"] = static_cast<double>(last.unknots);
    state.counters["byMoves"] = static_cast<double>(last.byMoves);
    state.counters["diagrams"] = static_cast<double>(last.verdictCalls);
}

void BM_Lookalikes(benchmark::State& state) {
    runLookalikes(state, markedSample(static_cast<int>(state.range(0))), static_cast<int>(state.range(1)),
                  state.range(2) != 0);
}

// The 200-crossing unknot of trefoil drawings and curls; arg 0 is the number
// of trefoil drawings (3 unknowns each), arg 1 the number of threads.
void BM_LookalikesTrefoilsAndCurls(benchmark::State& state) {
    runLookalikes(state, trefoilsAndCurls(static_cast<int>(state.range(0))), static_cast<int>(state.range(1)), true);
}

BENCHMARK(BM_Lookalikes)
    ->Args({12, 2, 1})
    ->Args({16, 1, 0})
    ->Args({16, 1, 1})
    ->Args({16, 2, 1})
    ->Args({20, 2, 0})
    ->Args({20, 2, 1})
    ->Args({24, 2, 0})
    ->Args({24, 2, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

BENCHMARK(BM_LookalikesTrefoilsAndCurls)
    ->Args({4, 2})
    ->Args({8, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
