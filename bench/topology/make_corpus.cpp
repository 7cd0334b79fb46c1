// Writes the benchmark corpus of the command line's comparison with Regina:
// 600 unknots of 50 to 200 crossings and 200 knots of 100 crossings, each
// a known diagram scrambled by random Reidemeister moves that add crossings
// (types I and II) or move strands across crossings (type III), from a
// fixed seed, so the same file comes out every time.
//
//   cradlewise-make-corpus [SEED] > corpus.txt
//
// One figure a line: NAME <TAB> SEQUENCE (n over crossing n, -n under).
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include <regina-normal/link/examplelink.h>
#include <regina-normal/link/link.h>

namespace {

using regina::Link;
using regina::StrandRef;

StrandRef randomStrand(Link& link, std::mt19937_64& rng) {
    regina::Crossing* c = link.crossing(static_cast<size_t>(rng() % link.size()));
    return (rng() & 1) ? c->upper() : c->lower();
}

// Grows the diagram by random moves until it has `target` crossings, with a
// type III move now and then to mix it.
void scramble(Link& link, std::size_t target, std::mt19937_64& rng) {
    if (link.size() == 0) link.r1(StrandRef(), 0, 1);
    while (link.size() < target) {
        const auto roll = rng() % 100;
        if (roll < 8 || link.size() + 1 == target) {
            link.r1(randomStrand(link, rng), static_cast<int>(rng() & 1), (rng() & 1) ? 1 : -1);
            continue;
        }
        if (roll < 30) {
            link.r3(randomStrand(link, rng), static_cast<int>(rng() & 1));
            continue;
        }
        // A type II move between two arcs of one face: the lower arc a few
        // steps along from the upper one, where such pairs are common.
        StrandRef upper = randomStrand(link, rng);
        StrandRef lower = upper;
        const int steps = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < steps; ++k) lower = lower.next();
        if ((rng() & 1) == 0) std::swap(upper, lower);
        link.r2(upper, static_cast<int>(rng() & 1), lower, static_cast<int>(rng() & 1));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t seed = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 20261217;
    std::mt19937_64 rng(seed);
    for (int k = 0; k < 600; ++k) {
        Link link = regina::ExampleLink::unknot();
        scramble(link, 50 + static_cast<std::size_t>(rng() % 151), rng);
        std::cout << "unknot-" << k << '\t' << link.gauss() << '\n';
    }
    const std::vector<std::pair<std::string, Link>> seeds = {
        {"trefoil", regina::ExampleLink::trefoil()},
        {"figure-eight", regina::ExampleLink::figureEight()},
        {"torus-2-5", regina::ExampleLink::torus(2, 5)},
        {"torus-3-4", regina::ExampleLink::torus(3, 4)},
        {"conway", regina::ExampleLink::conway()},
        {"kinoshita-terasaka", regina::ExampleLink::kinoshitaTerasaka()},
        {"torus-2-7", regina::ExampleLink::torus(2, 7)},
        {"torus-3-5", regina::ExampleLink::torus(3, 5)},
    };
    for (int k = 0; k < 200; ++k) {
        const auto& [name, knot] = seeds[static_cast<std::size_t>(k) % seeds.size()];
        Link link = knot;
        scramble(link, 100, rng);
        std::cout << name << '-' << k << '\t' << link.gauss() << '\n';
    }
    return 0;
}
