// The crossings of a traced string, found with tests that are exact on the
// coordinates as decimals: a filter in doubles with a proven error bound, and
// whole numbers (64-bit, 128-bit products, GMP beyond) where it leaves the
// sign open; the order of crossings along a segment likewise.
#include "tracing/geometry.h"

#include <gmpxx.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <tuple>
#include <unordered_map>

namespace cw::tracing {
namespace {

__extension__ typedef __int128 Wide;

// The unit roundoff of doubles.
constexpr double kUnit = 0x1p-53;
// Covers what underflow may lose: written coordinates below 10^kTinyOrder
// are zero in doubles, and products that small lose their last bits.
constexpr double kTiny = 1e-280;
constexpr int kTinyOrder = -300;

// A coordinate exactly: minus when `negative`, the whole number whose decimal
// digits are `digits` (none for zero, no leading or trailing zeros), times
// ten to the power `exponent`.
struct Decimal {
    bool negative = false;
    std::string digits;
    long long exponent = 0;
    // The power of ten just above the number: 10^(order-1) <= |v| < 10^order.
    long long order() const { return static_cast<long long>(digits.size()) + exponent; }
    long long places() const { return digits.empty() ? 0 : std::max(0LL, -exponent); }
};

// Reads a number in JSON's form; nothing when the text is not one.
std::optional<Decimal> readDecimal(std::string_view s) {
    Decimal d;
    size_t k = 0;
    auto digit = [&](size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
    if (k < s.size() && s[k] == '-') {
        d.negative = true;
        ++k;
    }
    if (!digit(k)) return std::nullopt;
    std::string all;
    if (s[k] == '0') ++k;
    else
        while (digit(k)) all += s[k++];
    long long fraction = 0;
    if (k < s.size() && s[k] == '.') {
        ++k;
        if (!digit(k)) return std::nullopt;
        for (; digit(k); ++k, ++fraction) all += s[k];
    }
    long long power = 0;
    if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
        ++k;
        bool minus = false;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) minus = s[k++] == '-';
        if (!digit(k)) return std::nullopt;
        for (; digit(k); ++k) power = std::min(power * 10 + (s[k] - '0'), 1000000000LL);
        if (minus) power = -power;
    }
    if (k != s.size()) return std::nullopt;
    const size_t lead = all.find_first_not_of('0');
    if (lead == std::string::npos) return Decimal{};
    const size_t last = all.find_last_not_of('0');
    d.digits = all.substr(lead, last + 1 - lead);
    d.exponent = power - fraction + static_cast<long long>(all.size() - 1 - last);
    return d;
}

// The shortest decimal that reads back as `v` (finite).
Decimal decimalOf(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return *readDecimal(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
}

bool withinRange(const Decimal& d) {
    return d.order() < 7 || (d.order() == 7 && d.digits == "1");
}

// The double nearest to `d`, read from its text; tiny numbers are zero.
std::optional<double> nearestDouble(const Decimal& d, std::string_view text) {
    if (d.digits.empty() || d.order() < kTinyOrder) return d.negative ? -0.0 : 0.0;
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The coordinates as whole numbers: each decimal times ten to the power
// `scale_`, the most decimal places of any coordinate. Coordinate 2p is the
// x of point p, 2p + 1 its y. In 64 bits when every one has at most 18
// digits (differences then fit in 62 bits and products in 125); otherwise GMP
// numbers, each made when first asked for.
class WholeCoordinates {
public:
    bool ready() const { return ready_; }

    void make(std::vector<Decimal> decimals) {
        decimals_ = std::move(decimals);
        scale_ = 0;
        for (const Decimal& d : decimals_) scale_ = std::max(scale_, d.places());
        small_ = std::all_of(decimals_.begin(), decimals_.end(),
                             [&](const Decimal& d) { return d.digits.empty() || d.order() + scale_ <= 18; });
        if (small_) {
            smallValues_.resize(decimals_.size());
            for (size_t k = 0; k < decimals_.size(); ++k) {
                const Decimal& d = decimals_[k];
                std::int64_t v = 0;
                for (const char c : d.digits) v = v * 10 + (c - '0');
                for (long long e = d.exponent + scale_; d.digits.size() > 0 && e > 0; --e) v *= 10;
                smallValues_[k] = d.negative ? -v : v;
            }
        } else {
            bigValues_.assign(decimals_.size(), mpz_class());
            made_.assign(decimals_.size(), false);
        }
        ready_ = true;
    }

    // The sign of coordinate i minus coordinate j.
    int compare(size_t i, size_t j) {
        if (small_) return (smallValues_[i] > smallValues_[j]) - (smallValues_[i] < smallValues_[j]);
        const int c = cmp(big(i), big(j));
        return (c > 0) - (c < 0);
    }

    // The sign of the turn from a to b to c (points).
    int orient(int a, int b, int c) {
        if (small_) {
            auto v = [&](int p, int axis) { return smallValues_[static_cast<size_t>(2 * p + axis)]; };
            const Wide det = static_cast<Wide>(v(b, 0) - v(a, 0)) * (v(c, 1) - v(a, 1)) -
                             static_cast<Wide>(v(b, 1) - v(a, 1)) * (v(c, 0) - v(a, 0));
            return (det > 0) - (det < 0);
        }
        return sgn(orientValue(a, b, c));
    }

    // Twice the signed area of triangle a, b, c in the scaled units.
    mpz_class orientValue(int a, int b, int c) {
        auto v = [&](int p, int axis) { return value(static_cast<size_t>(2 * p + axis)); };
        return mpz_class((v(b, 0) - v(a, 0)) * (v(c, 1) - v(a, 1)) - (v(b, 1) - v(a, 1)) * (v(c, 0) - v(a, 0)));
    }

private:
    mpz_class value(size_t i) {
        if (small_) return mpz_class(static_cast<long>(smallValues_[i]));
        return big(i);
    }
    const mpz_class& big(size_t i) {
        if (!made_[i]) {
            const Decimal& d = decimals_[i];
            mpz_class v;
            if (!d.digits.empty()) {
                v.set_str(d.digits, 10);
                mpz_class power;
                mpz_ui_pow_ui(power.get_mpz_t(), 10, static_cast<unsigned long>(d.exponent + scale_));
                v *= power;
                if (d.negative) v = -v;
            }
            bigValues_[i] = std::move(v);
            made_[i] = true;
        }
        return bigValues_[i];
    }

    bool ready_ = false;
    bool small_ = true;
    long long scale_ = 0;
    std::vector<Decimal> decimals_;
    std::vector<std::int64_t> smallValues_;
    std::vector<mpz_class> bigValues_;
    std::vector<bool> made_;
};

// An orientation: its exact sign, the value in doubles and a bound on how far
// the exact value lies from it.
struct Orientation {
    int sign = 0;
    double value = 0;
    double error = 0;
};

// Where a crossing lies along a segment, 0..1 from its start: certainly in
// [lo, hi]; `mid` for drawing.
struct Along {
    double lo = 0;
    double hi = 1;
    double mid = 0.5;
};

// The parameter |n| / (|n| + |f|) of a crossing, from the orientations of the
// segment's start (n) and end (f) against the other segment.
Along alongOf(const Orientation& n, const Orientation& f) {
    const double a = std::abs(n.value), b = std::abs(f.value);
    const double aLo = std::max(0.0, a - n.error), aHi = a + n.error;
    const double bLo = std::max(0.0, b - f.error), bHi = b + f.error;
    Along t;
    t.lo = aLo > 0 ? aLo / (aLo + bHi) * (1 - 8 * kUnit) : 0.0;
    t.hi = bLo > 0 ? std::min(1.0, aHi / (aHi + bLo) * (1 + 8 * kUnit)) : 1.0;
    t.mid = std::clamp(a + b > 0 ? a / (a + b) : 0.5, t.lo, t.hi);
    return t;
}

std::string joinIndices(const std::vector<int>& v) {
    std::string s;
    for (size_t k = 0; k < v.size(); ++k) {
        if (k > 0) s += k + 1 == v.size() ? " and " : ", ";
        s += std::to_string(v[k]);
    }
    return s;
}

struct Builder {
    const std::vector<Vec>& pts;  // the nearest doubles
    bool closed;
    bool written = false;  // the exact values were given: equal doubles may still differ
    int n = 0;
    int m = 0;  // segments
    std::vector<Problem> problems;
    WholeCoordinates whole;

    Builder(const std::vector<Vec>& points, bool isClosed) : pts(points), closed(isClosed) {}

    Vec at(int point) const { return pts[static_cast<size_t>(point)]; }
    double coord(int point, int axis) const { return axis == 0 ? at(point).x : at(point).y; }
    int startOf(int s) const { return s; }
    int endOf(int s) const { return (s + 1) % n; }
    bool adjacent(int a, int b) const {
        if (a > b) std::swap(a, b);
        return b == a + 1 || (closed && a == 0 && b == m - 1);
    }

    WholeCoordinates& exact() {
        if (!whole.ready()) {
            std::vector<Decimal> decimals;
            decimals.reserve(pts.size() * 2);
            for (const Vec& p : pts) {
                decimals.push_back(decimalOf(p.x));
                decimals.push_back(decimalOf(p.y));
            }
            whole.make(std::move(decimals));
        }
        return whole;
    }

    // The sign of coordinate `axis` of point p minus that of point q. The
    // doubles round the decimals monotonically, so they decide unless equal.
    int compareAt(int p, int q, int axis) {
        const double u = coord(p, axis), v = coord(q, axis);
        if (u != v) return u < v ? -1 : 1;
        if (!written) return 0;
        return exact().compare(static_cast<size_t>(2 * p + axis), static_cast<size_t>(2 * q + axis));
    }
    bool samePlace(int p, int q) { return compareAt(p, q, 0) == 0 && compareAt(p, q, 1) == 0; }
    // An axis along which points p and q (distinct) differ, the longer in doubles.
    int axisOf(int p, int q) {
        const int axis = std::abs(coord(q, 0) - coord(p, 0)) >= std::abs(coord(q, 1) - coord(p, 1)) ? 0 : 1;
        return compareAt(p, q, axis) != 0 ? axis : 1 - axis;
    }

    // The turn from a to b to c. Each double is within kUnit of its decimal
    // (relative) or below kTiny, so the computed determinant lies within
    // about 6 kUnit of the sum below: beyond 8 kUnit its sign is certain.
    Orientation orientation(int a, int b, int c) {
        const Vec A = at(a), B = at(b), C = at(c);
        const double det = (B.x - A.x) * (C.y - A.y) - (B.y - A.y) * (C.x - A.x);
        const double size = (std::abs(A.x) + std::abs(B.x)) * (std::abs(A.y) + std::abs(C.y)) +
                            (std::abs(A.y) + std::abs(B.y)) * (std::abs(A.x) + std::abs(C.x));
        const double error = 8 * kUnit * size + kTiny;
        if (det > error) return {1, det, error};
        if (det < -error) return {-1, det, error};
        return {exact().orient(a, b, c), det, error};
    }
    int turn(int a, int b, int c) { return orientation(a, b, c).sign; }

    // Point p lies on the closed segment from a to b.
    bool onClosedSegment(int p, int a, int b) {
        return turn(a, b, p) == 0 && compareAt(p, a, 0) * compareAt(p, b, 0) <= 0 &&
               compareAt(p, a, 1) * compareAt(p, b, 1) <= 0;
    }

    void add(ProblemKind kind, std::vector<int> points, std::vector<int> segments, Vec where, std::string reason = {}) {
        std::sort(segments.begin(), segments.end());
        Problem p{kind, std::move(points), std::move(segments), where, std::move(reason)};
        const auto& P = p.points;
        const auto& S = p.segments;
        if (!p.reason.empty()) {
            problems.push_back(std::move(p));
            return;
        }
        switch (kind) {
        case ProblemKind::TooFewPoints:
            p.reason = "fewer than three points (" + std::to_string(n) + ")";
            break;
        case ProblemKind::BadCoordinate:
            p.reason = "point " + std::to_string(P[0]) + " has a coordinate that is not a number between -1000000 and 1000000";
            break;
        case ProblemKind::ZeroLength:
            p.reason = "points " + joinIndices(P) + " are at the same place (segment " + std::to_string(S[0]) +
                       " has no length)";
            break;
        case ProblemKind::SamePlace:
            p.reason = "points " + joinIndices(P) + " are at the same place";
            break;
        case ProblemKind::TriplePoint:
            p.reason = "three or more strands pass through one point (segments " + joinIndices(S) + ")";
            break;
        case ProblemKind::Overlap:
            p.reason = "segments " + joinIndices(S) + " overlap along a line";
            break;
        case ProblemKind::PointOnSegment:
            p.reason = "point " + std::to_string(P[0]) + " lies on segment " + std::to_string(S[0]);
            break;
        case ProblemKind::TooManyCrossings:
            p.reason = "more than " + std::to_string(kMaxFound) + " crossings";
            break;
        case ProblemKind::Touch:
            p.reason = "the string touches segment " + std::to_string(S[0]) + " at point " + std::to_string(P[0]) +
                       " without crossing it";
            break;
        }
        problems.push_back(std::move(p));
    }

    void sortProblems() {
        auto key = [](const Problem& p) {
            std::vector<int> all = p.points;
            all.insert(all.end(), p.segments.begin(), p.segments.end());
            std::sort(all.begin(), all.end());
            return std::make_tuple(all, static_cast<int>(p.kind), p.points, p.segments);
        };
        std::sort(problems.begin(), problems.end(), [&](const Problem& a, const Problem& b) { return key(a) < key(b); });
        problems.erase(std::unique(problems.begin(), problems.end(),
                                   [](const Problem& a, const Problem& b) {
                                       return a.kind == b.kind && a.points == b.points && a.segments == b.segments;
                                   }),
                       problems.end());
    }
};

struct Meeting {
    int a = 0, b = 0;  // segments, a < b
    Along ta, tb;      // where along each
};

// Calls visit(a, b) once for every pair of non-adjacent segments whose
// bounding boxes share a cell of a uniform grid, until it returns false. The
// cells are found from the doubles, which keep the order of the decimals, so
// boxes that meet exactly share a cell.
template <class Visit>
void candidatePairs(const Builder& g, Visit&& visit) {
    const int m = g.m;
    if (m < 2) return;
    double minX = g.at(0).x, maxX = minX, minY = g.at(0).y, maxY = minY;
    double totalLength = 0;
    for (int s = 0; s < m; ++s) {
        const Vec a = g.at(g.startOf(s)), b = g.at(g.endOf(s));
        minX = std::min({minX, a.x, b.x});
        maxX = std::max({maxX, a.x, b.x});
        minY = std::min({minY, a.y, b.y});
        maxY = std::max({maxY, a.y, b.y});
        totalLength += std::hypot(b.x - a.x, b.y - a.y);
    }
    const double w = maxX - minX, h = maxY - minY;
    double cell = std::max({totalLength / m, std::sqrt(w * h / m), (w + h) * 1e-9});
    if (!(cell > 0)) cell = 1;
    std::int64_t gx = 0, gy = 0;
    for (;;) {
        gx = static_cast<std::int64_t>(w / cell) + 1;
        gy = static_cast<std::int64_t>(h / cell) + 1;
        if (gx * gy <= 4 * static_cast<std::int64_t>(m) + 16) break;
        cell *= 1.5;
    }
    struct Box {
        std::int64_t x0, y0, x1, y1;
    };
    std::vector<Box> boxes(static_cast<size_t>(m));
    auto cx = [&](double x) { return std::min<std::int64_t>(gx - 1, static_cast<std::int64_t>((x - minX) / cell)); };
    auto cy = [&](double y) { return std::min<std::int64_t>(gy - 1, static_cast<std::int64_t>((y - minY) / cell)); };
    // Long segments cover many cells: coarsen the grid until the cells
    // listed stay in proportion to the segments.
    for (;;) {
        std::int64_t listed = 0;
        for (int s = 0; s < m; ++s) {
            const Vec a = g.at(g.startOf(s)), b = g.at(g.endOf(s));
            listed += (cx(std::max(a.x, b.x)) - cx(std::min(a.x, b.x)) + 1) *
                      (cy(std::max(a.y, b.y)) - cy(std::min(a.y, b.y)) + 1);
        }
        if (listed <= 16 * static_cast<std::int64_t>(m) + 1024 || gx * gy == 1) break;
        cell *= 2;
        gx = static_cast<std::int64_t>(w / cell) + 1;
        gy = static_cast<std::int64_t>(h / cell) + 1;
    }
    std::vector<std::int64_t> count(static_cast<size_t>(gx * gy) + 1, 0);
    for (int s = 0; s < m; ++s) {
        const Vec a = g.at(g.startOf(s)), b = g.at(g.endOf(s));
        Box& bx = boxes[static_cast<size_t>(s)];
        bx = {cx(std::min(a.x, b.x)), cy(std::min(a.y, b.y)), cx(std::max(a.x, b.x)), cy(std::max(a.y, b.y))};
        for (auto y = bx.y0; y <= bx.y1; ++y)
            for (auto x = bx.x0; x <= bx.x1; ++x) ++count[static_cast<size_t>(y * gx + x) + 1];
    }
    std::partial_sum(count.begin(), count.end(), count.begin());
    std::vector<int> cells(static_cast<size_t>(count.back()));
    std::vector<std::int64_t> fill(count.begin(), count.end() - 1);
    for (int s = 0; s < m; ++s) {
        const Box& bx = boxes[static_cast<size_t>(s)];
        for (auto y = bx.y0; y <= bx.y1; ++y)
            for (auto x = bx.x0; x <= bx.x1; ++x) cells[static_cast<size_t>(fill[static_cast<size_t>(y * gx + x)]++)] = s;
    }
    for (std::int64_t c = 0; c < gx * gy; ++c) {
        const std::int64_t x = c % gx, y = c / gx;
        const auto from = count[static_cast<size_t>(c)], to = count[static_cast<size_t>(c) + 1];
        for (auto p = from; p < to; ++p)
            for (auto q = p + 1; q < to; ++q) {
                int a = cells[static_cast<size_t>(p)], b = cells[static_cast<size_t>(q)];
                if (a > b) std::swap(a, b);
                if (g.adjacent(a, b)) continue;
                const Box &ba = boxes[static_cast<size_t>(a)], &bb = boxes[static_cast<size_t>(b)];
                // Only in the first cell the two boxes share.
                if (x != std::max(ba.x0, bb.x0) || y != std::max(ba.y0, bb.y0)) continue;
                if (!visit(a, b)) return;
            }
    }
}

// Segments a and b (not adjacent, all points distinct) meet: a proper
// crossing goes to `out`, anything else to the problems.
void testPair(Builder& g, int a, int b, std::vector<Meeting>& out) {
    const int A = g.startOf(a), B = g.endOf(a), C = g.startOf(b), D = g.endOf(b);
    const Orientation o1 = g.orientation(A, B, C), o2 = g.orientation(A, B, D);
    if (o1.sign * o2.sign > 0) return;
    const Orientation o3 = g.orientation(C, D, A), o4 = g.orientation(C, D, B);
    if (o3.sign * o4.sign > 0) return;
    if (o1.sign != 0 && o2.sign != 0 && o3.sign != 0 && o4.sign != 0) {
        out.push_back({a, b, alongOf(o3, o4), alongOf(o1, o2)});
        return;
    }
    if (o1.sign == 0 && o2.sign == 0) {
        // All four on one line: compare along the axis the line is not
        // perpendicular to.
        const int axis = g.axisOf(A, B);
        auto lower = [&](int p, int q) { return g.compareAt(p, q, axis) <= 0 ? p : q; };
        auto upper = [&](int p, int q) { return g.compareAt(p, q, axis) >= 0 ? p : q; };
        const int lo = upper(lower(A, B), lower(C, D)), hi = lower(upper(A, B), upper(C, D));
        if (g.compareAt(hi, lo, axis) > 0) {
            // Marked half way along the shared stretch.
            const double mid = (g.coord(lo, axis) + g.coord(hi, axis)) / 2;
            const double span = g.coord(B, axis) - g.coord(A, axis);
            const double t = span != 0 ? (mid - g.coord(A, axis)) / span : 0.5;
            const Vec pa = g.at(A), pb = g.at(B);
            g.add(ProblemKind::Overlap, {}, {a, b}, {pa.x + t * (pb.x - pa.x), pa.y + t * (pb.y - pa.y)});
        }
        return;
    }
    // An end of one lies inside the other.
    auto vertexOn = [&](int point, int seg) {
        const int s0 = g.startOf(seg), s1 = g.endOf(seg);
        const Vec where = g.at(point);
        const bool hasPrev = g.closed || point > 0, hasNext = g.closed || point < g.n - 1;
        if (!hasPrev || !hasNext) {
            g.add(ProblemKind::Touch, {point}, {seg}, where);
            return;
        }
        const int prev = (point - 1 + g.n) % g.n, next = (point + 1) % g.n;
        const int sp = g.turn(s0, s1, prev);
        const int sn = g.turn(s0, s1, next);
        if (sp == 0) g.add(ProblemKind::Overlap, {}, {prev, seg}, where);
        else if (sn == 0) g.add(ProblemKind::Overlap, {}, {point, seg}, where);
        else if (sp != sn) g.add(ProblemKind::PointOnSegment, {point}, {seg}, where);
        else g.add(ProblemKind::Touch, {point}, {seg}, where);
    };
    if (g.onClosedSegment(C, A, B)) vertexOn(C, a);
    if (g.onClosedSegment(D, A, B)) vertexOn(D, a);
    if (g.onClosedSegment(A, C, D)) vertexOn(A, b);
    if (g.onClosedSegment(B, C, D)) vertexOn(B, b);
}

// The sign of where meeting p lies along segment s minus where meeting q
// does, exactly: t = n / (n - f) with n and f the orientations of the
// segment's ends against the other segment.
int compareAlong(Builder& g, int s, const Meeting& p, const Meeting& q) {
    auto fraction = [&](const Meeting& mt, mpz_class& num, mpz_class& den) {
        const int other = mt.a == s ? mt.b : mt.a;
        WholeCoordinates& w = g.exact();
        num = w.orientValue(g.startOf(other), g.endOf(other), g.startOf(s));
        den = num - w.orientValue(g.startOf(other), g.endOf(other), g.endOf(s));
        if (sgn(den) < 0) {
            num = -num;
            den = -den;
        }
    };
    mpz_class np, dp, nq, dq;
    fraction(p, np, dp);
    fraction(q, nq, dq);
    const int c = cmp(mpz_class(np * dq), mpz_class(nq * dp));
    return (c > 0) - (c < 0);
}

// Finds the crossings of the points `pts` (their decimals made when first
// needed, unless already in g.whole) and reads the sequence.
Tracing traceWith(Builder& g, const std::vector<OverEntry>& over) {
    Tracing result;
    const std::vector<Vec>& points = g.pts;
    const bool closed = g.closed;
    if (closed && g.n < 3) {
        g.add(ProblemKind::TooFewPoints, {}, {}, g.n > 0 ? points[0] : Vec{});
        result.problems = std::move(g.problems);
        return result;
    }
    g.m = closed ? g.n : std::max(0, g.n - 1);

    // Points at the same place.
    std::vector<int> order(static_cast<size_t>(g.n));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const int x = g.compareAt(a, b, 0);
        if (x != 0) return x < 0;
        const int y = g.compareAt(a, b, 1);
        return y != 0 ? y < 0 : a < b;
    });
    for (size_t k = 0; k + 1 < order.size(); ++k) {
        for (size_t l = k + 1; l < order.size() && g.samePlace(order[l], order[k]); ++l) {
            const int a = order[k], b = order[l];  // a < b
            if (b == a + 1) g.add(ProblemKind::ZeroLength, {a, b}, {a}, g.at(a));
            else if (closed && a == 0 && b == g.n - 1) g.add(ProblemKind::ZeroLength, {a, b}, {b}, g.at(a));
            else g.add(ProblemKind::SamePlace, {a, b}, {}, g.at(a));
        }
    }
    if (!g.problems.empty()) {
        g.sortProblems();
        result.problems = std::move(g.problems);
        return result;
    }

    // Neighbouring segments folding back along each other: on one line, the
    // second runs back the way the first came.
    for (int s = 0; s + 1 < g.m || (closed && s < g.m); ++s) {
        const int t = (s + 1) % g.m;
        const int A = g.startOf(s), B = g.endOf(s), C = g.endOf(t);
        if (g.turn(A, B, C) != 0) continue;
        const int axis = g.axisOf(A, B);
        if (g.compareAt(B, A, axis) * g.compareAt(C, B, axis) < 0) g.add(ProblemKind::Overlap, {}, {s, t}, g.at(B));
    }

    std::vector<Meeting> meetings;
    candidatePairs(g, [&](int a, int b) {
        testPair(g, a, b, meetings);
        return meetings.size() <= static_cast<size_t>(kMaxFound);
    });
    if (meetings.size() > static_cast<size_t>(kMaxFound)) {
        g.add(ProblemKind::TooManyCrossings, {}, {}, g.at(0));
        result.problems = std::move(g.problems);
        return result;
    }

    // Along each segment, in order; two meetings at one place are three strands.
    std::vector<std::vector<int>> along(static_cast<size_t>(g.m));
    for (size_t c = 0; c < meetings.size(); ++c) {
        along[static_cast<size_t>(meetings[c].a)].push_back(static_cast<int>(c));
        along[static_cast<size_t>(meetings[c].b)].push_back(static_cast<int>(c));
    }
    for (int s = 0; s < g.m; ++s) {
        auto& list = along[static_cast<size_t>(s)];
        auto where = [&](int c) -> const Along& {
            const Meeting& mt = meetings[static_cast<size_t>(c)];
            return mt.a == s ? mt.ta : mt.tb;
        };
        // The intervals decide where they are apart; the exact comparison
        // where they overlap.
        auto order3 = [&](int p, int q) {
            const Along &x = where(p), &y = where(q);
            if (x.hi < y.lo) return -1;
            if (y.hi < x.lo) return 1;
            return compareAlong(g, s, meetings[static_cast<size_t>(p)], meetings[static_cast<size_t>(q)]);
        };
        std::sort(list.begin(), list.end(), [&](int p, int q) { return order3(p, q) < 0; });
        for (size_t k = 0; k + 1 < list.size(); ++k)
            if (order3(list[k], list[k + 1]) == 0) {
                const Meeting &p = meetings[static_cast<size_t>(list[k])], &q = meetings[static_cast<size_t>(list[k + 1])];
                std::vector<int> segs{p.a, p.b, q.a, q.b};
                std::sort(segs.begin(), segs.end());
                segs.erase(std::unique(segs.begin(), segs.end()), segs.end());
                const Vec A = g.at(g.startOf(s)), B = g.at(g.endOf(s));
                const double t = where(list[k]).mid;
                g.add(ProblemKind::TriplePoint, {}, segs, {A.x + t * (B.x - A.x), A.y + t * (B.y - A.y)});
            }
    }
    if (!g.problems.empty()) {
        g.sortProblems();
        result.problems = std::move(g.problems);
        return result;
    }

    // Number the crossings as first met from point 0.
    std::vector<int> labelOf(meetings.size(), 0);
    int next = 0;
    std::vector<std::pair<int, int>> rawPasses;  // (meeting, segment)
    for (int s = 0; s < g.m; ++s)
        for (const int c : along[static_cast<size_t>(s)]) {
            if (labelOf[static_cast<size_t>(c)] == 0) labelOf[static_cast<size_t>(c)] = ++next;
            rawPasses.push_back({c, s});
        }
    result.crossings.resize(meetings.size());
    for (size_t c = 0; c < meetings.size(); ++c) {
        const Meeting& mt = meetings[c];
        Crossing& x = result.crossings[static_cast<size_t>(labelOf[c] - 1)];
        x.label = labelOf[c];
        x.first = mt.a;
        x.second = mt.b;
        x.alongFirst = mt.ta.mid;
        x.alongSecond = mt.tb.mid;
        const Vec A = g.at(g.startOf(mt.a)), B = g.at(g.endOf(mt.a));
        x.at = {A.x + x.alongFirst * (B.x - A.x), A.y + x.alongFirst * (B.y - A.y)};
    }
    for (const auto& [c, s] : rawPasses) {
        const int index = labelOf[static_cast<size_t>(c)] - 1;
        result.passes.push_back({index, s, s == result.crossings[static_cast<size_t>(index)].first});
    }
    std::unordered_map<std::int64_t, int> byPair;
    for (size_t c = 0; c < result.crossings.size(); ++c)
        byPair[static_cast<std::int64_t>(result.crossings[c].first) * 4294967296LL + result.crossings[c].second] =
            static_cast<int>(c);
    for (const OverEntry& e : over) {
        const auto found = byPair.find(static_cast<std::int64_t>(std::min(e.i, e.j)) * 4294967296LL + std::max(e.i, e.j));
        if (found == byPair.end()) continue;
        const int c = found->second;
        Crossing& x = result.crossings[static_cast<size_t>(c)];
        if (e.top == x.first) x.weave = Weave::FirstOver;
        else if (e.top == x.second) x.weave = Weave::SecondOver;
    }
    return result;
}

}  // namespace

Tracing trace(const std::vector<Vec>& points, const std::vector<OverEntry>& over, bool closed) {
    Builder g(points, closed);
    g.n = static_cast<int>(points.size());
    for (int k = 0; k < g.n; ++k) {
        const Vec p = points[static_cast<size_t>(k)];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::abs(p.x) > kMaxCoordinate ||
            std::abs(p.y) > kMaxCoordinate) {
            g.add(ProblemKind::BadCoordinate, {k}, {}, {});
            Tracing result;
            result.problems = std::move(g.problems);
            return result;
        }
    }
    return traceWith(g, over);
}

std::optional<double> readCoordinate(std::string_view text) {
    const std::optional<Decimal> d = readDecimal(text);
    if (!d) return std::nullopt;
    return nearestDouble(*d, text);
}

Tracing traceWritten(const std::vector<WrittenPoint>& points, const std::vector<OverEntry>& over, bool closed) {
    std::vector<Vec> nearest(points.size());
    std::vector<Decimal> decimals;
    decimals.reserve(2 * points.size());
    for (size_t k = 0; k < points.size(); ++k) {
        std::optional<double> xy[2];
        const std::string* texts[2] = {&points[k].x, &points[k].y};
        for (int axis = 0; axis < 2; ++axis) {
            std::optional<Decimal> d = readDecimal(*texts[axis]);
            auto refuse = [&](std::string reason) {
                Builder g(nearest, closed);
                g.add(ProblemKind::BadCoordinate, {static_cast<int>(k)}, {}, {}, std::move(reason));
                Tracing result;
                result.problems = std::move(g.problems);
                return result;
            };
            if (d && withinRange(*d) && d->places() > kMaxDecimals)
                return refuse("point " + std::to_string(k) + " has a coordinate with more than " +
                              std::to_string(kMaxDecimals) + " decimal places");
            if (d && withinRange(*d)) xy[axis] = nearestDouble(*d, *texts[axis]);
            if (!xy[axis]) return refuse({});
            decimals.push_back(std::move(*d));
        }
        nearest[k] = {*xy[0], *xy[1]};
    }
    Builder g(nearest, closed);
    g.n = static_cast<int>(points.size());
    g.written = true;
    g.whole.make(std::move(decimals));
    return traceWith(g, over);
}

int Tracing::crossingOf(int a, int b) const {
    if (a > b) std::swap(a, b);
    for (size_t c = 0; c < crossings.size(); ++c)
        if (crossings[c].first == a && crossings[c].second == b) return static_cast<int>(c);
    return -1;
}

std::string Tracing::sequence() const {
    std::string s;
    for (const Pass& p : passes) {
        const Crossing& c = crossings[static_cast<size_t>(p.crossing)];
        if (!s.empty()) s += ' ';
        if (c.weave == Weave::Unknown) s += '?';
        else if ((c.weave == Weave::FirstOver) != p.firstPass) s += '-';
        s += std::to_string(c.label);
    }
    return s;
}

std::vector<int> Tracing::terms() const {
    std::vector<int> t;
    for (const Pass& p : passes) {
        const Crossing& c = crossings[static_cast<size_t>(p.crossing)];
        const bool over = (c.weave == Weave::FirstOver) == p.firstPass;
        t.push_back(over ? c.label : -c.label);
    }
    return t;
}

bool Tracing::allKnown() const { return unknownCount() == 0; }

int Tracing::unknownCount() const {
    return static_cast<int>(std::count_if(crossings.begin(), crossings.end(),
                                          [](const Crossing& c) { return c.weave == Weave::Unknown; }));
}

std::optional<std::string> checkOver(const Tracing& t, const std::vector<OverEntry>& over) {
    std::unordered_map<std::int64_t, size_t> seen;
    for (size_t k = 0; k < over.size(); ++k) {
        const OverEntry& e = over[k];
        const std::string what = "over entry " + std::to_string(k) + " [" + std::to_string(e.i) + ", " +
                                 std::to_string(e.j) + ", " + std::to_string(e.top) + "]";
        if (e.i >= e.j) return what + ": the first segment must be the smaller";
        if (e.top != e.i && e.top != e.j) return what + ": the segment on top must be " + std::to_string(e.i) +
                                                 " or " + std::to_string(e.j);
        if (t.crossingOf(e.i, e.j) < 0)
            return what + " names no crossing: segments " + std::to_string(e.i) + " and " + std::to_string(e.j) +
                   " do not cross";
        const std::int64_t key = static_cast<std::int64_t>(e.i) * 4294967296LL + e.j;
        if (auto [it, fresh] = seen.emplace(key, k); !fresh)
            return what + " names the crossing of segments " + std::to_string(e.i) + " and " + std::to_string(e.j) +
                   " again (first in over entry " + std::to_string(it->second) + ")";
    }
    return std::nullopt;
}

int countCrossings(const std::vector<Vec>& points) {
    const Tracing t = trace(points, {}, true);
    return t.problems.empty() ? static_cast<int>(t.crossings.size()) : -1;
}

std::vector<Vec> thin(const std::vector<Vec>& stroke, double tolerance) {
    if (stroke.size() <= 2) return stroke;
    std::vector<bool> keep(stroke.size(), false);
    keep.front() = keep.back() = true;
    std::vector<std::pair<size_t, size_t>> todo{{0, stroke.size() - 1}};
    while (!todo.empty()) {
        const auto [from, to] = todo.back();
        todo.pop_back();
        const Vec a = stroke[from], b = stroke[to];
        const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
        double worst = -1;
        size_t at = from;
        for (size_t k = from + 1; k < to; ++k) {
            const Vec p = stroke[k];
            const double d = len > 0 ? std::abs(dx * (p.y - a.y) - dy * (p.x - a.x)) / len : std::hypot(p.x - a.x, p.y - a.y);
            if (d > worst) {
                worst = d;
                at = k;
            }
        }
        if (worst > tolerance) {
            keep[at] = true;
            todo.push_back({from, at});
            todo.push_back({at, to});
        }
    }
    std::vector<Vec> out;
    for (size_t k = 0; k < stroke.size(); ++k)
        if (keep[k]) out.push_back(stroke[k]);
    return out;
}

}  // namespace cw::tracing
