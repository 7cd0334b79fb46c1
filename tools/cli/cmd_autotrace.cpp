// cradlewise-cli autotrace [--region X,Y,W,H] [-o FILE] IMAGE
//
// Finds the whole closed string in a picture (vision/autotrace.h) and writes
// it as a tracing file: the points in travel order, in the picture's
// pixels, and the weaves the picture's gaps show. `cradlewise-cli trace`
// and `lookalikes` then take the figure as from a tracing made by hand.
//
// The file's "image" names the picture: relative to the folder of the file
// written (-o FILE), so that the pair can be moved together, or as given on
// the command line when the tracing goes to standard output (no -o, or
// -o -). FILE is saved whole or not at all (core/safe_file.h).
//
// Exit status: 0 when the tracing was written; 1 when the picture cannot be
// read, the region lies outside it, no closed string is found (the places,
// with their pixel positions, on one line) or the file cannot be written;
// 2 on a usage error, such as a --region that is not four whole numbers.
#include <cmath>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <variant>

#include "core/safe_file.h"
#include "tools/cli/cli_common.h"
#include "tools/cli/commands.h"
#include "tracing/tracing_file.h"
#include "vision/autotrace.h"
#include "vision/picture.h"

namespace cw::cli {

namespace {

// The output path that means standard output.
constexpr const char* kStandardOutput = "-";

// "X,Y,W,H": four whole numbers, X and Y not negative, W and H above zero;
// nothing when the text is not of that form.
std::optional<vision::Region> parseRegion(const std::string& text) {
    long long v[4];
    std::size_t at = 0;
    for (int k = 0; k < 4; ++k) {
        if (k > 0) {
            if (at >= text.size() || text[at] != ',') return std::nullopt;
            ++at;
        }
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 10) ++at;
        if (at == start || (at < text.size() && text[at] >= '0' && text[at] <= '9')) return std::nullopt;
        v[k] = std::stoll(text.substr(start, at - start));
    }
    if (at != text.size() || v[2] <= 0 || v[3] <= 0) return std::nullopt;
    for (const long long x : v)
        if (x > 1'000'000'000) return std::nullopt;
    return vision::Region{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                          static_cast<int>(v[3])};
}

// A place as the message shows it: "(120, 88)", whole pixels.
std::string place(double x, double y) {
    return "(" + std::to_string(std::lround(x)) + ", " + std::to_string(std::lround(y)) + ")";
}

// The one line that says why no string was found: the places with their
// reasons, or the finder's own message when it names none.
std::string refusal(const vision::AutotraceResult& r) {
    if (r.troubles.empty()) return r.message.empty() ? std::string("no closed string found") : r.message;
    std::string line = "no closed string:";
    for (std::size_t k = 0; k < r.troubles.size(); ++k)
        line += (k ? "; " : " ") + r.troubles[k].reason + " at " + place(r.troubles[k].x, r.troubles[k].y);
    return line;
}

// How the tracing file at `output` names the picture at `image`: relative
// to the file's folder where there is such a path, else absolute.
std::string imageName(const std::string& image, const std::string& output) {
    std::error_code ec;
    const std::filesystem::path picture = std::filesystem::absolute(image, ec).lexically_normal();
    if (ec) return image;
    const std::filesystem::path folder = std::filesystem::absolute(output, ec).lexically_normal().parent_path();
    if (ec) return picture.string();
    const std::filesystem::path relative = picture.lexically_relative(folder);
    return relative.empty() ? picture.string() : relative.generic_string();
}

}  // namespace

int runAutotrace(const Args& args, std::ostream& out, std::ostream& err) {
    std::string image, output = kStandardOutput, regionText;
    CLI::App app = makeCommand("autotrace",
                               "Finds the closed string in a picture and writes it as a tracing file "
                               "(for trace and lookalikes).");
    app.add_option("--region", regionText, "Only this rectangle of the picture, in pixels")->type_name("X,Y,W,H");
    app.add_option("-o,--output", output, "The tracing file to write; - is standard output (the default)")
        ->type_name("FILE|-");
    app.add_option("image", image, "The picture: PNG, JPEG, BMP or TIFF")->type_name("IMAGE_FILE")->required();
    if (const auto status = parseCommand(app, args, out, err)) return *status;
    if (output.empty()) {
        err << "cradlewise-cli autotrace: the output file name is empty\nRun with --help for more information.\n";
        return kExitUsage;
    }
    std::optional<vision::Region> region;
    if (app.count("--region") > 0) {
        region = parseRegion(regionText);
        if (!region) {
            err << "cradlewise-cli autotrace: --region takes X,Y,W,H, four whole numbers with W and H above 0, not \""
                << regionText << "\"\nRun with --help for more information.\n";
            return kExitUsage;
        }
    }

    auto read = vision::readPicture(image);
    if (const auto* why = std::get_if<std::string>(&read)) {
        err << "cradlewise-cli autotrace: " << *why << "\n";
        return kExitFailed;
    }
    const vision::Picture& picture = std::get<vision::Picture>(read);
    if (region) {
        const long long right = static_cast<long long>(region->x) + region->width;
        const long long bottom = static_cast<long long>(region->y) + region->height;
        if (region->x >= picture.width || region->y >= picture.height || right <= 0 || bottom <= 0) {
            err << "cradlewise-cli autotrace: the region " << regionText << " lies outside the picture ("
                << picture.width << " x " << picture.height << " pixels)\n";
            return kExitFailed;
        }
    }

    vision::AutotraceOptions options;
    options.region = region;
    const vision::AutotraceResult result = vision::autotrace(picture, options);
    if (!result.found) {
        err << "cradlewise-cli autotrace: " << image << ": " << refusal(result) << "\n";
        return kExitFailed;
    }

    const bool toStandardOutput = output == kStandardOutput;
    tracing::TracingFile file;
    file.points = result.proposal.points;
    file.over = result.proposal.over;
    file.image = toStandardOutput ? image : imageName(image, output);
    const std::string text = tracing::formatTracing(file);
    if (toStandardOutput) {
        out.flush();
        Output written;
        if (!written.write(text) || !written.flush()) return writeFailed("autotrace", written.error(), err);
        return kExitOk;
    }
    std::string reason;
    if (!saveFile(output, text, reason)) {
        err << "cradlewise-cli autotrace: cannot write " << output << ": " << reason << "\n";
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace cw::cli
