// The progress line every subcommand shares: what it writes, when a line is
// due, wiping it, and silence when it is off.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "tools/cli/cli_common.h"

namespace cw::cli {
namespace {

using std::chrono::milliseconds;

TEST(ProgressLine, WritesOverItselfNoOftenerThanAsked) {
    enum class Step { Ask, Show, Clear };  // Ask: due() only
    struct Action {
        Step step;
        int at;            // ms after the start
        bool due;          // what due() says at that time, before the step
        const char* text;  // for Show
    };
    struct Case {
        const char* what;
        bool on;
        std::vector<Action> actions;
        std::string written;  // before the line is destroyed
        std::string atEnd;    // what the destructor adds
    };
    const Case cases[] = {
        {"one line, wiped at the end", true, {{Step::Show, 0, true, "a"}}, "\ra\x1b[K", "\r\x1b[K"},
        {"a second line waits its turn",
         true,
         {{Step::Show, 0, true, "a"}, {Step::Ask, 99, false, ""}, {Step::Show, 100, true, "c"}},
         "\ra\x1b[K\rc\x1b[K",
         "\r\x1b[K"},
        {"the turn counts from the last line",
         true,
         {{Step::Show, 0, true, "a"}, {Step::Show, 150, true, "b"}, {Step::Show, 200, false, "c"}},
         "\ra\x1b[K\rb\x1b[K\rc\x1b[K",
         "\r\x1b[K"},
        {"wiped, the next line is due at once",
         true,
         {{Step::Show, 0, true, "a"}, {Step::Clear, 10, false, ""}, {Step::Show, 20, true, "b"}},
         "\ra\x1b[K\r\x1b[K\rb\x1b[K",
         "\r\x1b[K"},
        {"nothing shown, nothing wiped", true, {{Step::Clear, 0, true, ""}, {Step::Clear, 5, true, ""}}, "", ""},
        {"wiped once only",
         true,
         {{Step::Show, 0, true, "x"}, {Step::Clear, 1, false, ""}, {Step::Clear, 2, true, ""}},
         "\rx\x1b[K\r\x1b[K",
         ""},
        {"off: silent",
         false,
         {{Step::Show, 0, false, "a"}, {Step::Show, 500, false, "b"}, {Step::Clear, 600, false, ""}},
         "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ostringstream err;
        {
            ProgressLine line(err, c.on, milliseconds(100));
            EXPECT_EQ(line.on(), c.on);
            const auto start = ProgressLine::Clock::now();
            for (const Action& a : c.actions) {
                const auto now = start + milliseconds(a.at);
                EXPECT_EQ(line.due(now), a.due) << "at " << a.at << " ms";
                if (a.step == Step::Show) line.show(a.text, now);
                if (a.step == Step::Clear) line.clear();
            }
            EXPECT_EQ(err.str(), c.written);
        }
        EXPECT_EQ(err.str(), c.written + c.atEnd);
    }
}

}  // namespace
}  // namespace cw::cli
