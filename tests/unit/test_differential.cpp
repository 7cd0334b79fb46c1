// Check Input and the analysis against their first, plainly written forms
// (tests/unit/reference): on large random sets of valid and invalid inputs,
// the messages, the stored sequence, every counter of the analysis, the
// trace texts shown in its dialogs and the final texts must be the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "core/analysis/analysis.h"
#include "core/analysis/settled.h"
#include "core/figure_state.h"
#include "core/input_check.h"
#include "core/plain_model.h"
#include "core/weave_change.h"
#include "tests/unit/reference/analysis.h"
#include "tools/corpus/corpus.h"
#include "tests/unit/reference/figure_state.h"
#include "tests/unit/reference/input_check.h"
#include "ui/catalogue.h"

namespace cw {
namespace {

using Terms = std::vector<int>;
namespace ref = cw::reference;

// The reference record holding the same values; the flags as their words.
ref::FigureState toReference(const FigureState& s) {
    ref::FigureState r;
    r.Terms = s.Terms;
    r.CSlen = s.CSlen;
    r.LastIdx = s.LastIdx;
    r.MaxLabel = s.MaxLabel;
    r.DesignMaxLabel = s.DesignMaxLabel;
    r.Locked = s.Locked;
    r.Doomed = s.Doomed;
    r.PartnerPos = s.PartnerPos;
    r.MovePos = s.MovePos;
    r.I = s.I;
    r.J = s.J;
    r.K = s.K;
    r.incr = s.incr;
    r.Rule = s.Rule;
    r.JNext = s.JNext;
    r.Range1Lo = s.Range1Lo;
    r.Range1Hi = s.Range1Hi;
    r.Range2Lo = s.Range2Lo;
    r.Range2Hi = s.Range2Hi;
    const char* const sides[] = {"", "no", "right", "left"};
    const char* const found[] = {"", "no", "yes"};
    r.Side = sides[static_cast<int>(s.Side)];
    r.ThirdFound = found[static_cast<int>(s.ThirdFound)];
    r.PrevCSlen = s.PrevCSlen;
    r.PrevMaxLabel = s.PrevMaxLabel;
    r.Hist = s.Hist;
    r.HistPos = s.HistPos;
    r.HistLen = s.HistLen;
    r.RepeatSeen = s.RepeatSeen;
    r.Move3Limit = s.Move3Limit;
    r.Move3Attempts = s.Move3Attempts;
    r.LimitReached = s.LimitReached;
    r.WeaveEntry = s.WeaveEntry;
    r.WeaveCount = s.WeaveCount;
    r.WeaveDone = s.WeaveDone;
    r.WeaveDoneCount = s.WeaveDoneCount;
    r.WeaveText = s.WeaveText;
    r.TraceMode = s.TraceMode;
    r.LastInput = s.LastInput;
    return r;
}

// Every field both records share, except the scratch of the input check
// and of the partner table's construction, compared through the reference
// form. Returns the name of the first field that differs.
std::string firstDifference(const FigureState& now, const ref::FigureState& r) {
    const ref::FigureState s = toReference(now);
#define CW_SAME(field) \
    if (!(s.field == r.field)) return #field
    CW_SAME(Terms);
    CW_SAME(CSlen);
    CW_SAME(LastIdx);
    CW_SAME(MaxLabel);
    CW_SAME(DesignMaxLabel);
    CW_SAME(Locked);
    CW_SAME(Doomed);
    CW_SAME(PartnerPos);
    CW_SAME(MovePos);
    CW_SAME(I);
    CW_SAME(J);
    CW_SAME(K);
    CW_SAME(incr);
    CW_SAME(Rule);
    CW_SAME(JNext);
    CW_SAME(Range1Lo);
    CW_SAME(Range1Hi);
    CW_SAME(Range2Lo);
    CW_SAME(Range2Hi);
    CW_SAME(Side);
    CW_SAME(ThirdFound);
    CW_SAME(PrevCSlen);
    CW_SAME(PrevMaxLabel);
    CW_SAME(Hist);
    CW_SAME(HistPos);
    CW_SAME(HistLen);
    CW_SAME(RepeatSeen);
    CW_SAME(Move3Limit);
    CW_SAME(Move3Attempts);
    CW_SAME(LimitReached);
    CW_SAME(WeaveEntry);
    CW_SAME(WeaveCount);
    CW_SAME(WeaveDone);
    CW_SAME(WeaveDoneCount);
    CW_SAME(WeaveText);
    CW_SAME(TraceMode);
    CW_SAME(LastInput);
#undef CW_SAME
    return {};
}

// What the window shows, and every dialog opened so far.
std::string shown(const PlainModel& win) {
    std::string out;
    for (Control c : {Control::Inputpanel, Control::Edit2, Control::SeqMemo, Control::WeaveMemo, Control::Label8,
                      Control::Samples})
        out += win.text(c) + "|";
    out += std::to_string(win.label8Color());
    for (const auto& d : win.dialogs())
        out += "\n" + d.caption + "|" + d.text + "|" + d.seqMemo + "|" + std::to_string(d.answer);
    return out;
}

PlainModel sampleWindow() {
    PlainModel win;
    std::vector<std::string> items;
    for (auto item : kSampleItems) items.emplace_back(item);
    win.setSamplesItems(std::move(items));
    return win;
}

// A valid sequence of `crossings` labels, uniformly random: each label has
// one term at an even and one at an odd position (so an even number of
// terms between them), random signs and random labels below 1000.
Terms randomValid(std::mt19937& rng, int crossings) {
    std::vector<std::size_t> odd(static_cast<std::size_t>(crossings));
    for (std::size_t k = 0; k < odd.size(); ++k) odd[k] = 2 * k + 1;
    std::shuffle(odd.begin(), odd.end(), rng);
    std::vector<int> names(999);
    std::iota(names.begin(), names.end(), 1);
    if (rng() % 2 == 0) std::shuffle(names.begin(), names.end(), rng);
    Terms terms(2 * odd.size());
    for (std::size_t k = 0; k < odd.size(); ++k) {
        const int sign = rng() % 2 == 0 ? 1 : -1;
        terms[2 * k] = sign * names[k];
        terms[odd[k]] = -sign * names[k];
    }
    return terms;
}

// A plane unknot of `crossings` crossings scrambled by kinks and pushes,
// which the analysis often unravels.
Terms scrambledUnknot(std::mt19937& rng, int crossings) {
    corpus::ScrambleOptions options;
    options.crossings = crossings;
    return corpus::scramble({}, options, static_cast<std::uint32_t>(rng()));
}

std::string textOf(const Terms& terms, const char* sep = " ") {
    std::string s;
    for (int t : terms) s += std::to_string(t) + sep;
    return s;
}

// One random damage (or none) to a valid sequence's text, of the kinds a
// typist makes: a sign lost, a term dropped or doubled, a neighbour swap,
// a zero, a long number, a stray character, doubled spaces or minus signs.
std::string damaged(std::mt19937& rng, Terms terms) {
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % std::max<std::size_t>(n, 1)); };
    switch (rng() % 14) {
        case 0: break;
        case 1: if (!terms.empty()) terms[pick(terms.size())] *= -1; break;
        case 2: if (!terms.empty()) terms.erase(terms.begin() + static_cast<std::ptrdiff_t>(pick(terms.size()))); break;
        case 3: if (!terms.empty()) terms.push_back(terms[pick(terms.size())]); break;
        case 4: if (terms.size() > 1) { const auto p = pick(terms.size() - 1); std::swap(terms[p], terms[p + 1]); } break;
        case 5: if (!terms.empty()) terms[pick(terms.size())] = 0; break;
        case 6: if (!terms.empty()) terms[pick(terms.size())] = 1000 + static_cast<int>(rng() % 9000); break;
        case 7: if (!terms.empty()) terms.insert(terms.begin() + static_cast<std::ptrdiff_t>(pick(terms.size())), terms[pick(terms.size())]); break;
        case 8: {
            std::string s = textOf(terms);
            const char junk[] = "a-x\n.+ --";
            s.insert(pick(s.size() + 1), 1, junk[pick(sizeof junk - 1)]);
            return s;
        }
        case 9: return textOf(terms, "  ");
        case 10: return "  " + textOf(terms, " ") + "-";
        case 11: {
            std::string s = textOf(terms);
            const auto at = s.find(' ', pick(s.size() + 1));
            if (at != std::string::npos) s.erase(at, 1);
            return s;
        }
        case 12: if (terms.size() > 2) { terms.erase(terms.begin()); terms.pop_back(); } break;
        default: {
            // A term moved by an odd number of places.
            if (terms.size() > 3) {
                const auto p = pick(terms.size());
                const int t = terms[p];
                terms.erase(terms.begin() + static_cast<std::ptrdiff_t>(p));
                terms.insert(terms.begin() + static_cast<std::ptrdiff_t>((p + 1) % terms.size()), t);
            }
        }
    }
    return textOf(terms);
}

TEST(Differential, CheckInputOnRandomValidAndInvalidInputs) {
    std::mt19937 rng(20261217);
    PlainModel win = sampleWindow();
    PlainModel refWin = sampleWindow();
    FigureState st;
    ref::FigureState rs;
    st.TraceMode = rs.TraceMode = "no";
    int accepted = 0;
    int refused = 0;
    for (int k = 0; k < 6000; ++k) {
        const int crossings = k % 7 == 0 ? 195 + static_cast<int>(rng() % 8) : 1 + static_cast<int>(rng() % 40);
        std::string input = damaged(rng, randomValid(rng, crossings));
        if (k % 50 == 0) input.clear();
        if (k % 53 == 0) input = "   ";
        win.setText(Control::Inputpanel, input);
        refWin.setText(Control::Inputpanel, input);
        Button1Click(st, win);
        ref::Button1Click(rs, refWin);
        ASSERT_EQ(shown(win), shown(refWin)) << "input: " << input;
        ASSERT_EQ(firstDifference(st, rs), "") << "input: " << input;
        (st.CSlen > 0 ? accepted : refused) += 1;
    }
    // Both kinds must be well represented for the comparison to mean much.
    EXPECT_GT(accepted, 700);
    EXPECT_GT(refused, 2000);
}

// One figure through Check Input, an optional weave change and Analyse
// Sequence on both forms, with the same dialog answers queued.
struct Figure {
    std::string input;
    std::string weave;                 // the Edit2 entry, or empty for none
    std::vector<int> answers;          // trace dialog answers
    bool trace = false;
    std::int32_t limit = kDefaultMove3Limit;
};

// Returns the state after the analysis.
FigureState compareRun(const Figure& run) {
    PlainModel win = sampleWindow();
    FigureState st;
    st.TraceMode = "no";
    win.setText(Control::Inputpanel, run.input);
    Button1Click(st, win);
    EXPECT_GT(st.CSlen, 0) << run.input;
    if (!run.weave.empty()) {
        win.setText(Control::Edit2, run.weave);
        Button4Click(st, win);
    }
    st.TraceMode = run.trace ? "yes" : "no";
    st.Move3Limit = run.limit;
    PlainModel refWin = win;
    ref::FigureState rs = toReference(st);
    for (int a : run.answers) {
        win.queueAnswer(a);
        refWin.queueAnswer(a);
    }
    Button2Click(st, win);
    ref::Button2Click(rs, refWin);
    EXPECT_EQ(shown(win), shown(refWin)) << run.input << " weave " << run.weave;
    EXPECT_EQ(firstDifference(st, rs), "") << run.input << " weave " << run.weave;
    return st;
}

TEST(Differential, AnalysisOnRandomFiguresWithWeaveChangesAndTraceAnswers) {
    std::mt19937 rng(1217);
    int moved = 0, unravelled = 0, limited = 0, dialogs = 0;
    for (int k = 0; k < 2000; ++k) {
        const int crossings = k % 10 == 0 ? 100 + static_cast<int>(rng() % 101) : 2 + static_cast<int>(rng() % 30);
        const Terms terms = k % 2 == 0 ? randomValid(rng, crossings) : scrambledUnknot(rng, crossings);
        Figure run;
        run.input = textOf(terms);
        if (rng() % 2 == 0) {
            const int count = 1 + static_cast<int>(rng() % 4);
            for (int c = 0; c < count; ++c) run.weave += std::to_string(std::abs(terms[rng() % terms.size()])) + " ";
        }
        run.trace = rng() % 3 == 0;
        for (int a = 0; a < 6; ++a) run.answers.push_back(rng() % 4 == 0 ? kDialogCancel : kDialogOk);
        if (rng() % 4 == 0) run.limit = 1 + static_cast<std::int32_t>(rng() % 8);
        const FigureState after = compareRun(run);
        if (HasFailure()) return;
        moved += after.Move3Attempts > 0;
        unravelled += after.CSlen == 0;
        limited += after.LimitReached;
        dialogs += run.trace && after.Move3Attempts > 0;
    }
    // Every path must be well represented for the comparison to mean much.
    EXPECT_GT(moved, 450);
    EXPECT_GT(unravelled, 200);
    EXPECT_GT(limited, 20);
    EXPECT_GT(dialogs, 130);
}

TEST(Differential, AnalysisOnTheSamples) {
    for (const SampleEntry& e : kSampleCatalogue) {
        for (bool trace : {false, true}) {
            Figure run;
            run.input = std::string(e.sequence);
            run.trace = trace;
            run.answers = {kDialogOk, kDialogOk, kDialogCancel};
            compareRun(run);
            if (HasFailure()) return;
        }
    }
}

// Unknots of 200 crossings on which the moves get stuck, most scan passes
// finding nothing to test: as they are, and with weave changes.
TEST(Differential, AnalysisOnHardUnknots) {
    std::mt19937 rng(31);
    for (corpus::Kind kind : {corpus::Kind::GordianUnknot200, corpus::Kind::StuckUnknot200}) {
        for (const Terms& terms : corpus::make(kind, 8, 2026)) {
            for (bool weave : {false, true}) {
                Figure run;
                run.input = textOf(terms);
                if (weave)
                    for (int c = 0; c < 3; ++c) run.weave += std::to_string(std::abs(terms[rng() % terms.size()])) + " ";
                compareRun(run);
                if (HasFailure()) return;
            }
        }
    }
}

// Figures on which no Move 3 can apply, whose analysis after the first
// cancelling passes is settled without scanning: alternating torus knots
// and random figures without a triangle to try, as they are, after a weave
// change, traced, and analysed a second time (the search fields the passes
// do not write then come from the first analysis).
TEST(Differential, FiguresWithNoMoveToMake) {
    std::vector<Terms> figures;
    for (int k = 5; k <= 61; k += 2) {
        Terms terms;
        for (int round = 0; round < 2; ++round)
            for (int c = 1; c <= k; ++c) terms.push_back(((c + round * k) % 2 == 1 ? 1 : -1) * c);
        figures.push_back(terms);
    }
    const std::size_t torusKnots = figures.size();
    // No move made and none left: the first cancelling stage that cancelled
    // nothing left these terms, and the rest was settled.
    const auto settledOn = [](const FigureState& after) {
        FigureState st = after;
        BuildPartnerTable(st);
        return st.Move3Attempts == 0 && detail::noMoveCanApply(st);
    };
    std::mt19937 rng(4);
    while (figures.size() < 200) {
        const Terms terms = randomValid(rng, 4 + static_cast<int>(rng() % 37));
        PlainModel win;
        FigureState st;
        win.setText(Control::Inputpanel, textOf(terms));
        Button1Click(st, win);
        Button2Click(st, win);
        if (settledOn(st)) figures.push_back(terms);
    }
    int settled = 0;
    for (const Terms& terms : figures) {
        for (int variant = 0; variant < 3; ++variant) {
            Figure run;
            run.input = textOf(terms);
            if (variant == 1) run.weave = std::to_string(std::abs(terms[rng() % terms.size()]));
            run.trace = variant == 2;
            run.answers = {kDialogOk, kDialogOk};

            PlainModel win = sampleWindow();
            FigureState st;
            st.TraceMode = "no";
            win.setText(Control::Inputpanel, run.input);
            Button1Click(st, win);
            if (!run.weave.empty()) {
                win.setText(Control::Edit2, run.weave);
                Button4Click(st, win);
            }
            st.TraceMode = run.trace ? "yes" : "no";
            PlainModel refWin = win;
            ref::FigureState rs = toReference(st);
            for (int round = 0; round < 2; ++round) {
                Button2Click(st, win);
                ref::Button2Click(rs, refWin);
                ASSERT_EQ(shown(win), shown(refWin)) << run.input << " weave " << run.weave;
                ASSERT_EQ(firstDifference(st, rs), "") << run.input << " weave " << run.weave << " round " << round;
            }
            if (variant == 0 && &terms - figures.data() < static_cast<std::ptrdiff_t>(torusKnots)) settled += settledOn(st);
        }
    }
    EXPECT_EQ(settled, static_cast<int>(torusKnots));
}

// Chains of Move 3s that only the attempt limit ends, up to limits whose
// fresh labels pass the label-indexed partner table (the sorted fallback).
TEST(Differential, AnalysisUpToTheAttemptLimitAndPastTheLabelTable) {
    const std::string chain =
        "3 -16 -6 -10 1 6 11 8 -7 14 10 4 -14 -5 -2 13 -13 -3 -8 -9 -4 -1 5 -11 9 7 -12 2 15 12 16 -15";
    for (std::int32_t limit : {1, 2, 7, 100, kDefaultMove3Limit, kLabelSlots / 2 + 10}) {
        Figure run;
        run.input = chain;
        run.limit = limit;
        const FigureState after = compareRun(run);
        if (HasFailure()) return;
        EXPECT_EQ(after.Move3Attempts, limit);
        if (limit > kLabelSlots / 2) {
            EXPECT_GE(after.MaxLabel, kLabelSlots);
        }
    }
}

// A chain of Move 3s joined to short blocks and to scrambled unknots (each
// part's labels moved past the others'), 120 to 400 terms: the chain's
// Move 3s run on, often up to the default limit, over long sequences whose
// other parts are cancelled on the way, so the candidate index of the
// Rule 2 search is kept through thousands of Move 3s and made again after
// cancellations; others end on the repetition guard or a smaller limit.
TEST(Differential, LongFiguresUpToTheDefaultAttemptLimit) {
    const Terms chain = {-14, 13, -13, 14, -9, 12, -1, -16, -11, -10, -3, 1,  -4, 3, -7, -5,
                         -12, -15, 5,  -2,  6, -8, 10, -6,  16,  4,   15, 7, 8,  11, 2, 9};
    std::mt19937 rng(2718);
    int limited = 0;
    for (int k = 0; k < 24; ++k) {
        Terms terms = chain;
        int offset = 16;
        const auto append = [&](const Terms& part) {
            int most = 0;
            for (int t : part) {
                terms.push_back(t > 0 ? t + offset : t - offset);
                most = std::max(most, std::abs(t));
            }
            offset += most;
        };
        const int room = 60 + static_cast<int>(rng() % 140);
        while (static_cast<int>(terms.size()) / 2 < room) {
            const auto pick = rng() % 8;
            if (pick == 1) {
                append({1, -2, 3, -4, 5, -1, 2, -3, 4, -5});
            } else if (pick < 4) {
                append({1, -2, 3, -1, 2, -3});
            } else {
                const int left = room - static_cast<int>(terms.size()) / 2;
                append(scrambledUnknot(rng, std::min(left, 2 + static_cast<int>(rng() % 30))));
            }
        }
        Figure run;
        run.input = textOf(terms);
        run.limit = k % 2 == 0 ? kDefaultMove3Limit : 200 + static_cast<std::int32_t>(rng() % 1000);
        const FigureState after = compareRun(run);
        if (HasFailure()) return;
        limited += after.LimitReached;
    }
    EXPECT_GT(limited, 5);
}

}  // namespace
}  // namespace cw
