// cradlewise-scenario: drives the window's handlers from a plain script and
// prints what the window shows, one JSON object a line.
//
//   cradlewise-scenario [--window] [FILE]
//
// Reads FILE, or standard input when none is named. --window drives the
// real main window, created offscreen, instead of the plain model.
//
// The plain program links neither Qt nor Regina: for --window it hands its
// arguments to the window program beside it (CRADLEWISE_WINDOW_PROGRAM),
// built from this same file with the window driver.
#include <fstream>
#include <iostream>
#include <string>

#ifdef CRADLEWISE_WINDOW_PROGRAM
#include <unistd.h>

#include "core/beside_program.h"
#include "core/json_text.h"
#endif

#include "tools/scenario_driver.h"

namespace {

#ifdef CRADLEWISE_WINDOW_PROGRAM
// Runs the window program from this program's own directory with the same
// arguments; returns only when it cannot be started.
void execWindowProgram(char** argv) {
    const auto path = cw::findBesideProgram(CRADLEWISE_WINDOW_PROGRAM, {""});
    if (!path) return;
    std::cout.flush();
    execv(path->c_str(), argv);
}
#endif

}  // namespace

int main(int argc, char** argv) {
    using namespace cw::scenario;
    bool window = false;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--window") {
            window = true;
        } else if (!file) {
            file = argv[i];
        } else {
            std::cerr << "usage: cradlewise-scenario [--window] [FILE]\n";
            return 2;
        }
    }

#ifdef CRADLEWISE_WINDOW_PROGRAM
    if (window) execWindowProgram(argv);
#endif

    Events events;
    const auto line = [](const nlohmann::ordered_json& value) {
        std::cout << cw::jsonText(value, cw::JsonSpacing::Compact) << "\n" << std::flush;
    };
    events.box = [line](const std::string& text) { line({{"box", text}}); };
    events.dialog = [line](const std::string& caption, const std::string& text, const std::string& seqMemo, int answer) {
        nlohmann::ordered_json dialog;
        dialog["caption"] = caption;
        dialog["text"] = text;
        dialog["SeqMemo"] = seqMemo;
        dialog["answer"] = answer;
        line({{"dialog", dialog}});
    };

    std::unique_ptr<Driver> driver = window ? makeWindowDriver(events) : makePlainDriver(events);
    if (!driver) {
        std::cerr << "cradlewise-scenario: this build has no window\n";
        return 2;
    }

    if (file) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::cerr << "cradlewise-scenario: cannot read " << file << "\n";
            return 2;
        }
        return run(in, std::cout, std::cerr, *driver);
    }
    return run(std::cin, std::cout, std::cerr, *driver);
}
