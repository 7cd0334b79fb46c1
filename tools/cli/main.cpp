// cradlewise-cli: the program's work from the command line, for whole
// corpora and for scripts.
//
//   cradlewise-cli COMMAND [ARGUMENTS...]
//
// Exit status: what the command returns; 2 on a usage error.
#include <iostream>
#include <string>
#include <string_view>

#include "tools/cli/commands.h"

namespace {

constexpr std::string_view kUsage =
    "usage: cradlewise-cli COMMAND [ARGUMENTS...]\n"
    "commands:\n"
    "  analyse [--jobs N] [--csv] [--timeout SECONDS] [FILE|-]...\n"
    "  code SEQUENCE...\n"
    "  draw [--format svg|png|pdf] [--size PIXELS] -o FILE SEQUENCE\n"
    "  trace FILE\n"
    "  lookalikes [--jobs N] SEQUENCE\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace cw::cli;
    if (argc < 2) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string command = argv[1];
    const Args args(argv + 2, argv + argc);
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsage;
        return 0;
    }
    try {
        if (command == "analyse") return runAnalyse(args, std::cout, std::cerr);
        if (command == "code") return runCode(args, std::cout, std::cerr);
        if (command == "draw") return runDraw(args, std::cout, std::cerr);
        if (command == "trace") return runTrace(args, std::cout, std::cerr);
        if (command == "lookalikes") return runLookalikes(args, std::cout, std::cerr);
    } catch (const std::exception& e) {
        std::cerr << "cradlewise-cli: internal error: " << e.what() << "\n";
        return 2;
    }
    std::cerr << "cradlewise-cli: unknown command \"" << command << "\"\n" << kUsage;
    return 2;
}
