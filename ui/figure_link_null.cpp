// The Figure window's link in a build without the drawing: no window opens.
#include "ui/figure_link.h"

#include <utility>

namespace cw {

bool FigureLink::built() { return false; }

FigureLink::FigureLink(QWidget& owner, const FigureState& state, std::function<Context()> context)
    : owner_(owner), state_(state), context_(std::move(context)) {}

void FigureLink::open() {}

void FigureLink::refresh() {}

}  // namespace cw
