// The tracing file: its form read strictly, written back the same, and the
// first problem of a file named with its indices.
#include "tracing/tracing_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>

namespace cw::tracing {
namespace {

TEST(TracingFile, ReadsEveryField) {
    const ReadResult r = parseTracing(
        "\xEF\xBB\xBF{\"format\": \"cradlewise-tracing\", \"version\": 1,\n"
        " \"image\": \"ph\\u00f6to \\ud83d\\ude00.jpg\",\n"
        " \"points\": [[0, -100], [260.5, 150], [-87, 5e1], [0, -300], [87, 50], [-260, 150]],\n"
        " \"over\": [[0, 3, 0], [1, 4, 4.0]], \"comment\": {\"ignored\": [true, false, null]}}");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.file.image, "ph\xC3\xB6to \xF0\x9F\x98\x80.jpg");
    ASSERT_EQ(r.file.points.size(), 6u);
    EXPECT_EQ(r.file.points[1], (Vec{260.5, 150}));
    // `5e1` reads as 50.
    EXPECT_EQ(r.file.points[2], (Vec{-87, 50}));
    // `4.0` counts as a whole number here; `0.5` is refused in the overFraction case.
    EXPECT_EQ(r.file.over, (std::vector<OverEntry>{{0, 3, 0}, {1, 4, 4}}));
    const Outcome o = traceFile(r.file);
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_EQ(o.sequence, "1 -2 ?3 -1 2 ?3");
}

TEST(TracingFile, TakesOtherStringsThatAreNotUtf8AndKeepsNumbersAsWritten) {
    // Keys and strings other than `"image"` may hold bytes that are not valid UTF-8, such as
    // `\xE9` and a lone `\xC3`; the last check in WritesToDiskAndBack refuses them in `"image"`.
    const ReadResult r = parseTracing(
        "{\"format\": \"cradlewise-tracing\", \"version\": 1, \"note\": \"caf\xE9\", \"\xFF\": [\"\xC3\"],\n"
        " \"points\": [[-0, 1e-400], [1E+2, 0.50], [2e400, 0]]}");
    ASSERT_TRUE(r.ok) << r.error;
    // `written` keeps each coordinate exactly as spelled: the sign of `-0`, an exponent that
    // underflows, the case of `E`, and the trailing zero of `0.50`.
    const std::vector<WrittenPoint> written = {{"-0", "1e-400"}, {"1E+2", "0.50"}, {"2e400", "0"}};
    ASSERT_EQ(r.file.written.size(), written.size());
    for (size_t k = 0; k < written.size(); ++k) {
        EXPECT_EQ(r.file.written[k].x, written[k].x);
        EXPECT_EQ(r.file.written[k].y, written[k].y);
    }
    // `1E+2` parses to 100 and `0.50` to 0.5; only `written` remembers their spelling.
    EXPECT_EQ(r.file.points[1], (Vec{100, 0.5}));
    EXPECT_TRUE(std::isinf(r.file.points[2].x));  // refused later, by the geometry
}

TEST(TracingFile, WritesWhatItReads) {
    TracingFile f;
    f.image = "a \"quoted\" \\ name\t.png";
    // `1e-7 * k` makes most values long decimals, so exact equality after the round trip depends
    // on the writer using a shortest form that reads back to the same double.
    for (int k = 0; k < 20; ++k) f.points.push_back({k * 0.1 + 1e-7 * k, -k * 3.25});
    f.over = {{0, 5, 5}, {2, 9, 2}};
    const ReadResult r = parseTracing(formatTracing(f));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.file.image, f.image);
    EXPECT_EQ(r.file.points, f.points);  // shortest round-trip form: exact
    EXPECT_EQ(r.file.over, f.over);
    // No image: no key.
    TracingFile plain;
    plain.points = {{0, 0}, {1, 0}, {0, 1}};
    // Three points is the fewest accepted (see tooFewPoints), so this minimal file must both omit
    // the key and still parse.
    EXPECT_EQ(formatTracing(plain).find("image"), std::string::npos);
    EXPECT_TRUE(parseTracing(formatTracing(plain)).ok);
}

TEST(TracingFile, WritesToDiskAndBack) {
    // A fixed name in the system temp directory; two runs at once would share it.
    const auto path = std::filesystem::temp_directory_path() / "cradlewise_tracing_file_test.json";
    TracingFile f;
    f.points = {{0, 0}, {2, 2}, {2, 0}, {0, 2}};
    f.over = {{0, 2, 2}};
    std::string error;
    ASSERT_TRUE(writeTracing(path.string(), f, error)) << error;
    const ReadResult r = readTracing(path.string());
    // The file is removed before any ASSERT, so a failed read cannot leave it behind.
    std::filesystem::remove(path);
    ASSERT_TRUE(r.ok) << r.error;
    // The square `(0,0) (2,2) (2,0) (0,2)` crosses once, between segments 0 and 2; the entry `[0,
    // 2, 2]` gives that crossing the sign traced as `-1 1`.
    EXPECT_EQ(traceFile(r.file).sequence, "-1 1");
    EXPECT_FALSE(writeTracing("/nonexistent-dir/x.json", f, error));
    // The text after the colon is the system's error message, so these expectations hold only
    // where the system words it this way and `/tmp` is a directory.
    EXPECT_EQ(readTracing("/nonexistent-dir/x.json").error, "cannot read the file: No such file or directory");
    EXPECT_EQ(readTracing("/tmp").error, "cannot read the file: Is a directory");
    EXPECT_EQ(parseTracing(std::string(R"({"format": "cradlewise-tracing", "version": 1, "image": "a)") + "\xff" +
                           R"(.png", "points": []})")
                  .error,
              "\"image\" is not UTF-8 text");
}

TEST(TracingFile, DamagedFilesGiveAnAnswerOrAReason) {
    // The same figure as ReadsEveryField with whole coordinates, written by `formatTracing`, so
    // every round starts from a valid file.
    const std::string good = formatTracing(
        {"p.png", {{0, -100}, {260, 150}, {-87, 50}, {0, -300}, {87, 50}, {-260, 150}}, {{0, 3, 0}, {1, 4, 4}}});
    // A fixed seed makes all 3000 rounds the same on every run.
    std::mt19937 rng(11);
    // Mostly JSON punctuation and number characters, so edits tend to give text that is almost
    // valid rather than obviously broken.
    const std::string alphabet = "{}[],:\"0123456789.-eE \\u\n";
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = good;
        // One to four edits per round.
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            const size_t at = rng() % text.size();
            switch (rng() % 3) {
            case 0: text[at] = alphabet[rng() % alphabet.size()]; break;
            // `erase` stops at the end of the text, so a count past it removes only what is left.
            case 1: text.erase(at, 1 + rng() % 8); break;
            default: text.insert(at, 1, alphabet[rng() % alphabet.size()]);
            }
            // Keeps the text non-empty so the next `rng() % text.size()` never divides by zero.
            if (text.empty()) text = "x";
        }
        const ReadResult r = parseTracing(text);
        if (!r.ok) {
            EXPECT_FALSE(r.error.empty());
            // Every refusal has a reason, on one line.
            EXPECT_EQ(r.error.find('\n'), std::string::npos);
            ++refused;
            continue;
        }
        const Outcome o = traceFile(r.file);
        // A traced outcome is ok exactly when its error is empty.
        EXPECT_NE(o.ok, !o.error.empty()) << text;
        if (!o.ok) ++refused;
    }
    // At least a third of the rounds must be refused, so the edits really damage the files.
    EXPECT_GT(refused, 1000);
}

// One refused file: `name` becomes the test's name suffix, `error` is the exact expected message.
struct BadCase {
    const char* name;
    std::string text;
    std::string error;
};

class BadFiles : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadFiles, NameTheirFirstProblem) {
    const BadCase& c = GetParam();
    const ReadResult r = parseTracing(c.text);
    std::string error = r.error;
    // If the text parses, the problem must come from tracing, and that error is compared instead.
    if (r.ok) {
        const Outcome o = traceFile(r.file);
        EXPECT_FALSE(o.ok);
        error = o.error;
    }
    EXPECT_EQ(error, c.error);
}

// HEAD is 47 characters, so a key after it starts at column 48. In the "trailing" case, `"points"`
// fills columns 48–55, `: []}` ends at 60, and the `x` lands at column 62.
#define HEAD "{\"format\": \"cradlewise-tracing\", \"version\": 1, "
// The three deep cases all stop at column 66, just after the 65th `[`, whatever comes next. The
// zero byte in "zeroByteAfter" survives only because that string is built from a count, and the
// parser reports it at column 61 rather than ending there. A byte order mark counts as three
// columns, so "onlyByteOrderMark" ends at column 4. The lambda names each case for gtest, so every
// name must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, BadFiles,
    ::testing::Values(
        BadCase{"empty", "", "bad JSON at line 1, column 1: unexpected end of text"},
        BadCase{"truncated", HEAD "\"points\": [[0, 0],\n [1", "bad JSON at line 2, column 4: expected ',' or ']'"},
        BadCase{"trailing", HEAD "\"points\": []} x", "bad JSON at line 1, column 62: text after the end of the JSON value"},
        BadCase{"badNumber", HEAD "\"points\": [[01, 0]]}", "bad JSON at line 1, column 61: expected ',' or ']'"},
        BadCase{"badEscape", "{\"format\": \"a\\q\"}", "bad JSON at line 1, column 15: bad escape in a string"},
        BadCase{"loneSurrogate", "{\"image\": \"\\ud800x\"}", "bad JSON at line 1, column 18: a lone surrogate in a \\u escape"},
        BadCase{"duplicateKey", HEAD "\"version\": 1}", "bad JSON at line 1, column 57: the key \"version\" is given twice"},
        BadCase{"deep", std::string(100, '[') + std::string(100, ']'), "bad JSON at line 1, column 66: nested too deeply"},
        BadCase{"deepScalar", std::string(65, '[') + "1" + std::string(65, ']'), "bad JSON at line 1, column 66: nested too deeply"},
        BadCase{"deepEnd", std::string(65, '['), "bad JSON at line 1, column 66: nested too deeply"},
        BadCase{"zeroByteAfter", std::string(HEAD "\"points\": []}") + std::string(1, '\0') + "x",
                "bad JSON at line 1, column 61: text after the end of the JSON value"},
        BadCase{"secondByteOrderMark", "\xEF\xBB\xBF\xEF\xBB\xBF{}", "bad JSON at line 1, column 4: unexpected character"},
        BadCase{"onlyByteOrderMark", "\xEF\xBB\xBF", "bad JSON at line 1, column 4: unexpected end of text"},
        BadCase{"hugeAfterNumber", HEAD "\"points\": [[1-2e400, 0]]}", "bad JSON at line 1, column 61: expected ',' or ']'"},
        BadCase{"badFraction", HEAD "\"points\": [[0, 1.]]}", "bad JSON at line 1, column 65: bad number"},
        BadCase{"badLiteral", HEAD "\"points\": [[0, tru]]}", "bad JSON at line 1, column 63: unexpected character"},
        BadCase{"tab", HEAD "\"points\": [],\n \"note\": \"a\tb\"}", "bad JSON at line 2, column 12: a control character in a string"},
        BadCase{"cutEscape", HEAD "\"note\": \"\\u12", "bad JSON at line 1, column 61: unexpected end of text"},
        BadCase{"cutAfterBackslash", HEAD "\"note\": \"\\", "bad JSON at line 1, column 58: a string is not closed"},
        BadCase{"badEscapeAfterBadByte", HEAD "\"note\": \"caf\xE9\\q\"}", "bad JSON at line 1, column 62: bad escape in a string"},
        BadCase{"surrogateThenOther", HEAD "\"note\": \"\\ud800\\u0041\"}", "bad JSON at line 1, column 69: a lone surrogate in a \\u escape"},
        BadCase{"surrogateThenBackslash", HEAD "\"note\": \"\\ud800\\x\"}", "bad JSON at line 1, column 63: a lone surrogate in a \\u escape"},
        BadCase{"lowSurrogate", HEAD "\"note\": \"\\udc00\"}", "bad JSON at line 1, column 63: a lone surrogate in a \\u escape"},
        BadCase{"noColon", HEAD "\"note\" 1}", "bad JSON at line 1, column 55: expected ':'"},
        BadCase{"trailingComma", HEAD "\"points\": [],}", "bad JSON at line 1, column 61: expected a key in double quotes"},
        BadCase{"notObject", "[1, 2]", "the file is not a JSON object"},
        BadCase{"wrongFormat", "{\"format\": \"other\", \"version\": 1, \"points\": []}", "\"format\" is not \"cradlewise-tracing\""},
        BadCase{"noVersion", "{\"format\": \"cradlewise-tracing\", \"points\": []}", "\"version\" is missing or not a whole number"},
        BadCase{"laterVersion", "{\"format\": \"cradlewise-tracing\", \"version\": 2, \"points\": []}",
                "version 2 is not known (this program reads version 1)"},
        BadCase{"noPoints", HEAD "\"over\": []}", "\"points\" is missing or not an array"},
        BadCase{"imageNotString", HEAD "\"image\": 3, \"points\": []}", "\"image\" is not a string"},
        BadCase{"pointNotPair", HEAD "\"points\": [[0, 0], [1, 2, 3]]}", "point 1 is not a pair of numbers [x, y]"},
        BadCase{"pointText", HEAD "\"points\": [[0, 0], [1, 2], [\"3\", 4]]}", "point 2 is not a pair of numbers [x, y]"},
        BadCase{"overNotArray", HEAD "\"points\": [], \"over\": {}}", "\"over\" is not an array"},
        BadCase{"overFraction", HEAD "\"points\": [], \"over\": [[0, 2, 0.5]]}", "over entry 0 is not three whole numbers [i, j, k]"},
        BadCase{"tooFewPoints", HEAD "\"points\": [[0, 0], [1, 1]]}", "fewer than three points (2)"},
        BadCase{"hugeNumber", HEAD "\"points\": [[0, 0], [1, 1e400], [1, 0]]}",
                "point 1 has a coordinate that is not a number between -1000000 and 1000000"},
        BadCase{"overNamesNoCrossing", HEAD "\"points\": [[0, 0], [2, 2], [2, 0], [0, 2]], \"over\": [[0, 2, 0], [1, 3, 1]]}",
                "over entry 1 [1, 3, 1] names no crossing: segments 1 and 3 do not cross"},
        BadCase{"degenerate", HEAD "\"points\": [[0, 0], [4, 0], [4, 2], [2, 0], [1, 2]]}",
                "the string touches segment 0 at point 3 without crossing it"}),
    [](const auto& info) { return std::string(info.param.name); });
#undef HEAD

}  // namespace
}  // namespace cw::tracing
