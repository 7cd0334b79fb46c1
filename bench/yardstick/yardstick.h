// The yardstick of the benchmarks: Regina reading a sequence into its own
// link diagram and simplifying it, measured beside the analysis on the same
// inputs. Regina stays behind this header.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace cw::yardstick {

// A sequence read into Regina's diagram (labels relabelled 1..n in order of
// first appearance).
class Diagram {
public:
    // Null when Regina refuses the sequence or its regions do not form a
    // sphere (no plane figure has it).
    static std::unique_ptr<Diagram> read(const std::vector<int>& sequence);
    ~Diagram();
    Diagram(const Diagram&) = delete;
    Diagram& operator=(const Diagram&) = delete;

    std::size_t crossings() const;

    // Simplifies a copy of the diagram with Regina's greedy simplifier; the
    // copy is made before the clock starts. Returns the crossings left and
    // the seconds of this thread's CPU time the simplifier took.
    struct Simplified {
        std::size_t crossings = 0;
        double seconds = 0;
    };
    Simplified simplifyCopy() const;

    // Simplifies copies of all the diagrams, made before the clock starts,
    // one after the other in one timed stretch (the thread's CPU clock is a
    // system call here, too slow to read around each one). Returns the
    // seconds for all of them; `toZero` counts those left with no crossing.
    static double simplifyCopies(const std::vector<const Diagram*>& diagrams, int& toZero);

    struct Impl;

private:
    explicit Diagram(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Reads the sequence only (without the planarity test): the crossings read,
// or 0 when Regina refuses it.
std::size_t readOnly(const std::vector<int>& sequence);

}  // namespace cw::yardstick
