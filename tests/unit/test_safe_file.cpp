// Saving a file whole or not at all (core/safe_file.h): what each kind of
// path becomes, what is refused and left alone, permissions kept, and saves
// that fail halfway (a file size limit) or cannot start (no permission to
// write the directory), run in a child process, leaving the old file's
// bytes and no temporary file.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <set>
#include <string>

#include "core/safe_file.h"

namespace cw {
namespace {

namespace fs = std::filesystem;

// The user id an unprivileged child takes when the tests run as root.
constexpr uid_t kNobody = 65534;

// Reads the file as raw bytes; istreambuf_iterator skips no whitespace. If the file cannot be
// opened, a non-fatal failure is recorded and an empty string is returned, so the caller's
// comparison fails as well.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// trunc drops any earlier, longer content. The stream is checked only after close() because a
// write error can surface when the buffer is flushed. The ASSERT leaves this helper, not the
// calling test.
void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

// Collects bare file names rather than full paths, so sets taken at different moments compare
// directly. Links are listed under their own names and are not followed.
std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// stat follows links. Masking with 07777 keeps the permission bits and the setuid, setgid and
// sticky bits but drops the file type, so a regular file with mode 0644 yields 0644 rather than
// 0100644.
mode_t modeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// The umask can only be read by setting it. Here it is set to 022, the old mask is taken from the
// return value, and it is put straight back; if it was 077, 077 is returned and restored.
mode_t currentUmask() {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// A directory of its own for each test, removed after it.
class SafeFile : public ::testing::Test {
protected:
    // mkdtemp replaces the XXXXXX in place, which is why the pattern is a mutable string; dir_
    // takes the rewritten name. A null result means no directory was made, and the ASSERT then
    // stops the test.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "cradlewise-safe-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // An unprivileged child must be able to reach it.
        fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }
    // A test may leave a directory without owner write permission, and remove_all could not delete
    // entries inside it, so owner rights are added back first. Links are skipped because
    // fs::permissions would follow them. The error_code overloads keep teardown from throwing.
    void TearDown() override {
        std::error_code ignored;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir_, ignored))
            if (e.is_directory(ignored) && !e.is_symlink(ignored))
                fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir_, ignored);
    }
    // The per-test directory; every path the tests create lies below it.
    fs::path dir_;
};

// Each case builds one kind of thing at file.txt in an emptied directory, saves to it, then checks
// the result, the kind of the path itself, and that no neighbouring name appeared or vanished.
TEST_F(SafeFile, WritesRegularFilesAndLinkTargetsAndRefusesTheRest) {
    enum class Made { Nothing, Regular, LinkToRegular, LinkToLink, Dangling, Directory, LinkToDirectory, Fifo, Device };
    struct Case {
        const char* what;
        Made made;
        bool saved;
        // A substring expected in the reason; it is unused for the cases that save.
        const char* says;  // in the reason when refused
    };
    const Case cases[] = {
        {"a new file", Made::Nothing, true, ""},
        {"a regular file", Made::Regular, true, ""},
        {"a link to a regular file", Made::LinkToRegular, true, ""},
        {"a link to a link to a regular file", Made::LinkToLink, true, ""},
        {"a dangling link", Made::Dangling, false, "does not exist"},
        {"a directory", Made::Directory, false, "directory, not a regular file"},
        {"a link to a directory", Made::LinkToDirectory, false, "link to a directory"},
        {"a FIFO", Made::Fifo, false, "FIFO, not a regular file"},
        {"a device node", Made::Device, false, "device, not a regular file"},
    };
    const std::string data = "the new content\n";
    const std::string old = "the old content, longer than the new\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path place = dir_ / "case";
        // Emptying and recreating the directory keeps names from an earlier case out of this
        // case's before and after sets.
        fs::remove_all(place);
        fs::create_directory(place);
        const fs::path path = place / "file.txt", real = place / "real.txt";
        switch (c.made) {
            case Made::Nothing: break;
            case Made::Regular: writeText(path, old); break;
            case Made::LinkToRegular:
                writeText(real, old);
                // A relative link target is resolved against the link's own directory, so this
                // points at place/real.txt.
                fs::create_symlink("real.txt", path);
                break;
            case Made::LinkToLink:
                writeText(real, old);
                fs::create_symlink("real.txt", place / "middle.txt");
                // The outer link holds an absolute path to middle.txt, and middle.txt holds a
                // relative one, so reaching real.txt takes two hops of both kinds.
                fs::create_symlink(place / "middle.txt", path);
                break;
            case Made::Dangling: fs::create_symlink("real.txt", path); break;
            case Made::Directory: fs::create_directory(path); break;
            case Made::LinkToDirectory:
                // real.txt is a directory here, so the content check in the refused branch does
                // not treat it as a regular file.
                fs::create_directory(real);
                fs::create_symlink("real.txt", path);
                break;
            case Made::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); break;
            case Made::Device:
                // A node of our own (the null device's numbers), never one in /dev.
                if (::mknod(path.c_str(), S_IFCHR | 0644, ::makedev(1, 3)) != 0) {
                    // Without privileges mknod fails; the case is reported and skipped rather than
                    // failed.
                    std::cout << "  (skipped \"" << c.what << "\": mknod needs privileges)\n";
                    continue;
                }
                break;
        }
        const std::set<std::string> before = namesIn(place);
        // symlink_status does not follow links, so this records what the path itself was: a link,
        // a directory, a FIFO, and so on.
        const fs::file_status own = fs::symlink_status(path);

        std::string reason;
        const bool saved = saveFile(path.string(), data, reason);
        EXPECT_EQ(saved, c.saved) << reason;
        // A link must still be a link after the save, not replaced by a regular file; only a path
        // that did not exist changes, becoming a regular file.
        EXPECT_EQ(fs::symlink_status(path).type(), c.made == Made::Nothing ? fs::file_type::regular : own.type())
            << "the path itself changed kind";
        if (c.saved) {
            EXPECT_EQ(readFile(path), data);
            // For both link cases the chain ends at real.txt, so its content shows which file was
            // actually written.
            if (fs::is_symlink(own)) {
                EXPECT_EQ(readFile(real), data) << "the link's target was not the one written";
            }
        } else {
            EXPECT_NE(reason.find(c.says), std::string::npos) << reason;
            if (fs::is_regular_file(real)) {
                EXPECT_EQ(readFile(real), old);
            }
            // Refusing a dangling link must not create its target.
            if (c.made == Made::Dangling) {
                EXPECT_FALSE(fs::exists(real)) << "a dangling link's target was made";
            }
        }
        std::set<std::string> after = namesIn(place);
        // The new file is the only name allowed to appear. Removing it lets the rest be compared
        // with before, so a leftover temporary file or a removed neighbour shows up.
        if (c.made == Made::Nothing) after.erase("file.txt");
        EXPECT_EQ(after, before) << "a file was left or removed beside the target";
    }
}

TEST_F(SafeFile, KeepsTheReplacedFilesPermissionsAndGivesNewFilesTheUmasks) {
    const std::string data = "x\n";
    // 0444 checks that a file its owner may not write is still replaced, keeping that mode.
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0755}, mode_t{0444}}) {
        const fs::path path = dir_ / "kept.txt";
        writeText(path, "old\n");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        std::string reason;
        ASSERT_TRUE(saveFile(path.string(), data, reason)) << reason;
        EXPECT_EQ(modeOf(path), mode) << std::oct << mode;
        EXPECT_EQ(readFile(path), data);
    }
    const fs::path fresh = dir_ / "fresh.txt";
    std::string reason;
    ASSERT_TRUE(saveFile(fresh.string(), data, reason)) << reason;
    // A new file is expected to get 0666 masked by the umask; with umask 022 that is 0644.
    EXPECT_EQ(modeOf(fresh), 0666 & ~currentUmask());
}

TEST_F(SafeFile, RefusesPathsWithNoFileOrNoDirectory) {
    struct Case {
        const char* what;
        std::string path;
        const char* says;
    };
    const Case cases[] = {
        {"empty", "", "no file name"},
        {"missing directory", (dir_ / "no" / "such" / "x.txt").string(), "No such file or directory"},
        {"a file used as a directory", (dir_ / "plain" / "x.txt").string(), "Not a directory"},
    };
    // plain is a regular file, so the path plain/x.txt uses a file as a directory. The case paths
    // are only strings, so writing it after the table is built is enough.
    writeText(dir_ / "plain", "plain\n");
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_FALSE(saveFile(c.path, "data", reason)) << c.what;
        EXPECT_NE(reason.find(c.says), std::string::npos) << c.what << ": " << reason;
    }
    // The refused saves left nothing behind, and plain is unchanged.
    EXPECT_EQ(namesIn(dir_), std::set<std::string>{"plain"});
    EXPECT_EQ(readFile(dir_ / "plain"), "plain\n");
}

// What a save in a child process gave.
struct ChildSave {
    // Stays false when the child sends no answer.
    bool saved = false;
    std::string reason;
};

// Runs saveFile(path, data) in a child process that first calls `limit`;
// the child's answer comes back through a pipe.
ChildSave saveInChild(const fs::path& path, const std::string& data, const std::function<void()>& limit) {
    // The limit, a resource limit or a change of user, applies only inside the child and so never
    // reaches the test process. fds[0] is the read end and fds[1] the write end.
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    // The child sends one flag character followed by the reason. _exit skips the atexit handlers
    // and the flushing of stdio buffers copied from the parent. Exit code 3 means the answer was
    // only partly written.
    if (pid == 0) {
        ::close(fds[0]);
        limit();
        std::string reason;
        const bool saved = saveFile(path.string(), data, reason);
        const std::string answer = (saved ? "1" : "0") + reason;
        const bool told = ::write(fds[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
        ::_exit(told ? 0 : 3);
    }
    ::close(fds[1]);
    std::string answer;
    char piece[256];
    // The read end sees end of file only once every write end is closed, which is why the parent
    // closed its own copy first. EINTR is retried; any other error ends the loop.
    for (ssize_t n; (n = ::read(fds[0], piece, sizeof piece)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        answer.append(piece, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    // Reaping the child is required. Only a normal exit with code 0 counts, since codes 3, 4 and 5
    // come from the child's own failures and death by a signal gives no exit status.
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child ended with status " << status;
    EXPECT_FALSE(answer.empty());
    ChildSave r;
    // For the answer "0File too large", saved is false and the reason is "File too large".
    r.saved = !answer.empty() && answer[0] == '1';
    if (!answer.empty()) r.reason = answer.substr(1);
    return r;
}

TEST_F(SafeFile, AFailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile) {
    // Three chunks' worth, so that the limit is met in the middle of the writing.
    std::string data(3 << 20, '\0');
    // The bytes repeat 'a' to 'w', a cycle of 23, so byte 23 is 'a' again.
    for (std::size_t k = 0; k < data.size(); ++k) data[k] = static_cast<char>('a' + k % 23);
    struct Case {
        const char* what;
        std::function<void()> limit;
        bool readOnlyDirectory;
        const char* says;
    };
    const Case cases[] = {
        {"a file size limit met halfway",
         [] {
             // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing
             // the child, so the save can report it and the child can answer.
             std::signal(SIGXFSZ, SIG_IGN);
             // 1572864 bytes, half of the 3145728 to be written. The old file is far smaller, so
             // only the new data meets the limit.
             const rlimit small{(3 << 20) / 2, (3 << 20) / 2};
             if (::setrlimit(RLIMIT_FSIZE, &small) != 0) ::_exit(4);
         },
         false, "File too large"},
        {"a directory the user may not write",
         [] {
             // Root ignores directory permissions, so a root child drops to kNobody. setgid comes
             // first, because once setuid succeeds the process may no longer change its group.
             if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(5);
         },
         true, "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path place = dir_ / "case";
        fs::remove_all(place);
        fs::create_directory(place);
        const fs::path path = place / "old.txt";
        const std::string old = "the old file, which must outlive the failed save\n";
        writeText(path, old);
        ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
        // Read and enter for everyone but write for no one, so nothing can be created or renamed
        // in the directory.
        const fs::perms readAndEnter = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
        if (c.readOnlyDirectory) fs::permissions(place, readAndEnter);
        const ChildSave r = saveInChild(path, data, c.limit);
        EXPECT_FALSE(r.saved);
        EXPECT_NE(r.reason.find(c.says), std::string::npos) << r.reason;
        EXPECT_EQ(readFile(path), old);
        EXPECT_EQ(modeOf(path), mode_t{0644});
        EXPECT_EQ(namesIn(place), std::set<std::string>{"old.txt"}) << "a temporary file was left";
        // Owner write is restored so that the next case's remove_all, the final save and TearDown
        // can work in it.
        fs::permissions(place, fs::perms::owner_all, fs::perm_options::add);
    }
    // The same save with no limit replaces the file.
    std::string reason;
    // The last case's directory still holds old.txt; saved from this process with no limit, the
    // same data now replaces it.
    ASSERT_TRUE(saveFile((dir_ / "case" / "old.txt").string(), data, reason)) << reason;
    EXPECT_EQ(readFile(dir_ / "case" / "old.txt"), data);
}

}  // namespace
}  // namespace cw
