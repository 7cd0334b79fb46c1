// cradlewise-cli lookalikes --shard I/N and --merge run as programs: the
// merge of 1, 2, 3 and 7 parts against one run in each form, the merge's
// refusals (parts of other runs, forms or splits, a part missing or given
// twice, files that cannot be read or are cut short) and the usage errors
// of --shard.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/lookalikes/marked.h"
#include "ui/catalogue.h"

namespace {

namespace fs = std::filesystem;
using cw::marked;
using cw::torusMarked;

// Outcome keeps the exit code, or 128 plus the signal number when the child was killed; it stays
// at -1 when the pipes could not be made.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Reads until read() returns 0 at end of file and retries after EINTR. Any other error ends the
// loop, so the caller gets whatever arrived before it.
std::string readAll(int fd) {
    std::string text;
    char piece[1 << 16];
    for (ssize_t n; (n = ::read(fd, piece, sizeof piece)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        text.append(piece, static_cast<std::size_t>(n));
    }
    return text;
}

// Runs cradlewise-cli with `args`, its output and errors captured (stderr
// is a pipe: no progress line).
Outcome run(const std::vector<std::string>& args) {
    int outPipe[2], errPipe[2];
    // O_CLOEXEC keeps the parent's pipe ends from surviving execv in the child. The dup2 copies on
    // descriptors 1 and 2 do not carry the flag, so those stay open.
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        // execv wants non-const char pointers, so the program name and every argument are copied
        // into strings the child owns, and argv points into those.
        std::vector<char*> argv;
        std::string program = CRADLEWISE_CLI_PROGRAM;
        argv.push_back(program.data());
        std::vector<std::string> own(args);
        for (std::string& a : own) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // The parent closes its write ends first, so that each readAll sees end of file once the child
    // has exited.
    Outcome r;
    // stderr is drained on its own thread while stdout is drained here. If they were read one
    // after the other, a child that filled the unread pipe would block, and so would this test.
    std::thread errReader([&] { r.err = readAll(errPipe[0]); });
    r.out = readAll(outPipe[0]);
    ::close(outPipe[0]);
    errReader.join();
    ::close(errPipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // For example, a child killed by SIGKILL (9) gives 137. A failed execv gives 127 through the
    // _exit above.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

// Splits on '\n'. A trailing newline adds no empty last element, and empty text gives an empty
// vector.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// A directory of its own for one test, removed at the end.
class TempDir {
public:
    // mkdtemp fills in the XXXXXX in place. If it fails, path_ stays empty and operator/ yields
    // paths relative to the working directory.
    TempDir() {
        std::string name = (fs::temp_directory_path() / "cw-shard-XXXXXX").string();
        if (::mkdtemp(name.data())) path_ = name;
    }
    // The error_code overload keeps the destructor from throwing when removal fails.
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

// Binary mode keeps the bytes exactly as the program printed them.
void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}


// Runs every part of `parts` of `figure` in `form` (empty: the single
// object) into files in `dir`; their paths, last part first.
std::vector<std::string> writeParts(const TempDir& dir, const std::string& tag, const std::string& figure,
                                    const std::string& form, int parts) {
    std::vector<std::string> files;
    // Counts down, so files.front() is the last part. With parts = 3, the files are for 2/3, 1/3
    // and 0/3 in that order, and the merge is given them out of order.
    for (int i = parts - 1; i >= 0; --i) {
        std::vector<std::string> args = {"lookalikes", "--shard", std::to_string(i) + "/" + std::to_string(parts)};
        if (!form.empty()) args.push_back(form);
        args.push_back(figure);
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 0) << figure << " " << form << " " << i << "/" << parts << ": " << r.err;
        EXPECT_EQ(r.err, "");
        // The tag keeps names distinct across calls sharing one directory. For example, tag "4",
        // part 1 of 3 gives "4-1-of-3".
        const fs::path path = dir / (tag + "-" + std::to_string(i) + "-of-" + std::to_string(parts));
        writeFile(path, r.out);
        files.push_back(path.string());
    }
    return files;
}

std::vector<std::string> mergeArgs(const std::vector<std::string>& files) {
    std::vector<std::string> args = {"lookalikes", "--merge"};
    args.insert(args.end(), files.begin(), files.end());
    return args;
}

TEST(CliLookalikesShard, MergedPartsAreOneRun) {
    const std::vector<std::string> figures = {
        "?1 ?2 ?3 ?1 ?2 ?3",
        "?4 ?4 1 -2 3 -1 2 -3",
        marked(cw::kSampleCatalogue[2].sequence, {1, 3, 5, 7, 9, 11}),
        marked(cw::kSampleCatalogue[11].sequence, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
        torusMarked(11),
    };
    TempDir dir;
    int tag = 0;
    for (const std::string& figure : figures) {
        // An empty form runs the default single-object output; the other two select the
        // line-per-look-alike and counts-only outputs.
        for (const std::string form : {"", "--jsonl", "--count-only"}) {
            std::vector<std::string> args = {"lookalikes"};
            if (!form.empty()) args.push_back(form);
            args.push_back(figure);
            const Outcome one = run(args);
            ASSERT_EQ(one.status, 0) << figure << " " << form << ": " << one.err;
            std::string expected = one.out;
            // The merge must list the look-alike lines sorted, whatever order the parts held them
            // in. The expected text is the one-run output with every line but the last (the counts
            // line) sorted, then the counts line.
            if (form == "--jsonl") {
                // The look-alikes' lines in text order, then the counts.
                std::vector<std::string> got = lines(one.out);
                ASSERT_FALSE(got.empty());
                const std::string counts = got.back();
                got.pop_back();
                std::sort(got.begin(), got.end());
                expected.clear();
                for (const std::string& line : got) expected += line + "\n";
                expected += counts + "\n";
            }
            for (const int parts : {1, 2, 3, 7}) {
                const std::vector<std::string> files =
                    writeParts(dir, std::to_string(tag++), figure, form, parts);
                const Outcome merged = run(mergeArgs(files));
                EXPECT_EQ(merged.status, 0) << figure << " " << form << " in " << parts << ": " << merged.err;
                EXPECT_EQ(merged.err, "");
                EXPECT_EQ(merged.out, expected) << figure << " " << form << " in " << parts;
                // Each part's file: the header, then the part's output.
                const std::string part = readFile(files.front());
                EXPECT_EQ(part.rfind("{\"format\": \"cradlewise-lookalikes-part\", \"version\": 1, ", 0), 0u)
                    << part.substr(0, 200);
            }
        }
    }
}

TEST(CliLookalikesShard, MergeRefusesWhatIsNotOneRun) {
    TempDir dir;
    const std::string a = marked(cw::kSampleCatalogue[2].sequence, {1, 3, 5, 7, 9, 11});
    const std::string b = "?1 ?2 ?3 ?1 ?2 ?3";
    const std::vector<std::string> a3 = writeParts(dir, "a", a, "", 3);  // parts 2, 1, 0
    const std::vector<std::string> b3 = writeParts(dir, "b", b, "", 3);
    const std::vector<std::string> j3 = writeParts(dir, "j", a, "--jsonl", 3);
    const std::vector<std::string> c3 = writeParts(dir, "c", a, "--count-only", 3);
    const std::vector<std::string> a2 = writeParts(dir, "t", a, "", 2);
    // Cut short: the object without its last bytes, --jsonl without its
    // counts line, --count-only with nothing after the header; one look-alike
    // of the object's list dropped; and files that are not parts.
    const std::string whole = readFile(a3[1]);
    writeFile(dir / "cut-object", whole.substr(0, whole.size() - 5));
    const std::string jsonl = readFile(j3[1]);
    // Searching back from size - 2 skips the final newline and finds the newline before the counts
    // line. The +1 keeps that newline, so the file ends right after the last look-alike line.
    writeFile(dir / "cut-jsonl", jsonl.substr(0, jsonl.rfind('\n', jsonl.size() - 2) + 1));
    const std::string counted = readFile(c3[1]);
    // Keeps only the first line, the header, with its newline.
    writeFile(dir / "cut-count", counted.substr(0, counted.find('\n') + 1));
    // The searched text is 16 characters long, so +15 lands on its last quote, which opens the
    // first item. itemEnd is that item's closing quote before ", ".
    const auto firstItem = whole.find("\"lookalikes\": [\"") + 15;
    const auto itemEnd = whole.find("\", ", firstItem + 1);
    ASSERT_NE(itemEnd, std::string::npos);
    // Joins the text before the first item's opening quote to the text from the second item's
    // opening quote. The list stays well formed but is one look-alike short, which needs at least
    // two items; the ASSERT above stops the test when there is no second.
    writeFile(dir / "dropped", whole.substr(0, firstItem) + whole.substr(itemEnd + 3));
    writeFile(dir / "plain", "{\"unknown\": 1}\n");
    writeFile(dir / "empty", "");
    const std::string missing = (dir / "no-such-file").string();
    // A directory given as a part must fail with the system's text for EISDIR.
    fs::create_directory(dir / "folder");

    struct Row {
        std::vector<std::string> files;
        const char* err;  // a part of the one line on stderr
    };
    // Each row mixes files so that exactly one rule breaks. In the first row, a3[0] and a3[1] are
    // parts 2/3 and 1/3 of a, but b3[2] is part 0/3 of b. A lone a3[0] leaves 0/3 and 1/3 missing:
    // the first is named and the rest are counted.
    const Row rows[] = {
        {{a3[0], a3[1], b3[2]}, "is a part of another sequence"},
        {{a3[0], j3[1], a3[2]}, "holds --jsonl"},
        {{c3[0], c3[1], a3[2]}, "holds the single object"},
        {{a3[0], a3[1], a2[0]}, "is a part of 2"},
        {{a3[0], a3[2]}, "part 1/3 is missing"},
        {{a3[0]}, "part 0/3 is missing (and 1 more)"},
        {{a3[0], a3[1], a3[2], a3[1]}, "part 1/3 is given twice"},
        {{a3[0], (dir / "cut-object").string(), a3[2]}, "is cut short"},
        {{j3[0], (dir / "cut-jsonl").string(), j3[2]}, "is cut short"},
        {{c3[0], (dir / "cut-count").string(), c3[2]}, "is cut short"},
        {{a3[0], (dir / "dropped").string(), a3[2]}, "does not list the"},
        {{a3[0], (dir / "plain").string(), a3[2]}, "is not the output of lookalikes --shard"},
        {{(dir / "empty").string()}, "is not the output of lookalikes --shard"},
        {{a3[0], missing, a3[2]}, "cannot read"},
        {{(dir / "folder").string()}, "Is a directory"},
    };
    for (const Row& row : rows) {
        const Outcome r = run(mergeArgs(row.files));
        std::string shown;
        // Only file names are shown, to keep failure messages short.
        for (const std::string& f : row.files) shown += fs::path(f).filename().string() + " ";
        EXPECT_EQ(r.status, 1) << shown << ": " << r.err;
        EXPECT_EQ(lines(r.err).size(), 1u) << shown << ": " << r.err;
        EXPECT_EQ(r.err.rfind("cradlewise-cli lookalikes: ", 0), 0u) << shown << ": " << r.err;
        EXPECT_NE(r.err.find(row.err), std::string::npos) << shown << ": " << r.err;
        // Only a part found damaged while it is copied leaves output behind.
        if (std::string(row.err) != "does not list the") {
            EXPECT_EQ(r.out, "") << shown;
        }
    }
}

TEST(CliLookalikesShard, UsageErrorsAndTheLimitOfUnknowns) {
    const std::string figure = "?1 ?2 ?3 ?1 ?2 ?3";
    struct Row {
        std::vector<std::string> args;
        int status;
        const char* err;
        bool oneLine;
    };
    const Row rows[] = {
        {{"lookalikes", "--shard", "3/3", figure}, 2, "--shard wants I/N", true},
        {{"lookalikes", "--shard", "1/0", figure}, 2, "--shard wants I/N", true},
        {{"lookalikes", "--shard", "0/0", figure}, 2, "--shard wants I/N", true},
        {{"lookalikes", "--shard", "x/2", figure}, 2, "--shard wants I/N", true},
        {{"lookalikes", "--shard", "1", figure}, 2, "--shard wants I/N", true},
        {{"lookalikes", "--shard", "1/2/3", figure}, 2, "--shard wants I/N", true},
        {{"lookalikes", "--shard", "-1/3", figure}, 2, "--shard wants I/N", true},
        {{"lookalikes", "--shard=", figure}, 2, "--shard wants I/N", true},
        {{"lookalikes", "--shard", "1/99999999999999999999", figure}, 2, "--shard wants I/N", true},
        {{"lookalikes", figure, "--shard"}, 2, "--shard", false},
        {{"lookalikes", "--merge", "--jsonl", "x"}, 2, "--merge", false},
        {{"lookalikes", "--merge", "--shard", "0/1", "x"}, 2, "--merge", false},
        {{"lookalikes", "--merge"}, 2, "sequence", false},
        {{"lookalikes", torusMarked(27)}, 1, "26 crossings are marked unknown; at most 24 can be at once (--shard I/N", true},
        {{"lookalikes", "--shard", "0/9", torusMarked(35)}, 1, "34 crossings are marked unknown; at most 32 can be", true},
    };
    for (const Row& row : rows) {
        const Outcome r = run(row.args);
        // Failure messages show the first two arguments after the subcommand.
        EXPECT_EQ(r.status, row.status) << row.args[1] << " " << row.args[2] << ": " << r.err;
        EXPECT_EQ(r.out, "") << row.args[1];
        EXPECT_NE(r.err.find(row.err), std::string::npos) << row.args[1] << " " << row.args[2] << ": " << r.err;
        if (row.oneLine) {
            EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
        }
    }
    // With --shard, more unknowns are taken: a small part of 2^26 weaves.
    const Outcome part = run({"lookalikes", "--count-only", "--shard", "5/8192", torusMarked(27)});
    EXPECT_EQ(part.status, 0) << part.err;
    const std::vector<std::string> got = lines(part.out);
    // The counts-only part holds the header line, then one counts line.
    ASSERT_EQ(got.size(), 2u) << part.out;
    EXPECT_EQ(got[1].rfind("{\"unknown\": 26, \"weaves\": 8192, ", 0), 0u) << got[1];
}

}  // namespace
