// Verdict time on the twelve samples and on scrambled diagrams of 50, 100
// and 200 crossings (unknots, trefoils, and a hard unknot); and the round
// trip of one verdict through the running helper process, beside the same
// verdict computed in this process.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <link/examplelink.h>
#include <link/link.h>

#include <chrono>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "topology/decide.h"
#include "topology/verdict_client.h"
#include "ui/catalogue.h"

namespace {

using cw::topology::Verdict;

// Reads whitespace-separated integers until the first token that does not parse as one; an empty
// text gives an empty vector.
std::vector<int> parse(std::string_view text) {
    std::vector<int> out;
    std::istringstream in{std::string(text)};
    for (int t = 0; in >> t;) out.push_back(t);
    return out;
}

// Grows the figure with type II and type III moves until two more crossings would pass
// `crossings`, then stirs it with type III moves, which keep the count; a fixed seed gives the
// same figure on every run.
std::vector<int> scrambled(regina::Link link, std::size_t crossings, unsigned seed) {
    std::mt19937 rng(seed);
    // Each type II move that goes through adds two crossings, so the loop ends at the target or
    // one below it. For example, the 141-crossing Gordian unknot grows 141, 143, … up to 199.
    while (link.size() + 2 <= crossings) {
        const std::size_t n = link.size();
        if (rng() % 3 == 0) {
            link.r3(link.crossing(rng() % n), static_cast<int>(rng() % 2));
            continue;
        }
        link.r2(link.crossing(rng() % n)->strand(static_cast<int>(rng() % 2)), static_cast<int>(rng() % 2),
                link.crossing(rng() % n)->strand(static_cast<int>(rng() % 2)), static_cast<int>(rng() % 2));
    }
    // Ten type III moves per target crossing (2000 for 200) mix the diagram without changing its
    // size.
    for (std::size_t i = 0; i < 10 * crossings; ++i)
        link.r3(link.crossing(rng() % link.size()), static_cast<int>(rng() % 2));
    return link.gaussData();
}

// Times `decide` with a 10-second limit. The label reports the verdict of the last iteration: its
// kind word, its name when it has one, and the crossings it leaves. "terms" is the length of the
// sequence, twice the crossings for a knot.
void run(benchmark::State& state, const std::vector<int>& terms) {
    Verdict v;
    for (auto _ : state) {
        v = cw::topology::decide(terms, std::chrono::seconds(10));
        benchmark::DoNotOptimize(v);
    }
    state.SetLabel(std::string(cw::topology::kindWord(v.kind)) + (v.name.empty() ? "" : " " + v.name) + ", " +
                   std::to_string(v.crossingsLeft) + " left");
    state.counters["terms"] = static_cast<double>(terms.size());
}

void BM_Sample(benchmark::State& state) {
    // The range 0 to 11 indexes the twelve catalogue samples.
    run(state, parse(cw::kSampleCatalogue[static_cast<std::size_t>(state.range(0))].sequence));
}
BENCHMARK(BM_Sample)->DenseRange(0, 11)->Unit(benchmark::kMillisecond);

// The ten-crossing "monster" unknot, scrambled.
void BM_Unknot(benchmark::State& state) {
    run(state, scrambled(regina::ExampleLink::monster(), static_cast<std::size_t>(state.range(0)), 1));
}
BENCHMARK(BM_Unknot)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_Trefoil(benchmark::State& state) {
    run(state, scrambled(regina::ExampleLink::trefoil(), static_cast<std::size_t>(state.range(0)), 2));
}
BENCHMARK(BM_Trefoil)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

// Haken's Gordian unknot (141 crossings), scrambled to 199.
void BM_Gordian(benchmark::State& state) {
    run(state, scrambled(regina::ExampleLink::gordian(), static_cast<std::size_t>(state.range(0)), 3));
}
BENCHMARK(BM_Gordian)->Arg(199)->Unit(benchmark::kMillisecond);

// One verdict on a 100-crossing figure (0: a scrambled unknot, 1: a
// scrambled trefoil): in this process, through the running helper from a
// blocking session, and through the running helper from the window's
// event-driven service. The helper is started before the timing.
std::vector<int> roundTripFigure(std::int64_t which) {
    // Uses the same figures and seeds as BM_Unknot and BM_Trefoil at 100 crossings, so the
    // in-process round trip can be compared with those timings.
    return which == 0 ? scrambled(regina::ExampleLink::monster(), 100, 1)
                      : scrambled(regina::ExampleLink::trefoil(), 100, 2);
}

// Unlike `run`, this label leaves out the crossing count, since the round-trip benchmarks compare
// transport cost on a single figure.
void label(benchmark::State& state, const Verdict& v, std::size_t terms) {
    state.SetLabel(std::string(cw::topology::kindWord(v.kind)) + (v.name.empty() ? "" : " " + v.name));
    state.counters["terms"] = static_cast<double>(terms);
}

void BM_RoundTrip_InProcess(benchmark::State& state) {
    const auto terms = roundTripFigure(state.range(0));
    Verdict v;
    for (auto _ : state) {
        v = cw::topology::decide(terms, std::chrono::seconds(10));
        benchmark::DoNotOptimize(v);
    }
    label(state, v, terms.size());
}
BENCHMARK(BM_RoundTrip_InProcess)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_RoundTrip_Session(benchmark::State& state) {
    const auto terms = roundTripFigure(state.range(0));
    cw::topology::VerdictSession session({CW_VERDICT_HELPER, cw::topology::kDefaultTimeLimit});
    // This first request is outside the timed loop, so the helper's start-up is not counted.
    Verdict v = session.decide(terms);  // starts the helper
    for (auto _ : state) {
        v = session.decide(terms);
        benchmark::DoNotOptimize(v);
    }
    // An undecided verdict skips the benchmark, with the verdict's method text as the error
    // message.
    if (v.kind == Verdict::Undecided) state.SkipWithError(v.method.c_str());
    label(state, v, terms.size());
}
BENCHMARK(BM_RoundTrip_Session)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_RoundTrip_Service(benchmark::State& state) {
    const auto terms = roundTripFigure(state.range(0));
    cw::topology::VerdictService service({}, {CW_VERDICT_HELPER, cw::topology::kDefaultTimeLimit});
    Verdict v;
    QEventLoop loop;
    // Each verdict stores the result and quits the loop, so `loop.exec()` returns once per
    // answered request; the request id is ignored because only one request is ever pending.
    QObject::connect(&service, &cw::topology::VerdictService::verdictReady, &loop,
                     [&](quint64, const Verdict& got) {
                         v = got;
                         loop.quit();
                     });
    // As in the session benchmark, the first request and its wait happen before timing begins.
    service.request(terms);  // starts the helper
    loop.exec();
    for (auto _ : state) {
        // Each timed iteration includes the request, the helper's answer, and the event-loop
        // dispatch back to this thread.
        service.request(terms);
        loop.exec();
    }
    if (v.kind == Verdict::Undecided) state.SkipWithError(v.method.c_str());
    label(state, v, terms.size());
}
BENCHMARK(BM_RoundTrip_Service)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // for the service's event loop
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
