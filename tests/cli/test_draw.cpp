// cradlewise-cli draw: the files it writes (SVG that parses and holds the
// crossing numbers, PNG of the asked size, PDF), and its refusals with
// their exit status, in process and through the real program; what it does
// to each kind of thing at the output path (a regular file, a link, a
// directory, a FIFO, a device node, a directory it may not write) and to an
// old file when the write fails halfway or the process is killed in it;
// standard output with -o -, its write checked.
#include "tools/cli/commands.h"
#include "ui/catalogue.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

namespace {

using cw::cli::Args;

struct Outcome {
    int status = -1;
    std::string err;
};

Outcome draw(const Args& args) {
    std::ostringstream out, err;
    Outcome r;
    r.status = cw::cli::runDraw(args, out, err);
    r.err = err.str();
    return r;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The numbers written as text in an SVG file, and whether it parses.
std::set<int> svgNumbers(const QByteArray& svg, bool& parsed) {
    std::set<int> numbers;
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters() && !xml.isWhitespace()) {
            bool ok = false;
            const int v = xml.text().toString().trimmed().toInt(&ok);
            if (ok) numbers.insert(v);
        }
    }
    parsed = !xml.hasError();
    return numbers;
}

class DrawCommand : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file(const char* name) { return dir.filePath(name); }
};

TEST_F(DrawCommand, WritesEachFormatFromTheExtensionOrTheOption) {
    // Jacob's Ladder: 27 crossings labelled 1..27.
    const std::string sample(cw::kSampleCatalogue[5].sequence);
    const QString svg = file("ladder.svg"), png = file("ladder.png"), pdf = file("ladder.pdf"),
                  forced = file("ladder.picture");
    ASSERT_EQ(draw({"-o", svg.toStdString(), sample}).status, 0);
    ASSERT_EQ(draw({"--size", "321", "-o", png.toStdString(), sample}).status, 0);
    ASSERT_EQ(draw({"-o", pdf.toStdString(), sample}).status, 0);
    ASSERT_EQ(draw({"--format", "png", "--size=200", "--output", forced.toStdString(), sample}).status, 0);

    bool parsed = false;
    const std::set<int> numbers = svgNumbers(readAll(svg), parsed);
    EXPECT_TRUE(parsed);
    for (int label = 1; label <= 27; ++label) EXPECT_TRUE(numbers.count(label)) << "label " << label;
    EXPECT_TRUE(readAll(svg).contains("<path"));

    const QImage image(png);
    EXPECT_EQ(image.size(), QSize(321, 321));
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) dark += image.pixelColor(x, y).lightness() < 110;
    EXPECT_GT(dark, 300);

    EXPECT_TRUE(readAll(pdf).startsWith("%PDF"));
    EXPECT_EQ(QImage(forced, "PNG").size(), QSize(200, 200));
}

TEST_F(DrawCommand, TheSequenceMayComeAsOneArgumentOrOneTermAnArgument) {
    const QString one = file("one.svg"), many = file("many.svg");
    ASSERT_EQ(draw({"-o", one.toStdString(), "1 -2 3 -1 2 -3"}).status, 0);
    ASSERT_EQ(draw({"-o", many.toStdString(), "1", "-2", "3", "-1", "2", "-3"}).status, 0);
    bool parsedOne = false, parsedMany = false;
    EXPECT_EQ(svgNumbers(readAll(one), parsedOne), (std::set<int>{1, 2, 3}));
    EXPECT_EQ(svgNumbers(readAll(many), parsedMany), (std::set<int>{1, 2, 3}));
    EXPECT_TRUE(parsedOne && parsedMany);
}

TEST_F(DrawCommand, RefusalsWriteNothingAndSayWhy) {
    struct Case {
        const char* name;
        Args args;  // "OUT" stands for the output file
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"unknown extension", {"-o", "OUT.jpg", "1 -2 3 -1 2 -3"}, 1, "cannot tell the format"},
        {"no extension", {"-o", "OUT", "1 -2 3 -1 2 -3"}, 1, "cannot tell the format"},
        {"unknown format", {"--format", "gif", "-o", "OUT.svg", "1 -2 3 -1 2 -3"}, 1, "unknown format"},
        {"standard output, no format", {"-o", "-", "1 -2 3 -1 2 -3"}, 1, "format of standard output"},
        {"refused by Check Input", {"-o", "OUT.svg", "1 1"}, 1, "Check Input refused"},
        {"odd number of terms", {"-o", "OUT.svg", "1", "-2", "3"}, 1, "Check Input refused"},
        {"not drawable", {"-o", "OUT.svg", "1 -2 3 -4 5 -3 4 -1 2 -5"}, 1, "cannot draw this sequence"},
        {"no output", {"1 -2 3 -1 2 -3"}, 2, "--output is required"},
        {"empty output name", {"-o", "", "1 -2 3 -1 2 -3"}, 2, "output file name is empty"},
        {"no sequence", {"-o", "OUT.svg"}, 2, "sequence is required"},
        {"unknown option", {"-x", "-o", "OUT.svg", "1 -2 3 -1 2 -3"}, 2, "-x"},
        {"bad size", {"--size", "12x", "-o", "OUT.svg", "1 -2 3 -1 2 -3"}, 2, "--size"},
        {"size too small", {"--size", "3", "-o", "OUT.png", "1 -2 3 -1 2 -3"}, 2, "--size"},
        {"size too large", {"--size=20001", "-o", "OUT.png", "1 -2 3 -1 2 -3"}, 2, "--size"},
        {"missing value", {"-o", "OUT.svg", "1 -2 3 -1 2 -3", "--size"}, 2, "--size"},
    };
    for (const Case& c : cases) {
        const QString out = file("out");
        Args args = c.args;
        for (std::string& a : args)
            if (a.rfind("OUT", 0) == 0) a = out.toStdString() + a.substr(3);
        const Outcome r = draw(args);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
        for (const char* suffix : {"", ".jpg", ".svg", ".png"})
            EXPECT_FALSE(QFile::exists(out + suffix)) << c.name << " wrote " << suffix;
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    // A file that cannot be written.
    const Outcome r = draw({"-o", file("no/such/dir/x.svg").toStdString(), "1 -2 3 -1 2 -3"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
}

TEST_F(DrawCommand, HelpAndVersionGoToStandardOutput) {
    struct Case {
        Args args;
        const char* says;
    };
    const Case cases[] = {{{"--help"}, "--output"}, {{"-h"}, "--size"}, {{"--version"}, "cradlewise-cli"}};
    for (const Case& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(cw::cli::runDraw(c.args, out, err), 0) << c.args[0];
        EXPECT_NE(out.str().find(c.says), std::string::npos) << c.args[0] << ": " << out.str();
        EXPECT_TRUE(err.str().empty()) << c.args[0] << ": " << err.str();
    }
}

#ifdef CRADLEWISE_CLI_PROGRAM
// The user an unprivileged run takes when the tests run as root.
constexpr uid_t kNobody = 65534;

// Whether an unprivileged user can run the program where it was built.
bool nobodyCanRun() {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
        ::_exit(::access(CRADLEWISE_CLI_PROGRAM, X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// How a run of the real program ended.
struct ProgramRun {
    bool finished = false;
    bool killed = false;  // by a signal, whose number is `status`
    int status = -1;
    QByteArray out;
    std::string err;
};

// What a run of the program is given besides its arguments.
struct Setting {
    QString runtimeDir;                // XDG_RUNTIME_DIR, so that Qt has nothing to say
    std::function<void()> inChild;     // called in the child before the program starts
    QString outputFile;                // standard output goes there when given
    int outputFd = -1;                 // standard output is this descriptor when given
};

// Runs the program with no display at all.
ProgramRun runProgram(const QStringList& args, const Setting& setting) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    if (!setting.runtimeDir.isEmpty()) env.insert("XDG_RUNTIME_DIR", setting.runtimeDir);
    p.setProcessEnvironment(env);
    if (setting.inChild || setting.outputFd >= 0)
        p.setChildProcessModifier([&setting] {
            if (setting.outputFd >= 0 && ::dup2(setting.outputFd, STDOUT_FILENO) < 0) ::_exit(97);
            if (setting.inChild) setting.inChild();
        });
    if (!setting.outputFile.isEmpty()) p.setStandardOutputFile(setting.outputFile, QIODevice::Append);
    p.start(CRADLEWISE_CLI_PROGRAM, args);
    ProgramRun r;
    if (!p.waitForStarted(60000)) return r;
    r.finished = p.waitForFinished(120000);
    r.killed = p.exitStatus() == QProcess::CrashExit;
    r.status = p.exitCode();
    if (setting.outputFd < 0 && setting.outputFile.isEmpty()) r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

// A directory for Qt's runtime files that `owner` may use.
QString runtimeDirFor(const QString& path, uid_t owner) {
    QDir().mkpath(path);
    if (::chmod(QFile::encodeName(path).constData(), 0700) != 0) return {};
    if (owner != ::geteuid() && ::chown(QFile::encodeName(path).constData(), owner, owner) != 0) return {};
    return path;
}

// The names in `dir`, hidden ones too.
QStringList namesIn(const QString& dir) {
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// The path's own status (a link's, not its target's); all zero when there is nothing there.
struct stat ownStatus(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) st = {};
    return st;
}

// The real program: exit statuses and stderr.
TEST_F(DrawCommand, TheProgramExitsWithTheStatusOfTheCommand) {
    struct Case {
        QStringList args;
        int status;
    };
    const QString svg = file("p.svg");
    const Case cases[] = {
        {{"draw", "-o", svg, "1", "-2", "3", "-1", "2", "-3"}, 0},
        {{"draw", "-o", file("p.jpg"), "1 -2 3 -1 2 -3"}, 1},
        {{"draw", "-o", file("q.svg"), "1 -2 3 -4 5 -3 4 -1 2 -5"}, 1},
        {{"draw", "1 -2 3 -1 2 -3"}, 2},
        {{"draw", "--help"}, 0},
        {{"draw", "--version"}, 0},
    };
    Setting setting;
    setting.runtimeDir = runtimeDirFor(file("runtime"), ::geteuid());
    for (const Case& c : cases) {
        const ProgramRun r = runProgram(c.args, setting);
        ASSERT_TRUE(r.finished) << c.args.join(' ').toStdString();
        EXPECT_FALSE(r.killed);
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString() << ": " << r.err;
    }
    bool parsed = false;
    EXPECT_EQ(svgNumbers(readAll(svg), parsed), (std::set<int>{1, 2, 3}));
    EXPECT_TRUE(parsed);
}

// Whatever is at the output path, and however the write fails, the program
// never damages it: a regular file or a link's target is replaced whole,
// anything else is refused and left as it was, and a failed or killed
// write keeps the old file's bytes.
TEST_F(DrawCommand, TheOutputPathIsReplacedWholeOrLeftAsItWas) {
    enum class At { Nothing, Regular, LinkToRegular, Dangling, Directory, Fifo, Device, ReadOnlyDirectory, SizeLimit,
                    KilledAtSizeLimit };
    struct Case {
        const char* what;
        At at;
        int status;         // the exit status, or the signal that kills it
        const char* says;   // on stderr after "cannot write "PATH": "
    };
    const Case cases[] = {
        {"a new file", At::Nothing, 0, ""},
        {"a regular file, its permissions kept", At::Regular, 0, ""},
        {"a link to a regular file: its target replaced", At::LinkToRegular, 0, ""},
        {"a dangling link", At::Dangling, 1, "which does not exist"},
        {"a directory", At::Directory, 1, "it is a directory, not a regular file"},
        {"a FIFO", At::Fifo, 1, "it is a FIFO, not a regular file"},
        {"a device node", At::Device, 1, "it is a device, not a regular file"},
        {"a directory the user may not write", At::ReadOnlyDirectory, 1, "Permission denied"},
        {"a file size limit met halfway", At::SizeLimit, 1, "File too large"},
        {"killed halfway by the file size limit", At::KilledAtSizeLimit, SIGXFSZ, ""},
    };
    const QByteArray old = "the old file, which a failed write must leave as it was\n";
    const bool root = ::geteuid() == 0;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);  // for an unprivileged run
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString place = file("case");
        QDir(place).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(place));
        const QString path = place + "/out.svg", real = place + "/real.svg";
        const QByteArray local = QFile::encodeName(path);
        auto writeOld = [&](const QString& at) {
            QFile f(at);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(old) == old.size() && f.flush()) << at.toStdString();
        };
        Setting setting;
        uid_t runAs = ::geteuid();
        switch (c.at) {
            case At::Nothing: break;
            case At::Regular:
            case At::SizeLimit:
            case At::KilledAtSizeLimit:
                writeOld(path);
                ASSERT_EQ(::chmod(local.constData(), 0640), 0);
                break;
            case At::LinkToRegular:
                writeOld(real);
                ASSERT_TRUE(QFile::link("real.svg", path));
                break;
            case At::Dangling: ASSERT_TRUE(QFile::link("real.svg", path)); break;
            case At::Directory: ASSERT_TRUE(QDir().mkpath(path)); break;
            case At::Fifo: ASSERT_EQ(::mkfifo(local.constData(), 0644), 0); break;
            case At::Device:
                // A node of our own with the null device's numbers: never one in /dev.
                if (::mknod(local.constData(), S_IFCHR | 0644, ::makedev(1, 3)) != 0) {
                    std::cout << "  (skipped \"" << c.what << "\": mknod needs privileges)\n";
                    continue;
                }
                break;
            case At::ReadOnlyDirectory:
                writeOld(path);
                ASSERT_EQ(::chmod(QFile::encodeName(place).constData(), 0555), 0);
                if (root) {
                    if (!nobodyCanRun()) {
                        // A build inside a folder only root may enter (mktemp -d).
                        std::cout << "  (skipped \"" << c.what << "\": the build is out of an unprivileged user's reach)\n";
                        continue;
                    }
                    runAs = kNobody;
                    setting.inChild = [] {
                        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(99);
                    };
                }
                break;
        }
        if (c.at == At::SizeLimit || c.at == At::KilledAtSizeLimit) {
            const bool ignore = c.at == At::SizeLimit;
            setting.inChild = [ignore] {
                // Less than the picture: the write stops part of the way through.
                const rlimit small{2048, 2048};
                if (ignore) ::signal(SIGXFSZ, SIG_IGN);
                if (::setrlimit(RLIMIT_FSIZE, &small) != 0) ::_exit(98);
            };
        }
        setting.runtimeDir = runtimeDirFor(file(root && runAs != ::geteuid() ? "runtime-nobody" : "runtime"), runAs);
        const QStringList names = namesIn(place);
        const struct stat before = ownStatus(path);

        const ProgramRun r = runProgram({"draw", "-o", path, "1 -2 3 -1 2 -3"}, setting);
        ASSERT_TRUE(r.finished);
        ::chmod(QFile::encodeName(place).constData(), 0755);
        const struct stat after = ownStatus(path);
        if (c.at == At::KilledAtSizeLimit) {
            EXPECT_TRUE(r.killed);
            EXPECT_EQ(r.status, c.status) << r.err;
            EXPECT_EQ(readAll(path), old);  // a temporary file may be left beside it
            continue;
        }
        EXPECT_FALSE(r.killed);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 0) {
            EXPECT_TRUE(r.err.empty()) << r.err;
            bool parsed = false;
            EXPECT_EQ(svgNumbers(readAll(path), parsed), (std::set<int>{1, 2, 3}));
            EXPECT_TRUE(parsed);
        } else {
            const std::string line = "cradlewise-cli draw: cannot write \"" + path.toStdString() + "\": ";
            EXPECT_EQ(r.err.rfind(line, 0), 0u) << r.err;
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
        // The path is still what it was: its kind, and a device its numbers.
        if (c.at != At::Nothing) {
            EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
            EXPECT_EQ(after.st_rdev, before.st_rdev);
        }
        switch (c.at) {
            case At::Regular: EXPECT_EQ(after.st_mode & 07777, 0640u); break;
            case At::LinkToRegular: {
                EXPECT_EQ(QFile::symLinkTarget(path), real);
                bool parsed = false;
                EXPECT_EQ(svgNumbers(readAll(real), parsed), (std::set<int>{1, 2, 3}));
                break;
            }
            case At::Dangling: EXPECT_FALSE(QFile::exists(real)); break;
            case At::ReadOnlyDirectory:
            case At::SizeLimit: EXPECT_EQ(readAll(path), old); break;
            default: break;
        }
        // Nothing left beside it, nothing taken away.
        QStringList expected = names;
        if (c.at == At::Nothing) {
            expected << "out.svg";
            expected.sort();
        }
        EXPECT_EQ(namesIn(place), expected);
    }
}

// -o - writes the picture to standard output; a write that fails says why
// and exits 1, and a reader that went away ends the program silently.
TEST_F(DrawCommand, StandardOutputIsWrittenAndChecked) {
    enum class To { Pipe, FullDevice, ClosedPipe };
    struct Case {
        const char* what;
        To to;
        bool killed;
        int status;  // the exit status, or the signal that kills it
        const char* says;
    };
    const Case cases[] = {
        {"a pipe", To::Pipe, false, 0, ""},
        {"a full device", To::FullDevice, false, 1, "cannot write the output: No space left on device"},
        {"a reader that went away", To::ClosedPipe, true, SIGPIPE, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Setting setting;
        setting.runtimeDir = runtimeDirFor(file("runtime"), ::geteuid());
        if (c.to == To::FullDevice) {
            // A node of our own with the full device's numbers: never the one in /dev.
            const QString full = file("full");
            if (!QFile::exists(full) && ::mknod(QFile::encodeName(full).constData(), S_IFCHR | 0666, ::makedev(1, 7)) != 0) {
                std::cout << "  (skipped \"" << c.what << "\": mknod needs privileges)\n";
                continue;
            }
            setting.outputFile = full;
        }
        int pipeEnds[2] = {-1, -1};
        if (c.to == To::ClosedPipe) {
            // A pipe whose reading end is closed before the program starts.
            ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
            ::close(pipeEnds[0]);
            setting.outputFd = pipeEnds[1];
        }
        const ProgramRun r = runProgram({"draw", "--format", "png", "--size", "400", "-o", "-", "1 -2 3 -1 2 -3"}, setting);
        if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.killed, c.killed) << r.err;
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 0 || c.killed) {
            EXPECT_TRUE(r.err.empty()) << r.err;
        } else {
            EXPECT_EQ(r.err, std::string("cradlewise-cli draw: ") + c.says + "\n");
        }
        if (c.to == To::Pipe) {
            QImage image;
            EXPECT_TRUE(image.loadFromData(r.out, "PNG"));
            EXPECT_EQ(image.size(), QSize(400, 400));
        }
    }
    EXPECT_FALSE(QFile::exists(file("-")));
}
#endif

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
