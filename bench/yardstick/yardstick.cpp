/*
 * Reads signed label sequences into Regina's link type, kept behind Diagram's Impl so callers see
 * only sequences, crossing counts and timings. Both read and readOnly first renumber the labels
 * with relabelled, then hand them to Regina's Gauss-code reader, treating its InvalidArgument as
 * refusal. read also refuses a link whose model graph's cells are not valid; readOnly skips that
 * test. The simplify calls copy the stored link before reading the thread's CPU clock, so copying
 * is not timed and the stored diagram is left unchanged.
 */
#include "bench/yardstick/yardstick.h"

#include <ctime>
#include <cstdlib>
#include <unordered_map>

#include <link/link.h>
#include <link/modellinkgraph.h>

namespace cw::yardstick {
namespace {

// Numbers each label's absolute value 1, 2, 3… by first appearance, keeping each term's sign: {7,
// -3, -7, 3} becomes {1, -2, -1, 2}; try_emplace keeps the number already given when a label comes
// back.
std::vector<int> relabelled(const std::vector<int>& sequence) {
    std::unordered_map<int, int> number;
    std::vector<int> out;
    out.reserve(sequence.size());
    for (int t : sequence) {
        const auto [it, fresh] = number.try_emplace(std::abs(t), static_cast<int>(number.size()) + 1);
        out.push_back(t > 0 ? it->second : -it->second);
    }
    return out;
}

// This thread's CPU time: the machine may be shared, and wall time would
// count the other programs' turns.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

}  // namespace

struct Diagram::Impl {
    regina::Link link;
};

Diagram::Diagram(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Diagram::~Diagram() = default;

std::unique_ptr<Diagram> Diagram::read(const std::vector<int>& sequence) {
    const std::vector<int> gauss = relabelled(sequence);
    auto impl = std::make_unique<Impl>();
    try {
        impl->link = regina::Link::fromGauss(gauss.begin(), gauss.end());
    } catch (const regina::InvalidArgument&) {
        return nullptr;
    }
    // A link of no crossings skips the cell test and is kept.
    if (impl->link.size() > 0 && !regina::ModelLinkGraph(impl->link).cells().isValid()) return nullptr;
    return std::unique_ptr<Diagram>(new Diagram(std::move(impl)));
}

std::size_t Diagram::crossings() const { return impl_->link.size(); }

Diagram::Simplified Diagram::simplifyCopy() const {
    regina::Link copy = impl_->link;
    const double start = threadSeconds();
    copy.intelligentSimplify();
    return {copy.size(), threadSeconds() - start};
}

double Diagram::simplifyCopies(const std::vector<const Diagram*>& diagrams, int& toZero) {
    std::vector<regina::Link> copies;
    copies.reserve(diagrams.size());
    for (const Diagram* d : diagrams) copies.push_back(d->impl_->link);
    const double start = threadSeconds();
    for (regina::Link& link : copies) link.intelligentSimplify();
    const double seconds = threadSeconds() - start;
    toZero = 0;
    for (const regina::Link& link : copies) toZero += link.size() == 0;
    return seconds;
}

std::size_t readOnly(const std::vector<int>& sequence) {
    const std::vector<int> gauss = relabelled(sequence);
    try {
        return regina::Link::fromGauss(gauss.begin(), gauss.end()).size();
    } catch (const regina::InvalidArgument&) {
        return 0;
    }
}

}  // namespace cw::yardstick
