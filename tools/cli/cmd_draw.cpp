// cradlewise-cli draw [--format svg|png|pdf] [--size PIXELS] -o FILE SEQUENCE...
//
// Draws a figure as the Figure window does (labels, gaps, direction arrow)
// into an SVG, PNG or PDF file, or to standard output with -o -. The
// sequence may be one argument ("1 -2 3 -1 2 -3") or one term an argument
// (1 -2 3 -1 2 -3); the words are joined with spaces and go through Check
// Input as if typed into Input. Terms such as -2 are never taken for
// options; "--" ends the options.
//
// The file is saved whole or not at all (ui/safe_save.h): a symbolic link's
// target is replaced and the link kept; a directory, device, FIFO or dangling
// link is refused; a failed write leaves what was there as it was.
//
// Exit status: 0 when the picture was written; 1 when Check Input refuses
// the sequence, it cannot be drawn, the format is unknown or the output
// cannot be written; 2 on a usage error. Reasons go to stderr.
#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/cli/cli_common.h"
#include "tools/cli/commands.h"

#ifdef CRADLEWISE_CLI_DRAW
#include "core/input_check.h"
#include "drawing/drawing.h"
#include "ui/figure_render.h"

#include <QFileInfo>
#include <QGuiApplication>
#endif

namespace cw::cli {

#ifdef CRADLEWISE_CLI_DRAW
namespace {

constexpr int kDefaultSize = 800;
constexpr int kMinSize = 16;
constexpr int kMaxSize = 20000;
// The output path that means standard output.
constexpr const char* kStandardOutput = "-";

// What the arguments ask for.
struct Request {
    std::string output, format;
    std::vector<std::string> words;
    int size = kDefaultSize;
};

}  // namespace

int runDraw(const Args& args, std::ostream& out, std::ostream& err) {
    Request request;
    CLI::App app = makeCommand("draw",
                               "Draws a sequence as the Figure window does, into an SVG, PNG or PDF file "
                               "or to standard output (-o -).");
    app.add_option("--format", request.format, "The picture's format (default: the output file's extension)")
        ->type_name("svg|png|pdf");
    app.add_option("--size", request.size, "The side of the picture's square, in pixels (default 800)")
        ->type_name("PIXELS")
        ->check(CLI::Range(kMinSize, kMaxSize));
    app.add_option("-o,--output", request.output, "The file to write; - is standard output")
        ->type_name("FILE|-")
        ->required();
    app.add_option("sequence", request.words,
                   "The sequence: one argument (\"1 -2 3 -1 2 -3\") or one term an argument")
        ->type_name("SEQUENCE")
        ->required();
    if (const auto status = parseCommand(app, args, out, err)) return *status;
    if (request.output.empty()) {
        err << "cradlewise-cli draw: the output file name is empty\nRun with --help for more information.\n";
        return kExitUsage;
    }
    const bool toStandardOutput = request.output == kStandardOutput;
    const QString path = QString::fromStdString(request.output);

    std::optional<figure::Format> format;
    if (!request.format.empty()) {
        format = figure::formatForSuffix(QString::fromStdString(request.format));
        if (!format) {
            err << "cradlewise-cli draw: unknown format \"" << request.format << "\": use svg, png or pdf\n";
            return kExitFailed;
        }
    } else if (toStandardOutput) {
        err << "cradlewise-cli draw: cannot tell the format of standard output: give --format svg, png or pdf\n";
        return kExitFailed;
    } else {
        format = figure::formatForSuffix(QFileInfo(path).suffix());
        if (!format) {
            err << "cradlewise-cli draw: cannot tell the format from \"" << request.output
                << "\": name the file .svg, .png or .pdf, or give --format\n";
            return kExitFailed;
        }
    }

    // The same Check Input as the window's; the words joined with spaces as
    // if typed into Input.
    std::string sequence;
    for (const std::string& word : request.words) sequence += (sequence.empty() ? "" : " ") + word;
    const CheckResult checked = checkInput(sequence);
    if (!checked.ok()) {
        err << "cradlewise-cli draw: Check Input refused the sequence: " << checked.problem->message << "\n";
        return kExitFailed;
    }
    const std::vector<int>& terms = checked.terms;
    drawing::Drawing d = drawing::layout(terms);
    if (!d.ok) {
        err << "cradlewise-cli draw: cannot draw this sequence: " << d.error << "\n";
        return kExitFailed;
    }

    // Fonts need a GUI application; a command line needs no display.
    std::unique_ptr<QGuiApplication> guiApp;
    if (!QGuiApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "cradlewise-cli";
        static char* argv[] = {name, nullptr};
        guiApp = std::make_unique<QGuiApplication>(argc, argv);
    }
    const figure::Scene scene(std::move(d), terms);
    const QSize size(request.size, request.size);
    QString error;
    if (toStandardOutput) {
        const std::optional<QByteArray> bytes = figure::pictureBytes(scene, *format, size, &error);
        if (!bytes) {
            err << "cradlewise-cli draw: " << error.toStdString() << "\n";
            return kExitFailed;
        }
        out.flush();
        Output output;
        if (!output.write(std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size()))) ||
            !output.flush())
            return writeFailed("draw", output.error(), err);
        return kExitOk;
    }
    // Whole or not at all: a file that cannot be written stays as it was.
    if (!figure::writeFile(scene, path, *format, size, &error)) {
        err << "cradlewise-cli draw: " << error.toStdString() << "\n";
        return kExitFailed;
    }
    return kExitOk;
}

#else

int runDraw(const Args&, std::ostream&, std::ostream& err) {
    err << "cradlewise-cli: the draw command is not available in this build (it needs the drawing module)\n";
    return kExitUsage;
}

#endif

}  // namespace cw::cli
