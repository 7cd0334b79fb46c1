// Saving a file whole or not at all: see safe_file.h. The file is written
// under a hidden temporary name in the directory of the file it replaces
// (the same file system, so that the rename is atomic), then renamed.
#include "core/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

namespace cw {

namespace {

// The most written by one write(2): a limit reached halfway fails the next.
constexpr std::size_t kChunk = std::size_t{1} << 20;
// The most of the file's own name kept in the temporary name.
constexpr std::size_t kNameKept = 180;
// Tries for a temporary name nobody has taken.
constexpr int kNameTries = 100;

std::string systemReason(int error) { return std::strerror(error); }

// What a file that is not a regular file is, in words.
std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "a special file";
}

// Where a symbolic link points, as written in it.
std::string linkText(const std::string& path) {
    std::string text(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
    if (n < 0) return "?";
    text.resize(static_cast<std::size_t>(n));
    return text;
}

// The file a save replaces.
struct Target {
    std::string path;        // the file itself, links followed
    bool exists = false;     // false: a new file
    bool throughLink = false;
    struct stat status {};   // when it exists
};

// Follows `path` to the file to replace. False, with `reason`, when it is
// not a regular file, a link to one or a name for a new file.
bool resolve(const std::string& path, Target& target, std::string& reason) {
    struct stat own {};
    if (::lstat(path.c_str(), &own) != 0) {
        const int error = errno;
        if (error != ENOENT) {
            reason = systemReason(error);
            return false;
        }
        target.path = path;  // a new file; its directory is checked by creating the temporary file
        return true;
    }
    if (S_ISLNK(own.st_mode)) {
        struct stat followed {};
        if (::stat(path.c_str(), &followed) != 0) {
            const int error = errno;
            reason = error == ENOENT ? "it is a symbolic link to \"" + linkText(path) + "\", which does not exist"
                                     : "cannot follow its symbolic link: " + systemReason(error);
            return false;
        }
        if (!S_ISREG(followed.st_mode)) {
            reason = "it is a symbolic link to " + kindOf(followed.st_mode) + ", not to a regular file";
            return false;
        }
        const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
        if (!real) {
            reason = "cannot follow its symbolic link: " + systemReason(errno);
            return false;
        }
        target.path = real.get();
        target.exists = true;
        target.throughLink = true;
        target.status = followed;
        return true;
    }
    if (!S_ISREG(own.st_mode)) {
        reason = "it is " + kindOf(own.st_mode) + ", not a regular file";
        return false;
    }
    target.path = path;
    target.exists = true;
    target.status = own;
    return true;
}

// A name no file is likely to have: eight letters and digits.
std::string randomWord() {
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string word(8, 'x');
    for (char& c : word) c = kLetters[pick(engine)];
    return word;
}

// Writes all of `data` to `fd`. False with errno set when a write fails.
bool writeAll(int fd, std::string_view data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const std::size_t piece = std::min(kChunk, data.size() - done);
        const ssize_t n = ::write(fd, data.data() + done, piece);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n == 0) errno = EIO;
            return false;
        }
    }
    return true;
}

// Whether an error of fchmod or fsync means only that the file system
// keeps no modes or cannot be flushed (vfat, some network file systems).
bool unsupported(int error) { return error == EPERM || error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP; }

}  // namespace

bool saveFile(const std::string& path, std::string_view data, std::string& reason) {
    if (path.empty()) {
        reason = "no file name";
        return false;
    }
    Target target;
    if (!resolve(path, target, reason)) return false;

    const std::size_t slash = target.path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.path.substr(0, slash);
    const std::string name = slash == std::string::npos ? target.path : target.path.substr(slash + 1);
    if (name.empty()) {
        reason = "no file name";
        return false;
    }
    // A reason about the target itself says which file that is when a link led there.
    auto fail = [&](const std::string& what, int error) {
        reason = (target.throughLink ? "the link's target \"" + target.path + "\": " : std::string()) + what +
                 systemReason(error);
        return false;
    };

    // The temporary file, created by this call alone (O_EXCL).
    const std::string stem = (dir == "/" ? "/" : dir + "/") + "." + name.substr(0, kNameKept) + ".";
    std::string temporary;
    int fd = -1;
    for (int k = 0; k < kNameTries && fd < 0; ++k) {
        temporary = stem + randomWord() + ".tmp";
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return fail("", errno);
    }
    if (fd < 0) return fail("", EEXIST);

    // From here on a failure removes the temporary file and nothing else.
    auto abandon = [&](const std::string& what, int error) {
        if (fd >= 0) ::close(fd);
        ::unlink(temporary.c_str());
        return fail(what, error);
    };
    if (!writeAll(fd, data)) return abandon("", errno);
    if (target.exists) {
        // The replaced file's owner (only where the system lets us: a
        // failure keeps ours) and then its permissions, which a change of
        // owner may have cut.
        const struct stat& old = target.status;
        if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Not allowed to give the file away: it stays ours.
        }
        if (::fchmod(fd, old.st_mode & 07777) != 0 && !unsupported(errno))
            return abandon("cannot set the permissions: ", errno);
    }
    if (::fsync(fd) != 0 && !unsupported(errno)) return abandon("", errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0 && errno != EINTR) return abandon("", errno);  // EINTR: closed all the same, and synced
    if (::rename(temporary.c_str(), target.path.c_str()) != 0) return abandon("", errno);

    // The rename on the disk too. The file is in place whatever this gives.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        if (::fsync(dirFd) != 0) {
            // The new file is in place; a crash now could only bring back the old one.
        }
        ::close(dirFd);
    }
    return true;
}

}  // namespace cw
