// cradlewise-cli draw [--format svg|png|pdf] [--size PIXELS] -o FILE SEQUENCE...
//
// Draws a figure as the Figure window does (labels, gaps, direction arrow)
// into an SVG, PNG or PDF file. The sequence may be one argument
// ("1 -2 3 -1 2 -3") or one term an argument (1 -2 3 -1 2 -3); the words are
// joined with spaces and go through Check Input as if typed into Input.
// Terms such as -2 are never taken for options; "--" ends the options.
//
// Exit status: 0 when the file was written; 1 when Check Input refuses the
// sequence, it cannot be drawn, the format is unknown or the file cannot be
// written; 2 on a usage error. Reasons go to stderr.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/cli/commands.h"

#ifdef CRADLEWISE_CLI_DRAW
#include "core/plain_model.h"
#include "drawing/drawing.h"
#include "ui/catalogue.h"
#include "ui/figure_render.h"
#include "ui/lom01.h"

#include <QFileInfo>
#include <QGuiApplication>
#endif

namespace cw::cli {

#ifdef CRADLEWISE_CLI_DRAW
namespace {

constexpr const char* kDrawUsage =
    "usage: cradlewise-cli draw [--format svg|png|pdf] [--size PIXELS] -o FILE SEQUENCE...\n";
constexpr int kDefaultSize = 800;

// A word that belongs to the sequence: it starts with a digit, a space, or
// a minus followed by a digit or a space.
bool sequenceWord(const std::string& word) {
    if (word.empty()) return false;
    const auto c = static_cast<unsigned char>(word[0]);
    if (std::isdigit(c) || std::isspace(c)) return true;
    return word.size() > 1 && word[0] == '-' && (std::isdigit(static_cast<unsigned char>(word[1])) ||
                                                 std::isspace(static_cast<unsigned char>(word[1])));
}

struct Request {
    std::string output, format, sequence;
    int size = kDefaultSize;
};

// Reads the arguments; on a usage error says why in `why`.
std::optional<Request> parse(const Args& args, std::string& why) {
    Request r;
    bool haveOutput = false, haveSequence = false, options = true;
    auto value = [&](size_t& k, const std::string& name, std::string& into) {
        const std::string& a = args[k];
        if (a.size() > name.size() && a.compare(0, name.size() + 1, name + "=") == 0) {
            into = a.substr(name.size() + 1);
            return true;
        }
        if (k + 1 >= args.size()) {
            why = name + " needs a value";
            return false;
        }
        into = args[++k];
        return true;
    };
    auto is = [](const std::string& a, const std::string& name) {
        return a == name || a.compare(0, name.size() + 1, name + "=") == 0;
    };
    for (size_t k = 0; k < args.size(); ++k) {
        const std::string& a = args[k];
        if (options && a == "--") {
            options = false;
        } else if (options && (a == "-o" || is(a, "--output"))) {
            if (!value(k, a == "-o" ? "-o" : "--output", r.output)) return std::nullopt;
            haveOutput = true;
        } else if (options && is(a, "--format")) {
            if (!value(k, "--format", r.format)) return std::nullopt;
        } else if (options && is(a, "--size")) {
            std::string text;
            if (!value(k, "--size", text)) return std::nullopt;
            int size = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), size);
            if (ec != std::errc() || end != text.data() + text.size() || size < 16 || size > 20000) {
                why = "--size takes a whole number of pixels from 16 to 20000, not \"" + text + "\"";
                return std::nullopt;
            }
            r.size = size;
        } else if (options && !a.empty() && a[0] == '-' && !sequenceWord(a)) {
            why = "unknown option \"" + a + "\"";
            return std::nullopt;
        } else {
            if (haveSequence) r.sequence += ' ';
            r.sequence += a;
            haveSequence = true;
        }
    }
    if (!haveOutput || r.output.empty()) {
        why = "no output file: give -o FILE";
        return std::nullopt;
    }
    if (!haveSequence) {
        why = "no sequence to draw";
        return std::nullopt;
    }
    return r;
}

}  // namespace

int runDraw(const Args& args, std::ostream&, std::ostream& err) {
    std::string why;
    const std::optional<Request> request = parse(args, why);
    if (!request) {
        err << "cradlewise-cli draw: " << why << "\n" << kDrawUsage;
        return 2;
    }
    const QString path = QString::fromStdString(request->output);

    std::optional<figure::Format> format;
    if (!request->format.empty()) {
        format = figure::formatForSuffix(QString::fromStdString(request->format));
        if (!format) {
            err << "cradlewise-cli draw: unknown format \"" << request->format << "\": use svg, png or pdf\n";
            return 1;
        }
    } else {
        const QString suffix = QFileInfo(path).suffix();
        format = figure::formatForSuffix(suffix);
        if (!format) {
            err << "cradlewise-cli draw: cannot tell the format from \"" << request->output
                << "\": name the file .svg, .png or .pdf, or give --format\n";
            return 1;
        }
    }

    // The same Check Input as the window's, on the plain model.
    PlainModel model;
    std::vector<std::string> items;
    for (auto item : kSampleItems) items.emplace_back(item);
    model.setSamplesItems(std::move(items));
    TLOM01 lom(model);
    lom.FormCreate();
    model.setText(Control::Inputpanel, request->sequence);
    lom.Button1Click();
    const FigureState& st = lom.state();
    if (st.CSlen <= 0) {
        err << "cradlewise-cli draw: Check Input refused the sequence: " << model.text(Control::Label8) << "\n";
        return 1;
    }
    const std::vector<int> terms(st.Terms.begin(), st.Terms.begin() + std::min(st.CSlen, kMaxTerms));
    drawing::Drawing d = drawing::layout(terms);
    if (!d.ok) {
        err << "cradlewise-cli draw: cannot draw this sequence: " << d.error << "\n";
        return 1;
    }

    // Fonts need a GUI application; a command line needs no display.
    std::unique_ptr<QGuiApplication> app;
    if (!QGuiApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "cradlewise-cli";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
    const figure::Scene scene(std::move(d), terms);
    QString error;
    if (!figure::writeFile(scene, path, *format, QSize(request->size, request->size), &error)) {
        err << "cradlewise-cli draw: " << error.toStdString() << "\n";
        return 1;
    }
    return 0;
}

#else

int runDraw(const Args&, std::ostream&, std::ostream& err) {
    err << "cradlewise-cli: the draw command is not available in this build (it needs the drawing module)\n";
    return 2;
}

#endif

}  // namespace cw::cli
