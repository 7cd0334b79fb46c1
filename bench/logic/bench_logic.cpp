// Check Input and Analyse Sequence beside Regina's reading and greedy
// simplification of the same figures, in one binary so that the ratios come
// from one run; the first forms of Check Input and the analysis (kept for
// the differential tests) run beside them as the "before".
//
//   cradlewise_logic_bench [benchmark options]
//   cradlewise_logic_bench --write-corpus DIR   writes the corpora, one
//                                               sequence a line
//
// Corpora (fixed seeds, tools/corpus): unknots of 50, 100 and 200 crossings
// scrambled by kinks and pushes from the plain loop, knots of 100 from the
// torus knots of 3 to 9 crossings, unknots of 200 with triangle moves
// mixed in, and hard unknots of 191 to 200: connected sums of plat closures
// with no cancellation to start with, some with triangle moves to try
// (gordian200), or none at all (stuck200: no move that keeps or lowers the
// crossings applies).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/analysis/analysis.h"
#include "core/figure_state.h"
#include "core/input_check.h"
#include "core/plain_model.h"
#include "tests/unit/reference/analysis.h"
#include "tests/unit/reference/figure_state.h"
#include "tests/unit/reference/input_check.h"
#include "tools/corpus/corpus.h"
#include "bench/yardstick/yardstick.h"

namespace {

using cw::corpus::Kind;
using cw::corpus::Sequence;
// The analysis and the simplifier are timed on this thread's CPU clock: the
// machine is shared, and wall time counts the other programs' turns.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

const char* const kKindNames[] = {"unknot50", "unknot100", "unknot200", "knot100", "hard200", "gordian200", "stuck200"};
constexpr int kKinds = 7;

bool planar(const Sequence& s) { return cw::yardstick::Diagram::read(s) != nullptr; }

const std::vector<Sequence>& corpusOf(Kind kind) {
    static std::map<Kind, std::vector<Sequence>> made;
    auto it = made.find(kind);
    if (it == made.end()) {
        const int count = kind == Kind::HardUnknot200 ? 8 : 16;
        it = made.emplace(kind, cw::corpus::make(kind, count, 2026 + static_cast<std::uint32_t>(kind), planar)).first;
    }
    return it->second;
}

// The median of crossing counts (0 for none).
double median(std::vector<int> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : 0.5 * (v[h - 1] + v[h]);
}

// A figure checked once, to be copied before each timed analysis.
template <typename State, typename Check>
State checked(const Sequence& s, Check check) {
    cw::PlainModel win;
    State st;
    st.TraceMode = "no";
    win.setText(cw::Control::Inputpanel, cw::corpus::text(s));
    check(st, win);
    return st;
}

// ---------------------------------------------------------------------------
// Check Input at 200 crossings (the unknot200 corpus, typed).

template <typename State, typename Check>
void checkInput(benchmark::State& state, Check check) {
    std::vector<std::string> texts;
    for (const Sequence& s : corpusOf(Kind::Unknot200)) texts.push_back(cw::corpus::text(s));
    cw::PlainModel win;
    State st;
    st.TraceMode = "no";
    std::size_t next = 0;
    for (auto _ : state) {
        win.setText(cw::Control::Inputpanel, texts[next]);
        check(st, win);
        if (st.CSlen == 0) {
            state.SkipWithError("a figure was refused");
            return;
        }
        next = (next + 1) % texts.size();
    }
}

void BM_CheckInput200(benchmark::State& state) {
    checkInput<cw::FigureState>(state, [](cw::FigureState& st, cw::WindowModel& w) { cw::Button1Click(st, w); });
}
BENCHMARK(BM_CheckInput200)->Unit(benchmark::kMicrosecond);

void BM_CheckInput200_FirstForm(benchmark::State& state) {
    checkInput<cw::reference::FigureState>(
        state, [](cw::reference::FigureState& st, cw::WindowModel& w) { cw::reference::Button1Click(st, w); });
}
BENCHMARK(BM_CheckInput200_FirstForm)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
// Analyse Sequence alone on each corpus; the copy of the checked state is
// outside the clock.

// Each iteration analyses copies of the whole corpus, four times over, in
// one timed stretch on the thread's CPU clock (a system call here, too
// costly to read around each analysis); the time set is per figure, so the
// minimum time is cut to match (0.005 s per figure is 0.32 s of work).
constexpr int kRounds = 4;

template <typename State, typename Check, typename Analyse>
void analyse(benchmark::State& state, Check check, Analyse run) {
    const Kind kind = static_cast<Kind>(state.range(0));
    state.SetLabel(kKindNames[state.range(0)]);
    std::vector<State> figures;
    for (const Sequence& s : corpusOf(kind)) {
        figures.push_back(checked<State>(s, check));
        if (figures.back().CSlen == 0) {
            state.SkipWithError("a figure was refused");
            return;
        }
    }
    cw::PlainModel win;
    std::vector<State> work(figures.size() * kRounds);
    int unravelled = 0;
    std::vector<int> left;
    for (auto _ : state) {
        for (std::size_t k = 0; k < work.size(); ++k) work[k] = figures[k % figures.size()];
        const double start = threadSeconds();
        for (State& st : work) run(st, win);
        state.SetIterationTime((threadSeconds() - start) / static_cast<double>(work.size()));
        unravelled = 0;
        left.clear();
        for (const State& st : work) {
            unravelled += st.CSlen == 0;
            left.push_back(st.CSlen / 2);
        }
    }
    state.counters["unravelled"] = static_cast<double>(unravelled) / static_cast<double>(work.size());
    state.counters["left_median"] = median(left);
}

void BM_Analyse(benchmark::State& state) {
    analyse<cw::FigureState>(
        state, [](cw::FigureState& st, cw::WindowModel& w) { cw::Button1Click(st, w); },
        [](cw::FigureState& st, cw::WindowModel& w) { cw::Button2Click(st, w); });
}
BENCHMARK(BM_Analyse)->DenseRange(0, kKinds - 1)->UseManualTime()->MinTime(0.005)->Unit(benchmark::kMicrosecond);

void BM_Analyse_FirstForm(benchmark::State& state) {
    analyse<cw::reference::FigureState>(
        state, [](cw::reference::FigureState& st, cw::WindowModel& w) { cw::reference::Button1Click(st, w); },
        [](cw::reference::FigureState& st, cw::WindowModel& w) { cw::reference::Button2Click(st, w); });
}
BENCHMARK(BM_Analyse_FirstForm)->DenseRange(0, kKinds - 1)->UseManualTime()->MinTime(0.005)->Unit(benchmark::kMicrosecond);

// Regina's greedy simplification alone, timed the same way on copies made
// outside the clock.
void BM_ReginaSimplify(benchmark::State& state) {
    const Kind kind = static_cast<Kind>(state.range(0));
    state.SetLabel(kKindNames[state.range(0)]);
    std::vector<std::unique_ptr<cw::yardstick::Diagram>> diagrams;
    for (const Sequence& s : corpusOf(kind)) {
        diagrams.push_back(cw::yardstick::Diagram::read(s));
        if (!diagrams.back()) {
            state.SkipWithError("Regina refused a figure");
            return;
        }
    }
    std::vector<const cw::yardstick::Diagram*> work;
    for (int r = 0; r < kRounds; ++r)
        for (const auto& d : diagrams) work.push_back(d.get());
    int toZero = 0;
    for (auto _ : state) {
        const double seconds = cw::yardstick::Diagram::simplifyCopies(work, toZero);
        state.SetIterationTime(seconds / static_cast<double>(work.size()));
    }
    state.counters["to_zero"] = static_cast<double>(toZero) / static_cast<double>(work.size());
    // The crossings Regina leaves, from one more simplification of each
    // figure outside the timed stretch.
    std::vector<int> left;
    for (const auto& d : diagrams) left.push_back(static_cast<int>(d->simplifyCopy().crossings));
    state.counters["left_median"] = median(left);
}
BENCHMARK(BM_ReginaSimplify)->DenseRange(0, kKinds - 1)->UseManualTime()->MinTime(0.005)->Unit(benchmark::kMicrosecond);

// Regina reading the sequence (relabelled 1..n) into its diagram.
void BM_ReginaRead(benchmark::State& state) {
    const Kind kind = static_cast<Kind>(state.range(0));
    state.SetLabel(kKindNames[state.range(0)]);
    const auto& figures = corpusOf(kind);
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cw::yardstick::readOnly(figures[next]));
        next = (next + 1) % figures.size();
    }
}
BENCHMARK(BM_ReginaRead)->DenseRange(0, kKinds - 1)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
// The worst case at the attempt limit: a 32-term figure whose Move 3s cycle
// without the repetition ring catching them, padded to 400 terms with
// blocks no move touches, so each attempt comes after scans over the whole
// length.

std::string limitWorst400() {
    Sequence seq;
    std::istringstream in("-14 13 -13 14 -9 12 -1 -16 -11 -10 -3 1 -4 3 -7 -5 -12 -15 5 -2 6 -8 10 -6 16 4 15 7 8 11 2 9");
    for (int t = 0; in >> t;) seq.push_back(t);
    int offset = 16;
    const auto append = [&](Sequence block) {
        int most = 0;
        for (int t : block) {
            seq.push_back(t > 0 ? t + offset : t - offset);
            most = std::max(most, std::abs(t));
        }
        offset += most;
    };
    for (int k = 0; k < 58; ++k) append({1, -2, 3, -1, 2, -3});
    for (int k = 0; k < 2; ++k) append({1, -2, 3, -4, 5, -1, 2, -3, 4, -5});
    return cw::corpus::text(seq);
}

template <typename State, typename Check, typename Analyse>
void limitWorst(benchmark::State& state, Check check, Analyse run) {
    const std::string text = limitWorst400();
    cw::PlainModel win;
    State st;
    st.TraceMode = "no";
    for (auto _ : state) {
        win.setText(cw::Control::Inputpanel, text);
        check(st, win);
        run(st, win);
        if (st.LimitReached != 1) {
            state.SkipWithError("the limit did not end this analysis");
            return;
        }
    }
    state.counters["attempts"] = st.Move3Attempts;
}

void BM_LimitWorst400(benchmark::State& state) {
    limitWorst<cw::FigureState>(
        state, [](cw::FigureState& st, cw::WindowModel& w) { cw::Button1Click(st, w); },
        [](cw::FigureState& st, cw::WindowModel& w) { cw::Button2Click(st, w); });
}
BENCHMARK(BM_LimitWorst400)->Unit(benchmark::kMillisecond);

void BM_LimitWorst400_FirstForm(benchmark::State& state) {
    limitWorst<cw::reference::FigureState>(
        state, [](cw::reference::FigureState& st, cw::WindowModel& w) { cw::reference::Button1Click(st, w); },
        [](cw::reference::FigureState& st, cw::WindowModel& w) { cw::reference::Button2Click(st, w); });
}
BENCHMARK(BM_LimitWorst400_FirstForm)->Unit(benchmark::kMillisecond);

int writeCorpora(const std::string& dir) {
    for (int k = 0; k < kKinds; ++k) {
        const std::string path = dir + "/" + kKindNames[k] + ".txt";
        std::ofstream out(path);
        for (const Sequence& s : corpusOf(static_cast<Kind>(k))) out << cw::corpus::text(s) << "\n";
        if (!out) {
            std::cerr << "cradlewise_logic_bench: cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--write-corpus") return writeCorpora(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
