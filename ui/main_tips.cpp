// The main window's tooltips: what each control does, shown clear of the
// message line.
#include <utility>

#include <QLabel>

#include "ui/main_window.h"
#include "ui/tip_placer.h"
#include "ui_main_window.h"

namespace cw {

// Gives every listed control its tooltip and registers it with one TipPlacer built on the message
// line (Bevel4). It must run after setupUi, since it reads the form's controls, and before any
// setText on Label8, which copies Bevel4's tip from here.
void MainWindow::setUpToolTips() {
    // Each entry pairs a control with its UTF-8 tip text. Adding a control here is enough to give
    // it a tip and have it placed.
    const std::pair<QWidget*, const char*> tips[] = {
        {ui_->Inputpanel,
         "The sequence: follow the string once round and type each crossing met, n when the string passes "
         "over crossing n, -n when under, separated by spaces."},
        {ui_->Button1, "Check the sequence typed in Input and store it (Alt+C)."},
        {ui_->Samples, "Built-in sample figures: choosing one puts its sequence into Input."},
        {ui_->Button6, "Empty Input and forget the stored figure (Alt+L)."},
        {ui_->SeqMemo, "The stored sequence, as checked, changed or left by the analysis."},
        {ui_->Button2, "Unravel the stored sequence with the three moves (Alt+A)."},
        {ui_->SuggestButton,
         "Search the weave changes after which the moves unravel the figure, and offer them for the "
         "Weave Entry box (Alt+S)."},
        {ui_->Button4, "Reverse over and under at the crossings typed in the Weave Entry box (Alt+W)."},
        {ui_->Edit2,
         "Crossings to reverse, separated by spaces; Enter presses Change weave of:. \"+\" alone switches "
         "trace mode on (the analysis stops after every pass that moved a triangle), \"-\" alone switches it "
         "off."},
        {ui_->WeaveMemo, "The crossings whose weave was reversed since the last Check Input."},
        {ui_->VerdictLine,
         "What the stored figure is, proven from its sequence: an unknot, knotted (and which knot, up to 10 "
         "crossings), or a sequence no figure in the plane has."},
        {ui_->Bevel4, "The message line: red for prompts and problems, blue when the figure unravels."},
        {ui_->FigureButton, "Open a drawing of the stored figure (Alt+F)."},
        {ui_->TraceButton,
         "Lay the string over a photograph or drawing of a figure and read its sequence from the tracing "
         "(Alt+T)."},
        {ui_->CollectionButton,
         "Keep figures in a collection file (CSV), with their design and shape codes and verdicts (Alt+O)."},
        {ui_->LookalikesButton,
         "Every weave the stored figure's drawing can have at the crossings typed in the Weave Entry box (all "
         "crossings when it is empty, at most 24), and which of them are unknots (Alt+K)."},
        {ui_->Button5, "The notation in brief (Alt+H)."},
        {ui_->Quit, "End the program (Alt+Q)."},
    };
    // A tip opens below the pointer as usual, unless it would cover the
    // message line: then it opens above the line (the line's own tip too).
    tips_ = new TipPlacer(*ui_->Bevel4, this);
    for (const auto& [control, tip] : tips) {
        control->setToolTip(QString::fromUtf8(tip));
        // Only watched controls have their tips kept clear of the message line; a tip set
        // elsewhere without watch opens where Qt puts it.
        tips_->watch(control);
    }
    // Label8 starts with the message line's tip. setText(Control::Label8) later swaps in
    // kReversibleGroupsTip while the weave-change request is shown, and restores Bevel4's tip for
    // any other message.
    ui_->Label8->setToolTip(ui_->Bevel4->toolTip());
    // Label8 sits over the message line, so its tip must also be placed above the line rather than
    // over it.
    tips_->watch(ui_->Label8);
}

}  // namespace cw
