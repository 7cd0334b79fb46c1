// Drawing test pictures of string figures with OpenCV: the figures (samples
// and generated plane figures), the photograph and the book drawing of one,
// its truth, and the codes of a traced sequence. See render.h.
#include "tests/vision/render.h"

#include "core/design_code.h"
#include "core/safe_file.h"
#include "drawing/drawing.h"
#include "tests/drawing/figures.h"
#include "tools/corpus/corpus.h"
#include "ui/catalogue.h"
#include "vision/picture_mat.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <unordered_map>
#include <variant>

namespace cw::vision::render {
namespace {

using Rng = std::mt19937;

double uniform(Rng& rng, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }

struct P2 {
    double x = 0;
    double y = 0;
};

P2 operator-(P2 a, P2 b) { return {a.x - b.x, a.y - b.y}; }
double length(P2 a) { return std::hypot(a.x, a.y); }

int crossingCount(const std::vector<int>& terms) { return static_cast<int>(terms.size()) / 2; }

bool laidOut(const std::vector<int>& terms) {
    if (terms.empty()) return false;
    const drawing::Drawing d = drawing::layout(terms);
    return d.ok && d.pieces.size() == terms.size();
}

std::vector<std::vector<int>> sampleParts() {
    std::vector<std::vector<int>> parts;
    for (const SampleEntry& s : kSampleCatalogue) parts.push_back(drawing::testing::parseTerms(s.sequence));
    return parts;
}

// The closed middle line of the string, sampled every `step` pixels: where
// each sample is, how far along the string (pixels from the start), and the
// direction of travel there.
struct Samples {
    std::vector<P2> at;
    std::vector<double> arc;
    std::vector<P2> tangent;
    double total = 0;
};

Samples resample(const std::vector<P2>& loop, double step) {
    Samples s;
    const size_t n = loop.size();
    double along = 0, next = 0;
    for (size_t k = 0; k < n; ++k) {
        const P2 a = loop[k], b = loop[(k + 1) % n];
        const double len = length(b - a);
        if (len <= 0) continue;
        const P2 dir{(b.x - a.x) / len, (b.y - a.y) / len};
        while (next < along + len) {
            const double t = next - along;
            s.at.push_back({a.x + dir.x * t, a.y + dir.y * t});
            s.arc.push_back(next);
            s.tangent.push_back(dir);
            next += step;
        }
        along += len;
    }
    s.total = along;
    return s;
}

// The distance along the closed string between arc positions a and b.
double arcApart(double a, double b, double total) {
    const double d = std::abs(a - b);
    return std::min(d, total - d);
}

// The least distance between samples more than `alongMin` apart along the
// string that are not both within `nearCrossing` of one crossing; distances
// of `reach` and more are not looked at (reach is returned then).
double clearanceOf(const Samples& s, const std::vector<P2>& crossings, double nearCrossing, double reach) {
    const double cell = reach;
    auto key = [&](P2 p) {
        const auto cx = static_cast<std::int64_t>(std::floor(p.x / cell));
        const auto cy = static_cast<std::int64_t>(std::floor(p.y / cell));
        return (cx << 32) ^ (cy & 0xffffffff);
    };
    std::unordered_map<std::int64_t, std::vector<int>> grid;
    for (size_t k = 0; k < s.at.size(); ++k) grid[key(s.at[k])].push_back(static_cast<int>(k));
    // The crossing each sample is near, if any (-1); a sample near two
    // crossings is taken as near the nearer.
    std::vector<std::vector<int>> near(s.at.size());
    for (size_t c = 0; c < crossings.size(); ++c)
        for (size_t k = 0; k < s.at.size(); ++k)
            if (length(s.at[k] - crossings[c]) < nearCrossing) near[k].push_back(static_cast<int>(c));
    const double alongMin = 2.5 * reach;
    double best = reach;
    for (size_t k = 0; k < s.at.size(); ++k) {
        const P2 p = s.at[k];
        const auto cx = static_cast<std::int64_t>(std::floor(p.x / cell));
        const auto cy = static_cast<std::int64_t>(std::floor(p.y / cell));
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                const auto it = grid.find(((cx + dx) << 32) ^ ((cy + dy) & 0xffffffff));
                if (it == grid.end()) continue;
                for (int j : it->second) {
                    if (static_cast<size_t>(j) <= k) continue;
                    const double d = length(s.at[static_cast<size_t>(j)] - p);
                    if (d >= best) continue;
                    if (arcApart(s.arc[k], s.arc[static_cast<size_t>(j)], s.total) < alongMin) continue;
                    bool shared = false;
                    for (int a : near[k])
                        for (int b : near[static_cast<size_t>(j)]) shared = shared || a == b;
                    if (!shared) best = d;
                }
            }
    }
    return best;
}

// A smooth random field over the picture: noise on a coarse grid of about
// `cells` across, enlarged smoothly.
cv::Mat smoothNoise(Rng& rng, int width, int height, int cells, double amplitude) {
    const int cw = std::max(2, cells);
    const int ch = std::max(2, cells * height / std::max(1, width));
    cv::Mat coarse(ch, cw, CV_32F);
    for (int r = 0; r < ch; ++r)
        for (int c = 0; c < cw; ++c) coarse.at<float>(r, c) = static_cast<float>(uniform(rng, -amplitude, amplitude));
    cv::Mat fine;
    cv::resize(coarse, fine, cv::Size(width, height), 0, 0, cv::INTER_CUBIC);
    return fine;
}

double luminance(const cv::Vec3d& bgr) { return 0.114 * bgr[0] + 0.587 * bgr[1] + 0.299 * bgr[2]; }

cv::Vec3d randomColour(Rng& rng, double lo, double hi) {
    return {uniform(rng, lo, hi), uniform(rng, lo, hi), uniform(rng, lo, hi)};
}

// Where the string lies in the picture before any slant: the drawing turned,
// scaled into the picture with `margin` pixels round it, y running down.
struct Placed {
    std::vector<P2> loop;          // the middle line, closed
    std::vector<size_t> termAt;    // the index in `loop` of each term's crossing
    std::vector<P2> crossingAt;    // one per crossing
    double scale = 1;              // pixels per unit of the drawing
};

Placed place(const drawing::Drawing& d, int width, int height, double margin, double angle) {
    Placed out;
    const double c = std::cos(angle), s = std::sin(angle);
    std::vector<P2> pts;
    for (const drawing::Piece& piece : d.pieces) {
        out.termAt.push_back(pts.size());
        // Each piece ends where the next begins (a plain loop where it began).
        const size_t keep = piece.points.size() - (piece.points.empty() ? 0 : 1);
        for (size_t k = 0; k < keep; ++k) {
            const drawing::Point p = piece.points[k];
            pts.push_back({c * p.x - s * p.y, s * p.x + c * p.y});
        }
    }
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    for (P2 p : pts) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    const double w = std::max(x1 - x0, 1e-9), h = std::max(y1 - y0, 1e-9);
    out.scale = std::min((width - 2 * margin) / w, (height - 2 * margin) / h);
    const double ox = (width - w * out.scale) / 2, oy = (height - h * out.scale) / 2;
    // Drop points that fall on their predecessor once scaled.
    std::vector<size_t> index(pts.size());
    for (size_t k = 0; k < pts.size(); ++k) {
        const P2 q{ox + (pts[k].x - x0) * out.scale, oy + (y1 - pts[k].y) * out.scale};
        if (!out.loop.empty() && length(q - out.loop.back()) < 1e-6) {
            index[k] = out.loop.size() - 1;
            continue;
        }
        index[k] = out.loop.size();
        out.loop.push_back(q);
    }
    for (size_t& t : out.termAt) t = index[std::min(t, pts.size() - 1)];
    for (const drawing::Crossing& x : d.crossings) {
        const P2 p{c * x.at.x - s * x.at.y, s * x.at.x + c * x.at.y};
        out.crossingAt.push_back({ox + (p.x - x0) * out.scale, oy + (y1 - p.y) * out.scale});
    }
    return out;
}

// The turn of the drawing that lets it fill a box of w x h at the largest scale.
double bestTurn(const drawing::Drawing& d, double w, double h) {
    std::vector<P2> pts;
    for (const drawing::Piece& piece : d.pieces)
        for (const drawing::Point& p : piece.points) pts.push_back({p.x, p.y});
    double best = 0, bestScale = -1;
    for (int k = 0; k < 180; ++k) {
        const double a = std::numbers::pi * k / 180, c = std::cos(a), s = std::sin(a);
        double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
        for (P2 p : pts) {
            const double x = c * p.x - s * p.y, y = s * p.x + c * p.y;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
        const double scale = std::min(w / std::max(x1 - x0, 1e-9), h / std::max(y1 - y0, 1e-9));
        if (scale > bestScale * (1 + 1e-9)) {
            bestScale = scale;
            best = a;
        }
    }
    return best;
}

// The arc position of each term's crossing along the middle line.
std::vector<double> termArcs(const Placed& placed) {
    std::vector<double> along(placed.loop.size() + 1, 0);
    for (size_t k = 0; k < placed.loop.size(); ++k)
        along[k + 1] = along[k] + length(placed.loop[(k + 1) % placed.loop.size()] - placed.loop[k]);
    std::vector<double> out;
    for (size_t t : placed.termAt) out.push_back(along[t]);
    return out;
}

// The photograph: a round string lit from above, shaded across its width,
// with a twist along it; where two strands overlap, the one passing over at
// a crossing near there is seen.
cv::Mat drawPhoto(const Samples& s, const std::vector<int>& terms, const std::vector<double>& arcs, double width,
                  int w, int h, Rng& rng) {
    // The background: a base colour, slow blotches, finer mottling and a weave.
    const bool lightString = rng() % 3 != 0;
    cv::Vec3d back, string;
    for (;;) {
        back = lightString ? randomColour(rng, 20, 120) : randomColour(rng, 150, 235);
        string = lightString ? randomColour(rng, 150, 250) : randomColour(rng, 10, 110);
        if (std::abs(luminance(string) - luminance(back)) >= 75) break;
    }
    const cv::Mat slow = smoothNoise(rng, w, h, 6, 22);
    const cv::Mat mottle = smoothNoise(rng, w, h, std::max(8, w / 24), 8);
    const double weaveAngle = uniform(rng, 0, std::numbers::pi);
    const double weavePeriod = uniform(rng, 3.0, 7.0);
    const double weaveAmp = uniform(rng, 2, 7);
    cv::Mat image(h, w, CV_32FC3);
    for (int r = 0; r < h; ++r) {
        auto* row = image.ptr<cv::Vec3f>(r);
        for (int c = 0; c < w; ++c) {
            const double u = c * std::cos(weaveAngle) + r * std::sin(weaveAngle);
            const double v = -c * std::sin(weaveAngle) + r * std::cos(weaveAngle);
            const double weave = weaveAmp * std::sin(2 * std::numbers::pi * u / weavePeriod) *
                                 std::sin(2 * std::numbers::pi * v / weavePeriod);
            const double add = slow.at<float>(r, c) + mottle.at<float>(r, c) + weave;
            for (int k = 0; k < 3; ++k) row[c][k] = static_cast<float>(back[k] + add);
        }
    }

    // The height of the string above the table along its length: up where
    // it passes over, down where it passes under.
    const size_t n = s.at.size();
    std::vector<double> z(n, 0.0);
    const double bump = 2.5 * width;
    for (size_t t = 0; t < terms.size(); ++t) {
        const double sign = terms[t] > 0 ? 1.0 : -1.0;
        for (size_t k = 0; k < n; ++k) {
            const double d = arcApart(s.arc[k], arcs[t], s.total);
            if (d < 3 * bump) z[k] += sign * std::exp(-(d / bump) * (d / bump));
        }
    }
    // Width and shade wander along the string.
    const double l1 = uniform(rng, 150, 400), l2 = uniform(rng, 30, 80), l3 = uniform(rng, 100, 300);
    const double f1 = uniform(rng, 0, 6.3), f2 = uniform(rng, 0, 6.3), f3 = uniform(rng, 0, 6.3);
    const double twist = uniform(rng, 1.6, 2.6) * width;
    const double shadow = uniform(rng, 0.0, 0.35);
    const P2 shadowOffset{uniform(rng, -0.4, 0.4) * width, uniform(rng, 0.1, 0.5) * width};

    cv::Mat top(h, w, CV_32F, cv::Scalar(-1e9f));   // height of what is seen
    cv::Mat rim(h, w, CV_32F, cv::Scalar(2.0f));    // distance from its middle, in radii
    cv::Mat colour(h, w, CV_32FC3, cv::Scalar(0, 0, 0));
    cv::Mat shade(h, w, CV_32F, cv::Scalar(0.0f));  // where the string's shadow falls
    for (size_t k = 0; k < n; ++k) {
        const double a = s.arc[k];
        const double radius = width / 2 * (1 + 0.18 * std::sin(2 * std::numbers::pi * a / l1 + f1) +
                                           0.08 * std::sin(2 * std::numbers::pi * a / l2 + f2));
        const double tone = 1 + 0.14 * std::sin(2 * std::numbers::pi * a / l3 + f3);
        const P2 c = s.at[k], t = s.tangent[k];
        const int c0 = std::max(0, static_cast<int>(std::floor(c.x - radius - 1)));
        const int c1 = std::min(w - 1, static_cast<int>(std::ceil(c.x + radius + 1)));
        const int r0 = std::max(0, static_cast<int>(std::floor(c.y - radius - 1)));
        const int r1 = std::min(h - 1, static_cast<int>(std::ceil(c.y + radius + 1)));
        for (int r = r0; r <= r1; ++r)
            for (int col = c0; col <= c1; ++col) {
                const double dx = col + 0.5 - c.x, dy = r + 0.5 - c.y;
                const double d = std::hypot(dx, dy) / radius;
                if (d > 1) continue;
                float& seenZ = top.at<float>(r, col);
                float& seenD = rim.at<float>(r, col);
                const bool higher = z[k] > seenZ + 0.3;
                const bool level = std::abs(z[k] - seenZ) <= 0.3 && d < seenD;
                if (!higher && !level) continue;
                seenZ = static_cast<float>(z[k]);
                seenD = static_cast<float>(d);
                const double across = (t.x * dy - t.y * dx) / radius;  // -1 .. 1 across the string
                const double round = 0.5 + 0.5 * std::sqrt(std::max(0.0, 1 - d * d));
                const double fibre = 1 + 0.1 * std::sin(2 * std::numbers::pi * (a + across * radius * 1.2) / twist);
                const double light = tone * round * fibre * (1 - 0.15 * across);
                colour.at<cv::Vec3f>(r, col) = cv::Vec3f(static_cast<float>(string[0] * light),
                                                         static_cast<float>(string[1] * light),
                                                         static_cast<float>(string[2] * light));
            }
        // The shadow on the background, offset and soft.
        const int sx = static_cast<int>(std::lround(c.x + shadowOffset.x));
        const int sy = static_cast<int>(std::lround(c.y + shadowOffset.y));
        if (shadow > 0 && sx >= 0 && sx < w && sy >= 0 && sy < h)
            cv::circle(shade, {sx, sy}, std::max(1, static_cast<int>(radius)), cv::Scalar(1.0), cv::FILLED);
    }
    if (shadow > 0) {
        cv::GaussianBlur(shade, shade, cv::Size(), std::max(1.0, width * 0.6));
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) image.at<cv::Vec3f>(r, c) *= static_cast<float>(1 - shadow * shade.at<float>(r, c));
    }
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            if (rim.at<float>(r, c) <= 1) image.at<cv::Vec3f>(r, c) = colour.at<cv::Vec3f>(r, c);
    return image;
}

// The book drawing: lines of one width, the under strand cut at each crossing.
// The direction of the string at arc position `a`, over a few pixels.
P2 directionAt(const Samples& s, double a) {
    const size_t n = s.at.size();
    const double step = s.total / static_cast<double>(n);
    auto index = [&](double x) {
        const double wrapped = std::fmod(std::fmod(x, s.total) + s.total, s.total);
        return std::min(n - 1, static_cast<size_t>(std::lround(wrapped / step)) % n);
    };
    const P2 d = s.at[index(a + 3)] - s.at[index(a - 3)];
    const double len = std::max(length(d), 1e-9);
    return {d.x / len, d.y / len};
}

// The half length of the gap cut into the under strand at each term passing
// under (0 for the terms passing over): long enough to show beyond the over
// strand however slanted the crossing, but short of the next crossing along
// the string. `visible` says whether every gap shows.
std::vector<double> gapHalves(const Samples& s, const std::vector<int>& terms, const std::vector<double>& arcs,
                              int thickness, bool& visible) {
    visible = true;
    std::vector<double> half(terms.size(), 0.0);
    for (size_t t = 0; t < terms.size(); ++t) {
        if (terms[t] > 0) continue;
        size_t over = t;
        for (size_t u = 0; u < terms.size(); ++u)
            if (terms[u] == -terms[t]) over = u;
        const P2 a = directionAt(s, arcs[t]), b = directionAt(s, arcs[over]);
        const double sine = std::max(0.05, std::abs(a.x * b.y - a.y * b.x));
        // The over strand's ink (a smoothed line is about a pixel wider than
        // its thickness) reaches about this far along the under strand; the
        // gap shows three pixels and a half of paper beyond it before the
        // round end of the cut strand.
        const double needed = (thickness / 2.0 + 1.5) / sine + thickness / 2.0 + 4.0;
        // The nearest other term along the string limits the gap.
        double room = s.total;
        for (size_t u = 0; u < terms.size(); ++u)
            if (u != t) room = std::min(room, arcApart(arcs[u], arcs[t], s.total));
        half[t] = std::min(std::max({3.0 * thickness, thickness + 3.0, needed}), 0.45 * room);
        if (half[t] < needed) visible = false;
    }
    return half;
}

// The book drawing: lines of one width, the under strand cut at each crossing.
cv::Mat drawDiagram(const Samples& s, const std::vector<double>& arcs, const std::vector<double>& gapHalf,
                    int thickness, int w, int h, Rng& rng) {
    const double paper = uniform(rng, 232, 255), ink = uniform(rng, 0, 45);
    cv::Mat image(h, w, CV_8U, cv::Scalar(paper));
    const size_t n = s.at.size();
    std::vector<bool> cut(n, false);
    for (size_t t = 0; t < arcs.size(); ++t) {
        if (gapHalf[t] <= 0) continue;
        for (size_t k = 0; k < n; ++k)
            if (arcApart(s.arc[k], arcs[t], s.total) < gapHalf[t]) cut[k] = true;
    }
    // The runs of samples not cut, each as one polyline.
    constexpr int kShift = 4;
    auto fixed = [](P2 p) {
        return cv::Point(static_cast<int>(std::lround(p.x * (1 << kShift))), static_cast<int>(std::lround(p.y * (1 << kShift))));
    };
    size_t start = 0;
    while (start < n && !cut[start]) ++start;
    const bool whole = start == n;
    if (whole) start = 0;
    std::vector<std::vector<cv::Point>> runs;
    std::vector<cv::Point> run;
    for (size_t step = 0; step <= n; ++step) {
        const size_t k = (start + step) % n;
        if (step < n && !cut[k]) {
            run.push_back(fixed(s.at[k]));
            continue;
        }
        if (whole && step == n && !run.empty()) run.push_back(run.front());
        if (run.size() >= 2) runs.push_back(run);
        run.clear();
    }
    cv::polylines(image, runs, false, cv::Scalar(ink), thickness, cv::LINE_AA, kShift);
    if (rng() % 2 == 0) cv::GaussianBlur(image, image, cv::Size(), uniform(rng, 0.4, 0.8));
    return image;
}

// A slight turn and slant about the picture's middle.
cv::Mat slant(Rng& rng, int w, int h) {
    const double turn = uniform(rng, -7, 7) * std::numbers::pi / 180;
    const double cx = w / 2.0, cy = h / 2.0;
    std::vector<cv::Point2f> from, to;
    const double corners[4][2] = {{0, 0}, {1.0 * w, 0}, {1.0 * w, 1.0 * h}, {0, 1.0 * h}};
    for (const auto& corner : corners) {
        from.emplace_back(static_cast<float>(corner[0]), static_cast<float>(corner[1]));
        const double x = corner[0] - cx, y = corner[1] - cy;
        const double jx = uniform(rng, -0.035, 0.035) * w, jy = uniform(rng, -0.035, 0.035) * h;
        to.emplace_back(static_cast<float>(cx + std::cos(turn) * x - std::sin(turn) * y + jx),
                        static_cast<float>(cy + std::sin(turn) * x + std::cos(turn) * y + jy));
    }
    return cv::getPerspectiveTransform(from, to);
}

}  // namespace

const char* kindName(Kind kind) { return kind == Kind::Photo ? "photo" : "drawing"; }

Figure sampleFigure(int index) {
    const auto& s = kSampleCatalogue.at(static_cast<size_t>(index));
    return {"sample-" + std::to_string(index), drawing::testing::parseTerms(s.sequence)};
}

std::optional<Figure> generatedFigure(Generator generator, int crossings, int maxCrossings, unsigned seed) {
    static const std::vector<std::vector<int>> parts = sampleParts();
    for (unsigned attempt = 0; attempt < 300; ++attempt) {
        const unsigned s = seed * 7919u + attempt;
        std::vector<int> terms;
        std::string name;
        switch (generator) {
            case Generator::Curve:
                terms = drawing::testing::randomCurve(crossings, s);
                name = "curve";
                break;
            case Generator::Joined:
                terms = drawing::testing::joinedFigure(parts, crossings, s);
                name = "joined";
                break;
            case Generator::Scrambled: {
                const int k = std::min(crossings, 3 + 2 * static_cast<int>(s % 3));
                corpus::ScrambleOptions options;
                options.crossings = crossings;
                terms = corpus::scramble(k >= 3 ? corpus::torusKnot(k % 2 ? k : k - 1) : std::vector<int>{},
                                         options, s);
                name = "scrambled";
                break;
            }
        }
        const int count = crossingCount(terms);
        if (count < 1 || count > maxCrossings || !laidOut(terms)) continue;
        return Figure{name + "-" + std::to_string(count) + "-" + std::to_string(s), terms};
    }
    return std::nullopt;
}

std::vector<Figure> figureSet(int count, int maxCrossings, unsigned seed) {
    std::vector<Figure> out;
    const std::vector<std::pair<int, int>> largest = {kLargestSize};
    auto legible = [&](const Figure& f, unsigned k) {
        return legibleOptions(f.terms, Kind::Photo, k, largest) && legibleOptions(f.terms, Kind::Drawing, k, largest);
    };
    for (int i = 0; i < static_cast<int>(kSampleCatalogue.size()) && static_cast<int>(out.size()) < count; ++i) {
        Figure f = sampleFigure(i);
        const int c = crossingCount(f.terms);
        if (c >= 3 && c <= maxCrossings && legible(f, static_cast<unsigned>(i))) out.push_back(std::move(f));
    }
    const int span = std::max(1, maxCrossings - 2);
    for (int k = 0; static_cast<int>(out.size()) < count && k < 100 * count; ++k) {
        const auto generator = static_cast<Generator>(k % 3);
        // Crossing counts spread over the whole range, in a scattered order.
        const int crossings = 3 + (k * 17 + static_cast<int>(seed % 97)) % span;
        auto f = generatedFigure(generator, crossings, maxCrossings, seed * 1000u + static_cast<unsigned>(k));
        if (f && crossingCount(f->terms) >= 3 && legible(*f, static_cast<unsigned>(k))) out.push_back(std::move(*f));
    }
    return out;
}

namespace {

// Where the string goes in a picture of one size, before anything is drawn.
struct Plan {
    Placed placed;
    Samples fine;              // every half pixel
    std::vector<double> arcs;  // of each term's crossing
    double wanted = 0;         // the string's width for the scale
    double clearance = 0;
    double spacing = 0;        // least distance between two crossings
    std::vector<double> gapHalf;  // a drawing's gaps, by term (see gapHalves)
    bool gapsVisible = true;
};

double photoWidth(const Plan& plan) { return std::clamp(plan.clearance / 2.2, 2.5, plan.wanted); }
int lineThickness(const Plan& plan) { return std::max(1, static_cast<int>(std::lround(plan.wanted))); }

std::optional<std::string> badSize(int w, int h) {
    if (w >= 64 && h >= 64 && w <= 8000 && h <= 8000) return std::nullopt;
    return "the size must be between 64 and 8000 pixels, not " + std::to_string(w) + " x " + std::to_string(h);
}

std::variant<drawing::Drawing, std::string> layoutOf(const std::vector<int>& terms) {
    if (!isPairedSequence(terms)) return std::string("not a sequence: every label must be used once over and once under");
    drawing::Drawing d = drawing::layout(terms);
    if (!d.ok) return d.error;
    if (d.pieces.size() != std::max<size_t>(1, terms.size())) return std::string("the drawing does not match the sequence");
    return d;
}

Rng rngFor(const RenderOptions& options) {
    return Rng(options.seed * 2654435761u + (options.kind == Kind::Photo ? 1u : 2u));
}

Plan planFor(const drawing::Drawing& d, const std::vector<int>& terms, const RenderOptions& options, Rng& rng) {
    const int w = options.width, h = options.height;
    const bool photo = options.kind == Kind::Photo;
    const double side = std::min(w, h);
    const double margin = (photo ? 0.08 : 0.04) * side + 4;
    Plan plan;
    // Turned to fill the picture best, as one holds a camera, then a little off.
    const double angle = bestTurn(d, w - 2 * margin, h - 2 * margin) + uniform(rng, -0.2, 0.2) +
                         (rng() % 2 ? std::numbers::pi : 0.0);
    plan.placed = place(d, w, h, margin, angle);
    plan.fine = resample(plan.placed.loop, 0.5);
    plan.arcs = termArcs(plan.placed);
    // The string's width follows the drawing's scale (its unit is about the
    // spacing of neighbouring strands), within what reads as string.
    plan.wanted = photo ? std::clamp(0.2 * plan.placed.scale, 3.0, std::max(3.0, side / 70))
                        : std::clamp(0.07 * plan.placed.scale, 1.5, 4.0);
    const Samples coarse = resample(plan.placed.loop, 1.0);
    plan.clearance =
        clearanceOf(coarse, plan.placed.crossingAt, 4 * plan.wanted, std::max(12.0, 8 * plan.wanted));
    plan.spacing = 1e9;
    const auto& at = plan.placed.crossingAt;
    for (size_t a = 0; a < at.size(); ++a)
        for (size_t b = a + 1; b < at.size(); ++b) plan.spacing = std::min(plan.spacing, length(at[a] - at[b]));
    if (!photo) plan.gapHalf = gapHalves(plan.fine, terms, plan.arcs, lineThickness(plan), plan.gapsVisible);
    return plan;
}


bool legiblePlan(const Plan& plan, Kind kind) {
    if (kind == Kind::Photo) {
        const double width = photoWidth(plan);
        return plan.clearance >= std::max(kMinPhotoClearance, 2.5 * width) && plan.spacing >= 4 * width;
    }
    const int t = lineThickness(plan);
    return plan.clearance >= std::max(kMinDrawingClearance, 3.0 * t) && plan.spacing >= std::max(10.0, 5.0 * t) &&
           plan.gapsVisible;
}

}  // namespace

std::optional<RenderOptions> legibleOptions(const std::vector<int>& terms, Kind kind, unsigned seed,
                                            const std::vector<std::pair<int, int>>& sizes) {
    const auto laid = layoutOf(terms);
    if (!std::holds_alternative<drawing::Drawing>(laid)) return std::nullopt;
    for (const auto& [w, h] : sizes) {
        const RenderOptions options{kind, w, h, seed};
        if (badSize(w, h)) continue;
        Rng rng = rngFor(options);
        if (legiblePlan(planFor(std::get<drawing::Drawing>(laid), terms, options, rng), kind)) return options;
    }
    return std::nullopt;
}

Rendered renderFigure(const std::vector<int>& terms, const RenderOptions& options) {
    Rendered out;
    out.kind = options.kind;
    const int w = options.width, h = options.height;
    if (const auto bad = badSize(w, h)) {
        out.error = *bad;
        return out;
    }
    const auto laid = layoutOf(terms);
    if (const auto* error = std::get_if<std::string>(&laid)) {
        out.error = *error;
        return out;
    }
    const drawing::Drawing& d = std::get<drawing::Drawing>(laid);
    const auto codes = figureCodes(terms);
    Rng rng = rngFor(options);
    const bool photo = options.kind == Kind::Photo;
    const Plan plan = planFor(d, terms, options, rng);
    const Placed& placed = plan.placed;
    const Samples& fine = plan.fine;
    const std::vector<double>& arcs = plan.arcs;
    out.truth.clearance = plan.clearance;
    out.truth.crossingSpacing = plan.spacing;
    out.legible = legiblePlan(plan, options.kind);

    // The truth has no point at a crossing, where both strands pass through
    // one point: each such point becomes two half a pixel to either side
    // along the string, and their short segment crosses the other strand's
    // there. It starts just after the first term's crossing.
    std::vector<bool> atCrossing(placed.loop.size(), false);
    if (!d.plainLoop)
        for (size_t t : placed.termAt) atCrossing[t] = true;
    std::vector<P2> truthLine;
    const size_t count = placed.loop.size();
    for (size_t k = 0; k < count; ++k) {
        const P2 p = placed.loop[k];
        if (!atCrossing[k]) {
            truthLine.push_back(p);
            continue;
        }
        for (const P2 q : {placed.loop[(k + count - 1) % count], placed.loop[(k + 1) % count]}) {
            const double len = length(q - p);
            const double step = std::min(0.5, 0.25 * len) / std::max(len, 1e-12);
            truthLine.push_back({p.x + (q.x - p.x) * step, p.y + (q.y - p.y) * step});
        }
    }
    if (atCrossing[0]) std::rotate(truthLine.begin(), truthLine.begin() + 1, truthLine.end());

    cv::Mat image;
    if (photo) {
        const double width = photoWidth(plan);
        out.truth.strandWidth = width;
        cv::Mat flat = drawPhoto(fine, terms, arcs, width, w, h, rng);
        const cv::Mat m = slant(rng, w, h);
        cv::Mat turned;
        cv::warpPerspective(flat, turned, m, flat.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT101);
        std::vector<cv::Point2d> from, to;
        for (P2 p : truthLine) from.emplace_back(p.x, p.y);
        cv::perspectiveTransform(from, to, m);
        for (const cv::Point2d& p : to) out.truth.centre.push_back({p.x, p.y});
        // Uneven light: a slope across the picture and darker corners.
        const double slopeAngle = uniform(rng, 0, 2 * std::numbers::pi);
        const double slope = uniform(rng, 0.1, 0.3), vignette = uniform(rng, 0.15, 0.4);
        const double cx = w * uniform(rng, 0.35, 0.65), cy = h * uniform(rng, 0.35, 0.65);
        const double reach = std::hypot(w, h) / 2;
        for (int r = 0; r < h; ++r) {
            auto* row = turned.ptr<cv::Vec3f>(r);
            for (int c = 0; c < w; ++c) {
                const double along = ((c - w / 2.0) * std::cos(slopeAngle) + (r - h / 2.0) * std::sin(slopeAngle)) / reach;
                const double fromMiddle = std::hypot(c - cx, r - cy) / reach;
                row[c] *= static_cast<float>((1 + slope * along) * (1 - vignette * fromMiddle * fromMiddle));
            }
        }
        cv::GaussianBlur(turned, turned, cv::Size(), uniform(rng, 0.7, 1.5));
        cv::Mat noise(h, w, CV_32FC3);
        cv::RNG grain(options.seed * 6364136223846793005ull + 1442695040888963407ull);
        grain.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(uniform(rng, 2.5, 7)));
        turned += noise;
        cv::Mat bytes;
        turned.convertTo(bytes, CV_8UC3);
        std::vector<std::uint8_t> jpeg;
        const int quality = 65 + static_cast<int>(rng() % 11);
        cv::imencode(".jpg", bytes, jpeg, {cv::IMWRITE_JPEG_QUALITY, quality});
        image = cv::imdecode(jpeg, cv::IMREAD_COLOR);
    } else {
        const int thickness = lineThickness(plan);
        out.truth.strandWidth = thickness;
        image = drawDiagram(fine, arcs, plan.gapHalf, thickness, w, h, rng);
        for (P2 p : truthLine) out.truth.centre.push_back({p.x, p.y});
    }
    out.picture = cw::vision::pictureFromMat(image);
    out.truth.terms = terms;
    out.truth.shape = codes->shape;
    out.truth.design = codes->design;
    out.ok = true;
    return out;
}

tracing::TraceState truthState(const Truth& truth, bool weaves) {
    tracing::TraceState state;
    state.points = truth.centre;
    state.closed = true;
    if (!weaves || truth.terms.empty()) return state;
    const tracing::Tracing t = tracing::trace(state.points, {}, true);
    const size_t m = truth.terms.size();
    if (!t.problems.empty() || t.passes.size() != m) return state;
    // The middle line starts just after the first term's crossing, so the
    // passes met from its first point are the terms from the second on,
    // the first term's crossing last.
    for (size_t k = 0; k < m; ++k) {
        const tracing::Pass& p = t.passes[k];
        if (truth.terms[(k + 1) % m] < 0) continue;
        const tracing::Crossing& c = t.crossings[static_cast<size_t>(p.crossing)];
        state.over.push_back({c.first, c.second, p.segment});
    }
    return state;
}

namespace {

// The terms of a sequence text, the crossings not known read as over at
// their first pass; `unknown` says whether any was not known.
std::optional<std::vector<int>> readSequence(std::string_view text, bool& unknown) {
    unknown = false;
    std::vector<int> terms;
    std::map<int, int> seen;
    size_t k = 0;
    while (k < text.size()) {
        if (text[k] == ' ') {
            ++k;
            continue;
        }
        size_t end = text.find(' ', k);
        if (end == std::string_view::npos) end = text.size();
        std::string_view token = text.substr(k, end - k);
        k = end;
        bool open = false, negative = false;
        if (token.front() == '?') {
            open = true;
            token.remove_prefix(1);
        } else if (token.front() == '-') {
            negative = true;
            token.remove_prefix(1);
        }
        int label = 0;
        const auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), label);
        if (ec != std::errc() || ptr != token.data() + token.size() || label <= 0) return std::nullopt;
        if (open) {
            unknown = true;
            negative = seen[label] > 0;
        }
        ++seen[label];
        terms.push_back(negative ? -label : label);
    }
    if (!isPairedSequence(terms)) return std::nullopt;
    return terms;
}

}  // namespace

std::optional<std::string> shapeCodeOf(std::string_view sequenceText) {
    bool unknown = false;
    const auto terms = readSequence(sequenceText, unknown);
    if (!terms) return std::nullopt;
    const auto codes = figureCodes(*terms);
    if (!codes) return std::nullopt;
    return codes->shape;
}

std::optional<std::string> designCodeOf(std::string_view sequenceText) {
    bool unknown = false;
    const auto terms = readSequence(sequenceText, unknown);
    if (!terms || unknown) return std::nullopt;
    const auto codes = figureCodes(*terms);
    if (!codes) return std::nullopt;
    return codes->design;
}

bool writePicture(const Picture& picture, const std::string& path, std::string& error) {
    if (picture.width <= 0 || picture.height <= 0 || (picture.channels != 1 && picture.channels != 3) ||
        picture.pixels.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) *
                                     static_cast<size_t>(picture.channels)) {
        error = "not a picture";
        return false;
    }
    const cv::Mat image(picture.height, picture.width, picture.channels == 1 ? CV_8U : CV_8UC3,
                        const_cast<std::uint8_t*>(picture.pixels.data()));
    std::string suffix = path.size() >= 4 ? path.substr(path.rfind('.') == std::string::npos ? 0 : path.rfind('.')) : "";
    for (char& ch : suffix) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const bool jpeg = suffix == ".jpg" || suffix == ".jpeg";
    std::vector<std::uint8_t> bytes;
    try {
        if (!cv::imencode(jpeg ? ".jpg" : ".png", image, bytes,
                          jpeg ? std::vector<int>{cv::IMWRITE_JPEG_QUALITY, 95} : std::vector<int>{})) {
            error = "cannot encode the picture";
            return false;
        }
    } catch (const cv::Exception& e) {
        error = std::string("cannot encode the picture: ") + e.what();
        return false;
    }
    return saveFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

}  // namespace cw::vision::render
