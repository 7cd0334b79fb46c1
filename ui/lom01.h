// The main window's handlers, on the window model.
//
// TLOM01 owns the one FigureState and reaches the window only through a
// WindowModel, so the same handlers drive the Qt window and the plain model.
#pragma once

#include <string>

#include "core/figure_state.h"
#include "core/window_model.h"

namespace cw {

// The sixteen lines of the Help box, joined by "\r\n".
extern const std::string kHelpText;

class TLOM01 {
public:
    explicit TLOM01(WindowModel& win) : win_(win) {}

    void FormCreate();
    void QuitClick();
    void Button1Click();   // Check Input
    void Button2Click();   // Analyse Sequence
    void Button4Click();   // Change weave of:
    void Button5Click();   // Help
    void Button6Click();   // Clear Input
    void SamplesChange();  // a sample was chosen
    // A figure chosen elsewhere (a row of a collection) is loaded as a
    // chosen sample is: the input emptied, the state reset, the sequence put
    // into Input; no sample name is shown.
    void LoadSequence(const std::string& sequence);

    FigureState& state() { return st_; }
    const FigureState& state() const { return st_; }
    WindowModel& window() { return win_; }

private:
    WindowModel& win_;
    FigureState st_;
};

}  // namespace cw
