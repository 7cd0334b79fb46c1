// cradlewise: the application, its one window and the event loop. The
// program ends when the window closes, by Quit or by its close box.
// --help and --version are answered before Qt starts, without a display.
#include <exception>
#include <iostream>
#include <string_view>

#include <QApplication>
#include <QScreen>

#include "ui/main_window.h"

#ifndef CRADLEWISE_VERSION
#define CRADLEWISE_VERSION "unknown"
#endif

namespace {

constexpr std::string_view kUsage =
    "Usage: cradlewise [OPTION]... [QT-OPTION]...\n"
    "Opens the Cradlewise window: type or pick the crossing sequence of a string\n"
    "figure, check it, unravel it with three local moves, reverse the weave at\n"
    "chosen crossings, get its verdict and draw it.\n"
    "\n"
    "Options:\n"
    "  -h, --help     print this help and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "Qt's own options, such as -platform NAME and -style NAME, are passed on to Qt.\n"
    "The user's guide is \"Cradlewise DOC.pdf\", installed with the program;\n"
    "cradlewise-cli does the same work from the command line, on many figures at once.\n";

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return std::cout.flush() ? 0 : 1;
        }
        if (arg == "--version") {
            std::cout << "cradlewise " << CRADLEWISE_VERSION << "\n";
            return std::cout.flush() ? 0 : 1;
        }
    }
    try {
        QApplication app(argc, argv);
        cw::MainWindow window;  // FormCreate has run when this returns
        // On a screen too small for the designed size, it opens smaller.
        if (const QScreen* screen = window.screen())
            window.resize(cw::MainWindow::openingSize(screen->availableGeometry().size()));
        window.show();
        return app.exec();
    } catch (const std::exception& e) {
        std::cerr << "cradlewise: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "cradlewise: unexpected error\n";
    }
    return 1;
}
