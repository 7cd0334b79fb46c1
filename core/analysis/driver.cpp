// Analyse Sequence: the pass scheduler.
//
// Two cycles alternate. Each opens with cancelling passes at distance 1,
// repeated while the sequence shrinks, then scans growing distances for a
// Move 3: cycle A with Rule 1 at distances 3, 5, 7, ..., cycle B with Rule 2
// at distances 2, 3, 4, .... A pass that applied a Move 3 (MaxLabel grew)
// restarts a cycle; a scan that runs out ends its cycle, and the other cycle
// runs only when this one was entered from it. A figure that comes with no
// triangle a Move 3 could relabel (settled.h) is settled after its first
// cancelling stage without the scans (settleRest).
#include <array>
#include <cstdint>
#include <limits>

#include "core/analysis/analysis.h"
#include "core/analysis/candidate_index.h"
#include "core/analysis/positions.h"
#include "core/analysis/quiet_passes.h"
#include "core/analysis/settled.h"
#include "core/figure_state.h"
#include "core/window_model.h"

namespace cw {
namespace {

enum class Next { CycleA, CycleB, Finish };

// Whether a cycle's scan goes on to distance incr: cycle A's Rule 1 scan
// while incr <= CSlen - 3, cycle B's Rule 2 scan while incr <= (CSlen - 4)
// / 2 taken in floating point, which for whole numbers is the same as
// 2 * incr <= CSlen - 4.
bool rule1ScanGoesOn(std::int32_t incr, std::int32_t len) { return incr <= len - 3; }
bool rule2ScanGoesOn(std::int32_t incr, std::int32_t len) { return 2 * incr <= len - 4; }

// The analysis stops after a Move 3 pass once the repetition guard has
// fired or the attempt limit has been reached.
bool stopped(const FigureState& st) { return st.RepeatSeen == 1 || st.LimitReached == 1; }

// The passes as values, for the stage below.
void rule1Pass(FigureState& st) { Rule1Search(st); }
void rule2Pass(FigureState& st) { Rule2Search(st); }

// A distance-1 stage of two passes. Returns true when it emptied the sequence.
// `quiet` may be null (an opening made outside an analysis keeps no counts).
template <typename First, typename Second>
bool cancellingStage(FigureState& st, detail::QuietPasses* quiet, First first, Second second) {
    st.incr = 1;
    first(st);
    if (quiet) quiet->ranInFull();
    if (st.CSlen == 0) return true;
    st.incr = 1;
    second(st);
    if (quiet) quiet->ranInFull();
    return st.CSlen == 0;
}

// The stage that opens cycle A: the length noted, Rule 2 then Rule 1 at
// distance 1.
CancellingStage cycleAStage(FigureState& st, detail::QuietPasses* quiet) {
    st.PrevCSlen = st.CSlen;
    if (cancellingStage(st, quiet, rule2Pass, rule1Pass)) return CancellingStage::Emptied;
    return st.CSlen < st.PrevCSlen ? CancellingStage::Shrunk : CancellingStage::Done;
}

// The scan passes at st.incr > 1.
void rule1Scan(FigureState& st, detail::QuietPasses& quiet) {
    if (quiet.rule1Empty(st)) {
        quiet.rule1(st);
    } else {
        if (!quiet.rule1(st, true)) Rule1Search(st);
        quiet.ranInFull();
    }
}

void rule2Scan(FigureState& st, detail::QuietPasses& quiet) {
    if (quiet.rule2Empty(st)) {
        quiet.rule2(st);
    } else {
        Rule2Search(st);
        quiet.ranInFull();
    }
}

// The search fields a pass that applies no move may leave as they were:
// the rest it always sets, and the other slots of MovePos only a move
// writes.
class SearchFields {
public:
    explicit SearchFields(FigureState& st)
        : ints_{&st.J, &st.K, &st.JNext, &st.Range1Lo, &st.Range1Hi, &st.Range2Lo, &st.Range2Hi,
                &st.MovePos[1], &st.MovePos[2], &st.MovePos[3], &st.MovePos[4]},
          side_(st.Side),
          third_(st.ThirdFound) {}

    // Marks every field with a value no pass writes.
    void mark() {
        for (std::int32_t* f : ints_) *f = kMark;
        side_ = static_cast<SearchSide>(0xFF);
        third_ = static_cast<ThirdPair>(0xFF);
    }
    struct Values {
        std::array<std::int32_t, 11> ints{};
        SearchSide side{};
        ThirdPair third{};
        std::array<bool, 13> known{};
    };
    Values read() const {
        Values v;
        for (std::size_t k = 0; k < ints_.size(); ++k) v.ints[k] = *ints_[k];
        v.side = side_;
        v.third = third_;
        return v;
    }
    // Takes into `into` each field a pass wrote that `into` does not know
    // yet; returns whether it now knows them all.
    bool collect(Values& into) const {
        bool all = true;
        for (std::size_t k = 0; k < ints_.size(); ++k) {
            if (!into.known[k] && *ints_[k] != kMark) {
                into.ints[k] = *ints_[k];
                into.known[k] = true;
            }
            all = all && into.known[k];
        }
        if (!into.known[11] && side_ != static_cast<SearchSide>(0xFF)) {
            into.side = side_;
            into.known[11] = true;
        }
        if (!into.known[12] && third_ != static_cast<ThirdPair>(0xFF)) {
            into.third = third_;
            into.known[12] = true;
        }
        return all && into.known[11] && into.known[12];
    }
    // Writes the known fields, and the others from `before`.
    void write(const Values& known, const Values& before) {
        for (std::size_t k = 0; k < ints_.size(); ++k) *ints_[k] = known.known[k] ? known.ints[k] : before.ints[k];
        side_ = known.known[11] ? known.side : before.side;
        third_ = known.known[12] ? known.third : before.third;
    }

private:
    static constexpr std::int32_t kMark = std::numeric_limits<std::int32_t>::min();
    std::array<std::int32_t*, 11> ints_;
    SearchSide& side_;
    ThirdPair& third_;
};

// The rest of an analysis that can change no term (see settled.h), from
// cycle A just after a cancelling stage that cancelled nothing, entered
// with rule2Moved = 1: cycle A's Rule 1 scan, then cycle B's cancelling
// stage and Rule 2 scan, none of which changes a term, and the end. What
// is left in the search fields is what the last pass that wrote each of
// them left, and each pass writes the same whatever came before it; so
// the passes are made from the last one back, each with the fields marked,
// until every field has been written or the passes run out.
void settleRest(FigureState& st, detail::QuietPasses& quiet) {
    struct Pass {
        std::int16_t rule, incr;
    };
    std::array<Pass, kTermSlots + 8> passes;
    std::size_t count = 0;
    std::int32_t incr = 3;
    do {
        passes[count++] = {1, static_cast<std::int16_t>(incr)};
        incr += 2;
    } while (rule1ScanGoesOn(incr, st.CSlen));
    passes[count++] = {1, 1};
    passes[count++] = {2, 1};
    incr = 2;
    do {
        passes[count++] = {2, static_cast<std::int16_t>(incr)};
        incr += 1;
    } while (rule2ScanGoesOn(incr, st.CSlen));
    const std::int32_t finalIncr = incr;

    SearchFields fields(st);
    const SearchFields::Values before = fields.read();
    SearchFields::Values known;
    // No term changes from here on, so the list keys are made once.
    std::array<std::int16_t, kTermSlots> offsetKeys, sumKeys;
    detail::listKeys(st, offsetKeys.data(), sumKeys.data());
    const detail::ListKeys keys{offsetKeys.data(), sumKeys.data()};
    while (count > 0) {
        const Pass pass = passes[--count];
        fields.mark();
        st.incr = pass.incr;
        if (pass.incr == 1) {
            if (pass.rule == 1)
                Rule1Search(st);
            else
                Rule2Search(st);
            quiet.ranInFull();
        } else if (pass.rule == 1) {
            rule1Scan(st, quiet);
        } else {
            // The partner table holds (noMoveCanApply saw it), and making
            // the candidate index costs more than the few passes made here.
            detail::rule2Pass(st, &keys);
            quiet.ranInFull();
        }
        if (fields.collect(known)) break;
    }
    fields.write(known, before);
    detail::clearPassFlags(st);
    st.Rule = 2;
    st.incr = finalIncr;
    st.I = st.LastIdx + 1;
    st.PrevCSlen = st.CSlen;
    st.PrevMaxLabel = st.MaxLabel;
}

Next cycleA(FigureState& st, const TracePause& pause, detail::QuietPasses& quiet, int& rule1Moved, int rule2Moved,
            bool& mayBeSettled) {
    for (;;) {
        rule1Moved = 0;
        const CancellingStage stage = cycleAStage(st, &quiet);
        if (stage == CancellingStage::Emptied) return Next::Finish;
        if (stage == CancellingStage::Shrunk) continue;
        // Asked once, on the figure as it comes: a figure stuck from the
        // start is common and costly to scan; one that moves rarely ends
        // where no move is left to try.
        if (mayBeSettled) {
            mayBeSettled = false;
            if (rule2Moved == 1 && st.RepeatSeen != 1 && st.LimitReached != 1 && detail::noMoveCanApply(st)) {
                settleRest(st, quiet);
                return Next::Finish;
            }
        }

        bool restart = false;
        st.incr = 3;
        do {
            st.PrevMaxLabel = st.MaxLabel;
            rule1Scan(st, quiet);
            if (stopped(st)) return Next::Finish;
            if (st.MaxLabel > st.PrevMaxLabel) {
                TraceStep(st, pause);
                if (st.incr == 3) {
                    rule1Moved = 1;
                    return Next::CycleB;
                }
                restart = true;
                break;
            }
            st.incr += 2;
        } while (rule1ScanGoesOn(st.incr, st.CSlen));
        if (restart) continue;

        return rule2Moved == 1 ? Next::CycleB : Next::Finish;
    }
}

Next cycleB(FigureState& st, const TracePause& pause, detail::QuietPasses& quiet, int rule1Moved, int& rule2Moved) {
    for (;;) {
        rule2Moved = 0;
        st.PrevCSlen = st.CSlen;
        if (cancellingStage(st, &quiet, rule1Pass, rule2Pass)) return Next::Finish;
        if (st.CSlen < st.PrevCSlen) continue;

        bool restart = false;
        st.incr = 2;
        do {
            st.PrevMaxLabel = st.MaxLabel;
            rule2Scan(st, quiet);
            if (stopped(st)) return Next::Finish;
            if (st.MaxLabel > st.PrevMaxLabel) {
                TraceStep(st, pause);
                if (st.incr == 2) {
                    rule2Moved = 1;
                    return Next::CycleA;
                }
                restart = true;
                break;
            }
            st.incr += 1;
        } while (rule2ScanGoesOn(st.incr, st.CSlen));
        if (restart) continue;

        return rule1Moved == 1 ? Next::CycleA : Next::Finish;
    }
}

}  // namespace

CancellingStage openingStage(FigureState& st) { return cycleAStage(st, nullptr); }

namespace {

// The passes, from the first to the end of the analysis; the terms left
// stay in `st`. Requires CSlen >= 1.
void runPasses(FigureState& st, const TracePause& pause) {
    st.Move3Attempts = 0;
    st.LimitReached = 0;
    int rule1Moved = 0;
    int rule2Moved = 1;
    detail::QuietPasses quiet;
    bool mayBeSettled = true;
    Next next = Next::CycleA;
    while (next != Next::Finish) {
        next = next == Next::CycleA ? cycleA(st, pause, quiet, rule1Moved, rule2Moved, mayBeSettled)
                                    : cycleB(st, pause, quiet, rule1Moved, rule2Moved);
    }
}

// How an analysis that left `st` ended, without the terms left.
AnalysisResult ending(const FigureState& st) {
    AnalysisResult result;
    result.unravelled = st.CSlen == 0;
    result.message = result.unravelled ? kUnravelsMessage : kTryWeaveMessage;
    result.kind = result.unravelled ? MessageKind::Success : MessageKind::Advice;
    return result;
}

}  // namespace

AnalysisResult analyse(FigureState& st, const AnalysisOptions& options) {
    if (st.CSlen == 0) {
        AnalysisResult result;
        result.message = kNoSequenceMessage;
        result.kind = MessageKind::Error;
        return result;
    }
    runPasses(st, options.tracePause);
    AnalysisResult result = ending(st);
    result.remaining.assign(st.Terms.begin(), st.Terms.begin() + st.CSlen);
    return result;
}

int messageColour(MessageKind kind) { return kind == MessageKind::Success ? kBlue : kRed; }

// The handlers: the analysis above, its pauses and its result shown in the
// window.

void AnalyseSequence(FigureState& st, WindowModel& win) {
    win.setText(Control::SeqMemo, "");
    win.setText(Control::Label8, "");
    win.setLabel8Color(kRed);
    // The terms left are shown from the state, not copied into the result.
    runPasses(st, windowTracePause(win));
    const AnalysisResult result = ending(st);
    win.setText(Control::SeqMemo, result.unravelled ? std::string() : SequenceText(st));
    ShowMessage(win, messageColour(result.kind), std::string(result.message));
}

void Button2Click(FigureState& st, WindowModel& win) {
    if (st.CSlen == 0) {
        ShowMessage(win, kRed, kNoSequenceMessage);
        win.setText(Control::SeqMemo, "");
        return;
    }
    AnalyseSequence(st, win);
}

}  // namespace cw
