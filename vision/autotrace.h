// Finding the string in a picture: the whole closed string as a tracing
// (points in travel order, in the picture's pixels; see picture.h), every
// crossing found and, where the picture shows a gap in the under-strand,
// its weave. Where the picture cannot be read with confidence nothing is
// guessed: no tracing, and the places, each with its reason.
// Standard library only in this header; OpenCV behind it.
#pragma once

#include "tracing/tracing_edit.h"
#include "vision/picture.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cw::vision {

// A place the finder could not read, in the picture's pixels, and why
// (one line, e.g. "a branch").
struct Trouble {
    double x = 0;
    double y = 0;
    std::string reason;
};

struct AutotraceOptions {
    // Only this rectangle of the picture is read (clipped to it); none:
    // the whole picture.
    std::optional<Region> region;
    // Set from any thread to stop early; the result then says cancelled.
    const std::atomic<bool>* cancel = nullptr;
    // Now and then, from the calling thread: the share done, 0 to 100.
    std::function<void(int percent)> progress;
};

struct AutotraceResult {
    // One closed string was found: `proposal` holds it.
    bool found = false;
    bool cancelled = false;
    // Closed, points in travel order; `over` holds the weaves read from gaps.
    tracing::TraceState proposal;
    // When !found: the places that stopped it.
    std::vector<Trouble> troubles;
    // One line for the user: what was found, or what to do.
    std::string message;
};

// Expects a picture of at least one pixel (channels 1 or 3). Never throws.
AutotraceResult autotrace(const Picture& picture, const AutotraceOptions& options = {});

}  // namespace cw::vision
