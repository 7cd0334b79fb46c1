/*
 * Turns one input text into a FigureRecord. check runs Check Input and, when it passes, stores the
 * terms in a fresh FigureState, which yields the sequence text, the crossing count and the design
 * and shape codes. checkFigure stops there; analyseFigure then runs the analysis on that same
 * state.
 */
#include "ui/figure_record.h"

#include "core/analysis/analysis.h"
#include "core/design_code.h"
#include "core/figure_state.h"
#include "core/input_check.h"

namespace cw {
namespace {

// Check Input on `r.input`; fills the check's fields and, when accepted,
// stores the terms in `st` (a fresh state, trace mode off).
bool check(FigureState& st, FigureRecord& r) {
    const CheckResult checked = checkInput(r.input);
    r.accepted = checked.ok();
    if (!r.accepted) {
        r.check = checked.problem->message;
        return false;
    }
    st.TraceMode = "no";
    storeChecked(st, checked);
    r.check = "ok";
    r.sequence = SequenceText(st);
    // Half of CSlen: a stored length of 6 gives 3 crossings.
    r.crossings = st.CSlen / 2;
    r.terms = checked.terms;
    // When figureCodes yields nothing, design and shape stay empty.
    if (const auto codes = figureCodes(r.terms)) {
        r.design = codes->design;
        r.shape = codes->shape;
    }
    return true;
}

}  // namespace

FigureRecord checkFigure(const std::string& input) {
    FigureRecord r;
    r.input = input;
    FigureState st;
    check(st, r);
    return r;
}

FigureRecord analyseFigure(const std::string& input) {
    FigureRecord r;
    r.input = input;
    FigureState st;
    if (!check(st, r)) return r;
    const AnalysisResult analysis = analyse(st);
    r.unravels = analysis.unravelled;
    // The sequence text is read from the state after the analysis, and only when the figure did
    // not unravel.
    r.remaining = analysis.unravelled ? std::string() : SequenceText(st);
    r.remainingTerms = analysis.remaining;
    r.message = std::string(analysis.message);
    return r;
}

}  // namespace cw
