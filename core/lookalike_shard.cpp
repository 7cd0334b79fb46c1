// Look-alikes a part at a time: the parts' ranges, the slots of a range,
// the text rank of a weave and the writing of texts in text order (see
// lookalike_shard.h).
#include "core/lookalike_shard.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace cw {

// Splits [0, weaves) into `parts` consecutive ranges whose sizes differ by at most one; the first
// weaves % parts ranges are the longer ones. For example, 10 weaves in 3 parts give [0,4), [4,7)
// and [7,10).
std::pair<std::uint64_t, std::uint64_t> partRange(std::uint64_t weaves, std::uint64_t index, std::uint64_t parts) {
    const std::uint64_t size = weaves / parts, more = weaves % parts;
    const std::uint64_t first = index * size + std::min(index, more);
    return {first, first + size + (index < more ? 1 : 0)};
}

TextRank::TextRank(const LookalikeProblem& problem) {
    const int k = problem.unknownCount();
    all_ = problem.weaveCount() - 1;
    // One 256-entry table serves each byte of the weave bits. An entry is the OR of the rank bits
    // of the crossings set in that byte.
    tables_.resize(static_cast<std::size_t>((k + 7) / 8));
    for (auto& t : tables_) t.fill(0);
    // Text position j (0 the most significant) is the crossing whose bit
    // weaveAtTextRank sets when only rank bit k-1-j is clear.
    for (int j = 0; j < k; ++j) {
        const std::uint64_t rankBit = std::uint64_t{1} << (k - 1 - j);
        // The crossing of position j is the lowest set bit of the weave that weaveAtTextRank
        // returns for all_ with only rank bit k − 1 − j cleared.
        const int u = std::countr_zero(problem.weaveAtTextRank(all_ ^ rankBit));
        auto& table = tables_[static_cast<std::size_t>(u / 8)];
        for (int byte = 0; byte < 256; ++byte)
            if ((byte >> (u % 8)) & 1) table[static_cast<std::size_t>(byte)] |= rankBit;
    }
}

std::uint64_t TextRank::operator()(std::uint64_t bits) const {
    std::uint64_t reversed = 0;
    // A set weave bit marks a cleared rank bit. The lookups gather those rank bits, and XOR with
    // all_ turns them into the rank.
    for (std::size_t i = 0; i < tables_.size(); ++i) reversed |= tables_[i][(bits >> (8 * i)) & 0xff];
    return all_ ^ reversed;
}

LookalikeSet textOrderedSet(const LookalikeProblem& problem, const LookalikeSet& byBits) {
    const TextRank rank(problem);
    LookalikeSet out(problem.weaveCount());
    const std::vector<std::uint64_t>& words = byBits.words();
    // Each set bit of word i stands for weave bits 64·i + (its position). That value is turned
    // into a text rank and inserted into `out`.
    for (std::size_t i = 0; i < words.size(); ++i)
        for (std::uint64_t w = words[i]; w != 0; w &= w - 1)
            out.insert(rank((static_cast<std::uint64_t>(i) << 6) | static_cast<std::uint64_t>(std::countr_zero(w))));
    return out;
}

namespace {

// Spreads the low bits of `value` over the bit places `at`, lowest first.
std::uint64_t deposit(std::uint64_t value, const std::vector<int>& at) {
    std::uint64_t out = 0;
    for (std::size_t i = 0; i < at.size(); ++i)
        if ((value >> i) & 1) out |= std::uint64_t{1} << at[i];
    return out;
}

}  // namespace

WeaveSlots::WeaveSlots(const LookalikeProblem& problem, std::uint64_t begin, std::uint64_t end)
    : problem_(problem), begin_(begin), end_(std::max(begin, end)), rank_(problem) {
    const int k = problem.unknownCount();
    const int kc = problem.coreUnknownCount();
    // The mask holds the kc low core bits. kc == 0 is handled separately to avoid shifting by 64.
    coreMask_ = kc == 0 ? 0 : (~std::uint64_t{0} >> (64 - kc));
    // Text position j's crossing (an index into unknown()).
    std::vector<int> byPosition(static_cast<std::size_t>(k));
    for (int j = 0; j < k; ++j)
        byPosition[static_cast<std::size_t>(j)] = problem.textOrder_[static_cast<std::size_t>(j)];
    std::vector<int> coreBitOf(static_cast<std::size_t>(k), -1);
    for (int c = 0; c < kc; ++c) coreBitOf[static_cast<std::size_t>(problem.coreUnknown_[static_cast<std::size_t>(c)])] = c;

    // Covers [begin_, end_) with aligned power-of-two blocks of ranks. For example, with k = 4,
    // begin 3 and end 9, the blocks are [3,4), [4,8) and [8,9).
    for (std::uint64_t at = begin_; at < end_;) {
        // The largest aligned block of ranks that starts here and fits.
        int t = at == 0 ? k : std::min(k, std::countr_zero(at));
        while ((std::uint64_t{1} << t) > end_ - at) --t;
        // Inside a block the low t rank bits vary freely, so `at` fixes the k − t leading text
        // positions.
        const int fixed = k - t;  // leading text positions the block fixes
        Block b;
        b.firstSlot = count_;
        std::uint64_t fixedBits = 0, fixedMask = 0;
        for (int j = 0; j < fixed; ++j) {
            const int u = byPosition[static_cast<std::size_t>(j)];
            fixedMask |= std::uint64_t{1} << u;
            // Rank bit 0 at a position is the crossing reversed.
            if (!((at >> (k - 1 - j)) & 1)) fixedBits |= std::uint64_t{1} << u;
        }
        // Core crossings the block fixes have their value kept in coreFixed, indexed by core
        // number c. The remaining core crossings are listed in coreFree.
        bool coreFixedAny = false;
        for (int c = 0; c < kc; ++c) {
            const int u = problem.coreUnknown_[static_cast<std::size_t>(c)];
            if ((fixedMask >> u) & 1) {
                coreFixedAny = true;
                if ((fixedBits >> u) & 1) b.coreFixed |= std::uint64_t{1} << c;
            } else {
                b.coreFree.push_back(c);
            }
        }
        // Kink crossings are split the same way, but kinkFixed is kept by crossing bit u, not by
        // core number.
        for (int u : problem.freeUnknown_) {
            if ((fixedMask >> u) & 1) {
                b.kinkFixed |= fixedBits & (std::uint64_t{1} << u);
            } else {
                b.kinkFree.push_back(u);
            }
        }
        // When no core crossing is fixed, the highest core number is dropped from the free list.
        // That bit then stays clear in every slot, and forEachWeave adds the complement.
        if (problem.mirror_ && !coreFixedAny) {
            // Every core weave is in the block: one slot for each weave with
            // the top choice as written, standing for its mirror image too.
            b.withMirror = true;
            b.coreFree.pop_back();
        }
        // Only free core bits make slots. Free kink bits are expanded per slot, inside
        // forEachWeave.
        b.size = std::uint64_t{1} << b.coreFree.size();
        // count_ grows block by block, so firstSlot increases along blocks_, which the binary
        // search in blockOf needs.
        count_ += b.size;
        blocks_.push_back(std::move(b));
        at += std::uint64_t{1} << t;
    }
}

const WeaveSlots::Block& WeaveSlots::blockOf(std::uint64_t slot) const {
    // upper_bound finds the first block that starts after `slot`, and the block before it holds
    // the slot. This assumes the slot lies below the total count.
    const auto it = std::upper_bound(blocks_.begin(), blocks_.end(), slot,
                                     [](std::uint64_t s, const Block& b) { return s < b.firstSlot; });
    return *(it - 1);
}

std::uint64_t WeaveSlots::cubeWeave(const Block& b, std::uint64_t slot) const {
    // The slot's offset within its block is spread over the free core bits.
    return b.coreFixed | deposit(slot - b.firstSlot, b.coreFree);
}

std::uint64_t WeaveSlots::coreWeave(std::uint64_t slot) const {
    const Block& b = blockOf(slot);
    const std::uint64_t w = cubeWeave(b, slot);
    // A whole run decides a weave of a mirrored core by the one of its pair
    // whose top choice is as written.
    if (problem_.mirror_ && !b.withMirror && ((w >> (problem_.coreUnknownCount() - 1)) & 1)) return w ^ coreMask_;
    return w;
}

std::uint64_t WeaveSlots::weavesOf(std::uint64_t slot) const {
    const Block& b = blockOf(slot);
    // A slot stands for 2^(free kink crossings) weaves, doubled when its block also covers mirror
    // images.
    return (std::uint64_t{1} << b.kinkFree.size()) * (b.withMirror ? 2 : 1);
}

void WeaveSlots::forEachWeave(std::uint64_t slot, const std::function<void(std::uint64_t, std::uint64_t)>& fn) const {
    const Block& b = blockOf(slot);
    // expand moves the core bits from core numbers to crossing bits and adds the fixed kink bits.
    // It then runs through every combination of free kinks, passing fn the weave bits and their
    // rank counted from begin_.
    auto expand = [&](std::uint64_t core) {
        std::uint64_t base = b.kinkFixed;
        for (std::size_t c = 0; c < problem_.coreUnknown_.size(); ++c)
            if ((core >> c) & 1) base |= std::uint64_t{1} << problem_.coreUnknown_[c];
        const std::uint64_t combos = std::uint64_t{1} << b.kinkFree.size();
        for (std::uint64_t f = 0; f < combos; ++f) {
            const std::uint64_t bits = base | deposit(f, b.kinkFree);
            fn(bits, rank_(bits) - begin_);
        }
    };
    const std::uint64_t w = cubeWeave(b, slot);
    expand(w);
    if (b.withMirror) expand(w ^ coreMask_);
}

// For each text slot, the writer records the rank bit of its crossing and the text "-label"
// followed by the next piece. firstSlotOfBit_ keeps the first slot each rank bit controls.
// longest_ is the text length when every slot keeps its minus sign.
LookalikeTextWriter::LookalikeTextWriter(const LookalikeProblem& problem) : unknown_(problem.unknownCount()) {
    const int k = unknown_;
    std::vector<int> positionOf(static_cast<std::size_t>(k));
    for (int j = 0; j < k; ++j) positionOf[static_cast<std::size_t>(problem.textOrder_[static_cast<std::size_t>(j)])] = j;
    head_ = problem.textPieces_.front();
    longest_ = head_.size();
    firstSlotOfBit_.assign(static_cast<std::size_t>(k), -1);
    for (std::size_t i = 0; i < problem.textSlots_.size(); ++i) {
        const auto& from = problem.textSlots_[i];
        Slot s;
        // Text position j is rank bit k − 1 − j, as in TextRank.
        s.shift = k - 1 - positionOf[static_cast<std::size_t>(from.unknown)];
        s.under = from.under;
        s.minusTail = "-" + from.label + problem.textPieces_[i + 1];
        longest_ += s.minusTail.size();
        int& first = firstSlotOfBit_[static_cast<std::size_t>(s.shift)];
        if (first < 0) first = static_cast<int>(i);
        slots_.push_back(std::move(s));
    }
}

std::string LookalikeTextWriter::text(std::uint64_t rank) const {
    std::string out = head_;
    // When the rank bit equals `under`, the minus sign is kept; otherwise only the first character
    // is skipped. For example, "-3 " becomes "3 ".
    for (const Slot& s : slots_) out.append(s.minusTail, ((rank >> s.shift) & 1) == s.under ? 0 : 1);
    return out;
}

bool LookalikeTextWriter::writeList(const LookalikeSet& set, std::uint64_t firstRank, std::string_view open,
                                    std::string_view close, std::string_view between,
                                    const std::function<bool(std::string_view)>& sink) const {
    // The output is sent on in pieces of about 1 MiB. The buffer has room for one more whole item
    // beyond kPiece, so an item is always written completely before the flush test.
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    const std::size_t item = between.size() + open.size() + longest_ + close.size();
    std::vector<char> buffer(kPiece + item);
    std::size_t used = 0;
    // The text of the last rank written, and where each place's part of it
    // begins: the next text in text order keeps all before the first place
    // of the crossing of the highest rank bit in which the two ranks differ.
    std::vector<char> text(longest_ + 1);
    // startOf[i] is the offset in `text` where slot i's part begins; every entry starts at the end
    // of the head.
    std::vector<std::size_t> startOf(slots_.size() + 1, head_.size());
    std::memcpy(text.data(), head_.data(), head_.size());
    std::size_t textSize = head_.size();
    bool first = true;
    std::uint64_t last = 0;
    const std::vector<std::uint64_t>& words = set.words();
    for (std::size_t wi = 0; wi < words.size(); ++wi) {
        for (std::uint64_t word = words[wi]; word != 0; word &= word - 1) {
            // Set bits are read in increasing order, so ranks come out in ascending text order.
            const std::uint64_t rank =
                firstRank + ((static_cast<std::uint64_t>(wi) << 6) | static_cast<std::uint64_t>(std::countr_zero(word)));
            std::size_t from = 0;
            if (!first) {
                const int high = 63 - std::countl_zero(rank ^ last);
                from = static_cast<std::size_t>(firstSlotOfBit_[static_cast<std::size_t>(high)]);
            }
            // Slot `from` begins where it did in the previous text. Its part and every later part
            // are rewritten, and their new starts are recorded along the way.
            std::size_t at = startOf[from];
            for (std::size_t i = from; i < slots_.size(); ++i) {
                startOf[i] = at;
                const Slot& s = slots_[i];
                const std::size_t skip = ((rank >> s.shift) & 1) == s.under ? 0 : 1;
                const std::size_t n = s.minusTail.size() - skip;
                std::memcpy(text.data() + at, s.minusTail.data() + skip, n);
                at += n;
            }
            textSize = at;
            last = rank;

            char* out = buffer.data() + used;
            if (!first) {
                std::memcpy(out, between.data(), between.size());
                out += between.size();
            }
            first = false;
            std::memcpy(out, open.data(), open.size());
            out += open.size();
            std::memcpy(out, text.data(), textSize);
            out += textSize;
            std::memcpy(out, close.data(), close.size());
            out += close.size();
            used = static_cast<std::size_t>(out - buffer.data());
            // A false return from the sink stops the writing, and writeList then returns false.
            if (used >= kPiece) {
                if (!sink(std::string_view(buffer.data(), used))) return false;
                used = 0;
            }
        }
    }
    // Sends the last partial piece. With nothing left over, the result is true.
    return used == 0 || sink(std::string_view(buffer.data(), used));
}

}  // namespace cw
