// cradlewise-cli autotrace run as a program, on pictures drawn here with
// OpenCV: a closed string written as a tracing file that `trace` reads back
// to the figure drawn, the picture named beside it, a rectangle of the
// picture; the refusals (exit status 1, one line on stderr, nothing
// written) and the usage errors (exit status 2).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out, err;
};

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A scratch folder, removed at the end.
struct Scratch {
    fs::path dir;
    Scratch() {
        char name[] = "/tmp/cw-autotrace-XXXXXX";
        dir = ::mkdtemp(name);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// Runs cradlewise-cli with `args` in the folder `cwd`, its output and
// errors caught in files there.
Outcome run(const std::vector<std::string>& args, const fs::path& cwd) {
    const fs::path outFile = cwd / ".out", errFile = cwd / ".err";
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0) ::_exit(126);
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::vector<std::string> own(args);
        std::string program = CRADLEWISE_CLI_PROGRAM;
        std::vector<char*> argv{program.data()};
        for (std::string& a : own) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    Outcome r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = slurp(outFile);
    r.err = slurp(errFile);
    fs::remove(outFile);
    fs::remove(errFile);
    return r;
}

int lines(const std::string& text) {
    int n = 0;
    for (const char c : text) n += c == '\n';
    return n;
}

using Curve = std::function<cv::Point2d(double)>;

Curve figureEight(double cx, double cy, double rx, double ry) {
    return [=](double t) {
        const double a = 2 * std::numbers::pi * t;
        return cv::Point2d(cx + rx * std::sin(a), cy + ry * std::sin(2 * a));
    };
}

Curve trefoil(double cx, double cy, double r) {
    return [=](double t) {
        const double a = 2 * std::numbers::pi * t;
        const double radius = r * (1.6 + std::cos(3 * a)) / 2.6;
        return cv::Point2d(cx + radius * std::cos(2 * a), cy + radius * std::sin(2 * a));
    };
}

Curve openArc(double cx, double cy, double r) {
    return [=](double t) {
        const double a = 0.4 + (2 * std::numbers::pi - 0.8) * t;
        return cv::Point2d(cx + r * std::cos(a), cy + r * std::sin(a));
    };
}

// Draws `curve` as a thick dark string on `image` (grey, white ground).
void draw(cv::Mat& image, const Curve& curve, bool closed) {
    constexpr int kSteps = 1200, kShift = 4;
    std::vector<cv::Point> points;
    for (int k = 0; k <= kSteps; ++k) {
        const cv::Point2d p = curve(double(k) / kSteps);
        points.emplace_back(int(std::lround(p.x * (1 << kShift))), int(std::lround(p.y * (1 << kShift))));
    }
    cv::polylines(image, std::vector<std::vector<cv::Point>>{points}, closed, cv::Scalar(20), 7, cv::LINE_AA, kShift);
}

cv::Mat blank(int width, int height) { return cv::Mat(height, width, CV_8UC1, cv::Scalar(255)); }

fs::path save(const cv::Mat& image, const fs::path& path) {
    EXPECT_TRUE(cv::imwrite(path.string(), image));
    return path;
}

// The figure read back from a tracing file by `trace`.
std::string traced(const fs::path& file, const fs::path& cwd) {
    const Outcome o = run({"trace", file.string()}, cwd);
    EXPECT_EQ(o.status, 0) << o.err;
    return o.out;
}

}  // namespace

// A closed string: written to -o FILE, named relative to the file's folder,
// and read back by trace to the figure drawn; to standard output, the
// picture named as given.
TEST(CliAutotrace, FoundStringReadsBackThroughTrace) {
    struct Case {
        const char* name;
        Curve curve;
        const char* sequence;
    };
    const Case cases[] = {{"figure eight", figureEight(300, 200, 220, 120), "?1 ?1\n"},
                          {"trefoil", trefoil(300, 210, 190), "?1 ?2 ?3 ?1 ?2 ?3\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch s;
        cv::Mat image = blank(600, 420);
        draw(image, c.curve, true);
        save(image, s.dir / "pic.png");
        fs::create_directory(s.dir / "out");

        const Outcome o = run({"autotrace", "pic.png", "-o", "out/f.json"}, s.dir);
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.out, "");
        const std::string file = slurp(s.dir / "out/f.json");
        EXPECT_NE(file.find("\"image\": \"../pic.png\""), std::string::npos) << file;
        EXPECT_EQ(traced("out/f.json", s.dir), c.sequence);

        const Outcome shown = run({"autotrace", (s.dir / "pic.png").string()}, s.dir / "out");
        ASSERT_EQ(shown.status, 0) << shown.err;
        EXPECT_NE(shown.out.find("\"image\": \"" + (s.dir / "pic.png").string() + "\""), std::string::npos);
        std::ofstream(s.dir / "stdout.json") << shown.out;
        EXPECT_EQ(traced("stdout.json", s.dir), c.sequence);
    }
}

// Beside an open string the whole picture is refused; the rectangle round
// the closed string finds it.
TEST(CliAutotrace, RegionFindsTheStringInside) {
    Scratch s;
    cv::Mat image = blank(760, 400);
    draw(image, figureEight(200, 200, 150, 90), true);
    draw(image, openArc(590, 200, 110), false);
    save(image, s.dir / "two.png");
    EXPECT_EQ(run({"autotrace", "two.png", "-o", "f.json"}, s.dir).status, 1);
    EXPECT_FALSE(fs::exists(s.dir / "f.json"));
    const Outcome o = run({"autotrace", "--region", "20,60,370,280", "two.png", "-o", "f.json"}, s.dir);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(traced("f.json", s.dir), "?1 ?1\n");
}

// Each refusal: status 1, one line on stderr saying why, nothing written.
TEST(CliAutotrace, RefusalsAreOneLine) {
    Scratch s;
    cv::Mat arc = blank(600, 420);
    draw(arc, openArc(300, 200, 140), false);
    save(arc, s.dir / "arc.png");
    cv::Mat eight = blank(600, 420);
    draw(eight, figureEight(300, 200, 220, 120), true);
    save(eight, s.dir / "eight.png");
    std::ofstream(s.dir / "notes.png") << "not a picture";

    struct Case {
        std::vector<std::string> args;
        std::string begins;      // the line's start
        std::string holds = "";  // and something it holds
    };
    const Case cases[] = {
        {{"missing.png"}, "cradlewise-cli autotrace: cannot read missing.png: "},
        {{"notes.png"}, "cradlewise-cli autotrace: cannot read notes.png: "},
        {{"arc.png"}, "cradlewise-cli autotrace: arc.png: no closed string: ", " at ("},
        {{"--region", "700,10,50,50", "eight.png"}, "cradlewise-cli autotrace: the region 700,10,50,50 lies outside the picture"},
        {{"--region", "0,500,50,50", "eight.png"}, "cradlewise-cli autotrace: the region 0,500,50,50 lies outside the picture"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"autotrace"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"-o", "f.json"});
        SCOPED_TRACE(args[1]);
        const Outcome o = run(args, s.dir);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(lines(o.err), 1) << o.err;
        EXPECT_EQ(o.err.rfind(c.begins, 0), 0u) << o.err;
        EXPECT_NE(o.err.find(c.holds), std::string::npos) << o.err;
        EXPECT_EQ(o.out, "");
        EXPECT_FALSE(fs::exists(s.dir / "f.json"));
    }
}

// The places of an open string are its two ends, in the picture's pixels.
TEST(CliAutotrace, RefusalNamesTheEnds) {
    Scratch s;
    cv::Mat arc = blank(600, 420);
    const Curve curve = openArc(300, 200, 140);
    draw(arc, curve, false);
    save(arc, s.dir / "arc.png");
    const Outcome o = run({"autotrace", "arc.png"}, s.dir);
    ASSERT_EQ(o.status, 1);
    for (const double end : {0.0, 1.0}) {
        const cv::Point2d e = curve(end);
        bool near = false;
        for (std::size_t at = o.err.find('('); at != std::string::npos; at = o.err.find('(', at + 1)) {
            int x = 0, y = 0;
            if (std::sscanf(o.err.c_str() + at, "(%d, %d)", &x, &y) == 2)
                near = near || std::hypot(x - e.x, y - e.y) < 30;
        }
        EXPECT_TRUE(near) << "no place near (" << e.x << ", " << e.y << ") in " << o.err;
    }
}

// Usage errors: status 2.
TEST(CliAutotrace, UsageErrors) {
    Scratch s;
    cv::Mat eight = blank(200, 200);
    save(eight, s.dir / "p.png");
    const std::vector<std::vector<std::string>> cases = {
        {"--region", "1,2,3", "p.png"},  {"--region", "a,b,c,d", "p.png"}, {"--region", "0,0,0,10", "p.png"},
        {"--region", "-1,0,5,5", "p.png"}, {"--region", "1,2,3,4,5", "p.png"}, {},
        {"p.png", "-o", ""},             {"--no-such-option", "p.png"}};
    for (const auto& c : cases) {
        std::vector<std::string> args{"autotrace"};
        args.insert(args.end(), c.begin(), c.end());
        const Outcome o = run(args, s.dir);
        EXPECT_EQ(o.status, 2) << o.err;
        EXPECT_NE(o.err, "");
        EXPECT_EQ(o.out, "");
    }
}
