// The yardstick of the command line's speed: the same figures decided with
// Regina alone, the plain way. For each line (NAME <TAB> SEQUENCE, or a
// sequence alone): parse the code, intelligentSimplify, and for what is
// left the knot group (one generator, no relation: unknot) and then, up to
// 40 crossings, the Jones polynomial (not 1: knotted). One word a line on
// standard output: unknot, knotted or undecided.
//
//   cradlewise-regina-yardstick FILE
#include <fstream>
#include <iostream>
#include <string>

#include <regina-normal/algebra/grouppresentation.h>
#include <regina-normal/link/link.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: cradlewise-regina-yardstick FILE\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 2;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const auto tab = line.find('\t');
        const std::string code = tab == std::string::npos ? line : line.substr(tab + 1);
        const char* word = "undecided";
        try {
            regina::Link link = regina::Link::fromGauss(code);
            link.intelligentSimplify();
            if (link.size() == 0) {
                word = "unknot";
            } else {
                const regina::GroupPresentation g = link.group();
                if (g.countGenerators() == 1 && g.countRelations() == 0)
                    word = "unknot";
                else if (link.size() <= 40 && !link.jones().isZero() &&
                         !(link.jones().minExp() == 0 && link.jones().maxExp() == 0 && link.jones()[0] == 1))
                    word = "knotted";
            }
        } catch (const std::exception&) {
            word = "undecided";
        }
        std::cout << word << '\n';
    }
    return 0;
}
