#include "ui/figure_record.h"

#include "core/design_code.h"
#include "core/plain_model.h"
#include "ui/lom01.h"

namespace cw {
namespace {

// Check Input on a fresh window; returns whether a sequence was stored.
bool check(TLOM01& lom, PlainModel& win, FigureRecord& r) {
    lom.FormCreate();
    win.setText(Control::Inputpanel, r.input);
    lom.Button1Click();
    const FigureState& st = lom.state();
    r.accepted = st.CSlen > 0 && win.text(Control::Label8).empty();
    if (!r.accepted) {
        r.check = win.text(Control::Label8);
        return false;
    }
    r.check = "ok";
    r.sequence = win.text(Control::SeqMemo);
    r.crossings = st.CSlen / 2;
    r.terms.assign(st.Terms.begin(), st.Terms.begin() + st.CSlen);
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
    PlainModel win;
    TLOM01 lom(win);
    check(lom, win, r);
    return r;
}

FigureRecord analyseFigure(const std::string& input) {
    FigureRecord r;
    r.input = input;
    PlainModel win;
    TLOM01 lom(win);
    if (!check(lom, win, r)) return r;
    lom.Button2Click();
    const FigureState& st = lom.state();
    r.unravels = st.CSlen == 0;
    r.remaining = win.text(Control::SeqMemo);
    r.remainingTerms.assign(st.Terms.begin(), st.Terms.begin() + st.CSlen);
    r.message = win.text(Control::Label8);
    return r;
}

}  // namespace cw
