// cradlewise: the application, its one window and the event loop. The
// program ends when the window closes, by Quit or by its close box.
#include <exception>
#include <iostream>

#include <QApplication>
#include <QScreen>

#include "ui/main_window.h"

int main(int argc, char** argv) {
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
