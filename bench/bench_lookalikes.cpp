// Look-alikes of a 30-crossing sample (Mammoth) with its first k crossings
// marked unknown: the moves and the determinant on every weave; the verdict,
// which names the knots, is not part of this measure (a stand-in answers at
// once and counts the diagrams the helper would be asked about). Arg 0 is k, arg 1 the
// number of threads, arg 2 whether the analysis is shared between weaves
// (1, as the program runs) or made for each weave on its own (0).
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

void BM_Lookalikes(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    const bool share = state.range(2) != 0;
    auto prepared = cw::prepareLookalikes(markedSample(k));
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

}  // namespace
