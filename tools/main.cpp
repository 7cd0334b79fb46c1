// cradlewise-scenario: drives the window's handlers from a plain script and
// prints what the window shows, one JSON object a line.
//
//   cradlewise-scenario [--window] [FILE]
//
// Reads FILE, or standard input when none is named. --window drives the
// real main window, created offscreen, instead of the plain model.
#include <fstream>
#include <iostream>
#include <string>

#include "tools/scenario_driver.h"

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
