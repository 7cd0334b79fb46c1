// Placing the crossings' numbers of the Trace canvas: the places tried in
// the sectors between the strands at each crossing, the most hemmed-in
// crossings choosing first.
#include "ui/trace_labels.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cw {

using tracing::Vec;
using namespace trace_look;

namespace {

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// Whether the segment a-b meets the rectangle r (its corners on both sides
// of the segment's line, or on it, within the segment's box).
bool segmentMeetsRect(QPointF a, QPointF b, const QRectF& r) {
    if (std::max(a.x(), b.x()) < r.left() || std::min(a.x(), b.x()) > r.right() || std::max(a.y(), b.y()) < r.top() ||
        std::min(a.y(), b.y()) > r.bottom())
        return false;
    const QPointF d = b - a;
    bool neg = false, pos = false;
    for (const QPointF c : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
        const double side = d.x() * (c.y() - a.y()) - d.y() * (c.x() - a.x());
        neg = neg || side <= 0;
        pos = pos || side >= 0;
    }
    return neg && pos;
}

}  // namespace

namespace trace_look {

QFont labelFont() {
    QFont font;
    font.setPixelSize(static_cast<int>(kLabelPixels));
    font.setBold(true);
    return font;
}

QString labelText(const tracing::Crossing& c) {
    return c.weave != tracing::Weave::Unknown ? QString::number(c.label) : QString("?%1").arg(c.label);
}

// The arrow head that shows the direction of travel on the first segment a-b.
QPolygonF arrowHead(QPointF a, QPointF b) {
    const double len = distance(a, b);
    if (len <= 0) return {};
    const QPointF dir = (b - a) / len, normal(-dir.y(), dir.x());
    const QPointF tip = a + dir * std::min(len * 0.8, 38.0);
    const double s = 13;
    return QPolygonF({tip, tip - dir * s + normal * s * 0.55, tip - dir * s - normal * s * 0.55});
}

double distanceToRect(QPointF p, const QRectF& r) {
    const double dx = std::max({r.left() - p.x(), 0.0, p.x() - r.right()});
    const double dy = std::max({r.top() - p.y(), 0.0, p.y() - r.bottom()});
    return std::hypot(dx, dy);
}

}  // namespace trace_look

std::vector<TraceLabel> placeTraceLabels(const tracing::TraceState& s, const tracing::Tracing& t, double zoom) {
    // Everything in screen pixels with the pan left out.
    const auto& cs = t.crossings;
    const auto& pts = s.points;
    const int n = static_cast<int>(pts.size());
    const int m = s.closed ? n : std::max(0, n - 1);
    auto at = [&](Vec p) { return QPointF(p.x * zoom, p.y * zoom); };
    auto point = [&](int k) { return at(pts[static_cast<size_t>(k)]); };
    const QFontMetricsF metrics(labelFont());
    const double h = metrics.capHeight() + 2 * kLabelPad;
    auto boxAt = [&](QPointF centre, double w) { return QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h); };

    std::vector<TraceLabel> out(cs.size());
    std::vector<double> widths(cs.size());
    for (size_t k = 0; k < cs.size(); ++k) {
        widths[k] = metrics.horizontalAdvance(labelText(cs[k])) + 2 * kLabelPad;
        out[k] = {static_cast<int>(k), boxAt(at(cs[k].at) + QPointF(8 + widths[k] / 2, -8 - h / 2), widths[k]),
                  kLabelPixels, false};
    }
    // So many crossings that no sequence is made of them: beside each, unplaced.
    if (static_cast<int>(cs.size()) > tracing::kMaxUsableCrossings) return out;

    // What a label keeps clear of: the string, the dots, the rings and the arrow.
    struct Disc {
        QPointF centre;
        double radius;
    };
    std::vector<Disc> discs;
    for (int k = 0; k < n; ++k) discs.push_back({point(k), (k == 0 ? kFirstDot : kDot) + 0.6});
    for (const auto& c : cs)
        if (c.weave == tracing::Weave::Unknown) discs.push_back({at(c.at), kRing + kRingPen / 2});
    QRectF arrow;
    if (n >= 2) arrow = arrowHead(point(0), point(1)).boundingRect();
    const double stringClear = kStringPen / 2 + kLabelClearance;
    const double widest = cs.empty() ? 0 : *std::max_element(widths.begin(), widths.end());
    const double reach = 4 * h + widest;  // how far out from its crossing a label's centre may go

    // What lies near each crossing, so that a box is tested against that only.
    const double around = reach + widest + h + kRing + kFirstDot + 2 * kLabelClearance;
    std::vector<std::vector<int>> nearSegments(cs.size()), nearDiscs(cs.size()), nearCrossings(cs.size());
    for (size_t k = 0; k < cs.size(); ++k) {
        const QPointF o = at(cs[k].at);
        const QRectF region(o.x() - around, o.y() - around, 2 * around, 2 * around);
        for (int seg = 0; seg < m; ++seg) {
            const QPointF a = point(seg), b = point((seg + 1) % n);
            if (QRectF(a, b).normalized().adjusted(-1, -1, 1, 1).intersects(region))
                nearSegments[k].push_back(seg);
        }
        for (size_t d = 0; d < discs.size(); ++d)
            if (region.adjusted(-discs[d].radius, -discs[d].radius, discs[d].radius, discs[d].radius)
                    .contains(discs[d].centre))
                nearDiscs[k].push_back(static_cast<int>(d));
        for (size_t j = 0; j < cs.size(); ++j)
            if (j != k && distance(o, at(cs[j].at)) <= 2 * around) nearCrossings[k].push_back(static_cast<int>(j));
    }
    // How many things a box at crossing k meets, the other labels left out.
    auto hits = [&](size_t k, const QRectF& box) {
        int count = 0;
        const QRectF wide = box.adjusted(-stringClear, -stringClear, stringClear, stringClear);
        for (int seg : nearSegments[k])
            if (segmentMeetsRect(point(seg), point((seg + 1) % n), wide)) count += 2;
        for (int d : nearDiscs[k])
            if (distanceToRect(discs[static_cast<size_t>(d)].centre, box) <
                discs[static_cast<size_t>(d)].radius + kLabelClearance)
                ++count;
        if (!arrow.isNull() && box.adjusted(-kLabelClearance, -kLabelClearance, kLabelClearance, kLabelClearance)
                                   .intersects(arrow))
            ++count;
        return count;
    };

    // The places tried round crossing k, best first: in the sectors between
    // the four arms of the string there, the widest first, near the middle
    // of a sector and near the crossing first.
    struct Candidate {
        QRectF box;
        double score;
    };
    auto candidates = [&](size_t k) {
        const auto& c = cs[k];
        const QPointF o = at(c.at);
        constexpr double kTurn = 2 * std::numbers::pi;
        std::vector<double> arms;
        for (int seg : {c.first, c.second}) {
            const QPointF d = point((seg + 1) % n) - point(seg);
            const double a = std::atan2(d.y(), d.x());
            arms.push_back(std::fmod(a + 2 * kTurn, kTurn));
            arms.push_back(std::fmod(a + 2.5 * kTurn, kTurn));
        }
        std::sort(arms.begin(), arms.end());
        std::vector<std::pair<double, double>> sectors;  // from, width
        for (size_t a = 0; a < arms.size(); ++a)
            sectors.push_back({arms[a], (a + 1 < arms.size() ? arms[a + 1] : arms[0] + kTurn) - arms[a]});
        std::stable_sort(sectors.begin(), sectors.end(), [](const auto& x, const auto& y) { return x.second > y.second; });
        const double w = widths[k];
        const double least = c.weave == tracing::Weave::Unknown ? kRing + kRingPen / 2 + kLabelClearance : stringClear;
        const double first = std::max(0.5 * std::min(w, h), least);
        std::vector<Candidate> list;
        static constexpr double kShares[] = {0.5, 0.38, 0.62, 0.26, 0.74, 0.14, 0.86};
        for (size_t rank = 0; rank < sectors.size(); ++rank)
            for (const double share : kShares) {
                const double angle = sectors[rank].first + share * sectors[rank].second;
                for (double r = first; r <= first + reach; r += 0.2 * h) {
                    const QRectF box = boxAt(o + r * QPointF(std::cos(angle), std::sin(angle)), w);
                    if (distanceToRect(o, box) < least) continue;
                    list.push_back({box, r / h + 1.5 * std::abs(share - 0.5) + 0.6 * static_cast<double>(rank)});
                }
            }
        std::stable_sort(list.begin(), list.end(), [](const Candidate& x, const Candidate& y) { return x.score < y.score; });
        return list;
    };

    // The most hemmed-in crossings choose first.
    std::vector<std::vector<Candidate>> lists(cs.size());
    std::vector<int> room(cs.size(), 0);
    std::vector<size_t> order(cs.size());
    for (size_t k = 0; k < cs.size(); ++k) {
        order[k] = k;
        lists[k] = candidates(k);
        for (const Candidate& c : lists[k]) room[k] += hits(k, c.box) == 0;
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return room[a] < room[b]; });
    std::vector<bool> done(cs.size(), false);
    for (const size_t k : order) {
        auto meetsLabel = [&](const QRectF& box) {
            const QRectF wide = box.adjusted(-kLabelClearance, -kLabelClearance, kLabelClearance, kLabelClearance);
            return std::any_of(nearCrossings[k].begin(), nearCrossings[k].end(), [&](int j) {
                return done[static_cast<size_t>(j)] && out[static_cast<size_t>(j)].rect.intersects(wide);
            });
        };
        // The first clear place; else the one that meets least.
        int fewest = -1;
        for (const Candidate& c : lists[k]) {
            const int bad = hits(k, c.box) + meetsLabel(c.box);
            if (fewest < 0 || bad < fewest) {
                fewest = bad;
                out[k] = {static_cast<int>(k), c.box, kLabelPixels, bad == 0};
            }
            if (bad == 0) break;
        }
        done[k] = true;
    }
    return out;
}

}  // namespace cw
