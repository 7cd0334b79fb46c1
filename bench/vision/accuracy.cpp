// cradlewise-vision-accuracy: the finder on N rendered photographs and N
// rendered book drawings of figures of up to 40 crossings (the samples that
// fit, then generated plane figures), made deterministically from a seed.
// Prints, for the photographs, how often the shape code found is the
// figure's, how often the finder refused (its reasons tallied) and how
// often it offered a wrong closed string; for the drawings the same with
// the design code.
//
// usage: cradlewise-vision-accuracy [N=100] [SEED=1] [--keep FOLDER]
//   --keep FOLDER  writes every picture not read right there
// Refusals are tallied by reason, the numbers in a reason taken as N.
#include "tests/vision/render.h"
#include "tracing/tracing_edit.h"
#include "vision/autotrace.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace cw::vision;
using namespace cw::vision::render;

constexpr int kMaxCrossings = 40;

// WeaveMissing comes only from drawings: the shape code matched but no design code could be read
// from the sequence.
enum class Outcome { Right, Refused, Wrong, WeaveMissing };

struct Tally {
    int right = 0;
    int refused = 0;
    int wrong = 0;
    int weaveMissing = 0;  // drawings: the shape right, some weave not read
    int illegible = 0;     // not drawn: too crowded even at the largest size
    // Keys are kindOfReason forms; main gathers a picture's reasons in a set first, so one picture
    // adds at most one to each key.
    std::map<std::string, int> reasons;  // pictures refused with each reason
    // One entry per picture given to the finder; figures counted as illegible add none.
    std::vector<double> seconds;
};

// What the finder made of one picture.
// A reason with its numbers taken out, so that like reasons count together.
std::string kindOfReason(const std::string& reason) {
    std::string out;
    // Each run of digits becomes a single N, so "gap 12 at 3" and "gap 7 at 40" both become "gap N
    // at N".
    for (size_t k = 0; k < reason.size(); ++k) {
        // The cast to unsigned char keeps std::isdigit defined for chars with negative values.
        if (std::isdigit(static_cast<unsigned char>(reason[k]))) {
            while (k + 1 < reason.size() && std::isdigit(static_cast<unsigned char>(reason[k + 1]))) ++k;
            out += 'N';
        } else {
            out += reason[k];
        }
    }
    return out;
}

// Checks in order: refusal, then whether the offered string is closed and traces without problems,
// then the shape code, then for drawings the design code; `note` receives the text main prints for
// any outcome but Right.
Outcome judge(const Rendered& r, const AutotraceResult& result, std::string& note) {
    if (!result.found) {
        std::set<std::string> reasons;
        for (const Trouble& t : result.troubles) reasons.insert(kindOfReason(t.reason));
        // Reasons are joined with "; "; the set drops duplicate kinds, and the finder's message
        // stands in when no trouble gave one.
        for (const std::string& reason : reasons) note += (note.empty() ? "" : "; ") + reason;
        if (note.empty()) note = result.message;
        return Outcome::Refused;
    }
    const cw::tracing::Tracing t = cw::tracing::traceOf(result.proposal);
    // A string that is open or traces with problems counts as Wrong, not Refused, since the finder
    // did offer it.
    if (!result.proposal.closed || !t.problems.empty()) {
        note = t.problems.empty() ? "the string offered is not closed" : t.problems.front().reason;
        return Outcome::Wrong;
    }
    const std::string sequence = t.sequence();
    // A sequence with no shape code counts as Wrong, like a mismatched one.
    const auto shape = shapeCodeOf(sequence);
    if (!shape || *shape != r.truth.shape) {
        note = "read " + sequence;
        return Outcome::Wrong;
    }
    // Photographs carry no weave to check, so the shape alone decides.
    if (r.kind == Kind::Photo) return Outcome::Right;
    const auto design = designCodeOf(sequence);
    if (!design) {
        note = "read " + sequence;
        return Outcome::WeaveMissing;
    }
    if (*design != r.truth.design) {
        note = "read " + sequence;
        return Outcome::Wrong;
    }
    return Outcome::Right;
}

// Percentages are over the pictures actually drawn, figures minus illegible; share gives 0 when
// none were drawn. The per-reason rows can sum to more than the refused count, since one picture
// may be refused for several reasons.
void printTally(const char* title, const char* code, const Tally& t, int figures, bool weaves) {
    const int total = figures - t.illegible;
    auto share = [&](int n) { return total ? 100.0 * n / total : 0.0; };
    std::printf("%s (%d pictures", title, total);
    if (t.illegible)
        std::printf("; %d figure%s left out, too crowded to draw legibly", t.illegible, t.illegible == 1 ? "" : "s");
    std::printf(")\n");
    std::printf("  %-28s %4d  %5.1f%%\n", (std::string(code) + " right").c_str(), t.right, share(t.right));
    if (weaves) std::printf("  %-28s %4d  %5.1f%%\n", "shape right, weave not read", t.weaveMissing, share(t.weaveMissing));
    std::printf("  %-28s %4d  %5.1f%%\n", "refused", t.refused, share(t.refused));
    for (const auto& [reason, n] : t.reasons) std::printf("      %4d  %s\n", n, reason.c_str());
    std::printf("  %-28s %4d  %5.1f%%\n", "wrong closed string", t.wrong, share(t.wrong));
    if (!t.seconds.empty()) {
        std::vector<double> s = t.seconds;
        std::sort(s.begin(), s.end());
        double sum = 0;
        for (double x : s) sum += x;
        // The median is s[size / 2], the upper of the two middle values when the count is even;
        // "most" is the slowest picture.
        std::printf("  time a picture: mean %.3f s, median %.3f s, most %.3f s\n", sum / static_cast<double>(s.size()),
                    s[s.size() / 2], s.back());
    }
}

}  // namespace

int main(int argc, char** argv) {
    long count = 100, seed = 1;
    std::string keep;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--keep" && i + 1 < argc) {
            keep = argv[++i];
            continue;
        }
        char* end = nullptr;
        const long value = std::strtol(argv[i], &end, 10);
        // The first number (N) must be 1 to 100000, the second (SEED) 0 to 100000; trailing text,
        // a third number, or a --keep with no folder after it falls through here and prints the
        // usage.
        if (end == argv[i] || *end != '\0' || value < (positional == 0 ? 1 : 0) || value > 100000 || positional > 1) {
            std::cerr << "usage: cradlewise-vision-accuracy [N=100] [SEED=1] [--keep FOLDER]\n";
            return 2;
        }
        (positional == 0 ? count : seed) = value;
        ++positional;
    }
    if (!keep.empty()) {
        std::error_code ec;
        // The error_code overload reports failure in ec instead of throwing.
        std::filesystem::create_directories(keep, ec);
        if (ec) {
            std::cerr << "cradlewise-vision-accuracy: cannot make " << keep << ": " << ec.message() << "\n";
            return 1;
        }
    }
    // Both kinds are drawn from this one figure set, so the two tallies cover the same figures.
    const std::vector<Figure> figures = figureSet(static_cast<int>(count), kMaxCrossings, static_cast<unsigned>(seed));
    Tally photos, drawings;
    for (Kind kind : {Kind::Photo, Kind::Drawing}) {
        Tally& tally = kind == Kind::Photo ? photos : drawings;
        for (size_t i = 0; i < figures.size(); ++i) {
            // The sizes in turn, a larger one where the figure is too crowded.
            std::vector<std::pair<int, int>> sizes(std::begin(kPictureSizes) + static_cast<long>(i % 3),
                                                   std::end(kPictureSizes));
            // Size choice rotates with the index: figure 0 may use every size, figure 1 starts
            // from the second, figure 2 from the third, figure 3 again from the first. The seed
            // seed * 7777 + i does not depend on kind, so the photograph and drawing of figure i
            // share it.
            const auto options = legibleOptions(figures[i].terms, kind,
                                                static_cast<unsigned>(seed * 7777 + static_cast<long>(i)), sizes);
            // No listed size was legible: the figure is counted apart and neither timed nor
            // judged.
            if (!options) {
                ++tally.illegible;
                continue;
            }
            const Rendered r = renderFigure(figures[i].terms, *options);
            // A render failure ends the whole run with status 1 rather than being tallied.
            if (!r.ok) {
                std::cerr << "cradlewise-vision-accuracy: " << figures[i].name << ": " << r.error << "\n";
                return 1;
            }
            // steady_clock wall time around autotrace alone; rendering and judging are not timed.
            const auto start = std::chrono::steady_clock::now();
            const AutotraceResult result = autotrace(r.picture);
            tally.seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            std::string note;
            const Outcome outcome = judge(r, result, note);
            switch (outcome) {
                case Outcome::Right: ++tally.right; break;
                case Outcome::WeaveMissing: ++tally.weaveMissing; break;
                case Outcome::Wrong: ++tally.wrong; break;
                case Outcome::Refused: {
                    ++tally.refused;
                    std::set<std::string> reasons;
                    for (const Trouble& t : result.troubles) reasons.insert(kindOfReason(t.reason));
                    // A refusal without troubles is tallied under its message with a prefix, so it
                    // groups apart from reasons that name a place.
                    if (reasons.empty()) reasons.insert("(no place given) " + result.message);
                    for (const std::string& reason : reasons) ++tally.reasons[reason];
                    break;
                }
            }
            if (outcome != Outcome::Right) {
                // The index is printed 1-based; the crossing count is half the sequence length,
                // each crossing appearing twice, so 24 terms print as 12.
                std::printf("%-8s %3zu %-22s %2zu crossings: %s: %s\n", kindName(kind), i + 1, figures[i].name.c_str(),
                            r.truth.terms.size() / 2,
                            outcome == Outcome::Refused ? "refused"
                            : outcome == Outcome::Wrong ? "wrong"
                                                        : "weave not read",
                            note.c_str());
                if (!keep.empty()) {
                    char name[64];
                    // The kind name and the 1-based index padded to three digits, so i = 6 gives
                    // "-007.png" after the kind.
                    std::snprintf(name, sizeof name, "%s-%03zu.png", kindName(kind), i + 1);
                    std::string error;
                    // A picture that cannot be written is only reported; the run goes on.
                    if (!writePicture(r.picture, (std::filesystem::path(keep) / name).string(), error))
                        std::cerr << "cradlewise-vision-accuracy: " << name << ": " << error << "\n";
                    else
                        std::printf("         kept as %s; shape %s\n", name, r.truth.shape.c_str());
                }
            }
            // Flushing after each picture keeps progress visible when stdout is piped or
            // redirected.
            std::fflush(stdout);
        }
    }
    std::printf("\n");
    // Photographs pass false so the weave row is left out of their table.
    printTally("Photographs", "shape code", photos, static_cast<int>(figures.size()), false);
    printTally("Drawings", "design code", drawings, static_cast<int>(figures.size()), true);
    return 0;
}
