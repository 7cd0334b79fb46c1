// What the scenario runner needs of a window to drive: set texts, press
// buttons, choose samples, queue dialog answers and read back what shows.
// The plain driver works on the in-memory model; the window driver on the
// real Qt window.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/figure_state.h"
#include "core/json_text.h"
#include "core/window_model.h"

namespace cw::scenario {

enum class Button { Check, Analyse, Weave, Help, Clear, Quit };

// What a `show` line prints.
struct StateLine {
    std::string Inputpanel, Edit2, SeqMemo, WeaveMemo, Label8, Samples;
    int Label8Color = 0;
    int CSlen = 0, MaxLabel = 0, DesignMaxLabel = 0, RepeatSeen = 0;
    std::string TraceMode, LastInput;
};

// Receives each box, dialog and the closing as it happens.
struct Events {
    std::function<void(const std::string& text)> box;
    std::function<void(const std::string& caption, const std::string& text, const std::string& seqMemo, int answer)>
        dialog;
};

class Driver {
public:
    virtual ~Driver() = default;
    virtual void type(Control c, const std::string& text) = 0;
    virtual void click(Button b) = 0;
    virtual void choose(int index) = 0;
    virtual void queueAnswer(int answer) = 0;
    virtual StateLine state() = 0;
};

// The state line of a window and the figure state behind it.
StateLine readState(const WindowModel& win, const FigureState& st);

std::unique_ptr<Driver> makePlainDriver(const Events& events);

// Null where the program was built without the window.
std::unique_ptr<Driver> makeWindowDriver(const Events& events);

// Runs a scenario; returns the exit status (0, or 2 for a bad line).
int run(std::istream& in, std::ostream& out, std::ostream& err, Driver& driver);

// JSON string literals, as all of the program's JSON writes them.
using ::cw::jsonString;

}  // namespace cw::scenario
