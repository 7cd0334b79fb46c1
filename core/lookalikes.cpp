// Look-alikes: the core weaves decided by the moves and the determinant, and
// the tally with the verdicts (see lookalikes.h; the reading of the marked
// input is in lookalikes_input.cpp).
#include "core/lookalikes.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <numeric>
#include <unordered_map>

#include "core/analysis/analysis.h"
#include "core/design_code.h"
#include "core/figure_state.h"
#include "core/input_check.h"
#include "core/knot_determinant.h"
#include "core/lookalike_shard.h"
#include "core/weave_opening.h"

namespace cw {

namespace {

// The distinct diagrams of a run: a digest, the first core weave that left
// it and whether the determinant proves it knotted, numbered 0, 1, ... in
// order of insertion; an open-addressed table of numbers finds them.
class DiagramTable {
public:
    struct Record {
        Digest128 key;
        std::uint32_t weave = 0;
        bool determinantKnotted = false;
    };

    // The number of `key`, added when new; keeps the smaller of the weaves.
    std::uint32_t insert(const Digest128& key, std::uint32_t weave, bool determinantKnotted) {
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
    // Keeps the smaller of its first weave and `weave` for diagram `id`.
    void lower(std::uint32_t id, std::uint32_t weave) { records_[id].weave = std::min(records_[id].weave, weave); }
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

// A table from digests to numbers (open addressing, each entry in its
// slot, so that a look-up reads one place), for the states the opening
// stages of the analysis leave: each such state with what the whole
// analysis of a weave that reaches it comes to.
class OpeningTable {
public:
    // The number kept for `key`, or kNone.
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t find(const Digest128& key) const {
        if (entries_.empty()) return kNone;
        const std::size_t mask = entries_.size() - 1;
        for (std::size_t at = static_cast<std::size_t>(key.a) & mask;; at = (at + 1) & mask) {
            const Entry& e = entries_[at];
            if (e.value == kNone) return kNone;
            if (e.key == key) return e.value;
        }
    }
    // Keeps `value` (not kNone) for `key` (a key already there keeps its
    // own, which is the same: it was worked out from the same state) while
    // fewer than `limit` keys are kept; past that, nothing.
    void insert(const Digest128& key, std::uint32_t value, std::size_t limit) {
        if (size_ >= limit) return;
        if ((size_ + 1) * 4 > entries_.size() * 3) grow();
        const std::size_t mask = entries_.size() - 1;
        for (std::size_t at = static_cast<std::size_t>(key.a) & mask;; at = (at + 1) & mask) {
            Entry& e = entries_[at];
            if (e.value == kNone) {
                e = {key, value};
                ++size_;
                return;
            }
            if (e.key == key) return;
        }
    }
    std::size_t size() const { return size_; }

private:
    struct Entry {
        Digest128 key;
        std::uint32_t value = kNone;  // kNone: empty
    };
    void grow() {
        std::vector<Entry> old(std::max<std::size_t>(1024, entries_.size() * 2));
        old.swap(entries_);
        const std::size_t mask = entries_.size() - 1;
        for (const Entry& e : old) {
            if (e.value == kNone) continue;
            std::size_t at = static_cast<std::size_t>(e.key.a) & mask;
            while (entries_[at].value != kNone) at = (at + 1) & mask;
            entries_[at] = e;
        }
    }

    std::vector<Entry> entries_;
    std::size_t size_ = 0;
};

}  // namespace


class LookalikeRangeDecider {
public:
    // The opening of the analysis on the core's weaves (null when kinks
    // were all there was).
    static std::unique_ptr<WeaveOpening> opening(const LookalikeProblem& pr) {
        if (!pr.core_ || pr.core_->CSlen == 0) return nullptr;
        return std::make_unique<WeaveOpening>(*pr.core_, pr.corePos1_, pr.corePos2_);
    }

    // The checked core with the weave of core weave `w`; expects a core.
    static void weaveState(const LookalikeProblem& pr, std::uint64_t w, FigureState& st) {
        st = *pr.core_;
        for (std::size_t j = 0; j < pr.coreUnknown_.size(); ++j) {
            if (!((w >> j) & 1)) continue;
            auto& a = st.Terms[static_cast<std::size_t>(pr.corePos1_[j])];
            auto& b = st.Terms[static_cast<std::size_t>(pr.corePos2_[j])];
            a = -a;
            b = -b;
        }
    }

    // Runs the moves on core weave `w`; false when they unravel it, else
    // true with `st` holding what they left (its first CSlen terms).
    static bool leftByMoves(const LookalikeProblem& pr, std::uint64_t w, FigureState& st) {
        weaveState(pr, w, st);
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
    // Without weaveSlots, slot w is core weave w; with them (a part of the
    // weaves), their numbers stand where core weaves stand below.
    const WeaveSlots* const range = options.weaveSlots;
    const std::uint64_t total = range ? range->count() : pr.coreWeaves();
    const std::uint64_t chunk = std::max<std::uint64_t>(1, options.chunk);
    const std::size_t tasks = static_cast<std::size_t>((total + chunk - 1) / chunk);
    std::uint64_t perCore = 0;  // full weaves per core weave
    pr.forEachFullWeave(0, [&](std::uint64_t) { ++perCore; });
    auto coreOf = [range](std::uint64_t w) { return range ? range->coreWeave(w) : w; };
    auto perSlot = [&](std::uint64_t w) { return range ? range->weavesOf(w) : perCore; };
    // Calls fn for each full weave slot `w` stands for.
    auto eachWeave = [&](std::uint64_t w, const std::function<void(std::uint64_t)>& fn) {
        if (range) {
            range->forEachWeave(w, [&](std::uint64_t b, std::uint64_t) { fn(b); });
        } else {
            pr.forEachFullWeave(w, fn);
        }
    };

    LookalikeResult result;
    LookalikeSummary& sum = result.summary;
    sum.unknown = pr.unknownCount();
    sum.weaves = range ? range->weaveCount() : pr.weaveCount();
    result.lookalikeSet = LookalikeSet(sum.weaves);
    auto cancelled = [&] { return options.cancel && options.cancel->load(); };
    // Tells `found` of the full weaves of core weave `w`.
    auto tell = [&](std::uint64_t w) {
        eachWeave(w, [&](std::uint64_t b) {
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

    // The tally of core weaves [begin, begin + weave.size()), each 0
    // (unravelled by the moves) or 1 + the number of its diagram in
    // `diagrams`; called with the lock held.
    auto record = [&](std::uint64_t begin, const std::vector<std::uint32_t>& weave) {
        std::vector<std::uint64_t> fresh;
        for (std::size_t i = 0; i < weave.size(); ++i) {
            const std::uint64_t w = begin + i;
            const std::uint64_t weaves = perSlot(w);
            sum.done += weaves;
            if (weave[i] == 0) {
                outcome[static_cast<std::size_t>(w)] = kUnravelled;
                sum.byMoves += weaves;
                sum.unknots += weaves;
                if (options.progress && options.listLookalikes)
                    eachWeave(w, [&](std::uint64_t b) { fresh.push_back(b); });
                if (options.found) tell(w);
            } else {
                outcome[static_cast<std::size_t>(w)] = weave[i];
                if (diagrams[weave[i] - 1].determinantKnotted) sum.byDeterminant += weaves;
            }
        }
        if (options.progress) options.progress(sum, fresh);
    };

    // Each weave on its own (decideRange).
    auto alone = [&](std::size_t index) {
        if (cancelled()) return;
        const std::uint64_t begin = index * chunk;
        const std::uint64_t end = std::min(total, begin + chunk);
        RangeOutcome r;
        if (!range) {
            r = decideRange(pr, begin, end, options.cancel);
        } else {
            for (std::uint64_t w = begin; w < end && !cancelled(); ++w) {
                RangeOutcome one = decideRange(pr, coreOf(w), coreOf(w) + 1);
                const auto offset = static_cast<std::uint32_t>(r.diagrams.size());
                for (std::uint32_t v : one.weave) r.weave.push_back(v == 0 ? 0 : v + offset);
                for (auto& d : one.diagrams) r.diagrams.push_back(std::move(d));
            }
        }
        // The digest and the first weave of each diagram of the range, before
        // taking the lock.
        std::vector<Digest128> keys(r.diagrams.size());
        std::vector<std::uint32_t> first(r.diagrams.size(), kUnreached);
        for (std::size_t d = 0; d < r.diagrams.size(); ++d) keys[d] = digest128(r.diagrams[d].key);
        for (std::size_t i = 0; i < r.weave.size(); ++i)
            if (r.weave[i] != 0 && first[r.weave[i] - 1] == kUnreached)
                first[r.weave[i] - 1] = static_cast<std::uint32_t>(begin + i);
        std::lock_guard<std::mutex> guard(lock);
        std::vector<std::uint32_t> weave(r.weave.size());
        for (std::size_t d = 0; d < r.diagrams.size(); ++d)
            first[d] = diagrams.insert(keys[d], first[d], r.diagrams[d].determinantKnotted) + 1;
        for (std::size_t i = 0; i < r.weave.size(); ++i) weave[i] = r.weave[i] == 0 ? 0 : first[r.weave[i] - 1];
        record(begin, weave);
    };

    // The weaves with the analysis shared (weave_opening.h): after each
    // cancelling stage of its opening, the state a weave is in is looked up,
    // and only a weave whose states were none of them met before has the
    // whole analysis made, on the weave as it is; its outcome is kept under
    // each of its states. The same diagrams come out as from `alone`, each
    // with the same first weave.
    //
    // State digest -> 0 or 1 + diagram number, in shards of their own lock;
    // at most kMaxOpenings states in 32 bytes each (a figure whose weaves
    // seldom meet in one state fills it and goes on without keeping more).
    constexpr std::size_t kShards = 64;
    constexpr std::size_t kMaxOpenings = kShards * 24576;  // three quarters of 2^15 entries a shard
    struct Shard {
        std::mutex lock;
        OpeningTable table;
    };
    std::vector<Shard> openings(kShards);
    auto shardOf = [&](const Digest128& key) -> Shard& { return openings[static_cast<std::size_t>(key.b % kShards)]; };
    std::unordered_map<std::string, std::uint32_t> byPlain;  // diagramKey -> diagram number
    auto shared = [&](std::size_t index) {
        if (cancelled()) return;
        const std::uint64_t begin = index * chunk;
        const std::uint64_t end = std::min(total, begin + chunk);
        std::vector<std::uint32_t> weave;
        weave.reserve(static_cast<std::size_t>(end - begin));
        std::unordered_map<std::uint32_t, std::uint32_t> firstAt;  // diagram -> its first weave here
        thread_local DeterminantWorkspace det;
        std::vector<int> left;
        std::vector<Digest128> keys;
        // The states this task met last, by digest: neighbouring weaves
        // often meet the same ones, found here without the shared table.
        constexpr std::size_t kRecent = 1024;
        struct Recent {
            Digest128 key;
            std::uint32_t value = OpeningTable::kNone;
        };
        std::vector<Recent> recent(kRecent);
        const std::unique_ptr<WeaveOpening> opening = LookalikeRangeDecider::opening(pr);
        auto whole = std::make_unique<FigureState>();
        // The diagram number of what the moves leave of weave w (as
        // decideRange names and tests a diagram), or 0 when they unravel it.
        auto analyseAlone = [&](std::uint64_t w) -> std::uint32_t {
            if (!LookalikeRangeDecider::leftByMoves(pr, coreOf(w), *whole)) return 0;
            left.assign(whole->Terms.begin(), whole->Terms.begin() + whole->CSlen);
            std::string plain = diagramKey(left);
            {
                std::lock_guard<std::mutex> guard(lock);
                const auto it = byPlain.find(plain);
                if (it != byPlain.end()) return it->second + 1;
            }
            std::string design;
            if (auto codes = figureCodes(left)) {
                design = std::move(codes->design);
            } else {
                design = "k:" + plain;
            }
            const Digest128 d = digest128(design);
            const bool knotted = det.provesKnotted(left);
            std::lock_guard<std::mutex> guard(lock);
            const std::uint32_t g = diagrams.insert(d, static_cast<std::uint32_t>(w), knotted);
            byPlain.emplace(std::move(plain), g);
            return g + 1;
        };
        for (std::uint64_t w = begin; w < end; ++w) {
            if (options.cancel && (w & 63) == 0 && options.cancel->load(std::memory_order_relaxed)) break;
            if (!opening) {
                weave.push_back(0);
                continue;
            }
            keys.clear();
            std::uint32_t value = OpeningTable::kNone;
            opening->start(coreOf(w));
            for (;;) {
                const WeaveOpening::Stage s = opening->stage();
                if (s == WeaveOpening::Stage::Emptied) {
                    value = 0;
                    break;
                }
                Digest128 key;
                if (!opening->key(key)) break;
                Recent& near = recent[static_cast<std::size_t>(key.a % kRecent)];
                if (near.key == key) {
                    value = near.value;
                    break;
                }
                {
                    Shard& shard = shardOf(key);
                    std::lock_guard<std::mutex> guard(shard.lock);
                    value = shard.table.find(key);
                }
                if (value != OpeningTable::kNone) {
                    near = {key, value};
                    break;
                }
                keys.push_back(key);
                if (s == WeaveOpening::Stage::Done) break;
            }
            if (value == OpeningTable::kNone) value = analyseAlone(w);
            for (const Digest128& key : keys) {
                recent[static_cast<std::size_t>(key.a % kRecent)] = {key, value};
                Shard& shard = shardOf(key);
                std::lock_guard<std::mutex> guard(shard.lock);
                shard.table.insert(key, value, kMaxOpenings / kShards);
            }
            if (value != 0) firstAt.try_emplace(value - 1, static_cast<std::uint32_t>(w));
            weave.push_back(value);
        }
        std::lock_guard<std::mutex> guard(lock);
        for (const auto& [g, w] : firstAt) diagrams.lower(g, w);
        record(begin, weave);
    };
    const std::function<void(std::size_t)> task =
        options.shareAnalysis ? std::function<void(std::size_t)>(shared) : std::function<void(std::size_t)>(alone);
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
            const WeaveVerdict v = fn(LookalikeRangeDecider::leftTerms(pr, coreOf(diagrams[d].weave)));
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
        const std::uint64_t weaves = perSlot(w);
        sum.done += weaves;
        if (v == kOpen) {
            sum.undecided += weaves;
        } else if (v >= kNamed) {
            byName[v - kNamed] += weaves;
        } else {
            sum.unknots += weaves;
            if (range) {
                range->forEachWeave(w, [&](std::uint64_t, std::uint64_t i) { result.lookalikeSet.insert(i); });
            } else {
                pr.forEachFullWeave(w, [&](std::uint64_t b) { result.lookalikeSet.insert(b); });
            }
            if (o != kUnravelled && options.found) tell(w);
        }
    }
    for (std::size_t n = 0; n < names.size(); ++n)
        if (byName[n]) sum.knotted[names[n]] = byName[n];
    if (cancelled()) sum.cancelled = true;
    if (options.listLookalikes) {
        result.lookalikes.reserve(static_cast<std::size_t>(sum.unknots));
        for (std::uint64_t b = 0; b < sum.weaves; ++b)
            if (result.lookalikeSet.contains(b))
                result.lookalikes.push_back(range ? pr.weaveAtTextRank(range->firstRank() + b) : b);
    }
    if (options.progress) options.progress(sum, {});
    return result;
}

}  // namespace cw
