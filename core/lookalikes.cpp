// Look-alikes: the core weaves decided by the moves and the determinant, and
// the tally with the verdicts (see lookalikes.h; the reading of the marked
// input is in lookalikes_input.cpp).
#include "core/lookalikes.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <numeric>
#include <unordered_map>

#include "core/analysis/analysis.h"
#include "core/design_code.h"
#include "core/figure_state.h"
#include "core/input_check.h"
#include "core/knot_determinant.h"

namespace cw {

namespace {

// A 128-bit digest of a diagram's design code: two 64-bit hashes with
// different seeds, each word mixed as splitmix64 mixes.
struct Digest {
    std::uint64_t a = 0, b = 0;
    bool operator==(const Digest&) const = default;
};

std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

Digest digest(std::string_view text) {
    Digest d{0x9e3779b97f4a7c15ULL ^ text.size(), 0xd1b54a32d192ed03ULL + text.size()};
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, text.data() + i, 8);
        d.a = mix(d.a ^ w);
        d.b = mix(d.b + w * 0xff51afd7ed558ccdULL);
    }
    std::uint64_t w = 0;
    if (i < text.size()) std::memcpy(&w, text.data() + i, text.size() - i);
    d.a = mix(d.a ^ w ^ 0x1);
    d.b = mix(d.b + w * 0xff51afd7ed558ccdULL + 0x2);
    return d;
}

// The distinct diagrams of a run: a digest, the first core weave that left
// it and whether the determinant proves it knotted, numbered 0, 1, ... in
// order of insertion; an open-addressed table of numbers finds them.
class DiagramTable {
public:
    struct Record {
        Digest key;
        std::uint32_t weave = 0;
        bool determinantKnotted = false;
    };

    // The number of `key`, added when new; keeps the smaller of the weaves.
    std::uint32_t insert(const Digest& key, std::uint32_t weave, bool determinantKnotted) {
        if ((records_.size() + 1) * 2 > slots_.size()) grow();
        std::size_t at = static_cast<std::size_t>(key.a) & (slots_.size() - 1);
        while (slots_[at] != 0) {
            Record& r = records_[slots_[at] - 1];
            if (r.key == key) {
                r.weave = std::min(r.weave, weave);
                return slots_[at] - 1;
            }
            at = (at + 1) & (slots_.size() - 1);
        }
        records_.push_back({key, weave, determinantKnotted});
        slots_[at] = static_cast<std::uint32_t>(records_.size());
        return slots_[at] - 1;
    }
    std::size_t size() const { return records_.size(); }
    const Record& operator[](std::size_t id) const { return records_[id]; }

private:
    void grow() {
        std::vector<std::uint32_t> slots(std::max<std::size_t>(64, slots_.size() * 2), 0);
        for (std::uint32_t id = 0; id < records_.size(); ++id) {
            std::size_t at = static_cast<std::size_t>(records_[id].key.a) & (slots.size() - 1);
            while (slots[at] != 0) at = (at + 1) & (slots.size() - 1);
            slots[at] = id + 1;
        }
        slots_ = std::move(slots);
    }

    std::vector<std::uint32_t> slots_;  // 0: empty, else number + 1
    std::vector<Record> records_;
};

// The terms relabelled 1, 2, ... in order of first appearance, as text: the
// same for the same diagram reached twice.
std::string diagramKey(const std::vector<int>& terms) {
    std::unordered_map<int, int> number;
    std::string key;
    for (int t : terms) {
        const int a = std::abs(t);
        auto [it, fresh] = number.try_emplace(a, static_cast<int>(number.size()) + 1);
        (void)fresh;
        key += t < 0 ? '-' : '+';
        key += std::to_string(it->second);
    }
    return key;
}

}  // namespace


class LookalikeRangeDecider {
public:
    // Runs the moves on core weave `w`; false when they unravel it, else
    // true with `st` holding what they left (its first CSlen terms).
    static bool leftByMoves(const LookalikeProblem& pr, std::uint64_t w, FigureState& st) {
        st = *pr.core_;
        for (std::size_t j = 0; j < pr.coreUnknown_.size(); ++j) {
            if (!((w >> j) & 1)) continue;
            auto& a = st.Terms[static_cast<std::size_t>(pr.corePos1_[j])];
            auto& b = st.Terms[static_cast<std::size_t>(pr.corePos2_[j])];
            a = -a;
            b = -b;
        }
        return st.CSlen != 0 && !analyse(st).unravelled;
    }

    // What the moves leave of core weave `w`, which they do not unravel.
    static std::vector<int> leftTerms(const LookalikeProblem& pr, std::uint64_t w) {
        FigureState st;
        if (!pr.core_ || !leftByMoves(pr, w, st)) return {};
        return std::vector<int>(st.Terms.begin(), st.Terms.begin() + st.CSlen);
    }

    static RangeOutcome run(const LookalikeProblem& pr, std::uint64_t begin, std::uint64_t end,
                            const std::atomic<bool>* cancel) {
        RangeOutcome out;
        if (end > pr.coreWeaves()) end = pr.coreWeaves();
        if (begin >= end) return out;
        out.weave.reserve(static_cast<std::size_t>(end - begin));
        if (!pr.core_) {
            out.weave.assign(static_cast<std::size_t>(end - begin), 0);
            return out;
        }
        thread_local DeterminantWorkspace det;
        std::unordered_map<std::string, std::uint32_t> seen;
        std::vector<int> left;
        FigureState st;
        for (std::uint64_t w = begin; w < end; ++w) {
            if (cancel && (w & 63) == 0 && cancel->load(std::memory_order_relaxed)) break;
            if (!leftByMoves(pr, w, st)) {
                out.weave.push_back(0);
                continue;
            }
            left.assign(st.Terms.begin(), st.Terms.begin() + st.CSlen);
            std::string key = diagramKey(left);
            auto [it, fresh] = seen.try_emplace(std::move(key), static_cast<std::uint32_t>(out.diagrams.size()));
            if (fresh) {
                RangeOutcome::Diagram d;
                // Diagrams that differ only in where the string starts, its
                // direction or a mirror image are the same knot (up to mirror
                // image, as the verdict names it): one verdict for all.
                if (auto codes = figureCodes(left)) {
                    d.key = std::move(codes->design);
                } else {
                    d.key = "k:" + it->first;
                }
                d.terms = left;
                d.determinantKnotted = det.provesKnotted(left);
                out.diagrams.push_back(std::move(d));
            }
            out.weave.push_back(it->second + 1);
        }
        return out;
    }
};

RangeOutcome decideRange(const LookalikeProblem& problem, std::uint64_t begin, std::uint64_t end,
                         const std::atomic<bool>* cancel) {
    return LookalikeRangeDecider::run(problem, begin, end, cancel);
}

LookalikeResult solveLookalikes(const LookalikeProblem& pr, const LookalikeOptions& options) {
    static_assert(kMaxUnknownCrossings < 32, "a core weave's number fits 32 bits");
    const std::uint64_t total = pr.coreWeaves();
    const std::uint64_t chunk = std::max<std::uint64_t>(1, options.chunk);
    const std::size_t tasks = static_cast<std::size_t>((total + chunk - 1) / chunk);
    std::uint64_t perCore = 0;  // full weaves per core weave
    pr.forEachFullWeave(0, [&](std::uint64_t) { ++perCore; });

    LookalikeResult result;
    LookalikeSummary& sum = result.summary;
    sum.unknown = pr.unknownCount();
    sum.weaves = pr.weaveCount();
    result.lookalikeSet = LookalikeSet(pr.weaveCount());
    auto cancelled = [&] { return options.cancel && options.cancel->load(); };
    // Tells `found` of the full weaves of core weave `w`.
    auto tell = [&](std::uint64_t w) {
        pr.forEachFullWeave(w, [&](std::uint64_t b) {
            if (!cancelled()) options.found(b);
        });
    };

    // Per core weave: not reached yet, unravelled by the moves, or 1 + the
    // number of the diagram the moves left. Shared between the tasks.
    constexpr std::uint32_t kUnreached = std::numeric_limits<std::uint32_t>::max();
    constexpr std::uint32_t kUnravelled = 0;
    std::mutex lock;
    std::vector<std::uint32_t> outcome(static_cast<std::size_t>(total), kUnreached);
    DiagramTable diagrams;

    auto task = [&](std::size_t index) {
        if (cancelled()) return;
        const std::uint64_t begin = index * chunk;
        const std::uint64_t end = std::min(total, begin + chunk);
        const RangeOutcome r = decideRange(pr, begin, end, options.cancel);
        // The digest and the first weave of each diagram of the range, before
        // taking the lock.
        std::vector<Digest> keys(r.diagrams.size());
        std::vector<std::uint32_t> first(r.diagrams.size(), kUnreached);
        for (std::size_t d = 0; d < r.diagrams.size(); ++d) keys[d] = digest(r.diagrams[d].key);
        for (std::size_t i = 0; i < r.weave.size(); ++i)
            if (r.weave[i] != 0 && first[r.weave[i] - 1] == kUnreached)
                first[r.weave[i] - 1] = static_cast<std::uint32_t>(begin + i);
        std::vector<std::uint64_t> fresh;
        std::lock_guard<std::mutex> guard(lock);
        std::vector<std::uint32_t> global(r.diagrams.size());
        for (std::size_t d = 0; d < r.diagrams.size(); ++d)
            global[d] = diagrams.insert(keys[d], first[d], r.diagrams[d].determinantKnotted);
        for (std::size_t i = 0; i < r.weave.size(); ++i) {
            const std::uint64_t w = begin + i;
            sum.done += perCore;
            if (r.weave[i] == 0) {
                outcome[static_cast<std::size_t>(w)] = kUnravelled;
                sum.byMoves += perCore;
                sum.unknots += perCore;
                if (options.progress && options.listLookalikes)
                    pr.forEachFullWeave(w, [&](std::uint64_t b) { fresh.push_back(b); });
                if (options.found) tell(w);
            } else {
                const std::uint32_t g = global[r.weave[i] - 1];
                outcome[static_cast<std::size_t>(w)] = g + 1;
                if (diagrams[g].determinantKnotted) sum.byDeterminant += perCore;
            }
        }
        if (options.progress) options.progress(sum, fresh);
    };
    if (options.parallelFor) {
        options.parallelFor(tasks, task);
    } else {
        for (std::size_t t = 0; t < tasks; ++t) task(t);
    }

    // The diagrams the moves left: names and what is still open. A verdict
    // is kept as a small number: kOpen, kUnknot, or kNamed + the index of
    // the knot's name in `names` ("unnamed" for a knot without one).
    constexpr std::uint32_t kOpen = 0, kUnknot = 1, kNamed = 2;
    std::vector<std::string> names;
    std::map<std::string, std::uint32_t> nameIndex;
    auto knotCode = [&](const std::string& name) {
        const std::string shown = name.empty() ? std::string("unnamed") : name;
        const auto [it, added] = nameIndex.try_emplace(shown, static_cast<std::uint32_t>(names.size()));
        if (added) names.push_back(shown);
        return kNamed + it->second;
    };
    std::vector<std::uint32_t> verdicts(diagrams.size(), kOpen);
    std::vector<std::uint32_t> ask;
    const bool haveVerdict = static_cast<bool>(options.verdict) || static_cast<bool>(options.verdictFactory);
    for (std::uint32_t d = 0; d < diagrams.size(); ++d)
        if (haveVerdict && (!diagrams[d].determinantKnotted || options.nameKnots)) ask.push_back(d);
    sum.diagramsToName = ask.size();
    sum.diagramsNamed = 0;
    auto name = [&](const WeaveVerdictFn& fn, std::atomic<std::size_t>& next) {
        for (std::size_t i = next++; i < ask.size(); i = next++) {
            if (cancelled()) return;
            const std::uint32_t d = ask[i];
            const WeaveVerdict v = fn(LookalikeRangeDecider::leftTerms(pr, diagrams[d].weave));
            std::lock_guard<std::mutex> guard(lock);
            verdicts[d] = v.kind == WeaveVerdict::Unknot    ? kUnknot
                          : v.kind == WeaveVerdict::Knotted ? knotCode(v.name)
                                                            : kOpen;
            ++sum.verdictCalls;
            ++sum.diagramsNamed;
            if (options.progress) options.progress(sum, {});
        }
    };
    std::atomic<std::size_t> next{0};
    if (!ask.empty() && !cancelled()) {
        if (options.verdictFactory) {
            const std::size_t workers = options.parallelFor
                                            ? std::clamp<std::size_t>(static_cast<std::size_t>(std::max(1, options.verdictWorkers)), 1, ask.size())
                                            : 1;
            auto worker = [&](std::size_t) {
                const WeaveVerdictFn fn = options.verdictFactory();
                if (fn) name(fn, next);
            };
            if (workers > 1) {
                options.parallelFor(workers, worker);
            } else {
                worker(0);
            }
        } else {
            name(options.verdict, next);
        }
    }
    for (std::size_t d = 0; d < diagrams.size(); ++d) {
        // The determinant proves a knot whatever the verdict could not say.
        if (diagrams[d].determinantKnotted && verdicts[d] < kNamed) verdicts[d] = knotCode("");
    }

    // The tally, from scratch; the look-alikes the verdict proved go to
    // `found` now.
    sum.unknots = 0;
    sum.done = 0;
    sum.knotted.clear();
    sum.undecided = 0;
    std::vector<std::uint64_t> byName(names.size(), 0);
    for (std::uint64_t w = 0; w < total; ++w) {
        const std::uint32_t o = outcome[static_cast<std::size_t>(w)];
        if (o == kUnreached) {
            sum.cancelled = true;
            continue;
        }
        const std::uint32_t v = o == kUnravelled ? kUnknot : verdicts[o - 1];
        sum.done += perCore;
        if (v == kOpen) {
            sum.undecided += perCore;
        } else if (v >= kNamed) {
            byName[v - kNamed] += perCore;
        } else {
            sum.unknots += perCore;
            pr.forEachFullWeave(w, [&](std::uint64_t b) { result.lookalikeSet.insert(b); });
            if (o != kUnravelled && options.found) tell(w);
        }
    }
    for (std::size_t n = 0; n < names.size(); ++n)
        if (byName[n]) sum.knotted[names[n]] = byName[n];
    if (cancelled()) sum.cancelled = true;
    if (options.listLookalikes) {
        result.lookalikes.reserve(static_cast<std::size_t>(sum.unknots));
        for (std::uint64_t b = 0; b < sum.weaves; ++b)
            if (result.lookalikeSet.contains(b)) result.lookalikes.push_back(b);
    }
    if (options.progress) options.progress(sum, {});
    return result;
}

}  // namespace cw
