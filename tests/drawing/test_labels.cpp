// The labels placed on laid-out figures keep their rules: one per crossing,
// clear of the strands, the other labels and the obstacles when marked
// clear, at a size the options allow, near their own crossing; and figures
// with no room at all still get every label, at the smallest size.
#include "drawing/drawing.h"
#include "drawing/labels.h"
#include "tests/drawing/readback_figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace cw::drawing {
namespace {

Box widened(const Box& b, double by) { return {b.x0 - by, b.y0 - by, b.x1 + by, b.y1 + by}; }

struct LabelCase {
    const char* what;
    LabelOptions options;
    bool allClear;  // every label must find a clear place
};

// Checks every rule the placement promises on drawing `d` with `options`.
void checkLabels(const std::string& figure, const Drawing& d, const LabelOptions& options, bool allClear) {
    SCOPED_TRACE(figure);
    const std::vector<PlacedLabel> placed = placeLabels(d, options);
    ASSERT_EQ(placed.size(), d.crossings.size());
    const double smallest = std::max(options.leastShrink, 0.16);
    for (std::size_t c = 0; c < placed.size(); ++c) {
        const PlacedLabel& label = placed[c];
        const Point size = c < options.sizes.size() ? options.sizes[c] : Point{options.defaultWidth, options.defaultHeight};
        SCOPED_TRACE("crossing " + std::to_string(c));
        EXPECT_LE(label.shrink, 1.0);
        EXPECT_GE(label.shrink, smallest - 1e-12);
        EXPECT_NEAR(label.box.width(), size.x * label.shrink, 1e-9);
        EXPECT_NEAR(label.box.height(), size.y * label.shrink, 1e-9);
        EXPECT_NEAR((label.box.x0 + label.box.x1) / 2, label.centre.x, 1e-9);
        EXPECT_NEAR((label.box.y0 + label.box.y1) / 2, label.centre.y, 1e-9);
        if (allClear) {
            EXPECT_TRUE(label.clear);
        }
        if (!label.clear) {
            EXPECT_NEAR(label.shrink, smallest, 1e-12);
            continue;
        }
        // Within the search's reach of its own crossing.
        const Point at = d.crossings[c].at;
        const double reach = std::max(0.5 * std::min(size.x, size.y), options.minDistance) +
                             options.reach * size.y * label.shrink + size.x + size.y;
        EXPECT_LE(std::hypot(label.centre.x - at.x, label.centre.y - at.y), reach);
        const Box wide = widened(label.box, options.clearance);
        for (const Piece& piece : d.pieces)
            for (std::size_t k = 1; k < piece.points.size(); ++k)
                ASSERT_FALSE(segmentMeetsBox(piece.points[k - 1], piece.points[k], wide)) << "meets a strand";
        for (const Box& o : options.obstacles) {
            EXPECT_FALSE(o.intersects(wide)) << "meets an obstacle";
        }
        for (std::size_t other = 0; other < placed.size(); ++other)
            if (other != c && placed[other].clear) {
                EXPECT_FALSE(placed[other].box.intersects(widened(label.box, options.spacing))) << "meets label " << other;
            }
    }
}

TEST(Labels, KeepTheirRulesOnEveryFigure) {
    LabelOptions roomy;
    LabelOptions distant;
    distant.minDistance = 0.3;
    LabelOptions blocked;
    blocked.obstacles = {Box{-1, -1, 1, 1}};
    LabelOptions crowded;  // too large to fit anywhere near most crossings
    crowded.defaultWidth = 3;
    crowded.defaultHeight = 2.5;
    crowded.leastShrink = 0.9;
    crowded.reach = 1;
    const LabelCase cases[] = {
        {"default sizes", roomy, false},
        {"a least distance", distant, false},
        {"an obstacle", blocked, false},
        {"labels too large", crowded, false},
    };
    int placedClear = 0, placedBlocked = 0;
    for (const testing::NamedFigure& figure : testing::readBackFigures()) {
        if (figure.terms.size() > 120) continue;  // the small and middling ones are enough here
        const Drawing d = layout(figure.terms);
        ASSERT_TRUE(d.ok) << figure.name;
        for (const LabelCase& c : cases) {
            checkLabels(figure.name + ", " + c.what, d, c.options, c.allClear);
            for (const PlacedLabel& label : placeLabels(d, c.options)) (label.clear ? placedClear : placedBlocked) += 1;
        }
    }
    // Both ways out of the search were taken.
    EXPECT_GT(placedClear, 0);
    EXPECT_GT(placedBlocked, 0);
}

TEST(Labels, SmallFiguresAllFindRoom) {
    for (const char* name : {"sample0", "sample1", "kink", "torus5", "band5"}) {
        const auto figures = testing::readBackFigures();
        const auto it = std::find_if(figures.begin(), figures.end(), [&](const auto& f) { return f.name == name; });
        ASSERT_NE(it, figures.end()) << name;
        const Drawing d = layout(it->terms);
        ASSERT_TRUE(d.ok) << name;
        checkLabels(name, d, {}, true);
    }
}

TEST(Labels, NoneWithoutCrossings) {
    EXPECT_TRUE(placeLabels(layout({})).empty());
    EXPECT_TRUE(placeLabels(Drawing{}).empty());
}

}  // namespace
}  // namespace cw::drawing
