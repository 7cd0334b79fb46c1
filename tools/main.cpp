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

#include <climits>
#include <cstdlib>
#endif

#include "tools/scenario_driver.h"

namespace {

#ifdef CRADLEWISE_WINDOW_PROGRAM
// Runs the window program from this program's own directory with the same
// arguments; returns only when it cannot be started.
void execWindowProgram(char** argv) {
    char self[PATH_MAX];
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0) return;
    std::string path(self, static_cast<std::size_t>(len));
    path = path.substr(0, path.rfind('/') + 1) + CRADLEWISE_WINDOW_PROGRAM;
    std::cout.flush();
    execv(path.c_str(), argv);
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
    events.box = [](const std::string& text) { std::cout << "{\"box\":" << jsonString(text) << "}\n" << std::flush; };
    events.dialog = [](const std::string& caption, const std::string& text, const std::string& seqMemo, int answer) {
        std::cout << "{\"dialog\":{\"caption\":" << jsonString(caption) << ",\"text\":" << jsonString(text)
                  << ",\"SeqMemo\":" << jsonString(seqMemo) << ",\"answer\":" << answer << "}}\n"
                  << std::flush;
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
