// Fuzzes the weave entry on a checked sample. The first byte picks the sample
// and whether it is analysed before the change; the rest is the entry.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_common.h"

using namespace cw;
using namespace cw::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An empty input has no selector byte, so it is skipped before data[0] is read.
    if (size == 0) return 0;
    // The same byte both picks the sample and sets analyseFirst, so the two choices are linked:
    // 0x80 analyses first and picks sample 128 modulo the catalogue size, while 0x00 picks sample
    // 0 without analysing.
    const int sample = data[0] % static_cast<int>(kSampleCatalogue.size());
    const bool analyseFirst = (data[0] & 0x80) != 0;
    const std::string entry(reinterpret_cast<const char*>(data + 1), size - 1);

    Window w;
    w.win.setText(Control::Inputpanel, std::string(kSampleCatalogue[static_cast<std::size_t>(sample)].sequence));
    w.app.Button1Click();
    requireValid(w, "Check Input");
    // Every catalogue sample is expected to pass Check Input, so an empty figure here means the
    // catalogue and the checker disagree.
    if (w.st().CSlen == 0) fail("Check Input", "a sample was refused");
    // Analysing first can unravel the figure and leave CSlen at 0, so the weave change below may
    // run on an empty figure.
    if (analyseFirst) {
        w.app.Button2Click();
        requireValid(w, "Analyse Sequence");
    }

    // A copy, not a reference, because the terms are compared with what Button4Click leaves
    // behind.
    const FigureState before = w.st();
    w.win.setText(Control::Edit2, entry);
    w.app.Button4Click();
    requireValid(w, "Change weave");
    const FigureState& after = w.st();
    if (after.CSlen != before.CSlen) fail("Change weave", "CSlen changed");
    // A weave change may only flip a term's sign: term 3 may stay 3 or become -3, never 2.
    for (int p = 0; p < after.CSlen; ++p) {
        const auto s = static_cast<std::size_t>(p);
        if (after.Terms[s] != before.Terms[s] && after.Terms[s] != -before.Terms[s])
            fail("Change weave", "a term changed more than its sign");
    }
    // A non-empty Label8 means the entry was refused; "+" and "-" are held to the same rule, and
    // must leave every term as it was.
    const bool refused = !w.win.text(Control::Label8).empty();
    const bool traceCode = entry == "+" || entry == "-";
    if ((refused || traceCode) && after.Terms != before.Terms) fail("Change weave", "terms changed by a refused entry");
    // An accepted entry that is not "+" or "-" must clear the entry box.
    if (!refused && !traceCode && !w.win.text(Control::Edit2).empty()) fail("Change weave", "Edit2 not emptied");

    // Re-analysis is skipped when the figure is already empty, which can happen after analyseFirst
    // unravelled it.
    if (w.st().CSlen > 0) {
        w.app.Button2Click();
        requireValid(w, "Analyse Sequence after the change");
    }
    return 0;
}
