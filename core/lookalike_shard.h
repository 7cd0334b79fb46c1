// Look-alikes a part at a time, and their texts in text order at speed.
//
// The weaves of a problem are numbered by the text order of their sequences
// (LookalikeProblem::weaveAtTextRank): rank 0 is the smallest text. A part
// of a run is a range of those ranks, so the look-alikes of parts 0, 1, ...
// taken one after the other are those of the whole run in text order.
//
//  - partRange: the I-th of N nearly equal ranges of ranks;
//  - WeaveSlots: the core weaves (LookalikeProblem::coreWeaves numbering) a
//    range of ranks needs decided, each with the weaves of the range it
//    stands for; solveLookalikes takes them (LookalikeOptions::weaveSlots) and
//    keeps four bytes a slot and one bit a weave of the range only;
//  - TextRank: the rank of a weave, by table look-ups;
//  - LookalikeTextWriter: the texts of a set of ranks, in text order, in big
//    pieces, each text made from the one before it.
//
// Standard library only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/lookalikes.h"

namespace cw {

// The ranks [first, second) of part `index` of `parts` (index < parts) of
// `weaves` ranks: the first weaves % parts parts hold one rank more than the
// others. Never overflows.
std::pair<std::uint64_t, std::uint64_t> partRange(std::uint64_t weaves, std::uint64_t index, std::uint64_t parts);

// The text rank of a weave (bits over unknown()): the inverse of
// weaveAtTextRank, by one table look-up for each eight unknowns.
class TextRank {
public:
    explicit TextRank(const LookalikeProblem& problem);
    std::uint64_t operator()(std::uint64_t bits) const;

private:
    std::uint64_t all_ = 0;  // weaveCount() - 1
    std::vector<std::array<std::uint64_t, 256>> tables_;
};

// A rank-ordered copy of `byBits` (a set over a problem's weaves as
// solveLookalikes fills it without slots): bit r is set when the weave of
// text rank r is in `byBits`.
LookalikeSet textOrderedSet(const LookalikeProblem& problem, const LookalikeSet& byBits);

// The core weaves that the weaves of text ranks [begin, end) need decided.
// The range splits into blocks of ranks that share their leading text
// positions; the slots of a block are the core weaves that agree with those
// positions (when every crossing of the core is unknown and a block fixes
// none of them, one slot stands for a weave and its mirror image, as in a
// whole run). A core weave may stand in more than one block (a block that
// differs from another only at kinks, or holds the mirror images of
// another's); each slot is decided on its own.
class WeaveSlots {
public:
    // Expects begin <= end <= problem.weaveCount(); `problem` must outlive
    // this.
    WeaveSlots(const LookalikeProblem& problem, std::uint64_t begin, std::uint64_t end);

    std::uint64_t firstRank() const { return begin_; }
    std::uint64_t endRank() const { return end_; }
    // The weaves of the range: end - begin.
    std::uint64_t weaveCount() const { return end_ - begin_; }
    // The slots, numbered 0..count()-1 (never more than weaveCount()).
    std::uint64_t count() const { return count_; }
    // The core weave decided for `slot` (< count()), a number below
    // problem.coreWeaves().
    std::uint64_t coreWeave(std::uint64_t slot) const;
    // How many weaves of the range `slot` stands for.
    std::uint64_t weavesOf(std::uint64_t slot) const;
    // Calls fn(bits, rank - firstRank()) for each weave of the range that
    // `slot` stands for, each once over all slots.
    void forEachWeave(std::uint64_t slot, const std::function<void(std::uint64_t, std::uint64_t)>& fn) const;

private:
    struct Block {
        std::uint64_t firstSlot = 0;
        std::uint64_t size = 0;           // its slots
        std::uint64_t coreFixed = 0;    // the core bits the block fixes, as they are fixed
        std::vector<int> coreFree;      // core bits a slot's number is spread over, lowest first
        std::uint64_t kinkFixed = 0;    // bits over unknown() of the kinks the block fixes
        std::vector<int> kinkFree;      // unknown() indices of the kinks it leaves free
        bool withMirror = false;        // each slot stands for its mirror image too
    };
    const Block& blockOf(std::uint64_t slot) const;
    std::uint64_t cubeWeave(const Block& b, std::uint64_t slot) const;

    const LookalikeProblem& problem_;
    std::uint64_t begin_ = 0, end_ = 0, count_ = 0;
    std::uint64_t coreMask_ = 0;
    TextRank rank_;
    std::vector<Block> blocks_;
};

// The texts of weaves given by their text ranks, written in text order.
class LookalikeTextWriter {
public:
    explicit LookalikeTextWriter(const LookalikeProblem& problem);

    // The text of the weave of text rank `rank` (lookalikeText of its terms).
    std::string text(std::uint64_t rank) const;

    // For each rank firstRank + i with i in `set`, ascending: `open`, the
    // text, `close`, and `between` before every item but the first. The
    // bytes go to `sink` in pieces of about a megabyte (the last one
    // shorter); stops, returning false, when `sink` returns false. True
    // when all went out.
    bool writeList(const LookalikeSet& set, std::uint64_t firstRank, std::string_view open, std::string_view close,
                   std::string_view between, const std::function<bool(std::string_view)>& sink) const;

private:
    int unknown_ = 0;
    std::string head_;                  // the text before the first unknown place
    struct Slot {
        int shift = 0;                  // the rank's bit of its crossing
        bool under = false;             // '-' when that bit equals this
        std::string minusTail;          // "-", its label and the text up to the next unknown place
    };
    std::vector<Slot> slots_;           // the unknown places in sequence order
    std::vector<int> firstSlotOfBit_;   // by rank bit: the first place of its crossing
    std::size_t longest_ = 0;           // the longest text
};

}  // namespace cw
