// Test pictures of string figures, made from a figure's sequence: the plane
// drawing of drawing/ scaled into a picture and drawn either as a photograph
// (a thick string of varying width and shade on a textured, unevenly lit
// background, blurred, noisy, JPEG-compressed, slightly turned and seen at
// a slant; both strands drawn at every crossing) or as a drawing from a book
// (black lines on white, a gap cut in the under strand at each crossing).
// Each picture comes with its truth: the figure's shape and design codes and
// the middle line of the string in the picture's pixels. Everything is
// deterministic from the seed. For the finder's tests, accuracy run and
// benchmarks; OpenCV behind it, the standard library in this header.
#pragma once

#include "tracing/tracing_edit.h"
#include "vision/picture.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cw::vision::render {

enum class Kind { Photo, Drawing };

// "photo" or "drawing".
const char* kindName(Kind kind);

// A figure to draw: a name for tables and its sequence (a plane figure).
struct Figure {
    std::string name;
    std::vector<int> terms;
};

// The sample figure `index` (0 to 11, in the sample list's order), named
// "sample-<index>".
Figure sampleFigure(int index);

// How generated figures are made.
enum class Generator {
    Curve,     // the crossings of a random closed polygon
    Joined,    // samples joined end to end, relabelled, some crossings reversed
    Scrambled  // a torus knot's diagram grown by kinks and pushes
};

// A generated plane figure of 1 to `maxCrossings` crossings, as near
// `crossings` as the generator allows (at least `crossings` for Curve and
// Scrambled when it fits under the maximum; Joined stays at or under it).
// Expects 1 <= crossings <= maxCrossings <= 200. Only figures that drawing/
// lays out are given; nothing when none was found in a few hundred tries
// from `seed`.
std::optional<Figure> generatedFigure(Generator generator, int crossings, int maxCrossings, unsigned seed);

// The sizes of the test pictures, smallest first: a phone's picture scaled
// down, up to 2 megapixels.
inline constexpr std::pair<int, int> kPictureSizes[] = {{1024, 768}, {1280, 960}, {1632, 1224}};
inline constexpr std::pair<int, int> kLargestSize = kPictureSizes[2];

// A deterministic mix of `count` figures of up to `maxCrossings` crossings
// (at least 3): the samples that fit first, then generated figures of every
// generator with crossing counts spread over 3 to maxCrossings; each only
// when legible (see Rendered::legible) as a photograph and a drawing at
// kLargestSize.
std::vector<Figure> figureSet(int count, int maxCrossings, unsigned seed);

struct RenderOptions {
    Kind kind = Kind::Photo;
    int width = 800;
    int height = 600;
    unsigned seed = 1;
};

// What a picture shows.
struct Truth {
    std::vector<int> terms;  // the sequence drawn
    std::string shape;       // its shape code (core/design_code.h)
    std::string design;      // its design code
    // The middle line of the string in travel order, in the picture's pixels
    // (closed: the last point joins the first), starting just after the
    // first term's crossing; no point lies at a crossing: a short segment
    // of each strand crosses there.
    std::vector<tracing::Vec> centre;
    double strandWidth = 0;  // the string's (or line's) mean width, pixels
    // The least distance between two stretches of the middle line that do
    // not meet at a crossing near both, pixels (how crowded the picture is).
    double clearance = 0;
    // The least distance between two crossings, pixels (1e9 for fewer than two).
    double crossingSpacing = 0;
};

struct Rendered {
    bool ok = false;
    std::string error;  // one line, when !ok
    Kind kind = Kind::Photo;
    Picture picture;    // colour (3 channels) for a photo, grey for a drawing
    Truth truth;
    // Whether the picture can be read at all: strands kept apart by at
    // least kMinPhotoClearance (or kMinDrawingClearance) pixels and a few
    // widths, crossings a few widths apart. A finder is judged on legible
    // pictures only.
    bool legible = false;
    // The code a finder should read from the picture: the shape code for a
    // photo (the weave cannot be seen), the design code for a drawing.
    const std::string& expectedCode() const { return kind == Kind::Photo ? truth.shape : truth.design; }
};

// The least clearance (Truth::clearance) of a legible picture, pixels.
inline constexpr double kMinPhotoClearance = 12;
inline constexpr double kMinDrawingClearance = 8;

// The options of the first of `sizes` (width, height) at which the picture
// of `terms` of `kind` from `seed` is legible; nothing when none is, or the
// sequence is not a plane figure. Lays the figure out once and draws nothing.
std::optional<RenderOptions> legibleOptions(const std::vector<int>& terms, Kind kind, unsigned seed,
                                            const std::vector<std::pair<int, int>>& sizes);

// Draws `terms` as a picture of options.width x options.height (each at
// least 64 and at most 8000). A sequence that is not a plane figure, or a
// bad size, gives ok == false with the reason.
Rendered renderFigure(const std::vector<int>& terms, const RenderOptions& options);

// The true middle line as a tracing (closed, the points of truth.centre),
// with every crossing's weave when `weaves`; no weaves when the line does
// not trace to as many passes as the truth has terms.
tracing::TraceState truthState(const Truth& truth, bool weaves);

// The code of a sequence as `tracing::Tracing::sequence()` writes it (`n`
// over, `-n` under, `?n` not known, single spaces): the shape code, reading
// any weave for the crossings not known; nothing when the text is not a
// sequence of paired terms.
std::optional<std::string> shapeCodeOf(std::string_view sequenceText);
// The design code of such a text; nothing when a crossing is not known or
// the text is not a sequence of paired terms.
std::optional<std::string> designCodeOf(std::string_view sequenceText);

// Writes the picture to `path` (PNG, or JPEG at quality 95 for ".jpg" and
// ".jpeg"), beside its place first and then renamed in. False with `error`
// set when it cannot.
bool writePicture(const Picture& picture, const std::string& path, std::string& error);

}  // namespace cw::vision::render
