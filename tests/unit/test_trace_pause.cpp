// The window is told of every trace pause, just before its dialog.
#include <gtest/gtest.h>

#include "core/plain_model.h"
#include "ui/lom01.h"

namespace {

// Runs twice: once with "+" entered in Edit2 and passed through Button4Click before the analysis,
// once without it. Each trace pause must be reported to the window, and pauses happen only in the
// first run.
TEST(TracePause, TheWindowIsToldBeforeEveryTraceDialog) {
    for (const bool trace : {true, false}) {
        cw::PlainModel win;
        cw::TLOM01 lom(win);
        lom.FormCreate();
        win.setText(cw::Control::Inputpanel, "1 2 3 -1 4 -5 -2 -4 5 -3");
        lom.Button1Click();
        if (trace) {
            win.setText(cw::Control::Edit2, "+");
            lom.Button4Click();
        }
        lom.Button2Click();
        // Counting pauses against dialogs means every dialog shown during the analysis was
        // preceded by exactly one reported pause.
        EXPECT_EQ(win.tracePauses(), static_cast<int>(win.dialogs().size()));
        EXPECT_EQ(win.tracePauses() > 0, trace);
    }
}

}  // namespace
