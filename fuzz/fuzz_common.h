// Shared by the fuzz targets: a window on the plain model with the handlers,
// and the check that stops the run at the first broken invariant.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/invariants.h"
#include "core/plain_model.h"
#include "ui/catalogue.h"
#include "ui/lom01.h"

namespace cw::fuzz {

// Move 3 attempts allowed per analysis while fuzzing: enough to reach the
// limit on long chains, small enough to keep every input fast.
inline constexpr int kFuzzMove3Limit = 300;

struct Window {
    PlainModel win;
    TLOM01 app{win};
    Window() {
        app.FormCreate();
        win.setSamplesItems({kSampleItems.begin(), kSampleItems.end()});
        app.state().Move3Limit = kFuzzMove3Limit;
    }
    FigureState& st() { return app.state(); }
};

inline std::string printable(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

// Aborts, which libFuzzer reports as a crash with the input saved.
[[noreturn]] inline void fail(const char* after, const std::string& what) {
    std::fprintf(stderr, "\n*** after %s: %s\n", after, printable(what).c_str());
    std::abort();
}

inline void requireValid(Window& w, const char* after) {
    const std::string err = CheckInvariants(w.st(), w.win);
    if (!err.empty()) fail(after, "invariant broken: " + err);
    if (w.st().Move3Attempts > w.st().Move3Limit) fail(after, "more Move 3 attempts than the limit");
}

}  // namespace cw::fuzz
