// The finder's rules for the harder photographs, each on a small picture
// drawn here: crossings of thick strings found at their centre, stray
// pixels in a gap not taken for strands, a crossing cut by the shadow along
// the top strand still read as a crossing, a faint stretch of string
// followed across, and a blotchy background not taken for string.
#include "tracing/tracing_edit.h"
#include "vision/autotrace.h"
#include "vision/picture_mat.h"
#include "vision/stages.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace cw;

int count(const std::vector<vision::Trouble>& troubles, const std::string& reason) {
    int n = 0;
    for (const vision::Trouble& t : troubles) n += t.reason == reason;
    return n;
}

// A trefoil's shadow, three crossings, as a closed polyline in 1/16 pixels.
std::vector<cv::Point> trefoil(double cx, double cy, double r) {
    std::vector<cv::Point> c;
    for (int k = 0; k < 600; ++k) {
        const double t = 2 * std::numbers::pi * k / 600;
        c.emplace_back(static_cast<int>(std::lround(16 * (cx + r * (std::sin(t) + 2 * std::sin(2 * t)) / 3))),
                       static_cast<int>(std::lround(16 * (cy + r * (std::cos(t) - 2 * std::cos(2 * t)) / 3))));
    }
    return c;
}

// Two straight strands of `thickness` crossing at (120, 120) at `angle`
// degrees, in a mask.
cv::Mat crossMask(double angle, int thickness) {
    cv::Mat mask = cv::Mat::zeros(240, 240, CV_8UC1);
    const double a = angle * std::numbers::pi / 360;
    const cv::Point2d c(120, 120), u(std::cos(a), std::sin(a)), v(std::cos(a), -std::sin(a));
    cv::line(mask, c - u * 110.0, c + u * 110.0, cv::Scalar(255), thickness);
    cv::line(mask, c - v * 110.0, c + v * 110.0, cv::Scalar(255), thickness);
    return mask;
}

// Thick strings: the thinning's stairs along the strands are not junctions,
// so the crossing is found once, at its centre, and no strand is lost on
// the way.
TEST(Rules, AThickCrossingIsFoundAtItsCentre) {
    // Beyond 7 px the skeleton is made on a smaller copy of the mask.
    for (const int thickness : {5, 7, 9, 11}) {
        for (const double angle : {90.0, 50.0, 30.0}) {
            SCOPED_TRACE(std::to_string(thickness) + " px at " + std::to_string(angle) + " degrees");
            const cv::Mat mask = crossMask(angle, thickness);
            const vision::detail::SkelGraph g = vision::detail::skeletonGraph(mask, thickness);
            const vision::detail::Junctions j = vision::detail::readJunctions(g, mask, thickness);
            ASSERT_EQ(j.crossings.size(), 1u);
            EXPECT_LE(std::hypot(j.crossings[0].at.x - 120, j.crossings[0].at.y - 120), 0.5 * thickness + 1);
            // Only the four far ends are left open.
            EXPECT_EQ(count(j.troubles, "an end of the string"), 4);
            EXPECT_EQ(static_cast<int>(j.troubles.size()), 4);
        }
    }
}

// The skeleton of a thick slanted strand or ring has no junction at all.
TEST(Rules, StairsOfTheThinningAreNoJunctions) {
    struct Case {
        const char* name;
        void (*draw)(cv::Mat&);
    };
    const std::vector<Case> cases = {
        {"a slanted bar", [](cv::Mat& m) { cv::line(m, cv::Point(20, 30), cv::Point(220, 170), cv::Scalar(255), 9); }},
        {"a steep bar", [](cv::Mat& m) { cv::line(m, cv::Point(100, 10), cv::Point(140, 230), cv::Scalar(255), 7); }},
        {"a ring", [](cv::Mat& m) { cv::circle(m, cv::Point(120, 120), 90, cv::Scalar(255), 11); }},
        {"an ellipse", [](cv::Mat& m) { cv::ellipse(m, cv::Point(120, 120), cv::Size(100, 45), 25, 0, 360, cv::Scalar(255), 8); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cv::Mat mask = cv::Mat::zeros(240, 240, CV_8UC1);
        c.draw(mask);
        const vision::detail::SkelGraph g = vision::detail::skeletonGraph(mask, 9);
        int junctions = 0;
        for (const vision::detail::SkelNode& n : g.nodes) junctions += !n.isEnd && n.ends.size() >= 3;
        EXPECT_EQ(junctions, 0);
        EXPECT_EQ(g.edges.size(), 1u);
    }
}

// A gap in the under-strand read as one crossing although the line across
// it meets stray pixels: a pixel of the end's own tip just past where it
// leaves the stub, or a pixel of the top strand's ragged edge a sample off
// the strand. Neither is a strand of its own.
TEST(Rules, StrayPixelsInAGapAreNoStrands) {
    cv::Mat mask = cv::Mat::zeros(200, 200, CV_8UC1);
    cv::line(mask, cv::Point(20, 100), cv::Point(180, 100), cv::Scalar(255), 5);  // on top
    cv::line(mask, cv::Point(96, 20), cv::Point(99, 88), cv::Scalar(255), 5);     // under, cut
    cv::line(mask, cv::Point(101, 112), cv::Point(104, 180), cv::Scalar(255), 5);
    const vision::detail::SkelGraph g = vision::detail::skeletonGraph(mask, 5);
    // The two ends facing each other across the top strand.
    std::vector<cv::Point2d> ends;
    for (const vision::detail::SkelNode& n : g.nodes)
        if (n.isEnd && std::abs(n.centre.y - 100) < 30 && std::abs(n.centre.x - 100) < 30) ends.push_back(n.centre);
    ASSERT_EQ(ends.size(), 2u);
    const cv::Point2d a = ends[0].y < ends[1].y ? ends[0] : ends[1];
    const cv::Point2d b = ends[0].y < ends[1].y ? ends[1] : ends[0];
    const auto firstOff = [&](double from, double step) {
        for (double t = from;; t += step) {
            const cv::Point2d p = a + (b - a) * t;
            if (mask.at<std::uint8_t>(static_cast<int>(p.y), static_cast<int>(p.x)) == 0) return t;
        }
    };
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    const double sample = 0.5 / len;
    struct Case {
        const char* name;
        double at;  // where on the line from a to b the stray pixel is set
    };
    const std::vector<Case> cases = {
        {"the tip of the upper end", firstOff(0, sample) + 2 * sample},
        {"the tip of the lower end", firstOff(1, -sample) - 2 * sample},
        {"the top strand's ragged edge", firstOff(0.5, -sample) - 2 * sample},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cv::Mat stray = mask.clone();
        const cv::Point2d p = a + (b - a) * c.at;
        stray.at<std::uint8_t>(static_cast<int>(p.y), static_cast<int>(p.x)) = 255;
        const vision::detail::Junctions j = vision::detail::readJunctions(g, stray, 5);
        ASSERT_EQ(j.bridges.size(), 1u);
        ASSERT_EQ(j.crossings.size(), 1u);
        EXPECT_TRUE(j.crossings[0].fromGap);
        EXPECT_NEAR(j.crossings[0].at.y, 100, 2.5);
        // Only the four far ends are left open.
        EXPECT_EQ(count(j.troubles, "an end of the string"), 4);
        EXPECT_EQ(static_cast<int>(j.troubles.size()), 4);
    }
}

// The shadow along the top strand's edge cuts the under strand's arm off:
// the arm's end, pointing at the branch beside it, is taken in, and the
// crossing is read. An end beside a branch but pointing elsewhere is not.
TEST(Rules, ACrossingCutByAShadowIsStillACrossing) {
    struct Case {
        const char* name;
        bool facing;  // the cut arm points at the branch
    };
    for (const Case& c : {Case{"cut along the top strand", true}, Case{"a bar beside a branch", false}}) {
        SCOPED_TRACE(c.name);
        constexpr int kThick = 6;
        cv::Mat mask = cv::Mat::zeros(240, 240, CV_8UC1);
        cv::line(mask, cv::Point(10, 120), cv::Point(230, 120), cv::Scalar(255), kThick);  // on top
        if (c.facing) {
            cv::line(mask, cv::Point(120, 10), cv::Point(120, 230), cv::Scalar(255), kThick);
            // The shadow: a thin line of background just above the top strand.
            cv::line(mask, cv::Point(110, 115), cv::Point(130, 115), cv::Scalar(0), 2);
        } else {
            cv::line(mask, cv::Point(120, 120), cv::Point(120, 230), cv::Scalar(255), kThick);  // a branch down
            cv::line(mask, cv::Point(130, 105), cv::Point(230, 40), cv::Scalar(255), kThick);   // an end beside it, pointing away
        }
        const vision::detail::SkelGraph g = vision::detail::skeletonGraph(mask, kThick);
        const vision::detail::Junctions j = vision::detail::readJunctions(g, mask, kThick);
        if (c.facing) {
            ASSERT_EQ(j.crossings.size(), 1u);
            EXPECT_LE(std::hypot(j.crossings[0].at.x - 120, j.crossings[0].at.y - 120), 1.5 * kThick);
            EXPECT_EQ(count(j.troubles, "a branch"), 0);
        } else {
            EXPECT_TRUE(j.crossings.empty());
            EXPECT_EQ(count(j.troubles, "a branch"), 1);
        }
    }
}

// A stretch of string that fades is followed across; a stretch that is not
// there at all is a gap too wide to bridge.
TEST(Rules, AFaintStretchIsFollowedAcross) {
    struct Case {
        const char* name;
        int stretchShade;  // the shade of the stretch on the right of the ring
        bool found;
    };
    const std::vector<Case> cases = {
        {"faint", 165, true},
        {"missing", 230, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cv::Mat img(320, 400, CV_8UC1, cv::Scalar(230));
        cv::ellipse(img, cv::Point(200, 160), cv::Size(110, 110), 0, 0, 360, cv::Scalar(30), 5, cv::LINE_AA);
        cv::ellipse(img, cv::Point(200, 160), cv::Size(110, 110), 0, -7, 7, cv::Scalar(c.stretchShade), 7, cv::LINE_AA);
        cv::ellipse(img, cv::Point(200, 160), cv::Size(110, 110), 0, -7, 7, cv::Scalar(c.stretchShade), 5, cv::LINE_AA);
        const vision::AutotraceResult r = vision::autotrace(cw::vision::pictureFromMat(img));
        EXPECT_EQ(r.found, c.found) << r.message << (r.troubles.empty() ? "" : " " + r.troubles[0].reason + " " + std::to_string(r.troubles[0].x) + "," + std::to_string(r.troubles[0].y));
        if (c.found) {
            EXPECT_TRUE(tracing::traceOf(r.proposal).crossings.empty());
            // The polyline passes the faint stretch.
            bool across = false;
            const auto& pts = r.proposal.points;
            for (std::size_t k = 0; k < pts.size(); ++k) {
                const tracing::Vec a = pts[k], b = pts[(k + 1) % pts.size()];
                if ((a.y - 160) * (b.y - 160) > 0 || a.y == b.y) continue;
                across = across || a.x + (b.x - a.x) * (160 - a.y) / (b.y - a.y) > 300;
            }
            EXPECT_TRUE(across);
        } else {
            EXPECT_EQ(count(r.troubles, "a gap too wide to bridge"), 2);
        }
    }
}

// A light string on a dark, blotchy cloth: the blotches are not string.
TEST(Rules, ABlotchyBackgroundIsNotString) {
    for (const int amplitude : {0, 20, 35}) {
        SCOPED_TRACE("blotches of " + std::to_string(amplitude));
        cv::Mat noise(12, 15, CV_32F);
        cv::RNG rng(7u + static_cast<unsigned>(amplitude));
        rng.fill(noise, cv::RNG::UNIFORM, -1.0, 1.0);
        cv::Mat blotches;
        cv::resize(noise, blotches, cv::Size(400, 320), 0, 0, cv::INTER_CUBIC);
        cv::Mat img;
        blotches.convertTo(img, CV_8U, amplitude, 70);
        const std::vector<std::vector<cv::Point>> line{trefoil(200, 160, 120)};
        cv::polylines(img, line, true, cv::Scalar(215), 5, cv::LINE_AA, 4);
        const vision::detail::Separation s = vision::detail::separate(img);
        EXPECT_FALSE(s.darkString);
        // Nothing of the mask lies far from the string.
        cv::Mat string = cv::Mat::zeros(img.size(), CV_8UC1);
        cv::polylines(string, line, true, cv::Scalar(255), 15, cv::LINE_8, 4);
        cv::Mat stray;
        cv::bitwise_and(s.mask, ~string, stray);
        EXPECT_EQ(cv::countNonZero(stray), 0);
        const vision::AutotraceResult r = vision::autotrace(cw::vision::pictureFromMat(img));
        ASSERT_TRUE(r.found) << r.message;
        EXPECT_EQ(tracing::traceOf(r.proposal).crossings.size(), 3u);
    }
}

}  // namespace
