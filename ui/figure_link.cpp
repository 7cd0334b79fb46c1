// The main window's link to its Figure window (ui/figure_window.h).
#include "ui/figure_link.h"

#include <utility>
#include <vector>

#include "drawing/drawing.h"
#include "ui/figure_window.h"
#include "ui/stored_terms.h"

namespace cw {

bool FigureLink::built() { return true; }

FigureLink::FigureLink(QWidget& owner, const FigureState& state, std::function<Context()> context)
    : owner_(owner), state_(state), context_(std::move(context)) {}

void FigureLink::open() {
    if (!window_) {
        // Its own top-level window, closed with the main window.
        window_ = new FigureWindow(&owner_);
        window_->setObjectName(QStringLiteral("FigureWindow"));
        window_->setAttribute(Qt::WA_DeleteOnClose);
    }
    refresh();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void FigureLink::refresh() {
    auto* window = qobject_cast<FigureWindow*>(window_.data());
    if (!window) return;
    const Context context = context_ ? context_() : Context{};
    window->setSuggestedName(context.name.isEmpty() ? QStringLiteral("figure") : context.name);
    if (state_.CSlen <= 0) {
        // A plain loop only for a figure the moves have unravelled, and
        // only when it was a figure at all.
        if (!context.unravelled)
            window->clearFigure();
        else if (context.notPlanar)
            window->setUndrawable(QString::fromUtf8(drawing::kNotPlane));
        else
            window->setFigure({}, {}, {});
        return;
    }
    std::vector<int> terms = storedTerms(state_);
    // In trace mode, the terms the last Move 3 pass moved.
    std::vector<int> moved;
    if (state_.TraceMode == "yes")
        for (int p = 0; p < static_cast<int>(terms.size()); ++p)
            if (state_.Locked[static_cast<std::size_t>(p)] == 1) moved.push_back(p);
    window->setFigure(std::move(terms), reversedCrossings(state_), std::move(moved));
}

}  // namespace cw
