// cradlewise-cli trace FILE: one line out, or one line naming the problem and
// exit status 1; 2 when it is called wrongly.
#include "tests/tracing/run_cli.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace cw::tracing {
namespace {

using testing::runCli;

// fileText is written to disk verbatim and status is the expected exit code. out is the exact
// stdout, trailing newline included. An empty err means stderr must stay empty.
struct CliCase {
    const char* name;
    std::string fileText;  // written to a file given as the argument
    int status;
    std::string out;
    std::string err;  // after "cradlewise-cli trace: FILE: "
};

class Cli : public ::testing::TestWithParam<CliCase> {};

TEST_P(Cli, PrintsTheSequenceOrTheFirstProblem) {
    const CliCase& c = GetParam();
    // Each case's name is part of its file name, so cases never write over each other's file.
    const auto path = std::filesystem::temp_directory_path() / (std::string("cradlewise_cli_case_") + c.name + ".json");
    {
        std::ofstream f(path, std::ios::binary);
        f << c.fileText;
    }
    const testing::CliRun run = runCli({"trace", path.string()});
    // The file is removed before the checks, so a failed expectation does not leave it behind.
    std::filesystem::remove(path);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    if (c.err.empty()) {
        EXPECT_EQ(run.err, "");
    } else {
        // stderr must be exactly the program prefix, the path, the message and one newline. The
        // count below shows the message itself has no line break.
        EXPECT_EQ(run.err, "cradlewise-cli trace: " + path.string() + ": " + c.err + "\n");
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
    }
}

// HEAD is the shared valid opening of a tracing file up to its points. Each case completes the
// object, and HEAD is undefined once the suite is declared.
#define HEAD "{\"format\": \"cradlewise-tracing\", \"version\": 1, "
// The test names come from CliCase::name, so names must be unique and usable as identifiers. A
// triangle with no crossings prints an empty line and exits 0, while a content problem exits 1.
INSTANTIATE_TEST_SUITE_P(
    Files, Cli,
    ::testing::Values(
        CliCase{"trefoil",
                HEAD "\"points\": [[0, -100], [260, 150], [-87, 50], [0, -300], [87, 50], [-260, 150]],"
                     " \"over\": [[0, 3, 0], [1, 4, 4], [2, 5, 2]]}",
                0, "1 -2 3 -1 2 -3\n", ""},
        CliCase{"unknown", HEAD "\"points\": [[0, 0], [2, 2], [2, 0], [0, 2]]}", 0, "?1 ?1\n", ""},
        CliCase{"plainLoop", HEAD "\"points\": [[0, 0], [2, 0], [1, 1.5]], \"over\": []}", 0, "\n", ""},
        CliCase{"badJson", "{\"format\": ", 1, "", "bad JSON at line 1, column 12: unexpected end of text"},
        CliCase{"tooFew", HEAD "\"points\": [[0, 0], [2, 2]]}", 1, "", "fewer than three points (2)"},
        CliCase{"noCrossing", HEAD "\"points\": [[0, 0], [2, 2], [2, 0], [0, 2]], \"over\": [[1, 3, 3]]}", 1, "",
                "over entry 0 [1, 3, 3] names no crossing: segments 1 and 3 do not cross"},
        CliCase{"threeStrands", HEAD "\"points\": [[-2, 0], [2, 0], [2, 2], [-2, -2], [0, -3], [0, 3]]}", 1, "",
                "three or more strands pass through one point (segments 0, 2 and 4)"}),
    [](const auto& info) { return std::string(info.param.name); });
#undef HEAD

// Wrong argument counts and an unknown option exit with 2 and usage text on stderr, with nothing
// on stdout.
TEST(Cli, UsageErrorsExitWithTwo) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"trace"}, {"trace", "a.json", "b.json"}, {"trace", "--bogus"}}) {
        const testing::CliRun run = runCli(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("Usage: cradlewise-cli trace"), std::string::npos) << run.err;
    }
    // A file that cannot be read is a file error, named with the system's reason.
    const testing::CliRun missing = runCli({"trace", "/nonexistent-dir/none.json"});
    // An unreadable file also exits with 2, not the 1 used for a bad file's contents, and it
    // carries the system's error text.
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "cradlewise-cli trace: cannot read /nonexistent-dir/none.json: No such file or directory\n");
}

}  // namespace
}  // namespace cw::tracing
