#include "core/lookalikes.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "core/analysis/analysis.h"
#include "core/design_code.h"
#include "core/figure_state.h"
#include "core/input_check.h"
#include "core/knot_determinant.h"
#include "core/plain_model.h"

namespace cw {

namespace {

struct Token {
    int label = 0;
    bool unknown = false;
    bool under = false;
};

// Checks `terms` as Check Input does; the stored state, or the message.
std::variant<FigureState, std::string> checked(const std::vector<int>& terms) {
    PlainModel win;
    FigureState st;
    st.TraceMode = "no";
    win.setText(Control::Inputpanel, lookalikeText(terms));
    Button1Click(st, win);
    if (st.CSlen == 0 || win.label8Color() == kRed) {
        std::string message = win.text(Control::Label8);
        if (message.empty()) message = "Check Input refuses this sequence";
        return message;
    }
    if (st.CSlen != static_cast<int>(terms.size()))
        return std::string("Check Input reads only the first ") + std::to_string(st.CSlen) + " of the " +
               std::to_string(terms.size()) + " terms";
    return st;
}

// Drops crossings whose two places are side by side, again and again.
// Returns the labels dropped.
std::vector<int> dropKinks(std::vector<int>& terms) {
    std::vector<int> dropped;
    bool again = true;
    while (again && !terms.empty()) {
        again = false;
        const std::size_t n = terms.size();
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t j = (i + 1) % n;
            if (std::abs(terms[i]) != std::abs(terms[j])) continue;
            dropped.push_back(std::abs(terms[i]));
            if (j == 0) {
                terms.erase(terms.begin() + static_cast<std::ptrdiff_t>(i));
                terms.erase(terms.begin());
            } else {
                terms.erase(terms.begin() + static_cast<std::ptrdiff_t>(i),
                            terms.begin() + static_cast<std::ptrdiff_t>(i) + 2);
            }
            again = true;
            break;
        }
    }
    return dropped;
}

bool unravels(const PlainModel& win) {
    return win.text(Control::Label8) == kUnravelsMessage && win.label8Color() == kBlue;
}

// The terms relabelled 1, 2, ... in order of first appearance, as text: the
// same for the same diagram reached twice.
std::string diagramKey(const std::vector<int>& terms) {
    std::unordered_map<int, int> number;
    std::string key;
    for (int t : terms) {
        const int a = std::abs(t);
        auto [it, fresh] = number.try_emplace(a, static_cast<int>(number.size()) + 1);
        (void)fresh;
        key += t < 0 ? '-' : '+';
        key += std::to_string(it->second);
    }
    return key;
}

}  // namespace

std::string lookalikeText(const std::vector<int>& terms) {
    std::string out;
    for (std::size_t i = 0; i < terms.size(); ++i) {
        if (i) out += ' ';
        out += std::to_string(terms[i]);
    }
    return out;
}

bool knotNameLess(const std::string& a, const std::string& b) {
    auto key = [](const std::string& s) {
        const auto u = s.find('_');
        if (u == std::string::npos || u == 0) return std::pair{1 << 30, s};
        return std::pair{std::atoi(s.substr(0, u).c_str()), s.substr(u + 1)};
    };
    const auto ka = key(a), kb = key(b);
    if (ka.first != kb.first) return ka.first < kb.first;
    if (ka.second.size() != kb.second.size()) return ka.second.size() < kb.second.size();
    return ka.second < kb.second;
}

std::uint64_t LookalikeProblem::coreWeaves() const {
    if (!core_) return 1;
    const auto k = coreUnknown_.size();
    if (k == 0) return 1;
    return std::uint64_t{1} << (mirror_ ? k - 1 : k);
}

std::vector<int> LookalikeProblem::weaveTerms(std::uint64_t bits) const {
    std::vector<int> t = terms_;
    for (std::size_t i = 0; i < unknown_.size(); ++i) {
        if (!((bits >> i) & 1)) continue;
        t[static_cast<std::size_t>(firstPos_[i])] = -t[static_cast<std::size_t>(firstPos_[i])];
        t[static_cast<std::size_t>(secondPos_[i])] = -t[static_cast<std::size_t>(secondPos_[i])];
    }
    return t;
}

void LookalikeProblem::forEachFullWeave(std::uint64_t w, const std::function<void(std::uint64_t)>& fn) const {
    auto expand = [&](std::uint64_t coreBits) {
        std::uint64_t base = 0;
        for (std::size_t j = 0; j < coreUnknown_.size(); ++j)
            if ((coreBits >> j) & 1) base |= std::uint64_t{1} << coreUnknown_[j];
        const std::uint64_t combos = std::uint64_t{1} << freeUnknown_.size();
        for (std::uint64_t f = 0; f < combos; ++f) {
            std::uint64_t bits = base;
            for (std::size_t j = 0; j < freeUnknown_.size(); ++j)
                if ((f >> j) & 1) bits |= std::uint64_t{1} << freeUnknown_[j];
            fn(bits);
        }
    };
    expand(w);
    if (mirror_) expand(w ^ ((std::uint64_t{1} << coreUnknown_.size()) - 1));
}

std::variant<LookalikeProblem, std::string> prepareLookalikes(std::string_view text) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\t' && text[j] != '\r' && text[j] != '\n') ++j;
        const std::string_view word = text.substr(i, j - i);
        Token tok;
        std::string_view digits = word;
        if (!digits.empty() && digits[0] == '?') {
            tok.unknown = true;
            digits.remove_prefix(1);
        } else if (!digits.empty() && digits[0] == '-') {
            tok.under = true;
            digits.remove_prefix(1);
        }
        const bool allDigits = !digits.empty() && digits.size() <= 9 &&
                               std::all_of(digits.begin(), digits.end(), [](char d) { return d >= '0' && d <= '9'; });
        if (allDigits) std::from_chars(digits.data(), digits.data() + digits.size(), tok.label);
        if (!allDigits || tok.label <= 0) return "Not a term: \"" + std::string(word) + "\"";
        tokens.push_back(tok);
        i = j;
    }
    if (tokens.empty()) return std::string("No sequence: type the terms, with ?n at both places of an unknown crossing");

    // Each label's places and how many of them are marked unknown.
    std::map<int, std::vector<std::size_t>> places;
    for (std::size_t p = 0; p < tokens.size(); ++p) places[tokens[p].label].push_back(p);
    LookalikeProblem pr;
    pr.terms_.reserve(tokens.size());
    for (const auto& [label, at] : places) {
        int marked = 0;
        for (std::size_t p : at) marked += tokens[p].unknown;
        if (marked != 0 && (marked != 2 || at.size() != 2))
            return "Crossing " + std::to_string(label) + " is marked ? at one place only: write ?" +
                   std::to_string(label) + " at both of its places";
        if (marked == 2) pr.unknown_.push_back(label);
    }
    if (pr.unknown_.size() > static_cast<std::size_t>(kMaxUnknownCrossings))
        return std::to_string(pr.unknown_.size()) + " crossings are marked unknown; at most " +
               std::to_string(kMaxUnknownCrossings) + " can be";

    for (std::size_t p = 0; p < tokens.size(); ++p) {
        const Token& t = tokens[p];
        bool under = t.under;
        if (t.unknown) under = places[t.label].front() != p;  // over first, then under
        pr.terms_.push_back(under ? -t.label : t.label);
    }
    auto check = checked(pr.terms_);
    if (auto* message = std::get_if<std::string>(&check)) return *message;

    for (int label : pr.unknown_) {
        const auto& at = places[label];
        pr.firstPos_.push_back(static_cast<int>(at[0]));
        pr.secondPos_.push_back(static_cast<int>(at[1]));
    }

    // The core: the sequence without its kinks, relabelled 1, 2, ...
    std::vector<int> core = pr.terms_;
    const std::vector<int> dropped = dropKinks(core);
    for (std::size_t u = 0; u < pr.unknown_.size(); ++u) {
        const bool gone = std::find(dropped.begin(), dropped.end(), pr.unknown_[u]) != dropped.end();
        (gone ? pr.freeUnknown_ : pr.coreUnknown_).push_back(static_cast<int>(u));
    }
    if (!core.empty()) {
        std::map<int, int> number;
        std::map<int, std::vector<int>> at;
        for (std::size_t p = 0; p < core.size(); ++p) {
            const int a = std::abs(core[p]);
            const auto [it, fresh] = number.try_emplace(a, static_cast<int>(number.size()) + 1);
            (void)fresh;
            at[a].push_back(static_cast<int>(p));
            core[p] = core[p] < 0 ? -it->second : it->second;
        }
        auto coreCheck = checked(core);
        if (auto* message = std::get_if<std::string>(&coreCheck)) return *message;  // not expected
        pr.core_ = std::make_shared<const FigureState>(std::move(std::get<FigureState>(coreCheck)));
        for (int u : pr.coreUnknown_) {
            const auto& p = at[pr.unknown_[static_cast<std::size_t>(u)]];
            pr.corePos1_.push_back(p[0]);
            pr.corePos2_.push_back(p[1]);
        }
        pr.mirror_ = !pr.coreUnknown_.empty() && pr.coreUnknown_.size() * 2 == core.size();
    }
    return pr;
}

class LookalikeRangeDecider {
public:
    static RangeOutcome run(const LookalikeProblem& pr, std::uint64_t begin, std::uint64_t end,
                            const std::atomic<bool>* cancel) {
        RangeOutcome out;
        if (end > pr.coreWeaves()) end = pr.coreWeaves();
        if (begin >= end) return out;
        out.weave.reserve(static_cast<std::size_t>(end - begin));
        if (!pr.core_) {
            out.weave.assign(static_cast<std::size_t>(end - begin), 0);
            return out;
        }
        thread_local DeterminantWorkspace det;
        std::unordered_map<std::string, std::uint32_t> seen;
        std::vector<int> left;
        FigureState st;
        for (std::uint64_t w = begin; w < end; ++w) {
            if (cancel && (w & 63) == 0 && cancel->load(std::memory_order_relaxed)) break;
            st = *pr.core_;
            for (std::size_t j = 0; j < pr.coreUnknown_.size(); ++j) {
                if (!((w >> j) & 1)) continue;
                auto& a = st.Terms[static_cast<std::size_t>(pr.corePos1_[j])];
                auto& b = st.Terms[static_cast<std::size_t>(pr.corePos2_[j])];
                a = -a;
                b = -b;
            }
            PlainModel win;
            Button2Click(st, win);
            if (unravels(win) || st.CSlen == 0) {
                out.weave.push_back(0);
                continue;
            }
            left.assign(st.Terms.begin(), st.Terms.begin() + st.CSlen);
            std::string key = diagramKey(left);
            auto [it, fresh] = seen.try_emplace(std::move(key), static_cast<std::uint32_t>(out.diagrams.size()));
            if (fresh) {
                RangeOutcome::Diagram d;
                // Diagrams that differ only in where the string starts, its
                // direction or a mirror image are the same knot (up to mirror
                // image, as the verdict names it): one verdict for all.
                if (auto codes = figureCodes(left)) {
                    d.key = std::move(codes->design);
                } else {
                    d.key = "k:" + it->first;
                }
                d.terms = left;
                d.determinantKnotted = det.provesKnotted(left);
                out.diagrams.push_back(std::move(d));
            }
            out.weave.push_back(it->second + 1);
        }
        return out;
    }
};

RangeOutcome decideRange(const LookalikeProblem& problem, std::uint64_t begin, std::uint64_t end,
                         const std::atomic<bool>* cancel) {
    return LookalikeRangeDecider::run(problem, begin, end, cancel);
}

LookalikeResult solveLookalikes(const LookalikeProblem& pr, const LookalikeOptions& options) {
    const std::uint64_t total = pr.coreWeaves();
    const std::uint64_t chunk = std::max<std::uint64_t>(1, options.chunk);
    const std::size_t tasks = static_cast<std::size_t>((total + chunk - 1) / chunk);
    std::uint64_t perCore = 0;  // full weaves per core weave
    pr.forEachFullWeave(0, [&](std::uint64_t) { ++perCore; });

    LookalikeResult result;
    LookalikeSummary& sum = result.summary;
    sum.unknown = pr.unknownCount();
    sum.weaves = pr.weaveCount();

    // Shared between the tasks.
    std::mutex lock;
    std::vector<std::uint32_t> outcome(static_cast<std::size_t>(total), 0);
    std::vector<char> reached(static_cast<std::size_t>(total), 0);
    std::unordered_map<std::string, std::uint32_t> ids;
    std::vector<RangeOutcome::Diagram> diagrams;

    auto task = [&](std::size_t index) {
        if (options.cancel && options.cancel->load()) return;
        const std::uint64_t begin = index * chunk;
        const std::uint64_t end = std::min(total, begin + chunk);
        RangeOutcome r = decideRange(pr, begin, end, options.cancel);
        std::vector<std::uint64_t> fresh;
        std::lock_guard<std::mutex> guard(lock);
        std::vector<std::uint32_t> global(r.diagrams.size());
        for (std::size_t d = 0; d < r.diagrams.size(); ++d) {
            auto [it, added] = ids.try_emplace(r.diagrams[d].key, static_cast<std::uint32_t>(diagrams.size()));
            if (added) diagrams.push_back(std::move(r.diagrams[d]));
            global[d] = it->second;
        }
        for (std::size_t i = 0; i < r.weave.size(); ++i) {
            const std::uint64_t w = begin + i;
            reached[static_cast<std::size_t>(w)] = 1;
            sum.done += perCore;
            if (r.weave[i] == 0) {
                outcome[static_cast<std::size_t>(w)] = 0;
                sum.byMoves += perCore;
                sum.unknots += perCore;
                if (options.progress) pr.forEachFullWeave(w, [&](std::uint64_t b) { fresh.push_back(b); });
            } else {
                const std::uint32_t g = global[r.weave[i] - 1];
                outcome[static_cast<std::size_t>(w)] = g + 1;
                if (diagrams[g].determinantKnotted) sum.byDeterminant += perCore;
            }
        }
        if (options.progress) options.progress(sum, fresh);
    };
    if (options.parallelFor) {
        options.parallelFor(tasks, task);
    } else {
        for (std::size_t t = 0; t < tasks; ++t) task(t);
    }

    // The diagrams the moves left: names and what is still open.
    std::vector<WeaveVerdict> verdicts(diagrams.size());
    std::vector<std::size_t> ask;
    const bool haveVerdict = static_cast<bool>(options.verdict) || static_cast<bool>(options.verdictFactory);
    for (std::size_t d = 0; d < diagrams.size(); ++d)
        if (haveVerdict && (!diagrams[d].determinantKnotted || options.nameKnots)) ask.push_back(d);
    sum.diagramsToName = ask.size();
    sum.diagramsNamed = 0;
    auto cancelled = [&] { return options.cancel && options.cancel->load(); };
    auto name = [&](const WeaveVerdictFn& fn, std::atomic<std::size_t>& next) {
        for (std::size_t i = next++; i < ask.size(); i = next++) {
            if (cancelled()) return;
            WeaveVerdict v = fn(diagrams[ask[i]].terms);
            std::lock_guard<std::mutex> guard(lock);
            verdicts[ask[i]] = std::move(v);
            ++sum.verdictCalls;
            ++sum.diagramsNamed;
            if (options.progress) options.progress(sum, {});
        }
    };
    std::atomic<std::size_t> next{0};
    if (!ask.empty() && !cancelled()) {
        if (options.verdictFactory) {
            const std::size_t workers = options.parallelFor
                                            ? std::clamp<std::size_t>(static_cast<std::size_t>(std::max(1, options.verdictWorkers)), 1, ask.size())
                                            : 1;
            auto worker = [&](std::size_t) {
                const WeaveVerdictFn fn = options.verdictFactory();
                if (fn) name(fn, next);
            };
            if (workers > 1) {
                options.parallelFor(workers, worker);
            } else {
                worker(0);
            }
        } else {
            name(options.verdict, next);
        }
    }
    for (std::size_t d = 0; d < diagrams.size(); ++d) {
        if (diagrams[d].determinantKnotted && verdicts[d].kind != WeaveVerdict::Knotted) {
            // The determinant proves a knot whatever the verdict could not say.
            verdicts[d] = WeaveVerdict{WeaveVerdict::Knotted, ""};
        }
    }

    // The tally, from scratch.
    sum.unknots = 0;
    sum.done = 0;
    sum.knotted.clear();
    sum.undecided = 0;
    for (std::uint64_t w = 0; w < total; ++w) {
        if (!reached[static_cast<std::size_t>(w)]) {
            sum.cancelled = true;
            continue;
        }
        const std::uint32_t o = outcome[static_cast<std::size_t>(w)];
        const WeaveVerdict* v = o == 0 ? nullptr : &verdicts[o - 1];
        bool unknot = o == 0;
        if (v) {
            if (v->kind == WeaveVerdict::Unknot) {
                unknot = true;
            } else if (v->kind == WeaveVerdict::Knotted) {
                sum.knotted[v->name.empty() ? "unnamed" : v->name] += perCore;
            } else {
                sum.undecided += perCore;
            }
        }
        sum.done += perCore;
        if (unknot) {
            sum.unknots += perCore;
            pr.forEachFullWeave(w, [&](std::uint64_t b) { result.lookalikes.push_back(b); });
        }
    }
    if (options.cancel && options.cancel->load()) sum.cancelled = true;
    std::sort(result.lookalikes.begin(), result.lookalikes.end());
    if (options.progress) options.progress(sum, {});
    return result;
}

}  // namespace cw
