// The stages of the string finder, each on its own so that it can be tried
// on a small picture: the grey working image of the region, the string told
// from the background, the skeleton's graph, its crossings and bridged gaps,
// and the closed string followed through them as a tracing. The places are
// in working pixels (pixel (c, r) centred on (c + 0.5, r + 0.5)) until the
// last stage maps them to the picture's pixels.
#pragma once

#include "tracing/geometry.h"
#include "vision/autotrace.h"
#include "vision/picture.h"

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace cw::vision::detail {

// ---- 1. The working image -------------------------------------------------

// The grey image the finder works on and how its pixels map to the
// picture's: picture = offset + working * scale.
struct Working {
    cv::Mat grey;  // CV_8UC1
    double scale = 1;
    cv::Point2d offset;
};

// The most pixels the finder works on; larger regions are scaled down.
inline constexpr double kMaxWorkingPixels = 4.2e6;

// Expects a picture whose pixels match its size and channels. Gives the
// grey working image of `region` clipped to the picture (the whole picture
// when none), scaled down to at most kMaxWorkingPixels; or a one-line
// message when the region has no pixel inside the picture or the picture is
// malformed.
std::variant<Working, std::string> workingImage(const Picture& picture, const std::optional<Region>& region);

// ---- 2. String and background ---------------------------------------------

struct Separation {
    cv::Mat mask;             // CV_8UC1, 255 on the string, 0 elsewhere
    bool darkString = true;   // the string is darker than its background
    double width = 0;         // the string's typical width, in pixels (0: no string)
    // CV_8UC1, 255 where the contrast is a fair share of the string's: the
    // string where it fades, with some background. Empty when not made.
    cv::Mat faint;
};

// Expects a grey CV_8UC1 image. Tells string from background with a
// background estimated locally (uneven light is taken out), the string's
// side (darker or lighter) decided from the picture; removes specks and
// fills pin holes, keeping the components that could be string.
Separation separate(const cv::Mat& grey);

// The typical width of the strokes of `mask` (twice the area over the
// outline's length), 0 for an empty mask.
double strokeWidth(const cv::Mat& mask);

// ---- 3. The skeleton's graph ----------------------------------------------

// A place where skeleton paths meet (a cluster of junction pixels) or end.
struct SkelNode {
    cv::Point2d centre;        // working coordinates
    std::vector<int> ends;     // the edge ends at this node (see endId)
    bool isEnd = false;        // an end pixel of the skeleton
};

// A skeleton path between two nodes (or a closed path with none: both -1).
struct SkelEdge {
    std::vector<cv::Point2d> path;  // from the node `from` to the node `to`
    int from = -1;
    int to = -1;
    double length = 0;              // along the path
};

// End `side` (0: at `from`, 1: at `to`) of edge `edge`.
inline int endId(int edge, int side) { return edge * 2 + side; }

struct SkelGraph {
    std::vector<SkelNode> nodes;
    std::vector<SkelEdge> edges;
};

// Expects a binary CV_8UC1 mask and the string's width in pixels. Thins
// the mask to its skeleton, prunes spurs shorter than about half a width,
// and gives the graph: nodes for clusters of junction pixels and for end
// pixels, edges for the paths between them. Honours `cancel`.
SkelGraph skeletonGraph(const cv::Mat& mask, double width, const std::atomic<bool>* cancel = nullptr);

// ---- 4. Crossings and gaps ------------------------------------------------

// How the string passes a node group: each end is continued by `link` end.
struct FoundCrossing {
    cv::Point2d at;                 // working coordinates
    std::array<int, 4> ends{};      // in pairs: ends[0] continues into ends[1], ends[2] into ends[3]
    double reach = 0;               // the paths stop this far from `at` (none for a gap)
    bool fromGap = false;           // read from a gap: the weave is known
    int bridge = -1;                // for a gap: the bridge under the strand
};

// A straight piece across a gap: from end `a` (an end pixel) to end `b`.
struct Bridge {
    int a = -1;
    int b = -1;
    std::vector<cv::Point2d> under;  // where it passes under a strand, one per crossing
};

struct Junctions {
    std::vector<int> link;                 // per edge end: the end the string continues into, or -1
    std::vector<FoundCrossing> crossings;  // every crossing found (gap crossings too)
    std::vector<Bridge> bridges;
    std::vector<int> trimAt;               // per edge end: the crossing whose centre the path stops short of, or -1
    std::vector<std::uint8_t> inside;      // per edge: 1 when taken into a node (not a path of the string)
    std::vector<Trouble> troubles;         // in working coordinates
};

// Expects the graph of the skeleton of `mask` and the string's width, and
// optionally the faint mask of the same size (Separation::faint). Merges
// junction clusters within about a width into nodes, takes an end pointing
// at a branch just beside it into that branch (a crossing cut by a shadow),
// reads four-armed nodes as crossings (the arms paired straight on, refused
// when not clear), bridges ends facing each other across a strand, or along
// a faint stretch of string with no strand between, and lists what cannot
// be read.
Junctions readJunctions(const SkelGraph& graph, const cv::Mat& mask, double width, const cv::Mat& faint = cv::Mat());

// ---- 5, 6. The closed string ---------------------------------------------

struct Followed {
    bool found = false;
    tracing::TraceState state;        // picture coordinates
    int gapCrossings = 0;
    std::vector<Trouble> troubles;    // picture coordinates
};

// Follows the string from the first edge through every link until back,
// builds the polyline (thinned to `thin` working pixels), checks that its
// crossings are the ones found, and maps it to the picture through
// `working`. Refuses, with places, when an edge is left over, a link is
// missing or the polyline's crossings differ from the ones found.
Followed followString(const SkelGraph& graph, const Junctions& junctions, double width, const Working& working);

}  // namespace cw::vision::detail
