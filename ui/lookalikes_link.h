// The main window's link to its Look-alikes window: opens it on a sequence
// with crossings marked not known, and hands the look-alike the user takes
// back to the main window.
//
// Builds without the drawing or the verdict compile lookalikes_link_null.cpp
// instead of lookalikes_link.cpp: no window opens, and built() says so.
#pragma once

#include <functional>

#include <QPointer>
#include <QString>
#include <QWidget>

namespace cw {

class LookalikesLink {
public:
    // Takes the sequence of the look-alike the user chose.
    using UseSequence = std::function<void(const QString& sequence)>;

    // Whether this build has the Look-alikes window.
    static bool built();

    // The window opens over `owner` (and closes with it); `owner` must
    // outlive this object.
    LookalikesLink(QWidget& owner, UseSequence useSequence);

    // Opens the window (once: later calls bring it up) and starts on
    // `sequenceWithMarks`. False, with nothing opened, where built() is false.
    bool open(const QString& sequenceWithMarks);
    // The open window (its object name is "LookalikesWindow"), or null.
    QWidget* window() const { return window_.data(); }

private:
    QWidget& owner_;
    UseSequence useSequence_;
    QPointer<QWidget> window_;
};

}  // namespace cw
