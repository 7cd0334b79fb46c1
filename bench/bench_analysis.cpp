// Check Input + Analyse Sequence: on the samples, on random and on
// unravelling 400-term figures, and on a 400-term figure whose Move 3s run
// round a cycle the repetition ring cannot catch, so that only the attempt
// limit ends the analysis.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/analysis/analysis.h"
#include "core/figure_state.h"
#include "core/input_check.h"
#include "core/plain_model.h"
#include "ui/catalogue.h"

namespace {

using Terms = std::vector<int>;

Terms parse(std::string_view text) {
    Terms out;
    std::istringstream in{std::string(text)};
    for (int t = 0; in >> t;) out.push_back(t);
    return out;
}

std::string textOf(const Terms& terms) {
    std::string text;
    for (int t : terms) text += std::to_string(t) + " ";
    text.pop_back();
    return text;
}

// Appends `block` with its labels raised by `offset`; returns the new offset.
int append(Terms& to, const Terms& block, int offset) {
    int most = 0;
    for (int t : block) {
        to.push_back(t > 0 ? t + offset : t - offset);
        most = std::max(most, std::abs(t));
    }
    return offset + most;
}

// A uniformly random valid sequence: each label has one term at an even and
// one at an odd position (so an even number of terms between them), with the
// even positions matched to the odd ones at random and random signs.
Terms randomValid(int n, std::mt19937& rng) {
    Terms odd(static_cast<std::size_t>(n / 2));
    for (int k = 0; k < n / 2; ++k) odd[static_cast<std::size_t>(k)] = 2 * k + 1;
    std::shuffle(odd.begin(), odd.end(), rng);
    Terms labels(static_cast<std::size_t>(n / 2));
    std::iota(labels.begin(), labels.end(), 1);
    std::shuffle(labels.begin(), labels.end(), rng);
    Terms seq(static_cast<std::size_t>(n));
    for (std::size_t k = 0; k < labels.size(); ++k) {
        const int sign = rng() % 2 == 0 ? 1 : -1;
        seq[2 * k] = sign * labels[k];
        seq[static_cast<std::size_t>(odd[k])] = -sign * labels[k];
    }
    return seq;
}

struct Outcome {
    bool accepted = false;
    bool unravels = false;
    int limitReached = 0;
};

Outcome checkAndAnalyse(cw::PlainModel& win, cw::FigureState& st, const std::string& text) {
    win.setText(cw::Control::Inputpanel, text);
    cw::Button1Click(st, win);
    Outcome out;
    out.accepted = st.CSlen > 0 && win.text(cw::Control::Label8).empty();
    if (!out.accepted) return out;
    cw::Button2Click(st, win);
    out.unravels = st.CSlen == 0;
    out.limitReached = st.LimitReached;
    return out;
}

void runAll(benchmark::State& state, const std::vector<std::string>& figures) {
    cw::PlainModel win;
    cw::FigureState st;
    st.TraceMode = "no";
    for (const auto& f : figures) {
        if (!checkAndAnalyse(win, st, f).accepted) {
            state.SkipWithError("sequence refused by Check Input");
            return;
        }
    }
    std::size_t next = 0;
    for (auto _ : state) {
        checkAndAnalyse(win, st, figures[next]);
        benchmark::DoNotOptimize(st.CSlen);
        next = (next + 1) % figures.size();
    }
}

// ---------------------------------------------------------------------------

void BM_Sample(benchmark::State& state) {
    const auto& entry = cw::kSampleCatalogue[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(std::string(entry.name.substr(0, entry.name.find("  "))));
    runAll(state, {std::string(entry.sequence)});
}
BENCHMARK(BM_Sample)->DenseRange(0, 11)->Unit(benchmark::kMicrosecond);

// Sixteen uniformly random valid 400-term sequences, analysed in turn.
void BM_Random400(benchmark::State& state) {
    std::mt19937 rng(400);
    std::vector<std::string> figures;
    for (int k = 0; k < 16; ++k) figures.push_back(textOf(randomValid(400, rng)));
    runAll(state, figures);
}
BENCHMARK(BM_Random400)->Unit(benchmark::kMillisecond);

// 400-term figures that unravel completely: the unravelling samples (items
// 5 to 12) joined end to end in random orders up to at most 400 terms,
// filled up with side-by-side pairs pushed in at random places. Only
// orders whose analysis unravels are kept.
void BM_Unravelling400(benchmark::State& state) {
    std::mt19937 rng(1);
    std::vector<Terms> blocks;
    for (std::size_t s = 4; s < cw::kSampleCatalogue.size(); ++s) blocks.push_back(parse(cw::kSampleCatalogue[s].sequence));
    std::vector<std::string> figures;
    cw::PlainModel win;
    cw::FigureState st;
    st.TraceMode = "no";
    for (int attempt = 0; attempt < 200 && figures.size() < 8; ++attempt) {
        std::shuffle(blocks.begin(), blocks.end(), rng);
        Terms seq;
        int offset = 0;
        for (const Terms& b : blocks)
            if (seq.size() + b.size() <= 400) offset = append(seq, b, offset);
        while (seq.size() < 400) {
            const auto at = static_cast<std::ptrdiff_t>(rng() % (seq.size() + 1));
            ++offset;
            seq.insert(seq.begin() + at, {offset, -offset});
        }
        const std::string text = textOf(seq);
        const Outcome out = checkAndAnalyse(win, st, text);
        if (!out.accepted) {
            state.SkipWithError("sequence refused by Check Input");
            return;
        }
        if (out.unravels) figures.push_back(text);
    }
    if (figures.empty()) {
        state.SkipWithError("no unravelling figure found");
        return;
    }
    state.counters["figures"] = static_cast<double>(figures.size());
    runAll(state, figures);
}
BENCHMARK(BM_Unravelling400)->Unit(benchmark::kMillisecond);

// A 32-term figure whose Move 3s cycle without the ring catching them
// (after one cancellation), padded to 400 terms with 58 six-term and two
// ten-term blocks that no move touches: each of the default 5000 attempts
// comes only after scans over the whole length.
std::string limitWorst400() {
    Terms seq = parse("-14 13 -13 14 -9 12 -1 -16 -11 -10 -3 1 -4 3 -7 -5 -12 -15 5 -2 6 -8 10 -6 16 4 15 7 8 11 2 9");
    const Terms six = parse("1 -2 3 -1 2 -3");
    const Terms ten = parse("1 -2 3 -4 5 -1 2 -3 4 -5");
    int offset = 16;
    for (int k = 0; k < 58; ++k) offset = append(seq, six, offset);
    for (int k = 0; k < 2; ++k) offset = append(seq, ten, offset);
    return textOf(seq);
}

void BM_Move3LimitWorst400(benchmark::State& state) {
    const std::string text = limitWorst400();
    cw::PlainModel win;
    cw::FigureState st;
    st.TraceMode = "no";
    for (auto _ : state) {
        win.setText(cw::Control::Inputpanel, text);
        cw::Button1Click(st, win);
        st.Move3Limit = static_cast<std::int32_t>(state.range(0));
        cw::Button2Click(st, win);
        if (st.LimitReached != 1) {
            state.SkipWithError("the limit did not end this analysis");
            return;
        }
    }
    state.counters["attempts"] = st.Move3Attempts;
    state.counters["terms"] = static_cast<double>(parse(text).size());
}
BENCHMARK(BM_Move3LimitWorst400)->Arg(100)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Move3LimitWorst400)->Arg(cw::kDefaultMove3Limit)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
