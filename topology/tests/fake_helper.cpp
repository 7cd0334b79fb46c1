// A stand-in for cradlewise-verdict in the client's tests. Reads the
// sequence like the real helper; its first term chooses what it does:
//   9001  never answers (sleeps until killed)
//   9002  exits with status 3 without answering
//   9003  answers with a line that is not a verdict
//   9004  dies by a signal
//   else  answers "knotted", the number of terms, the name "fake", and as
//         the method its command line and the sequence it read.
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    std::istringstream in(input);
    std::vector<int> terms;
    for (int t = 0; in >> t;) terms.push_back(t);
    const int first = terms.empty() ? 0 : terms.front();
    switch (first) {
        case 9001:
            while (true) ::pause();
        case 9002:
            return 3;
        case 9003:
            std::cout << "hello\n";
            return 0;
        case 9004:
            std::raise(SIGKILL);
            return 0;
        default:
            break;
    }
    std::string method;
    for (int i = 1; i < argc; ++i) method += std::string(argv[i]) + " ";
    method += "|";
    for (int t : terms) method += " " + std::to_string(t);
    std::cout << "knotted\t" << terms.size() << "\tfake\t" << method << "\n";
    return 0;
}
