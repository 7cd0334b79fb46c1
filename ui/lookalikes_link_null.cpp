// The Look-alikes window's link in a build without the drawing or the
// verdict: no window opens.
#include "ui/lookalikes_link.h"

#include <utility>

namespace cw {

bool LookalikesLink::built() { return false; }

LookalikesLink::LookalikesLink(QWidget& owner, UseSequence useSequence)
    : owner_(owner), useSequence_(std::move(useSequence)) {}

bool LookalikesLink::open(const QString&) { return false; }

}  // namespace cw
