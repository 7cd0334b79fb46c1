// The opening of the analysis on the weaves of one figure, for sharing the
// rest of it between weaves.
//
// `analyse` begins with cancelling stages (Rule 2, then Rule 1, both at
// distance 1), repeated while the sequence shrinks, up to and including the
// first stage that cancels nothing. What it does after that depends on the
// state those stages leave and on nothing else: its other locals are still
// as it set them, and its cache of quiet passes is still empty (a pass run
// in full only clears its flags). So two weaves whose openings leave the
// same state come to the same end, and one analysis decides both. The same
// holds between two stages: from a stage that cancelled something the
// analysis goes on with the next stage whatever came before, so the state
// after each stage is a key of its own.
//
// The state that matters is the one the passes can read: the positions
// below CSlen of the sequence, its flags and its partner table (every
// position is reduced modulo CSlen before it indexes an array), and the
// search fields. The label table (LabelPos) is written before it is read in
// every pass; the candidate index, the sorted partner order and the
// repetition ring are written only by a Move 3 (or for labels beyond
// LabelPos), which the opening does not attempt when Move3Attempts is still
// 0 after it; a key is made only then.
//
// Standard library only.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/analysis/analysis.h"
#include "core/figure_state.h"

namespace cw {

// A 128-bit digest: two 64-bit hashes with different seeds.
struct Digest128 {
    std::uint64_t a = 0, b = 0;
    bool operator==(const Digest128&) const = default;
};

// The digest of `bytes`, each 8-byte word mixed as splitmix64 mixes.
Digest128 digest128(std::string_view bytes);

// A quicker digest of `count` words: each of two lanes runs two
// accumulators, one for the even words and one for the odd, each word taken
// as a round of xxHash64 takes it; the four are mixed together at the end.
Digest128 digestWords(const std::uint64_t* words, std::size_t count);

// The opening stages of `analyse` on `st` (a stored sequence, CSlen >= 1),
// made by the analysis's own openingStage: Move3Attempts and LimitReached
// set to 0, then the stages while they shrink the sequence. Returns true when they emptied the sequence (the
// analysis would end there, unravelled); leaves `st` as they left it.
bool openAnalysis(FigureState& st);

// The weaves of one checked figure (`core`), each opened in turn on one
// state that is reset between weaves only where an opening writes.
class WeaveOpening {
public:
    // `pos1` and `pos2`: the two places in core.Terms of the crossing that
    // bit j of a weave reverses. `core` must outlive this.
    WeaveOpening(const FigureState& core, std::vector<int> pos1, std::vector<int> pos2);

    // Sets the state to the core with weave `w`, as `analyse` starts on it
    // (Move3Attempts and LimitReached 0); no stage made yet.
    void start(std::uint64_t w);

    // What one cancelling stage did (Emptied, Shrunk, or Done: the opening
    // is over).
    using Stage = CancellingStage;
    // Makes the next stage of the opening (the analysis's own, openingStage);
    // expects start() and no Emptied or Done since.
    Stage stage();

    // start(w), then stages until Emptied or Done; true when Emptied.
    bool open(std::uint64_t w);

    // After a stage that answered Shrunk or Done: the digest of what the
    // rest of the analysis can read of the state (see the top of this
    // file), with which of the two it was (the analysis goes on
    // differently). False when no key is made (a Move 3 was attempted, or
    // the labels grew).
    bool key(Digest128& out);

    // The state as the last stage left it.
    const FigureState& state() const { return st_; }

private:
    const FigureState& core_;
    std::vector<int> pos1_, pos2_;
    FigureState st_;
    Stage last_ = Stage::Done;
    std::vector<std::uint64_t> words_;
};

}  // namespace cw
