// cradlewise-cli: the program's work from the command line, for whole
// corpora and for scripts.
//
//   cradlewise-cli COMMAND [ARGUMENTS...]
//
// Exit status: what the command returns; 2 on a usage error.
//
// This file makes three programs (see CMakeLists.txt): cradlewise-cli runs
// analyse and code itself and hands the other commands, with all of their
// arguments, to a companion that runs them: autotrace to
// cradlewise-cli-vision (OpenCV), the rest to cradlewise-cli-qt.
#include <iostream>
#include <string>
#include <string_view>

#include "tools/cli/commands.h"

#ifndef CRADLEWISE_VERSION
#define CRADLEWISE_VERSION "unknown"
#endif

#ifdef CRADLEWISE_CLI_QT
#include <QString>
#include <QtGlobal>
#endif

#ifdef CRADLEWISE_CLI_HANDS_ON
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/beside_program.h"
#endif

namespace {

constexpr std::string_view kUsage =
    "usage: cradlewise-cli COMMAND [ARGUMENTS...]\n"
    "commands:\n"
    "  analyse [--jobs N] [--csv] [--timeout SECONDS] [FILE|-]...\n"
    "  code SEQUENCE...\n"
    "  draw [--format svg|png|pdf] [--size PIXELS] -o FILE SEQUENCE\n"
    "  trace FILE|-\n"
    "  lookalikes [--jobs N] SEQUENCE\n"
    "  autotrace [--region X,Y,W,H] [-o FILE] IMAGE\n"
    "Each command takes --help and --version. Exit status: 0 done, 1 input refused or\n"
    "output not written, 2 usage error or an input file that cannot be read.\n";

#ifdef CRADLEWISE_CLI_HANDS_ON
constexpr const char* kCompanion = "cradlewise-cli-qt";
// The program that runs autotrace: OpenCV's libraries take a good part of a
// second to load, which no other command should pay at its start.
constexpr const char* kVisionCompanion = "cradlewise-cli-vision";

// The companion program `name`: beside this one (the build), or in
// libexec/cradlewise (installed); empty when it is in neither.
std::filesystem::path companionPath(const char* name) {
    return cw::findBesideProgram(name, {"", "../libexec/cradlewise"}).value_or(std::filesystem::path());
}

// Runs the command in the companion program `name` in place of this
// process; returns only when it cannot.
int handOver(const std::string& command, char** argv, const char* name = kCompanion) {
    const std::filesystem::path companion = companionPath(name);
    if (companion.empty()) {
        std::cerr << "cradlewise-cli: the " << command << " command needs " << name
                  << ", which is not installed beside this program\n";
        return 2;
    }
    std::cout.flush();
    std::cerr.flush();
    ::execv(companion.c_str(), argv);
    std::cerr << "cradlewise-cli: cannot run " << companion.string() << ": " << std::strerror(errno) << "\n";
    return 2;
}
#endif

#ifdef CRADLEWISE_CLI_QT
// Standard error carries the command's own messages and nothing else: Qt's
// notes on its set-up (such as a missing XDG_RUNTIME_DIR, which the
// offscreen painting does not need) are not for the user of a command.
// Only Qt's critical and fatal messages are passed on.
void quietQt(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::cerr << "cradlewise-cli: " << message.toStdString() << "\n";
}
#endif

}  // namespace

int main(int argc, char** argv) {
    using namespace cw::cli;
#ifdef CRADLEWISE_CLI_QT
    qInstallMessageHandler(quietQt);
#endif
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
    if (command == "--version") {
        std::cout << "cradlewise-cli " << CRADLEWISE_VERSION << "\n";
        return 0;
    }
    try {
#ifdef CRADLEWISE_CLI_HANDS_ON
        if (command == "analyse") return runAnalyse(args, std::cout, std::cerr);
        if (command == "code") return runCode(args, std::cout, std::cerr);
        if (command == "draw" || command == "trace" || command == "lookalikes") return handOver(command, argv);
        if (command == "autotrace") return handOver(command, argv, kVisionCompanion);
#elif defined(CRADLEWISE_CLI_VISION)
        if (command == "autotrace") return runAutotrace(args, std::cout, std::cerr);
#else
        if (command == "draw") return runDraw(args, std::cout, std::cerr);
        if (command == "trace") return runTrace(args, std::cout, std::cerr);
        if (command == "lookalikes") return runLookalikes(args, std::cout, std::cerr);
#endif
    } catch (const std::exception& e) {
        std::cerr << "cradlewise-cli: internal error: " << e.what() << "\n";
        return 2;
    }
    std::cerr << "cradlewise-cli: unknown command \"" << command << "\"\n" << kUsage;
    return 2;
}
