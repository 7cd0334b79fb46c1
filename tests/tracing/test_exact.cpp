// Tracings read at the values their files write. The small figures, moved and
// shrunk by maps exact on decimals, keep their sequences and their refusals;
// curves written with five decimals, their points much closer together than
// the figure is large, read as an independent count on whole numbers reads
// them; and digits beyond a double's precision still decide.
#include "tracing/tracing_file.h"

#include "tests/tracing/geometry_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <numbers>
#include <random>
#include <tuple>

namespace cw::tracing {
namespace {

__extension__ typedef __int128 Wide;

// n / 10^places, written out in full.
std::string decimalText(Wide n, int places) {
    const bool negative = n < 0;
    if (negative) n = -n;
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(n % 10)));
        n /= 10;
    } while (n > 0);
    if (places > 0) {
        if (digits.size() <= static_cast<size_t>(places)) digits.insert(0, static_cast<size_t>(places) + 1 - digits.size(), '0');
        digits.insert(digits.size() - static_cast<size_t>(places), ".");
    }
    return (negative ? "-" : "") + digits;
}

// The three ways a written tracing is read: the texts exactly, the doubles
// they read as, and a file holding them. Each gives the sequence or the
// first problem's reason.
struct Readings {
    Tracing written;
    Tracing doubles;
    Outcome file;
};
Readings readAllWays(const std::vector<WrittenPoint>& texts, const std::vector<OverEntry>& over) {
    TracingFile f;
    for (const WrittenPoint& w : texts) f.points.push_back({*readCoordinate(w.x), *readCoordinate(w.y)});
    f.written = texts;
    f.over = over;
    const ReadResult r = parseTracing(formatTracing(f));
    Readings out{traceWritten(texts, over), trace(f.points, over), {}};
    out.file = r.ok ? traceFile(r.file) : Outcome{false, {}, r.error};
    return out;
}

// x -> (offset + x * step) / 10^places: exact on decimals, and it keeps the
// sign of every orientation, so a figure keeps its sequence and problems.
struct DecimalMap {
    const char* name;
    std::int64_t offset;  // in units of 10^-places, times kOffsetScale
    std::int64_t offsetScale;
    std::int64_t step;
    int places;
    bool fitsDoubles;  // at most 15 significant digits: the doubles read the same
};

const std::vector<DecimalMap> kMaps = {
    {"same", 0, 1, 1, 0, true},
    {"tenthsShifted", 3, 1, 1, 1, true},                          // 0.3 + 0.1 x
    {"fiveDecimals", 314159, 1, 1, 5, true},                      // 3.14159 + 0.00001 x
    {"turnedHalfWay", -7, 1, -3, 2, true},                        // -0.07 - 0.03 x
    {"twentyDecimals", 123456789, 1000000000000, 1, 20, false},  // 1.23456789 + 1e-20 x
};

// The table's coordinates have at most three decimals.
std::vector<WrittenPoint> mapped(const std::vector<Vec>& points, const DecimalMap& map) {
    std::vector<WrittenPoint> out;
    auto one = [&](double v) {
        const auto thousandths = static_cast<std::int64_t>(std::llround(v * 1000));
        EXPECT_EQ(static_cast<double>(thousandths) / 1000, v);
        return decimalText(static_cast<Wide>(map.offset) * map.offsetScale * 1000 + static_cast<Wide>(thousandths) * map.step,
                           map.places + 3);
    };
    for (const Vec& p : points) out.push_back({one(p.x), one(p.y)});
    return out;
}

std::string mapName(const DecimalMap& m) { return m.name; }

class MappedSequences : public ::testing::TestWithParam<std::tuple<SequenceCase, DecimalMap>> {};

TEST_P(MappedSequences, ReadAsBefore) {
    const auto& [c, map] = GetParam();
    const Readings r = readAllWays(mapped(c.points, map), c.over);
    ASSERT_TRUE(r.written.problems.empty()) << r.written.problems.front().reason;
    EXPECT_EQ(r.written.sequence(), c.sequence);
    EXPECT_EQ(r.file.error, "");
    EXPECT_EQ(r.file.sequence, c.sequence);
    if (map.fitsDoubles) {
        ASSERT_TRUE(r.doubles.problems.empty()) << r.doubles.problems.front().reason;
        EXPECT_EQ(r.doubles.sequence(), c.sequence);
    }
}

INSTANTIATE_TEST_SUITE_P(Decimals, MappedSequences, ::testing::Combine(::testing::ValuesIn(kSequenceCases), ::testing::ValuesIn(kMaps)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + mapName(std::get<1>(info.param));
                         });

class MappedProblems : public ::testing::TestWithParam<std::tuple<ProblemCase, DecimalMap>> {};

TEST_P(MappedProblems, AreRefusedAsBefore) {
    const auto& [c, map] = GetParam();
    const Readings r = readAllWays(mapped(c.points, map), {});
    std::vector<const Tracing*> readings{&r.written};
    if (map.fitsDoubles) readings.push_back(&r.doubles);
    for (const Tracing* t : readings) {
        ASSERT_FALSE(t->problems.empty());
        const Problem& p = t->problems.front();
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.points, c.pointIndices);
        EXPECT_EQ(p.segments, c.segmentIndices);
        EXPECT_EQ(p.reason, c.reason);
        EXPECT_TRUE(t->crossings.empty());
    }
    EXPECT_FALSE(r.file.ok);
    EXPECT_EQ(r.file.error, c.reason);
}

INSTANTIATE_TEST_SUITE_P(Decimals, MappedProblems,
                         ::testing::Combine(::testing::ValuesIn(kPlaneProblemCases), ::testing::ValuesIn(kMaps)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + mapName(std::get<1>(info.param));
                         });

// An independent reading on whole numbers (the coordinates times 10^5): every
// pair of segments tested, no grid, no filter. Any place that is not a proper
// crossing makes the figure degenerate.
struct WholeReading {
    bool degenerate = false;
    std::vector<std::pair<int, int>> crossings;  // segment pairs, in label order
    std::string sequence;
};

using WholePoint = std::array<std::int64_t, 2>;

WholeReading readWhole(const std::vector<WholePoint>& p, const std::map<std::pair<int, int>, int>& tops) {
    WholeReading out;
    const int n = static_cast<int>(p.size());
    auto orient = [&](int a, int b, int c) {
        const std::int64_t v = (p[b][0] - p[a][0]) * (p[c][1] - p[a][1]) - (p[b][1] - p[a][1]) * (p[c][0] - p[a][0]);
        return (v > 0) - (v < 0);
    };
    auto between = [&](int q, int a, int b) {
        for (int axis = 0; axis < 2; ++axis)
            if (p[q][axis] < std::min(p[a][axis], p[b][axis]) || p[q][axis] > std::max(p[a][axis], p[b][axis])) return false;
        return true;
    };
    std::vector<WholePoint> sorted = p;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) out.degenerate = true;
    for (int s = 0; s < n; ++s) {
        const int a = s, b = (s + 1) % n, c = (s + 2) % n;
        const std::int64_t dot = (p[b][0] - p[a][0]) * (p[c][0] - p[b][0]) + (p[b][1] - p[a][1]) * (p[c][1] - p[b][1]);
        if (orient(a, b, c) == 0 && dot < 0) out.degenerate = true;
    }
    // Where along segment s a crossing lies: num / den, den > 0.
    struct At {
        std::int64_t num, den;
        int other;
    };
    std::vector<std::vector<At>> along(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        for (int j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;
            const int A = i, B = (i + 1) % n, C = j, D = (j + 1) % n;
            const int o1 = orient(A, B, C), o2 = orient(A, B, D), o3 = orient(C, D, A), o4 = orient(C, D, B);
            if (o1 * o2 < 0 && o3 * o4 < 0) {
                auto area = [&](int a, int b, int c) {
                    return (p[b][0] - p[a][0]) * (p[c][1] - p[a][1]) - (p[b][1] - p[a][1]) * (p[c][0] - p[a][0]);
                };
                const std::int64_t a3 = area(C, D, A), a4 = area(C, D, B), a1 = area(A, B, C), a2 = area(A, B, D);
                along[static_cast<size_t>(i)].push_back(a3 - a4 > 0 ? At{a3, a3 - a4, j} : At{-a3, a4 - a3, j});
                along[static_cast<size_t>(j)].push_back(a1 - a2 > 0 ? At{a1, a1 - a2, i} : At{-a1, a2 - a1, i});
            } else if ((o1 == 0 && between(C, A, B)) || (o2 == 0 && between(D, A, B)) || (o3 == 0 && between(A, C, D)) ||
                       (o4 == 0 && between(B, C, D))) {
                out.degenerate = true;
            }
        }
    auto before = [](const At& x, const At& y) {
        return static_cast<Wide>(x.num) * y.den < static_cast<Wide>(y.num) * x.den;
    };
    std::map<std::pair<int, int>, int> label;
    std::vector<std::string> terms;
    for (int s = 0; s < n; ++s) {
        auto& list = along[static_cast<size_t>(s)];
        std::sort(list.begin(), list.end(), before);
        for (size_t k = 0; k + 1 < list.size(); ++k)
            if (!before(list[k], list[k + 1])) out.degenerate = true;
        for (const At& x : list) {
            const std::pair<int, int> key{std::min(s, x.other), std::max(s, x.other)};
            const auto [it, fresh] = label.emplace(key, static_cast<int>(label.size()) + 1);
            if (fresh) out.crossings.push_back(key);
            const auto top = tops.find(key);
            const std::string prefix = top == tops.end() ? "?" : top->second == s ? "" : "-";
            terms.push_back(prefix + std::to_string(it->second));
        }
    }
    for (const std::string& t : terms) out.sequence += (out.sequence.empty() ? "" : " ") + t;
    return out;
}

// A closed curve in a square of half-width `size`, written with five
// decimals: a Lissajous figure, or a random smooth loop of a few waves.
struct CurveCase {
    const char* name;
    bool lissajous;
    int a, b;  // the frequencies, or the number of waves and a seed
    double size;
    int points;
};

std::vector<WholePoint> curve(const CurveCase& c) {
    std::vector<WholePoint> out;
    std::mt19937 rng(static_cast<unsigned>(c.b));
    std::uniform_real_distribution<double> coefficient(-1, 1);
    std::vector<std::array<double, 4>> waves(static_cast<size_t>(c.lissajous ? 0 : c.a));
    for (auto& w : waves)
        for (double& v : w) v = coefficient(rng);
    for (int k = 0; k < c.points; ++k) {
        const double t = 2 * std::numbers::pi * k / c.points;
        double x = 0, y = 0;
        if (c.lissajous) {
            x = std::sin(c.a * t + 0.4);
            y = std::sin(c.b * t);
        } else {
            for (size_t w = 0; w < waves.size(); ++w) {
                const double f = static_cast<double>(w + 1), damp = 1 / f;
                x += damp * (waves[w][0] * std::cos(f * t) + waves[w][1] * std::sin(f * t));
                y += damp * (waves[w][2] * std::cos(f * t) + waves[w][3] * std::sin(f * t));
            }
            x /= 2.5;
            y /= 2.5;
        }
        out.push_back({std::llround(std::clamp(x, -1.0, 1.0) * c.size * 1e5), std::llround(std::clamp(y, -1.0, 1.0) * c.size * 1e5)});
    }
    return out;
}

const std::vector<CurveCase> kCurves = {
    {"lissajous3x2", true, 3, 2, 10, 400},         {"lissajous5x4", true, 5, 4, 10, 2000},
    {"lissajous9x8", true, 9, 8, 10, 2000},        {"lissajous11x10", true, 11, 10, 3, 2500},
    {"lissajous7x6Small", true, 7, 6, 0.5, 1500},  {"lissajous13x12Tiny", true, 13, 12, 0.05, 1200},
    {"lissajous4x3Dense", true, 4, 3, 1, 3000},    {"waves6a", false, 6, 1, 10, 800},
    {"waves6b", false, 6, 2, 2, 1500},             {"waves9a", false, 9, 3, 10, 2000},
    {"waves9b", false, 9, 4, 0.3, 1800},           {"waves12a", false, 12, 5, 1, 2500},
    {"waves12b", false, 12, 6, 10, 1200},          {"waves15a", false, 15, 7, 0.1, 2000},
    {"waves15b", false, 15, 8, 4, 2200},           {"waves20a", false, 20, 9, 10, 2500},
    {"waves20b", false, 20, 10, 0.02, 900},        {"waves8Coarse", false, 8, 11, 0.01, 600},
};

TEST(WrittenCurves, ReadAsEveryPairOnWholeNumbersReads) {
    int accepted = 0, acceptedFine = 0, refused = 0;
    for (const CurveCase& c : kCurves) {
        SCOPED_TRACE(c.name);
        const std::vector<WholePoint> whole = curve(c);
        std::vector<WrittenPoint> texts;
        for (const WholePoint& p : whole) texts.push_back({decimalText(p[0], 5), decimalText(p[1], 5)});
        // The weaves: chosen from the pairs the independent reading finds.
        const WholeReading unknown = readWhole(whole, {});
        std::map<std::pair<int, int>, int> tops;
        std::vector<OverEntry> over;
        for (const auto& [i, j] : unknown.crossings) {
            const int top = (i + j) % 3 == 0 ? i : j;
            tops[{i, j}] = top;
            over.push_back({i, j, top});
        }
        const WholeReading expected = readWhole(whole, tops);
        const Readings r = readAllWays(texts, over);
        if (expected.degenerate) {
            ++refused;
            EXPECT_FALSE(r.written.problems.empty());
            EXPECT_FALSE(r.doubles.problems.empty());
            EXPECT_FALSE(r.file.ok);
            continue;
        }
        ++accepted;
        for (const Tracing* t : {&r.written, &r.doubles}) {
            ASSERT_TRUE(t->problems.empty()) << t->problems.front().reason;
            EXPECT_EQ(t->crossings.size(), expected.crossings.size());
            EXPECT_EQ(t->sequence(), expected.sequence);
            EXPECT_EQ(checkOver(*t, over), std::nullopt);
        }
        EXPECT_EQ(r.file.error, "");
        EXPECT_EQ(r.file.sequence, expected.sequence);
        // Neighbouring points closer than a sixty-fourth of a unit.
        std::int64_t closest = std::numeric_limits<std::int64_t>::max();
        for (size_t k = 0; k < whole.size(); ++k) {
            const WholePoint &p = whole[k], &q = whole[(k + 1) % whole.size()];
            closest = std::min<std::int64_t>(closest, std::max(std::llabs(p[0] - q[0]), std::llabs(p[1] - q[1])));
        }
        if (closest * 64 < 100000) ++acceptedFine;
    }
    // The table holds both kinds, and many fine curves read whole.
    EXPECT_GE(accepted, 12);
    EXPECT_GE(acceptedFine, 8);
}

// Two points whose texts differ: the same number written twice, or numbers
// apart only beyond a double's precision. The figure is two V shapes, tip to
// tip: the same place when the tips are one, two crossings when the left tip
// reaches past the right one, none when it stops short.
struct TipCase {
    const char* name;
    std::string right;  // the x of the right V's tip, point 2
    std::string left;   // the x of the left V's tip, point 5
    std::string sequenceOrReason;
};

class TextsBeyondDoubles : public ::testing::TestWithParam<TipCase> {};

TEST_P(TextsBeyondDoubles, DecideAsWritten) {
    const TipCase& c = GetParam();
    const std::vector<WrittenPoint> texts = {{"0", "0"},   {"0.2", "0"}, {c.right, "0.1"},
                                             {"0.2", "0.2"}, {"0", "0.2"}, {c.left, "0.1"}};
    const Readings r = readAllWays(texts, {});
    const std::string got = r.written.problems.empty() ? r.written.sequence() : r.written.problems.front().reason;
    EXPECT_EQ(got, c.sequenceOrReason);
    EXPECT_EQ(r.file.ok ? r.file.sequence : r.file.error, c.sequenceOrReason);
}

INSTANTIATE_TEST_SUITE_P(
    Tips, TextsBeyondDoubles,
    ::testing::Values(TipCase{"trailingZeros", "0.1", "0.10000", "points 2 and 5 are at the same place"},
                      TipCase{"exponent", "0.1", "1e-1", "points 2 and 5 are at the same place"},
                      TipCase{"exponentAndZeros", "100E-3", "0.0001e+3", "points 2 and 5 are at the same place"},
                      TipCase{"twentiethDigitPast", "0.1", "0.10000000000000000001", "?1 ?2 ?2 ?1"},
                      TipCase{"twentiethDigitShort", "0.1", "0.09999999999999999999", ""},
                      TipCase{"fortiethDigitPast", "0.1000000000000000000000000000000000000001",
                              "0.1000000000000000000000000000000000000002", "?1 ?2 ?2 ?1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WrittenCoordinates, BadOnesAreNamed) {
    struct Case {
        std::string text;
        std::string reason;  // empty: taken
    };
    const std::vector<Case> cases = {
        {"1e-401", "point 2 has a coordinate with more than 400 decimal places"},
        {"0.5e-400", "point 2 has a coordinate with more than 400 decimal places"},
        {"1e-400", ""},
        {"1000000.0000000000000000001", "point 2 has a coordinate that is not a number between -1000000 and 1000000"},
        {"1e7", "point 2 has a coordinate that is not a number between -1000000 and 1000000"},
        {"1e999999999999", "point 2 has a coordinate that is not a number between -1000000 and 1000000"},
        {"1000000", ""},
        {"0.10e7", ""},
        {"1.", "point 2 has a coordinate that is not a number between -1000000 and 1000000"},
        {"+1", "point 2 has a coordinate that is not a number between -1000000 and 1000000"},
        {"", "point 2 has a coordinate that is not a number between -1000000 and 1000000"},
        {"0x10", "point 2 has a coordinate that is not a number between -1000000 and 1000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Tracing t = traceWritten({{"0", "0"}, {"-1", "0"}, {"0.5", c.text}}, {});
        if (c.reason.empty()) {
            EXPECT_TRUE(t.problems.empty());
        } else {
            ASSERT_EQ(t.problems.size(), 1u);
            EXPECT_EQ(t.problems[0].kind, ProblemKind::BadCoordinate);
            EXPECT_EQ(t.problems[0].reason, c.reason);
        }
    }
}

TEST(WrittenCoordinates, FollowThePointsOnlyWhileTheyMatch) {
    // Read from a file, the texts are traced and written back as they are.
    const std::string text = "{\"format\": \"cradlewise-tracing\", \"version\": 1, \"points\": "
                             "[[0, 0], [0.2, 0], [0.1, 0.1], [0.2, 0.2], [0, 0.2], [0.10000000000000000001, 0.1]]}";
    ReadResult r = parseTracing(text);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(traceFile(r.file).sequence, "?1 ?2 ?2 ?1");
    EXPECT_NE(formatTracing(r.file).find("[0.10000000000000000001, 0.1]"), std::string::npos);
    // The points' doubles alone put both tips at one place.
    TracingFile doubles = r.file;
    doubles.written.clear();
    EXPECT_EQ(traceFile(doubles).error, "points 2 and 5 are at the same place");
    // A point moved after reading: its doubles are traced, and written.
    r.file.points[5].x = 0.05;
    EXPECT_EQ(traceFile(r.file).sequence, "");
    EXPECT_EQ(formatTracing(r.file).find("0.10000000000000000001"), std::string::npos);
}

}  // namespace
}  // namespace cw::tracing
