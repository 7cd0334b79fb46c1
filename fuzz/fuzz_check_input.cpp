// Fuzzes the text of the input memo through Check Input; an accepted text is
// checked again in its normalised form and then analysed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_common.h"

using namespace cw;
using namespace cw::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Window w;
    w.win.setText(Control::Inputpanel, text);
    w.app.Button1Click();
    requireValid(w, "Check Input");

    const std::string message = w.win.text(Control::Label8);
    if (w.st().CSlen == 0) {
        // A refused text is named by one red message.
        if (message.empty()) fail("Check Input", "refused without a message");
        if (w.win.label8Color() != kRed) fail("Check Input", "message not red");
        return 0;
    }
    if (!message.empty()) fail("Check Input", "accepted with the message " + message);

    // The normalised text is accepted as the same sequence.
    const std::string shown = w.win.text(Control::SeqMemo);
    const FigureState first = w.st();
    w.win.setText(Control::Inputpanel, shown);
    w.app.Button1Click();
    requireValid(w, "Check Input of the normalised text");
    if (w.st().CSlen != first.CSlen || w.st().Terms != first.Terms || w.win.text(Control::SeqMemo) != shown)
        fail("Check Input of the normalised text", "a different sequence: " + w.win.text(Control::SeqMemo));

    w.app.Button2Click();
    requireValid(w, "Analyse Sequence");
    if (w.st().CSlen > first.CSlen) fail("Analyse Sequence", "the sequence grew");
    return 0;
}
