// The main window's link to its Look-alikes window (ui/lookalikes_window.h).
#include "ui/lookalikes_link.h"

#include <utility>

#include "ui/lookalikes_window.h"

namespace cw {

// This build has the Look-alikes window, so open() always opens it and returns true.
bool LookalikesLink::built() { return true; }

LookalikesLink::LookalikesLink(QWidget& owner, UseSequence useSequence)
    : owner_(owner), useSequence_(std::move(useSequence)) {}

bool LookalikesLink::open(const QString& sequenceWithMarks) {
    // window_ is a QPointer: once the window is destroyed, for example with its owner, it reads
    // null and a new window is built.
    auto* window = qobject_cast<LookalikesWindow*>(window_.data());
    if (!window) {
        window = new LookalikesWindow(&owner_);
        window->setObjectName(QStringLiteral("LookalikesWindow"));
        window->setWindowFlag(Qt::Window);
        // The lambda holds its own copy of useSequence_, and the connection's context is owner_,
        // so it ends when owner_ does.
        QObject::connect(window, &LookalikesWindow::useSequence, &owner_,
                         [use = useSequence_](const QString& sequence) {
                             if (use) use(sequence);
                         });
        window_ = window;
    }
    window->show();
    window->raise();
    window->activateWindow();
    // start() runs on every open, so a window already shown restarts on the new sequence.
    window->start(sequenceWithMarks);
    return true;
}

}  // namespace cw
