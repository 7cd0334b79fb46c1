// The edits of a traced string as values: the state the user edits (points,
// whether the loop is closed, the known weaves), the edits that make a new
// state of an old one (add, insert, move and delete points, close the loop,
// a freehand stroke, cycling a crossing's weave), how the known weaves are
// carried over when segments are split, joined or renumbered, what lies
// under a place of the picture, and what the tracing is fit for. Nothing here
// knows the screen: reaches and steps are given in the picture's units.
// Standard library only.
#pragma once

#include "tracing/geometry.h"

#include <optional>
#include <string>
#include <vector>

namespace cw::tracing {

// The most crossings a sequence may have to be used.
inline constexpr int kMaxUsableCrossings = 200;

// What the user edits: the points in travel order, whether the last joins
// the first, and which segment is on top at each crossing known.
struct TraceState {
    std::vector<Vec> points;
    bool closed = false;
    std::vector<OverEntry> over;
    bool operator==(const TraceState&) const = default;
};

// The segments of `s`: one per point when closed, one fewer when open (none
// for no point). Segment k runs from point k to the next.
int segmentCount(const TraceState& s);

// The crossings, problems and sequence of `s`; a loop of fewer than three
// points is read as open.
Tracing traceOf(const TraceState& s);

// Where the segments of an old state went in a new one: entry k lists the new
// segments old segment k may have become, the likeliest first; an empty entry:
// the segment is gone.
using SegmentMap = std::vector<std::vector<int>>;

// For `count` points, a point put after point `segment`: the segments before
// keep their numbers, the split one becomes two, the later ones move up.
SegmentMap mapForInsert(int count, int segment);
// For `count` points, point `index` deleted from a loop (`closed`) or an open
// string: the two segments at the point become one; at an end of an open
// string the end segment goes.
SegmentMap mapForDelete(int count, bool closed, int index);
// For `count` points, one of them moved: a crossing may slide from a segment
// onto the next or the one before; every segment stays itself first.
SegmentMap mapForMove(int count, bool closed);

// The weaves of `over` (on the old segments) carried to the state `to`
// through `map`: first each entry whose first candidates still cross in
// `to`, then the others on the first pair of their candidates that crosses
// and has no weave yet. Entries that name segments out of the map, or gone,
// or whose candidates do not cross, are dropped. The segment on top keeps
// its side.
std::vector<OverEntry> carryOver(const std::vector<OverEntry>& over, const SegmentMap& map, const TraceState& to);

// The edits. Each leaves `s` alone and gives the state after it, or nothing
// when it does not apply to `s`.

// Adds `p` at the end of an open string, unless it is within `minStep` of
// the last point. Nothing for a closed loop.
std::optional<TraceState> addPoint(const TraceState& s, Vec p, double minStep);
// Closes an open string of three or more points.
std::optional<TraceState> closeLoop(const TraceState& s);
// Puts `p` after point `segment` (0 <= segment < the number of points),
// splitting that segment; the weaves are carried over.
std::optional<TraceState> insertPoint(const TraceState& s, int segment, Vec p);
// Moves point `index` to `p`; the weaves are carried over, a crossing
// sliding onto a neighbouring segment keeping its weave.
std::optional<TraceState> movePoint(const TraceState& s, int index, Vec p);
// Deletes point `index`; the weaves are carried over. A loop left with fewer
// than three points opens.
std::optional<TraceState> deletePoint(const TraceState& s, int index);
// The weave of crossing `crossing` of `t` (the tracing of `s`), one step
// round: not known, then the first pass over, then the second, then not
// known again.
std::optional<TraceState> cycleWeave(const TraceState& s, const Tracing& t, int crossing);

// How a freehand stroke is taken, in the picture's units: thinned to
// `thin`, its points at least `minStep` apart, and closing the loop when it
// ends within `closeReach` of the string's first point (the stroke's own
// start when the string is empty) and four or more points result.
struct StrokeTolerance {
    double thin = 0;
    double closeReach = 0;
    double minStep = 0;
};
// A stroke drawn from the end of an open string: thinned and appended, and
// the loop closed when it ends on the first point. Nothing for a closed
// loop or an empty stroke.
std::optional<TraceState> addStroke(const TraceState& s, const std::vector<Vec>& stroke, const StrokeTolerance& tol);

// How far from a place a point, a crossing or a segment may be to be under
// it, in the picture's units.
struct Reach {
    double point = 0;
    double crossing = 0;
    double segment = 0;
};
// What lies under a place: indices into the points, the crossings of the
// tracing and the segments, -1 for none. Of several within reach the nearest
// (the last of equals); a point and a crossing both within reach: only the
// nearer is kept, the crossing when they are as near.
struct Under {
    int point = -1;
    int crossing = -1;
    int segment = -1;
};
// What lies under `at` in `s`, with `t` its tracing.
Under under(const TraceState& s, const Tracing& t, Vec at, const Reach& reach);

// Whether the sequence can be used: a closed loop with crossings, all known,
// no problem, and no more than kMaxUsableCrossings.
bool usable(const TraceState& s, const Tracing& t);
// Whether the sequence can be looked up with its crossings not known marked:
// a closed loop without problems, some crossing not known, and no more than
// kMaxUsableCrossings.
bool markedUsable(const TraceState& s, const Tracing& t);
// One line on where the tracing stands: the first place that is not a proper
// crossing, what to do next, or how many crossings there are and how many
// are known.
std::string statusLine(const TraceState& s, const Tracing& t);

}  // namespace cw::tracing
