// The string finder on small pictures drawn here: each stage (string from
// background, the skeleton's graph, crossings and gaps) and the whole
// finder: closed strings found with every crossing, weaves read from gaps,
// and the pictures it must refuse, with their places.
#include "core/design_code.h"
#include "tracing/tracing_edit.h"
#include "vision/autotrace.h"
#include "vision/picture_mat.h"
#include "vision/stages.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace cw;
using vision::Picture;

// A closed curve sampled finely, in pixels.
using Curve = std::vector<cv::Point2d>;

Curve circle(double cx, double cy, double r) {
    Curve c;
    // One sample per degree, starting at (cx + r, cy). The last sample stops a degree short of the
    // first, so the curve only closes where a caller draws or traces it as closed.
    for (int k = 0; k < 360; ++k) {
        const double t = 2 * std::numbers::pi * k / 360;
        c.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
    }
    return c;
}

// A figure eight: one crossing.
Curve eight(double cx, double cy, double r) {
    Curve c;
    for (int k = 0; k < 400; ++k) {
        const double t = 2 * std::numbers::pi * k / 400;
        // The y term equals 0.4 r sin 2t, so the curve is r wide each side and 0.4 r high each
        // side. It passes (cx, cy) at both t = 0 and t = π, which is its one crossing; with r =
        // 150 about (200, 150) it spans x 50 to 350 and y 90 to 210.
        c.push_back({cx + r * std::sin(t), cy + 0.8 * r * std::sin(t) * std::cos(t)});
    }
    return c;
}

// A trefoil's shadow: three crossings.
Curve trefoil(double cx, double cy, double r) {
    Curve c;
    for (int k = 0; k < 600; ++k) {
        const double t = 2 * std::numbers::pi * k / 600;
        // Neither term can exceed r in size, since (1 + 2) / 3 = 1, so the curve stays within r of
        // the centre. At t = 0 it sits at (cx, cy − r/3), the point the Separate test probes.
        c.push_back({cx + r * (std::sin(t) + 2 * std::sin(2 * t)) / 3, cy + r * (std::cos(t) - 2 * std::cos(2 * t)) / 3});
    }
    return c;
}

// A curve of five crossings (a (2,5) torus knot's shadow).
Curve cinquefoil(double cx, double cy, double r) {
    Curve c;
    for (int k = 0; k < 1000; ++k) {
        const double t = 2 * std::numbers::pi * k / 1000;
        // The radius swings between 0.1 r and r five times while the angle 2t goes round twice.
        const double rr = r * (0.55 + 0.45 * std::cos(5 * t));
        c.push_back({cx + rr * std::cos(2 * t), cy + rr * std::sin(2 * t)});
    }
    return c;
}

std::vector<cv::Point> pixels(const Curve& c) {
    std::vector<cv::Point> out;
    // Scaled by 16 to match the shift of 4 passed to polylines, which reads coordinates in
    // sixteenths of a pixel; for example 200.5 becomes 3208.
    for (const cv::Point2d& p : c) out.emplace_back(static_cast<int>(std::lround(p.x * 16)), static_cast<int>(std::lround(p.y * 16)));
    return out;
}

void drawCurve(cv::Mat& img, const Curve& c, int thickness, int shade, bool closed = true) {
    const std::vector<std::vector<cv::Point>> polys{pixels(c)};
    // Antialiased drawing blends the edge into the background, so separating string from
    // background sees a slightly wider string than `thickness`.
    cv::polylines(img, polys, closed, cv::Scalar(shade), thickness, cv::LINE_AA, 4);
}

// Light falling off from the top left: the background from `bright` to
// about half of it.
cv::Mat unevenBackground(int cols, int rows, int bright) {
    cv::Mat img(rows, cols, CV_8UC1);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            img.at<std::uint8_t>(r, c) = static_cast<std::uint8_t>(bright * (1.0 - 0.5 * (c + r) / (cols + rows)));
    return img;
}

std::vector<tracing::Vec> asVecs(const Curve& c) {
    std::vector<tracing::Vec> out;
    for (const cv::Point2d& p : c) out.push_back({p.x, p.y});
    return out;
}

// The distance from `p` to the nearest point of `c`.
double distanceTo(const Curve& c, tracing::Vec p) {
    // Starts far above any distance on the pictures here, so the first point always replaces it.
    double best = 1e18;
    for (const cv::Point2d& q : c) best = std::min(best, std::hypot(q.x - p.x, q.y - p.y));
    return best;
}

// The signed terms of a tracing, a crossing not known read as over at its
// first pass.
std::vector<int> termsOf(const tracing::Tracing& t) {
    std::vector<int> terms;
    for (const tracing::Pass& p : t.passes) {
        const tracing::Crossing& c = t.crossings[static_cast<std::size_t>(p.crossing)];
        // With a known weave, a pass is over when "first over" matches whether it is the first
        // pass. FirstOver makes the first pass over and the second under; any other known weave
        // makes it the reverse.
        const bool over = c.weave == tracing::Weave::Unknown ? p.firstPass
                                                             : (c.weave == tracing::Weave::FirstOver) == p.firstPass;
        // The label signed by the pass: positive when over, negative when under.
        terms.push_back(over ? c.label : -c.label);
    }
    return terms;
}

// ---- The whole finder on closed curves ------------------------------------

struct CurveCase {
    const char* name;
    Curve curve;
    // How many crossings the drawn curve has, which must also be what the finder and a trace of
    // the exact curve report.
    int crossings;
    // Line thickness in pixels, used both for drawing and as the tolerance between the proposal
    // and the curve.
    int thickness;
    bool lightOnDark;
    bool uneven;
};

class FindsClosedCurves : public ::testing::TestWithParam<int> {};

// The case list is rebuilt on each call; the parameter range below is sized from it, so a case's
// index is its parameter.
std::vector<CurveCase> curveCases() {
    return {
        {"circle", circle(200, 150, 90), 0, 5, false, false},
        {"eight", eight(200, 150, 150), 1, 5, false, false},
        {"eight, light on dark", eight(200, 150, 150), 1, 6, true, false},
        {"trefoil", trefoil(200, 160, 120), 3, 4, false, false},
        {"trefoil, uneven light", trefoil(200, 160, 120), 3, 5, false, true},
        {"trefoil, thick light string", trefoil(200, 160, 130), 3, 11, true, true},
        {"cinquefoil", cinquefoil(200, 150, 140), 5, 4, false, false},
    };
}

TEST_P(FindsClosedCurves, EveryCrossingOnceNotKnown) {
    const CurveCase c = curveCases()[static_cast<std::size_t>(GetParam())];
    SCOPED_TRACE(c.name);
    // An uneven background starts at 90 for a light string or 235 for a dark one and falls to
    // about half. A plain one is 40 or 230, with the string drawn at 220 or 30.
    cv::Mat img = c.uneven ? unevenBackground(400, 320, c.lightOnDark ? 90 : 235)
                           : cv::Mat(320, 400, CV_8UC1, cv::Scalar(c.lightOnDark ? 40 : 230));
    drawCurve(img, c.curve, c.thickness, c.lightOnDark ? 220 : 30);
    const vision::AutotraceResult r = vision::autotrace(cw::vision::pictureFromMat(img));
    ASSERT_TRUE(r.found) << r.message;
    EXPECT_FALSE(r.cancelled);
    EXPECT_TRUE(r.troubles.empty());
    EXPECT_TRUE(r.proposal.closed);
    // The drawn string has no gaps, so no weave is read and no over entries are proposed.
    EXPECT_TRUE(r.proposal.over.empty());
    const tracing::Tracing t = tracing::traceOf(r.proposal);
    EXPECT_TRUE(t.problems.empty());
    EXPECT_EQ(static_cast<int>(t.crossings.size()), c.crossings);
    // Every crossing found must be left with its weave unknown.
    EXPECT_EQ(t.unknownCount(), c.crossings);
    // The polyline follows the string drawn.
    for (const tracing::Vec& p : r.proposal.points) EXPECT_LE(distanceTo(c.curve, p), c.thickness + 2.0);
    // The same figure as the curve drawn.
    const tracing::Tracing truth = tracing::trace(asVecs(c.curve), {}, true);
    ASSERT_EQ(truth.crossings.size(), static_cast<std::size_t>(c.crossings));
    if (c.crossings > 0) {
        const auto found = figureCodes(termsOf(t));
        const auto want = figureCodes(termsOf(truth));
        // Both codes must exist before they are dereferenced; only their `shape` is compared here.
        ASSERT_TRUE(found && want);
        EXPECT_EQ(found->shape, want->shape);
    }
    // One crossing takes the singular, so 3 gives "Found a closed string with 3 crossings (0 with
    // their weave from gaps)."
    const std::string expected = "Found a closed string with " + std::to_string(c.crossings) +
                                 (c.crossings == 1 ? " crossing" : " crossings") + " (0 with their weave from gaps).";
    EXPECT_EQ(r.message, expected);
}

// One test instance per case, with parameters 0 up to the number of cases minus one.
INSTANTIATE_TEST_SUITE_P(Curves, FindsClosedCurves, ::testing::Range(0, static_cast<int>(curveCases().size())));

// A book drawing: the under strand cut short of each crossing.
TEST(Autotrace, ReadsWeavesFromGaps) {
    const Curve curve = cinquefoil(220, 170, 150);
    const std::vector<tracing::Vec> line = asVecs(curve);
    // The crossings' first and second passes index segments of `line`, so each pass's direction is
    // read from its segment's start point and the next one.
    const tracing::Tracing plain = tracing::trace(line, {}, true);
    ASSERT_EQ(plain.crossings.size(), 5u);
    cv::Mat img(340, 440, CV_8UC1, cv::Scalar(245));
    drawCurve(img, curve, 3, 20);
    // Alternate which pass goes under, and cut the gap round it.
    std::vector<tracing::OverEntry> over;
    for (std::size_t k = 0; k < plain.crossings.size(); ++k) {
        const tracing::Crossing& c = plain.crossings[k];
        // Even crossings put the second pass under and odd ones the first, so the weave alternates
        // along the crossing list.
        const int under = k % 2 == 0 ? c.second : c.first;
        const int top = under == c.first ? c.second : c.first;
        over.push_back({c.first, c.second, top});
        const std::size_t n = line.size();
        const tracing::Vec a = line[static_cast<std::size_t>(under)], b = line[(static_cast<std::size_t>(under) + 1) % n];
        const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
        const cv::Point2d d(dx / len, dy / len);
        const cv::Point2d at(c.at.x, c.at.y);
        // Paints background (245) 16 px along the under segment, 7 px wide, centred on the
        // crossing. This opens a gap far wider than the 3 px string.
        cv::line(img, at - d * 8.0, at + d * 8.0, cv::Scalar(245), 7, cv::LINE_AA);
        const tracing::Vec ta = line[static_cast<std::size_t>(top)], tb = line[(static_cast<std::size_t>(top) + 1) % n];
        const double ex = tb.x - ta.x, ey = tb.y - ta.y, el = std::hypot(ex, ey);
        const cv::Point2d e(ex / el, ey / el);
        // The cut also erased part of the top strand; it is redrawn 20 px along its own segment,
        // reaching past both sides of the cut.
        cv::line(img, at - e * 10.0, at + e * 10.0, cv::Scalar(20), 3, cv::LINE_AA);
    }
    const vision::AutotraceResult r = vision::autotrace(cw::vision::pictureFromMat(img));
    ASSERT_TRUE(r.found) << r.message;
    const tracing::Tracing t = tracing::traceOf(r.proposal);
    EXPECT_EQ(t.crossings.size(), 5u);
    EXPECT_TRUE(t.allKnown());
    EXPECT_EQ(r.proposal.over.size(), 5u);
    // The same line traced with the chosen over entries gives the woven figure expected.
    const tracing::Tracing truth = tracing::trace(line, over, true);
    const auto found = figureCodes(termsOf(t));
    const auto want = figureCodes(termsOf(truth));
    ASSERT_TRUE(found && want);
    // `design` is compared here rather than `shape`, so the weaves read from the gaps must match
    // the ones drawn.
    EXPECT_EQ(found->design, want->design);
    EXPECT_EQ(r.message, "Found a closed string with 5 crossings (5 with their weave from gaps).");
}

// ---- Pictures refused, with their places ----------------------------------

struct Refusal {
    const char* name;
    void (*draw)(cv::Mat&);
    const char* reason;
    // Where the trouble must be reported, within 12 px, in picture coordinates.
    cv::Point2d place;
};

// Drawn from 30 to 330 degrees, leaving a 60-degree opening on the right. The end at 30 degrees
// lies at (286.6, 200).
void openArc(cv::Mat& img) { cv::ellipse(img, cv::Point(200, 160), cv::Size(100, 80), 0, 30, 330, cv::Scalar(30), 5, cv::LINE_AA); }
void branch(cv::Mat& img) {
    cv::circle(img, cv::Point(200, 160), 100, cv::Scalar(30), 5, cv::LINE_AA);
    // The bar runs from the circle's left point to its right point, so the string meets itself at
    // (100, 160) and (300, 160). The case expects the branch reported at the left one.
    cv::line(img, cv::Point(100, 160), cv::Point(300, 160), cv::Scalar(30), 5, cv::LINE_AA);
}
void fiveStrands(cv::Mat& img) {
    // Five straight strands through one point, closed round about.
    for (int k = 0; k < 5; ++k) {
        // The five lines are 36 degrees apart, and each runs 110 px each side of the centre. That
        // gives 10 arms meeting at (200, 160), matching the reason "a junction of 10 strands".
        const double t = std::numbers::pi * k / 5;
        cv::line(img, cv::Point2d(200 + 110 * std::cos(t), 160 + 110 * std::sin(t)),
                 cv::Point2d(200 - 110 * std::cos(t), 160 - 110 * std::sin(t)), cv::Scalar(30), 4, cv::LINE_AA);
    }
    // The circle joins the ten outer ends, so the only ends are those of the junction.
    cv::circle(img, cv::Point(200, 160), 110, cv::Scalar(30), 4, cv::LINE_AA);
}

TEST(Autotrace, RefusesWhatItCannotRead) {
    const std::vector<Refusal> cases = {
        {"an open arc", openArc, "an end of the string", {200 + 100 * std::cos(30 * std::numbers::pi / 180), 160 + 80 * std::sin(30 * std::numbers::pi / 180)}},
        {"a circle with a bar", branch, "a branch", {100, 160}},
        {"five strands through a point", fiveStrands, "a junction of 10 strands", {200, 160}},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        cv::Mat img(320, 400, CV_8UC1, cv::Scalar(230));
        c.draw(img);
        const vision::AutotraceResult r = vision::autotrace(cw::vision::pictureFromMat(img));
        EXPECT_FALSE(r.found);
        // A refused picture proposes no points, and every case gets the same message.
        EXPECT_TRUE(r.proposal.points.empty());
        EXPECT_EQ(r.message,
                  "No closed string found: drag a rectangle round the figure, trace the ringed places by hand, or raise the contrast.");
        bool placed = false;
        for (const vision::Trouble& t : r.troubles)
            if (t.reason == c.reason && std::hypot(t.x - c.place.x, t.y - c.place.y) <= 12) placed = true;
        EXPECT_TRUE(placed) << "no trouble \"" << c.reason << "\" near " << c.place.x << ", " << c.place.y;
    }
}

TEST(Autotrace, AGapTooWideIsNotBridged) {
    cv::Mat img(320, 400, CV_8UC1, cv::Scalar(230));
    // A circle cut open by a wide gap on its right.
    cv::ellipse(img, cv::Point(200, 160), cv::Size(110, 110), 0, 20, 340, cv::Scalar(30), 4, cv::LINE_AA);
    const vision::AutotraceResult r = vision::autotrace(cw::vision::pictureFromMat(img));
    EXPECT_FALSE(r.found);
    int wide = 0;
    for (const vision::Trouble& t : r.troubles) wide += t.reason == "a gap too wide to bridge";
    EXPECT_EQ(wide, 2);
}

TEST(Autotrace, ARegionLeavesOutWhatIsBeside) {
    cv::Mat img(320, 800, CV_8UC1, cv::Scalar(230));
    openArc(img);  // on the left: an end of the string
    const Curve curve = trefoil(600, 160, 120);
    drawCurve(img, curve, 4, 30);
    const Picture picture = cw::vision::pictureFromMat(img);
    // The whole picture is refused because of the arc's end, even though the trefoil alone would
    // be found.
    EXPECT_FALSE(vision::autotrace(picture).found);
    vision::AutotraceOptions options;
    // The region spans x 420 to 800, which takes in the trefoil (x 480 to 720) and leaves out the
    // arc (x 100 to 300).
    options.region = vision::Region{420, 0, 380, 320};
    const vision::AutotraceResult r = vision::autotrace(picture, options);
    ASSERT_TRUE(r.found) << r.message;
    for (const tracing::Vec& p : r.proposal.points) {
        // Points are checked against 420 and against the curve at x = 600, so proposals come back
        // in whole-picture coordinates, not relative to the region.
        EXPECT_GE(p.x, 420);
        EXPECT_LE(distanceTo(curve, p), 6.0);
    }
    EXPECT_EQ(tracing::traceOf(r.proposal).crossings.size(), 3u);
}

TEST(Autotrace, BadInputGetsAMessage) {
    cv::Mat img(100, 120, CV_8UC1, cv::Scalar(230));
    const Picture picture = cw::vision::pictureFromMat(img);
    struct Case {
        const char* name;
        Picture picture;
        std::optional<vision::Region> region;
    };
    Picture torn = picture;
    // One element fewer than the picture's size calls for.
    torn.pixels.pop_back();
    Picture fourChannels = picture;
    // Four channels claimed over pixels stored for one.
    fourChannels.channels = 4;
    const std::vector<Case> cases = {
        {"a blank picture", picture, std::nullopt},
        {"a region beside the picture", picture, vision::Region{200, 10, 50, 50}},
        {"an empty region", picture, vision::Region{10, 10, 0, 50}},
        {"pixels missing", torn, std::nullopt},
        {"four channels", fourChannels, std::nullopt},
        {"no pixels", Picture{}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vision::AutotraceOptions options;
        options.region = c.region;
        const vision::AutotraceResult r = vision::autotrace(c.picture, options);
        EXPECT_FALSE(r.found);
        EXPECT_FALSE(r.cancelled);
        EXPECT_FALSE(r.message.empty());
        // Each message must fit on one line.
        EXPECT_EQ(r.message.find('\n'), std::string::npos);
    }
    vision::AutotraceOptions beside;
    beside.region = vision::Region{200, 10, 50, 50};
    EXPECT_EQ(vision::autotrace(picture, beside).message, "The rectangle lies outside the picture: drag it over the figure.");
}

TEST(Autotrace, CancelAndProgress) {
    cv::Mat img(320, 400, CV_8UC1, cv::Scalar(230));
    drawCurve(img, trefoil(200, 160, 120), 4, 30);
    const Picture picture = cw::vision::pictureFromMat(img);
    std::vector<int> seen;
    vision::AutotraceOptions options;
    // Collects every percentage reported, so the test can check they never fall and end at 100.
    options.progress = [&](int percent) { seen.push_back(percent); };
    EXPECT_TRUE(vision::autotrace(picture, options).found);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100);
    for (std::size_t k = 1; k < seen.size(); ++k) EXPECT_LE(seen[k - 1], seen[k]);

    std::atomic<bool> cancel{true};
    // The flag is already set when the call begins, so the run must report itself cancelled and
    // find nothing.
    options.cancel = &cancel;
    const vision::AutotraceResult r = vision::autotrace(picture, options);
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.found);
}

// ---- The stages ----------------------------------------------------------

TEST(Separate, FindsTheStringsSideAndWidth) {
    struct Case {
        const char* name;
        int background, string, thickness;
        bool uneven;
    };
    const std::vector<Case> cases = {
        {"dark on light", 220, 40, 5, false},
        {"light on dark", 40, 210, 5, false},
        {"dark on uneven light", 230, 60, 7, true},
        {"light on uneven dark", 90, 230, 9, true},
        {"faint", 150, 110, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cv::Mat img = c.uneven ? unevenBackground(400, 320, c.background) : cv::Mat(320, 400, CV_8UC1, cv::Scalar(c.background));
        drawCurve(img, trefoil(200, 160, 120), c.thickness, c.string);
        const vision::detail::Separation s = vision::detail::separate(img);
        // The string is dark exactly when its shade is below the background's.
        EXPECT_EQ(s.darkString, c.string < c.background);
        // The mask takes in the smoothed edge too: about a pixel wider.
        EXPECT_NEAR(s.width, c.thickness + 1.0, 0.4 * c.thickness);
        // The string is in the mask and the far background is not.
        EXPECT_EQ(s.mask.at<std::uint8_t>(160 + static_cast<int>(std::lround(120 * (1 - 2) / 3.0)), 200), 255);
        EXPECT_EQ(s.mask.at<std::uint8_t>(10, 10), 0);
        // The trefoil stays within x 80 to 320 and y 40 to 280, so both corners lie well off the
        // string.
        EXPECT_EQ(s.mask.at<std::uint8_t>(310, 390), 0);
    }
}

TEST(Separate, DropsSpecksAndFillsPinHoles) {
    cv::Mat img(320, 400, CV_8UC1, cv::Scalar(220));
    cv::circle(img, cv::Point(200, 160), 100, cv::Scalar(40), 9, cv::LINE_AA);
    // A filled dot of radius 1, far from the ring.
    cv::circle(img, cv::Point(30, 30), 1, cv::Scalar(40), -1);          // a speck
    // Row 160, column 100 is the ring's leftmost point, inside its 9 px stroke.
    img.at<std::uint8_t>(160, 100) = 220;                                // a pin hole in the string
    const vision::detail::Separation s = vision::detail::separate(img);
    EXPECT_EQ(s.mask.at<std::uint8_t>(30, 30), 0);
    EXPECT_EQ(s.mask.at<std::uint8_t>(160, 100), 255);
}

TEST(SkeletonGraph, NodesAndPaths) {
    struct Case {
        const char* name;
        void (*draw)(cv::Mat&);
        int ends, junctionArms, closedPaths;
    };
    const std::vector<Case> cases = {
        {"a ring", [](cv::Mat& m) { cv::circle(m, cv::Point(100, 100), 60, cv::Scalar(255), 5); }, 0, 0, 1},
        {"a bar", [](cv::Mat& m) { cv::line(m, cv::Point(30, 100), cv::Point(170, 100), cv::Scalar(255), 5); }, 2, 0, 0},
        {"a cross", [](cv::Mat& m) {
             cv::line(m, cv::Point(30, 30), cv::Point(170, 170), cv::Scalar(255), 5);
             cv::line(m, cv::Point(170, 30), cv::Point(30, 170), cv::Scalar(255), 5);
         }, 4, 4, 0},
        {"a T", [](cv::Mat& m) {
             cv::line(m, cv::Point(30, 50), cv::Point(170, 50), cv::Scalar(255), 5);
             cv::line(m, cv::Point(100, 50), cv::Point(100, 170), cv::Scalar(255), 5);
         }, 3, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cv::Mat mask = cv::Mat::zeros(200, 200, CV_8UC1);
        c.draw(mask);
        const vision::detail::SkelGraph g = vision::detail::skeletonGraph(mask, 5);
        int ends = 0, arms = 0, closed = 0;
        for (const vision::detail::SkelNode& n : g.nodes) {
            // End nodes add their ends; nodes with three or more ends add theirs as arms. Nodes
            // with two ends count as neither.
            if (n.isEnd) ends += static_cast<int>(n.ends.size());
            else if (n.ends.size() >= 3) arms += static_cast<int>(n.ends.size());
        }
        // A path with no node at either end is a closed loop; a ring has exactly one.
        for (const vision::detail::SkelEdge& e : g.edges) closed += e.from < 0 && e.to < 0;
        EXPECT_EQ(ends, c.ends);
        EXPECT_EQ(closed, c.closedPaths);
        // A crossing may show as two junctions of three joined by a short path.
        if (c.junctionArms == 4) EXPECT_TRUE(arms == 4 || arms == 6) << arms;
        else EXPECT_EQ(arms, c.junctionArms);
    }
}

TEST(Junctions, AnXPairsItsArmsStraightOn) {
    for (const double angle : {90.0, 60.0, 35.0}) {
        SCOPED_TRACE(angle);
        cv::Mat mask = cv::Mat::zeros(240, 240, CV_8UC1);
        // Each line is tilted half the angle up or down, so 60 gives ±30 degrees and the lines
        // meet at 60.
        const double a = angle * std::numbers::pi / 360;
        const cv::Point2d c(120, 120), u(std::cos(a), std::sin(a)), v(std::cos(a), -std::sin(a));
        cv::line(mask, c - u * 100.0, c + u * 100.0, cv::Scalar(255), 5);
        cv::line(mask, c - v * 100.0, c + v * 100.0, cv::Scalar(255), 5);
        const vision::detail::SkelGraph g = vision::detail::skeletonGraph(mask, 5);
        const vision::detail::Junctions j = vision::detail::readJunctions(g, mask, 5);
        ASSERT_EQ(j.crossings.size(), 1u);
        const vision::detail::FoundCrossing& x = j.crossings[0];
        EXPECT_NEAR(x.at.x, 120, 3);
        EXPECT_NEAR(x.at.y, 120, 3);
        // Each pair leaves by opposite sides: its far ends lie on one line.
        for (std::size_t k = 0; k < 4; k += 2) {
            const auto farEnd = [&](int end) {
                // An end's index over 2 picks its path; an even index takes the path's back and an
                // odd one its front, so the point returned lies at the path's other end.
                const auto& path = g.edges[static_cast<std::size_t>(end / 2)].path;
                return end % 2 == 0 ? path.back() : path.front();
            };
            const cv::Point2d p = farEnd(x.ends[k]) - c, q = farEnd(x.ends[k + 1]) - c;
            // The cosine must be below −0.95, so the two far ends lie within about 18 degrees of
            // straight through the centre. The loop checks ends 0 and 1 as one pair and ends 2 and
            // 3 as the other.
            EXPECT_LT((p.x * q.x + p.y * q.y) / (std::hypot(p.x, p.y) * std::hypot(q.x, q.y)), -0.95);
        }
        // The four ends that are not at the crossing are open.
        int open = 0;
        // Each of the four lines' outer tips counts once.
        for (const vision::Trouble& t : j.troubles) open += t.reason == "an end of the string";
        EXPECT_EQ(open, 4);
    }
}

}  // namespace
