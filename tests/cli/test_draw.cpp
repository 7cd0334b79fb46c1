// cradlewise-cli draw: the files it writes (SVG that parses and holds the
// crossing numbers, PNG of the asked size, PDF), and its refusals with
// their exit status, in process and through the real program.
#include "tools/cli/commands.h"
#include "ui/catalogue.h"

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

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
        {"refused by Check Input", {"-o", "OUT.svg", "1 1"}, 1, "Check Input refused"},
        {"odd number of terms", {"-o", "OUT.svg", "1", "-2", "3"}, 1, "Check Input refused"},
        {"not drawable", {"-o", "OUT.svg", "1 -2 3 -4 5 -3 4 -1 2 -5"}, 1, "cannot draw this sequence"},
        {"no output", {"1 -2 3 -1 2 -3"}, 2, "no output file"},
        {"no sequence", {"-o", "OUT.svg"}, 2, "no sequence"},
        {"unknown option", {"-x", "-o", "OUT.svg", "1 -2 3 -1 2 -3"}, 2, "unknown option"},
        {"bad size", {"--size", "12x", "-o", "OUT.svg", "1 -2 3 -1 2 -3"}, 2, "--size"},
        {"size too small", {"--size", "3", "-o", "OUT.png", "1 -2 3 -1 2 -3"}, 2, "--size"},
        {"missing value", {"-o", "OUT.svg", "1 -2 3 -1 2 -3", "--size"}, 2, "needs a value"},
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
    // A file that cannot be written.
    const Outcome r = draw({"-o", file("no/such/dir/x.svg").toStdString(), "1 -2 3 -1 2 -3"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
}

#ifdef CRADLEWISE_CLI_PROGRAM
// The real program: exit statuses and stderr, with no display at all.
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
    };
    for (const Case& c : cases) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        p.setProcessEnvironment(env);
        p.start(CRADLEWISE_CLI_PROGRAM, c.args);
        ASSERT_TRUE(p.waitForFinished(60000)) << c.args.join(' ').toStdString();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.status) << c.args.join(' ').toStdString() << ": "
                                          << p.readAllStandardError().toStdString();
    }
    bool parsed = false;
    EXPECT_EQ(svgNumbers(readAll(svg), parsed), (std::set<int>{1, 2, 3}));
    EXPECT_TRUE(parsed);
}
#endif

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
