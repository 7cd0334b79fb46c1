// cradlewise-vision-samples: writes rendered test pictures of string figures
// to a folder, N photographs and N book drawings, with truth.txt beside
// them (one line a picture, tab-separated: file, kind, sequence, shape code,
// design code, width, height, strand width, clearance) and, for each
// picture, a tracing file of the string's true middle line
// (NAME.truth.json, the tracing file's form with the weaves of a drawing).
//
// usage: cradlewise-vision-samples FOLDER [N=20] [SEED=1] [MAXCROSSINGS=40]
#include "core/safe_file.h"
#include "tests/vision/render.h"
#include "tracing/tracing_file.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

namespace {

using namespace cw::vision::render;

bool readCount(const char* text, long lo, long hi, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= lo && value <= hi;
}

std::string joined(const std::vector<int>& terms) {
    std::string out;
    for (int t : terms) out += (out.empty() ? "" : " ") + std::to_string(t);
    return out;
}

// The true middle line as a tracing file, with the weaves for a drawing.
cw::tracing::TracingFile truthTracing(const Rendered& r, const std::string& image) {
    const cw::tracing::TraceState state = truthState(r.truth, r.kind == Kind::Drawing);
    return {image, state.points, state.over};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 5) {
        std::cerr << "usage: cradlewise-vision-samples FOLDER [N=20] [SEED=1] [MAXCROSSINGS=40]\n";
        return 2;
    }
    const std::string folder = argv[1];
    long count = 20, seed = 1, most = 40;
    if ((argc > 2 && !readCount(argv[2], 1, 10000, count)) || (argc > 3 && !readCount(argv[3], 0, 1000000, seed)) ||
        (argc > 4 && !readCount(argv[4], 3, 200, most))) {
        std::cerr << "cradlewise-vision-samples: N must be 1 to 10000, SEED 0 to 1000000, MAXCROSSINGS 3 to 200\n";
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::cerr << "cradlewise-vision-samples: cannot make " << folder << ": " << ec.message() << "\n";
        return 1;
    }
    const std::vector<Figure> figures = figureSet(static_cast<int>(count), static_cast<int>(most), static_cast<unsigned>(seed));
    std::ostringstream truth;
    truth << "# file\tkind\tsequence\tshape code\tdesign code\twidth\theight\tstrand width\tclearance\n";
    int written = 0;
    for (Kind kind : {Kind::Photo, Kind::Drawing}) {
        for (size_t i = 0; i < figures.size(); ++i) {
            // The sizes in turn, a larger one where the figure is too crowded.
            std::vector<std::pair<int, int>> sizes(std::begin(kPictureSizes) + static_cast<long>(i % 3),
                                                   std::end(kPictureSizes));
            const auto options = legibleOptions(figures[i].terms, kind,
                                                static_cast<unsigned>(seed * 100003 + static_cast<long>(i)), sizes);
            if (!options) {
                std::cerr << "cradlewise-vision-samples: " << figures[i].name << ": not legible, left out\n";
                continue;
            }
            const Rendered r = renderFigure(figures[i].terms, *options);
            if (!r.ok) {
                std::cerr << "cradlewise-vision-samples: " << figures[i].name << ": " << r.error << "\n";
                return 1;
            }
            char name[64];
            std::snprintf(name, sizeof name, "%s-%02zu.png", kindName(kind), i + 1);
            std::string error;
            const std::string path = (std::filesystem::path(folder) / name).string();
            if (!writePicture(r.picture, path, error)) {
                std::cerr << "cradlewise-vision-samples: " << path << ": " << error << "\n";
                return 1;
            }
            const std::string stem = std::string(name).substr(0, std::string(name).size() - 4);
            const std::string tracingPath = (std::filesystem::path(folder) / (stem + ".truth.json")).string();
            if (!cw::tracing::writeTracing(tracingPath, truthTracing(r, name), error)) {
                std::cerr << "cradlewise-vision-samples: " << tracingPath << ": " << error << "\n";
                return 1;
            }
            truth << name << '\t' << kindName(kind) << '\t' << joined(r.truth.terms) << '\t' << r.truth.shape << '\t'
                  << r.truth.design << '\t' << options->width << '\t' << options->height << '\t' << r.truth.strandWidth
                  << '\t' << r.truth.clearance << '\n';
            ++written;
        }
    }
    std::string error;
    const std::string truthPath = (std::filesystem::path(folder) / "truth.txt").string();
    if (!cw::saveFile(truthPath, truth.str(), error)) {
        std::cerr << "cradlewise-vision-samples: " << truthPath << ": " << error << "\n";
        return 1;
    }
    std::cout << written << " pictures and truth.txt written to " << folder << "\n";
    return 0;
}
