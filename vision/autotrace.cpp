// The string finder, stage after stage: the working image, string from
// background, the skeleton's graph, crossings and gaps, and the closed
// string followed through them.
#include "vision/autotrace.h"

#include "vision/stages.h"

#include <opencv2/core.hpp>

#include <exception>
#include <new>
#include <string>

namespace cw::vision {

namespace {

const char* const kRefused =
    "No closed string found: drag a rectangle round the figure, trace the ringed places by hand, or raise the contrast.";

// A null cancel pointer means the run can never be stopped; a relaxed load is enough because the
// flag only asks for an early return and guards no other data.
bool stopped(const AutotraceOptions& options) {
    return options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed);
}

void report(const AutotraceOptions& options, int percent) {
    if (options.progress) options.progress(percent);
}

// Any partial work is dropped: found stays false and troubles stays empty, so a cancelled run
// shows no rings.
AutotraceResult cancelledResult() {
    AutotraceResult r;
    r.cancelled = true;
    r.message = "Finding the string was cancelled.";
    return r;
}

// Maps a place from working pixels back to picture pixels, e.g. offset (100, 50), scale 2 and a
// trouble at (10, 5) gives (120, 60).
Trouble toPicture(const Trouble& t, const detail::Working& w) {
    return {w.offset.x + t.x * w.scale, w.offset.y + t.y * w.scale, t.reason};
}

// Cancellation is checked after every stage, and the cancel flag is also passed into
// skeletonGraph. Progress then climbs through 0, 10, 35, 70, 80 and 100.
AutotraceResult run(const Picture& picture, const AutotraceOptions& options) {
    AutotraceResult result;
    report(options, 0);
    auto prepared = detail::workingImage(picture, options.region);
    // workingImage yields either a message for the user or the working image, so a message here
    // ends the run.
    if (const auto* message = std::get_if<std::string>(&prepared)) {
        result.message = *message;
        return result;
    }
    const detail::Working& working = std::get<detail::Working>(prepared);
    if (stopped(options)) return cancelledResult();
    report(options, 10);

    const detail::Separation separation = detail::separate(working.grey);
    if (stopped(options)) return cancelledResult();
    report(options, 35);
    // A width of zero or less means no string could be told from the background, so no later stage
    // is run.
    if (separation.width <= 0) {
        result.message = "No string found: drag a rectangle round the figure or raise the contrast.";
        return result;
    }

    const detail::SkelGraph graph = detail::skeletonGraph(separation.mask, separation.width, options.cancel);
    if (stopped(options)) return cancelledResult();
    report(options, 70);

    const detail::Junctions junctions = detail::readJunctions(graph, separation.mask, separation.width, separation.faint);
    if (stopped(options)) return cancelledResult();
    report(options, 80);
    // Junction troubles are in working pixels and are mapped back here. followString's troubles at
    // 127 are already mapped by that function, so they are moved over unchanged.
    if (!junctions.troubles.empty()) {
        for (const Trouble& t : junctions.troubles) result.troubles.push_back(toPicture(t, working));
        result.message = kRefused;
        return result;
    }

    detail::Followed followed = detail::followString(graph, junctions, separation.width, working);
    if (stopped(options)) return cancelledResult();
    report(options, 100);
    if (!followed.found) {
        result.troubles = std::move(followed.troubles);
        result.message = kRefused;
        return result;
    }
    result.found = true;
    result.proposal = std::move(followed.state);
    // E.g. 3 crossings, 1 from a gap: "Found a closed string with 3 crossings (1 with its weave
    // from gaps)."
    const int crossings = static_cast<int>(junctions.crossings.size());
    result.message = "Found a closed string with " + std::to_string(crossings) +
                     (crossings == 1 ? " crossing" : " crossings") + " (" + std::to_string(followed.gapCrossings) +
                     " with " + (followed.gapCrossings == 1 ? "its" : "their") + " weave from gaps).";
    return result;
}

}  // namespace

AutotraceResult autotrace(const Picture& picture, const AutotraceOptions& options) {
    try {
        return run(picture, options);
    } catch (const cv::Exception& e) {
        AutotraceResult r;
        r.message = "The picture could not be read: " + std::string(e.err.empty() ? "an error in OpenCV" : e.err) + ".";
        return r;
    } catch (const std::bad_alloc&) {
        AutotraceResult r;
        r.message = "The picture is too large to read: drag a smaller rectangle round the figure.";
        return r;
    } catch (const std::exception& e) {
        AutotraceResult r;
        r.message = std::string("The picture could not be read: ") + e.what() + ".";
        return r;
    }
}

}  // namespace cw::vision
