// The weave-change search on the samples and on generated figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/figure_state.h"
#include "core/input_check.h"
#include "core/plain_model.h"
#include "core/weave_suggest.h"
#include "ui/catalogue.h"

namespace {

// A figure of about `crossings` crossings: the samples joined one after
// the other (a connected sum keeps the sequence valid and plane), relabelled
// and with the weave reversed at a random tenth of the crossings so that the
// moves alone rarely finish it.
std::string generatedFigure(int crossings, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<int> terms;
    int offset = 0;
    for (std::size_t s = 0; offset < crossings; s = (s + 1) % cw::kSampleCatalogue.size()) {
        std::istringstream in{std::string(cw::kSampleCatalogue[s].sequence)};
        int t = 0;
        int most = 0;
        while (in >> t) {
            terms.push_back(t > 0 ? t + offset : t - offset);
            most = std::max(most, std::abs(t));
        }
        offset += most;
    }
    std::vector<int> flip(static_cast<std::size_t>(offset) + 1, 1);
    for (auto& f : flip) f = rng() % 10 == 0 ? -1 : 1;
    std::string text;
    for (int t : terms) text += std::to_string(t * flip[static_cast<std::size_t>(std::abs(t))]) + " ";
    return text;
}

void runSearch(benchmark::State& state, const std::string& sequence) {
    cw::PlainModel win;
    cw::FigureState st;
    win.setText(cw::Control::Inputpanel, sequence);
    cw::Button1Click(st, win);
    if (st.CSlen == 0) {
        state.SkipWithError("sequence refused by Check Input");
        return;
    }
    long tried = 0;
    for (auto _ : state) {
        const cw::SuggestResult r = cw::SuggestWeaveChanges(st);
        tried = r.tried;
        benchmark::DoNotOptimize(r.sets.data());
    }
    state.counters["candidates_tried"] = static_cast<double>(tried);
}

void BM_SuggestSample(benchmark::State& state) {
    runSearch(state, std::string(cw::kSampleCatalogue[static_cast<std::size_t>(state.range(0))].sequence));
}
BENCHMARK(BM_SuggestSample)->DenseRange(0, 11)->Unit(benchmark::kMillisecond);

void BM_SuggestGenerated(benchmark::State& state) {
    runSearch(state, generatedFigure(static_cast<int>(state.range(0)), 7));
}
BENCHMARK(BM_SuggestGenerated)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
