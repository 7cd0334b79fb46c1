// The main window's link to its Figure window: opens it on the stored figure
// and redraws it whenever the figure may have changed.
//
// Builds without the drawing compile figure_link_null.cpp instead of
// figure_link.cpp: there is no Figure window, and built() says so.
#pragma once

#include <functional>

#include <QPointer>
#include <QString>
#include <QWidget>

namespace cw {

struct FigureState;

class FigureLink {
public:
    // What the drawing needs besides the stored figure.
    struct Context {
        QString name;             // offered when the picture is saved
        bool unravelled = false;  // the last analysis took the figure down to no crossings
        bool notPlanar = false;   // the verdict says no plane figure has the sequence
    };

    // Whether this build draws figures.
    static bool built();

    // The window opens over `owner` (and closes with it) and draws `state`;
    // `context` is asked at every redraw. `owner` and `state` must outlive
    // this object.
    FigureLink(QWidget& owner, const FigureState& state, std::function<Context()> context);

    // Opens the Figure window (once: later calls bring it up) and draws the
    // stored figure in it. Does nothing where built() is false.
    void open();
    // Redraws the open window from the stored figure: a plain loop once the
    // moves have unravelled it, "no figure" when none is stored. Does
    // nothing while no window is open.
    void refresh();
    // The open window (its object name is "FigureWindow"), or null.
    QWidget* window() const { return window_.data(); }

private:
    QWidget& owner_;
    const FigureState& state_;
    std::function<Context()> context_;
    QPointer<QWidget> window_;
};

}  // namespace cw
