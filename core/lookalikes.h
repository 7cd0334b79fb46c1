// Look-alikes: every weave that the crossings marked unknown can take on a
// figure's drawing, each decided as an unknot or a knot.
//
// The input is a sequence in which some crossings are written `?n` at both of
// their places. Each of the 2^k choices of over/under at those k crossings is
// decided in this order, each step a proof:
//   1. the analysis (Rule 1, Rule 2, Move 3) run on a copy of the checked
//      state: unravelling proves an unknot;
//   2. the knot determinant of what the moves left: not 1 proves a knot;
//   3. the caller's verdict (for names, and for what is still open), once for
//      each distinct diagram the moves left (by its design code).
// Before that, crossings whose two places are side by side (kinks, also those
// that appear once other kinks are gone) are dropped whatever their weave:
// their choices double the count without new work. When every crossing left
// is unknown, a weave and its mirror image (every choice reversed) are the
// same knot up to mirror image, so only half of them are worked out.
// Weaves whose analyses reach the same state after their opening
// cancellations end the same way, so the analysis is made once for each
// such state (see core/weave_opening.h).
//
// The memory a run takes does not grow with the look-alikes' texts: one bit
// for each weave (LookalikeSet), four bytes for each core weave, 32 bytes
// for each opening state kept (at most 1,572,864 of them, 50 MB), and a few
// dozen bytes for each distinct diagram the moves leave (its design code is
// kept as a 128-bit digest and its terms are worked out again for the
// verdict). Their texts are made one at a time, in text order if wanted
// (weaveAtTextRank).
//
// Standard library only; the caller supplies the verdict and, if it likes,
// a parallel loop.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cw {

struct FigureState;

inline constexpr int kMaxUnknownCrossings = 24;
// With the weaves decided a part at a time (WeaveSlots, lookalike_shard.h),
// a part keeps only its own weaves: up to this many unknowns.
inline constexpr int kMaxShardedUnknownCrossings = 32;

class WeaveSlots;

// What the caller's verdict says about one diagram (a sequence that the moves
// left, with its own labels).
struct WeaveVerdict {
    enum Kind { Unknot, Knotted, Undecided };
    Kind kind = Undecided;
    std::string name;  // for a knot of at most 10 crossings, e.g. "3_1"; else empty
};
using WeaveVerdictFn = std::function<WeaveVerdict(const std::vector<int>& terms)>;

// A parsed and checked input, ready to be decided.
class LookalikeProblem {
public:
    // The checked sequence, each unknown crossing written over at its first
    // place and under at its second.
    const std::vector<int>& terms() const { return terms_; }
    // The unknown crossings' labels, ascending.
    const std::vector<int>& unknown() const { return unknown_; }
    int unknownCount() const { return static_cast<int>(unknown_.size()); }
    std::uint64_t weaveCount() const { return std::uint64_t{1} << unknown_.size(); }

    // The work left after dropping kinks: the crossings still unknown and the
    // number of "core weaves" that decideRange() numbers 0..coreWeaves()-1.
    int coreUnknownCount() const { return static_cast<int>(coreUnknown_.size()); }
    std::uint64_t coreWeaves() const;
    // True when weave w of the core and its complement are mirror images
    // (coreWeaves() then covers only the half with the top choice as written).
    bool mirrorHalves() const { return mirror_; }

    // The full sequence of the weave `bits` (bit i reverses unknown()[i]).
    std::vector<int> weaveTerms(std::uint64_t bits) const;
    // Appends lookalikeText(weaveTerms(bits)) to `out`, without making the
    // terms.
    void appendWeaveText(std::uint64_t bits, std::string& out) const;
    // The weave (bits over unknown()) whose text is the `rank`-th (from 0,
    // rank < weaveCount()) when the texts of all weaves are sorted as byte
    // strings. Two weaves' texts agree up to the first place at which their
    // terms differ, which is the first place of an unknown crossing, and
    // there one has "-n" and the other "n"; '-' sorts before every digit.
    // So text order is the order of the signs at the unknown crossings'
    // first places, taken in sequence order, under first.
    std::uint64_t weaveAtTextRank(std::uint64_t rank) const;
    // The full weaves that core weave `w` stands for, each as bits over
    // unknown(); calls fn for each (its mirror partner too when mirrorHalves()).
    void forEachFullWeave(std::uint64_t w, const std::function<void(std::uint64_t)>& fn) const;

private:
    friend std::variant<LookalikeProblem, std::string> prepareLookalikes(std::string_view text, int maxUnknown,
                                                                         std::string_view beyondLimit);
    friend class LookalikeRangeDecider;
    friend class WeaveSlots;
    friend class LookalikeTextWriter;

    std::vector<int> terms_;
    std::vector<int> unknown_;
    std::vector<int> firstPos_, secondPos_;     // places of each unknown crossing in terms_
    std::vector<int> coreUnknown_;              // indices into unknown_ still in the core
    std::vector<int> freeUnknown_;              // indices into unknown_ dropped as kinks
    std::vector<int> corePos1_, corePos2_;      // places of coreUnknown_ in the core state
    std::shared_ptr<const FigureState> core_;   // the checked core (null: nothing left)
    bool mirror_ = false;
    std::vector<int> textOrder_;                // indices into unknown_ by their first place
    std::vector<std::string> textPieces_;       // the text between the unknown crossings' places
    struct TextSlot {
        int unknown = 0;                        // index into unknown_
        bool under = false;                     // as in terms_
        std::string label;
    };
    std::vector<TextSlot> textSlots_;           // the unknown crossings' places, in sequence order
};

// A set of weaves (bits over a problem's unknown()), one bit each.
class LookalikeSet {
public:
    LookalikeSet() = default;
    // An empty set for weaves 0..weaves-1.
    explicit LookalikeSet(std::uint64_t weaves) : words_(static_cast<std::size_t>((weaves + 63) / 64), 0) {}
    // Expects bits < the size given; leaves it in the set.
    void insert(std::uint64_t bits) { words_[static_cast<std::size_t>(bits >> 6)] |= std::uint64_t{1} << (bits & 63); }
    // Whether `bits` is in the set (false for bits past its size).
    bool contains(std::uint64_t bits) const {
        const auto w = static_cast<std::size_t>(bits >> 6);
        return w < words_.size() && ((words_[w] >> (bits & 63)) & 1);
    }
    // The set's words: bit b of word i is weave 64 i + b.
    const std::vector<std::uint64_t>& words() const { return words_; }

private:
    std::vector<std::uint64_t> words_;
};

// Reads `?n n -n` text: terms separated by white space; `?n` at both places
// of an unknown crossing. A label is read as Check Input reads it: up to
// three digits, leading zeros included ("007" and "-02" are 7 and -2,
// "0007" is refused with Check Input's message). Refuses (with the reason, for the user) a crossing
// marked `?` at one place only, more than kMaxUnknownCrossings unknowns, a
// token that is not a term, and whatever Check Input refuses once each
// unknown is written over then under.
std::variant<LookalikeProblem, std::string> prepareLookalikes(std::string_view text);
// The same with at most `maxUnknown` unknowns (1 to kMaxShardedUnknownCrossings);
// a refusal for more ends with `beyondLimit` (e.g. where more are taken).
std::variant<LookalikeProblem, std::string> prepareLookalikes(std::string_view text, int maxUnknown,
                                                              std::string_view beyondLimit);

// The outcome of one core weave from the first two steps.
struct RangeOutcome {
    // Per core weave in the range: 0 = unravelled by the moves, else 1 + the
    // index of the diagram the moves left in `diagrams`.
    std::vector<std::uint32_t> weave;
    struct Diagram {
        std::string key;         // its design code
        std::vector<int> terms;  // what the moves left
        bool determinantKnotted = false;
    };
    std::vector<Diagram> diagrams;  // distinct within the range
};

// Decides core weaves [begin, end) by the moves and the determinant. Safe to
// call from several threads at once on one problem. Stops early (with fewer
// entries in `weave`) when *cancel becomes true.
RangeOutcome decideRange(const LookalikeProblem& problem, std::uint64_t begin, std::uint64_t end,
                         const std::atomic<bool>* cancel = nullptr);

// The tally of all weaves.
struct LookalikeSummary {
    int unknown = 0;
    std::uint64_t weaves = 0;
    std::uint64_t unknots = 0;
    std::map<std::string, std::uint64_t> knotted;  // by name; "unnamed" for the rest
    std::uint64_t undecided = 0;
    std::uint64_t done = 0;        // full weaves decided so far (== weaves when complete)
    bool cancelled = false;
    std::uint64_t byMoves = 0;          // full weaves settled by the moves
    std::uint64_t byDeterminant = 0;    // by the determinant (before naming)
    std::size_t verdictCalls = 0;       // distinct diagrams sent to the verdict
    std::size_t diagramsToName = 0;     // distinct diagrams the verdict is asked about
    std::size_t diagramsNamed = 0;      // of those, answered so far
};

struct LookalikeOptions {
    // Calls task(i) for every i in [0, count); may run them in parallel and
    // must return when all are done. Empty: one after another.
    std::function<void(std::size_t count, const std::function<void(std::size_t)>& task)> parallelFor;
    // Decides the diagrams the moves could not unravel; called from the thread
    // that called solveLookalikes, after the parallel part. Empty: knots
    // proven by the determinant are "unnamed", the rest undecided.
    WeaveVerdictFn verdict;
    // Instead of `verdict`: makes one verdict for one worker. With a
    // parallelFor, up to `verdictWorkers` workers decide the diagrams at once,
    // each calling the factory on its own thread and using what it returns
    // there only (so a helper process per worker stays on one thread); the
    // returned function is destroyed on that thread when its worker is done.
    std::function<WeaveVerdictFn()> verdictFactory;
    int verdictWorkers = 1;
    // Send knots already proven by the determinant to the verdict for their
    // names.
    bool nameKnots = true;
    const std::atomic<bool>* cancel = nullptr;
    // Now and then (from any thread, never two at once): the tally so far and
    // the look-alikes found since the last call, as bits over unknown().
    // With listLookalikes false, newLookalikes is always empty.
    std::function<void(const LookalikeSummary& sofar, const std::vector<std::uint64_t>& newLookalikes)> progress;
    // Each look-alike (bits over unknown()) as soon as it is proven, once:
    // those the moves unravel while the weaves are worked through (from any
    // thread, never two calls at once nor at once with progress), the rest
    // after the verdicts, from the calling thread. No more calls once
    // *cancel is true.
    std::function<void(std::uint64_t bits)> found;
    // Fill LookalikeResult::lookalikes and progress's newLookalikes (eight
    // bytes a look-alike); false: only LookalikeResult::lookalikeSet.
    bool listLookalikes = true;
    std::uint64_t chunk = 2048;  // core weaves per task
    // Share the analysis between weaves whose opening stages (the
    // cancellations the analysis makes before anything else) leave the same
    // state: the analysis is made once for each such state. The answers are
    // the same either way; false decides each weave on its own
    // (decideRange), for comparison.
    bool shareAnalysis = true;
    // Only the weaves of these slots (lookalike_shard.h), e.g. a range of
    // text ranks; null: every weave. With slots, LookalikeResult's
    // lookalikeSet holds slot-set indices (WeaveSlots::forEachWeave), its
    // lookalikes come in that order, and the summary counts only the slots'
    // weaves. Must outlive the call.
    const WeaveSlots* weaveSlots = nullptr;
};

struct LookalikeResult {
    LookalikeSummary summary;
    std::vector<std::uint64_t> lookalikes;  // full weaves (bits over unknown()), ascending; see listLookalikes
    LookalikeSet lookalikeSet;              // the same, one bit a weave (always filled)
};

// Decides every weave of `problem` (see the top of this file). Returns the
// tally and the look-alikes; when cancelled, what was decided
// (summary.cancelled says so).
LookalikeResult solveLookalikes(const LookalikeProblem& problem, const LookalikeOptions& options = {});

// The sequence text of a weave: terms separated by single spaces; each
// term in decimal, "-" before the under ones, no leading zeros.
std::string lookalikeText(const std::vector<int>& terms);

// The order in which knot names are listed: by crossing number, then by
// index within it ("3_1" < "4_1" < "10_1" < "10_124"), anything else
// (e.g. "unnamed") last.
bool knotNameLess(const std::string& a, const std::string& b);

}  // namespace cw
