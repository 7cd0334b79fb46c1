// Finding a program beside the running one: the paths the relative places
// give, which candidates count (executable regular files, through links),
// the order of the places, and the running program's own directory.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/beside_program.h"

namespace cw {
namespace {

namespace fs = std::filesystem;

// Each case joins the running program's directory, a place relative to it and the name, and
// expects the ".." steps to be taken away. For example, "/work/build/tools/cli" with
// "../../topology" gives "/work/build/topology/prog". A ".." above "/" stays at "/", and "bin"
// with ".." leaves just the relative "prog".
TEST(BesideProgram, PlacesAreResolvedWithoutDotDot) {
    struct Case {
        const char* dir;
        const char* place;
        const char* expected;
    };
    const Case cases[] = {
        {"/opt/x/bin", "", "/opt/x/bin/prog"},
        {"/opt/x/bin", ".", "/opt/x/bin/prog"},
        {"/opt/x/bin", "../libexec/cradlewise", "/opt/x/libexec/cradlewise/prog"},
        {"/work/build/tools/cli", "../../topology", "/work/build/topology/prog"},
        {"/work/build/tools/cli", "../topology", "/work/build/tools/topology/prog"},
        {"/opt/x/bin", "sub/dir/", "/opt/x/bin/sub/dir/prog"},
        {"/", "../libexec", "/libexec/prog"},
        {"bin", "..", "prog"},
    };
    // The streamed directory and place name the failing case in the message.
    for (const Case& c : cases)
        EXPECT_EQ(placeBeside(c.dir, c.place, "prog"), fs::path(c.expected)) << c.dir << " + " << c.place;
}

// A directory tree of its own for each test, removed after it; the running
// program is taken to lie in root/usr/bin.
class FindExecutable : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing six X's in place and creates the directory, so the pattern
        // must be a writable string ending in exactly those characters.
        std::string pattern = (fs::temp_directory_path() / "cradlewise-beside-XXXXXX").string();
        // A null return means no directory was made; a fatal failure in SetUp keeps the test body
        // from running with an empty root_.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "usr" / "bin");
    }
    void TearDown() override {
        std::error_code ignored;
        // The error_code overload doesn't throw, so a tree that is already gone is no failure.
        // This matters because the case loop calls TearDown itself and the framework calls it
        // again at the end.
        fs::remove_all(root_, ignored);
    }

    // The kinds of entry a case can put where a candidate is looked for.
    enum class Made { Executable, Plain, Directory, LinkToExecutable, DanglingLink };

    // Makes `what` at root/usr/`rel`.
    void make(const std::string& rel, Made what) {
        const fs::path p = root_ / "usr" / rel;
        fs::create_directories(p.parent_path());
        switch (what) {
            case Made::Executable:
            case Made::Plain: {
                // The temporary stream is flushed and closed at the end of the statement, so the
                // file exists before its permissions are set.
                std::ofstream(p) << "#!/bin/sh\n";
                // owner_all includes owner_exec, while a Plain file gets only read and write: it
                // exists but is not executable.
                fs::permissions(p, what == Made::Executable ? fs::perms::owner_all : fs::perms::owner_read |
                                                                                        fs::perms::owner_write);
                break;
            }
            case Made::Directory: fs::create_directories(p); break;
            case Made::LinkToExecutable: {
                // Every link of this kind points at the same file, root/elsewhere, which would be
                // rewritten if a case made two such links.
                const fs::path target = root_ / "elsewhere";
                std::ofstream(target) << "#!/bin/sh\n";
                fs::permissions(target, fs::perms::owner_all);
                fs::create_symlink(target, p);
                break;
            }
            // The target path is never created, so following the link finds nothing.
            case Made::DanglingLink: fs::create_symlink(root_ / "nothing-here", p); break;
        }
    }

    fs::path root_;
};

TEST_F(FindExecutable, TakesTheFirstPlaceThatHoldsAnExecutableFile) {
    struct Made1 {
        const char* rel;  // under root/usr
        Made what;
    };
    struct Case {
        const char* what;
        std::vector<Made1> made;
        std::optional<std::string> expected;  // under root/usr; nullopt: none found
    };
    // These are the search places in order, relative to root/usr/bin: the program's own directory,
    // then ../libexec/cradlewise, then ../topology.
    const std::initializer_list<std::string_view> places = {"", "../libexec/cradlewise", "../topology"};
    const std::vector<Case> cases = {
        {"nothing anywhere", {}, std::nullopt},
        {"beside", {{"bin/prog", Made::Executable}}, "bin/prog"},
        {"installed", {{"libexec/cradlewise/prog", Made::Executable}}, "libexec/cradlewise/prog"},
        {"first place wins",
         {{"topology/prog", Made::Executable}, {"bin/prog", Made::Executable}, {"libexec/cradlewise/prog", Made::Executable}},
         "bin/prog"},
        {"not executable beside", {{"bin/prog", Made::Plain}, {"topology/prog", Made::Executable}}, "topology/prog"},
        {"only a plain file", {{"bin/prog", Made::Plain}}, std::nullopt},
        {"a directory of that name", {{"bin/prog", Made::Directory}, {"topology/prog", Made::Executable}},
         "topology/prog"},
        {"a link to an executable", {{"bin/prog", Made::LinkToExecutable}}, "bin/prog"},
        {"a dangling link", {{"bin/prog", Made::DanglingLink}, {"libexec/cradlewise/prog", Made::Executable}},
         "libexec/cradlewise/prog"},
        {"another name", {{"bin/other", Made::Executable}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh tree: the previous one is removed and a new root_ is made, so
        // entries from one case never reach the next.
        TearDown();
        SetUp();
        for (const Made1& m : c.made) make(m.rel, m.what);
        const std::optional<fs::path> found = findExecutableFrom(root_ / "usr" / "bin", "prog", places);
        if (c.expected) {
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(*found, root_ / "usr" / *c.expected);
            // The found path must itself count as executable, including when it is reached through
            // a link.
            EXPECT_TRUE(isExecutableFile(*found));
        } else {
            // The streamed path shows what was found when nothing should have been.
            EXPECT_FALSE(found.has_value()) << found.value_or(fs::path());
        }
    }
}

TEST_F(FindExecutable, NoPlacesFindNothing) {
    make("bin/prog", Made::Executable);
    // An empty list of places gives no candidates, even with an executable right beside.
    EXPECT_FALSE(findExecutableFrom(root_ / "usr" / "bin", "prog", {}).has_value());
}

TEST(BesideProgram, TheRunningProgramIsFoundInItsOwnDirectory) {
    const std::optional<fs::path> dir = runningProgramDir();
    ASSERT_TRUE(dir.has_value());
    EXPECT_TRUE(dir->is_absolute());
    // The file in that directory that is this very program.
    std::string self;
    // The test binary's file name isn't fixed, so it is picked out as the entry that is the same
    // file as /proc/self/exe.
    for (const fs::directory_entry& e : fs::directory_iterator(*dir))
        if (fs::equivalent(e.path(), "/proc/self/exe")) self = e.path().filename().string();
    ASSERT_FALSE(self.empty());
    // The first place doesn't exist, so the program is found at the second, "", its own directory.
    const std::optional<fs::path> found = findBesideProgram(self, {"../no-such-place", ""});
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, *dir / self);
    // With only the missing place in the list, nothing is found.
    EXPECT_FALSE(findBesideProgram(self, {"../no-such-place"}).has_value());
}

}  // namespace
}  // namespace cw
