/*
 * Implements TLOM01's handlers, which reach the window only through the WindowModel `win_` and
 * keep their state in the one FigureState `st_`. Check Input, Analyse Sequence and Change weave
 * pass both on to the free functions of the same names in cw. Clear Input, LoadSequence and
 * SamplesChange share one order of steps: empty Input, ResetState, then set Samples or the new
 * text. LoadSequence and SamplesChange then copy into LastInput whatever Input holds afterwards.
 */
#include "ui/lom01.h"

#include "core/analysis/analysis.h"
#include "core/input_check.h"
#include "core/weave_change.h"
#include "ui/catalogue.h"

namespace cw {

// The blank lines are a single space, not empty, and the last line has no trailing "\r\n".
const std::string kHelpText =
    "Documentation is in the file\r\n"
    "Cradlewise DOC.pdf\r\n"
    " \r\n"
    "In brief: label the diagram 1 2 3 etc.\r\n"
    " \r\n"
    "Follow the string around, and input\r\n"
    "(e.g.) 2 when passing over crossing 2,\r\n"
    "and -2 when passing under crossing 2.\r\n"
    " \r\n"
    "Check Input, then either:\r\n"
    "a) Analyse Sequence, or\r\n"
    "b) Change the weave of the crossings\r\n"
    "   of one or more Reversible Groups.\r\n"
    " \r\n"
    "(Reversible Groups remain stable\r\n"
    " when the weave is changed.)";

// Puts the window and state into their starting shape: every text control is empty, Label8 is
// styled for later messages, and TraceMode starts as the string "no".
void TLOM01::FormCreate() {
    win_.setText(Control::Inputpanel, "");
    win_.setText(Control::SeqMemo, "");
    win_.setText(Control::WeaveMemo, "");
    win_.setText(Control::Edit2, "");
    win_.setText(Control::Label8, "");
    win_.setLabel8Color(kRed);
    win_.setLabel8Background(0xFFFFFF);
    win_.setLabel8Bold(true);
    win_.setLabel8FontSize(14);
    st_.TraceMode = "no";
    st_.LastInput.clear();
}

void TLOM01::QuitClick() { win_.closeWindow(); }

void TLOM01::Button1Click() { cw::Button1Click(st_, win_); }

void TLOM01::Button2Click() { cw::Button2Click(st_, win_); }

void TLOM01::Button4Click() { cw::Button4Click(st_, win_); }

void TLOM01::Button5Click() { win_.showMessageBox(kHelpText); }

void TLOM01::Button6Click() {
    win_.setText(Control::Inputpanel, "");
    // Unlike LoadSequence and SamplesChange, this handler does not set LastInput itself.
    ResetState(st_, win_);
    win_.setText(Control::Samples, win_.samplesItemValue(kEmptySampleItem));
}

void TLOM01::LoadSequence(const std::string& sequence) {
    win_.setText(Control::Inputpanel, "");
    ResetState(st_, win_);
    win_.setText(Control::Samples, win_.samplesItemValue(kEmptySampleItem));
    // The sequence goes in only after the reset and the Samples change, so it is what stays in
    // Input. LastInput then takes Input's text as the window reports it back.
    win_.setText(Control::Inputpanel, sequence);
    st_.LastInput = win_.text(Control::Inputpanel);
}

void TLOM01::SamplesChange() {
    win_.setText(Control::Inputpanel, "");
    ResetState(st_, win_);
    const int index = win_.samplesItemIndex();
    // The item is read only for an index inside the list. `selected` also needs the index to be
    // below kSampleItemCount, so only the first kSampleItemCount items can load a sequence.
    const std::string item = (index >= 0 && index < win_.samplesItemCount()) ? win_.samplesItem(index) : std::string();
    const bool selected = index >= 0 && index < kSampleItemCount;
    // Every entry whose name matches sets Input, so with duplicate names the last one wins. With
    // no match Input stays empty, and LastInput records that.
    for (const SampleEntry& entry : kSampleCatalogue) {
        if (selected && item == entry.name) win_.setText(Control::Inputpanel, std::string(entry.sequence));
    }
    st_.LastInput = win_.text(Control::Inputpanel);
}

}  // namespace cw
