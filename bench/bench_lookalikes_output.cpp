// The writing of the look-alikes' list of `cradlewise-cli lookalikes` (the
// single object's "lookalikes": [...]) on Mammoth with its first 24
// crossings unknown and one weave in seven a look-alike, chosen at random
// (2.4 million texts, about 480 MB), into a sink that only counts the bytes:
//  - BM_LookalikeListByRank: a rank loop, contains() for each rank, each
//    text made by appendWeaveText and quoted by jsonString, written piece
//    by piece (the way the list was first written);
//  - BM_LookalikeListInTextOrder: the set put in text order, then walked a
//    word at a time by LookalikeTextWriter, each text made from the one
//    before it, in pieces of a megabyte.
// Both give the same bytes (checked once before timing).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>
#include <variant>

#include "core/json_text.h"
#include "core/lookalike_shard.h"
#include "core/lookalikes.h"
#include "ui/catalogue.h"

namespace {

struct Fixture {
    cw::LookalikeProblem problem;
    cw::LookalikeSet set;
};

const Fixture& fixture() {
    static const Fixture f = [] {
        const std::string_view seq = cw::kSampleCatalogue[11].sequence;  // Mammoth, 30 crossings
        std::string s(seq), text;
        char* p = s.data();
        char* end = nullptr;
        for (long v = std::strtol(p, &end, 10); end != p; v = std::strtol(p, &end, 10)) {
            const long a = std::labs(v);
            if (!text.empty()) text += ' ';
            text += a <= 24 ? "?" + std::to_string(a) : std::to_string(v);
            p = end;
        }
        auto prepared = cw::prepareLookalikes(text);
        Fixture out{std::get<cw::LookalikeProblem>(std::move(prepared)), {}};
        out.set = cw::LookalikeSet(out.problem.weaveCount());
        std::mt19937_64 rng(24);
        for (std::uint64_t b = 0; b < out.problem.weaveCount(); ++b)
            if (rng() % 7 == 0) out.set.insert(b);
        return out;
    }();
    return f;
}

// The list by ranks, into `sink` (a piece at a time, as Output::write took it).
template <typename Sink>
void listByRank(const Fixture& f, Sink&& sink) {
    std::string text;
    bool first = true;
    for (std::uint64_t rank = 0; rank < f.problem.weaveCount(); ++rank) {
        const std::uint64_t bits = f.problem.weaveAtTextRank(rank);
        if (!f.set.contains(bits)) continue;
        text.clear();
        f.problem.appendWeaveText(bits, text);
        sink((first ? "" : ", ") + cw::jsonString(text));
        first = false;
    }
}

template <typename Sink>
void listInTextOrder(const Fixture& f, Sink&& sink) {
    const cw::LookalikeTextWriter writer(f.problem);
    writer.writeList(cw::textOrderedSet(f.problem, f.set), 0, "\"", "\"", ", ", [&](std::string_view piece) {
        sink(piece);
        return true;
    });
}

void BM_LookalikeListByRank(benchmark::State& state) {
    const Fixture& f = fixture();
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        listByRank(f, [&](std::string_view piece) { bytes += piece.size(); });
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_LookalikeListInTextOrder(benchmark::State& state) {
    const Fixture& f = fixture();
    // The same bytes as the rank loop, checked by a digest of each.
    std::uint64_t a = 1469598103934665603ull, b = a;
    listByRank(f, [&](std::string_view piece) {
        for (char c : piece) a = (a ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    });
    listInTextOrder(f, [&](std::string_view piece) {
        for (char c : piece) b = (b ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    });
    if (a != b) {
        state.SkipWithError("the two lists differ");
        return;
    }
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        listInTextOrder(f, [&](std::string_view piece) { bytes += piece.size(); });
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

BENCHMARK(BM_LookalikeListByRank)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LookalikeListInTextOrder)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
