// A stand-in for cradlewise-verdict in the client's tests. Speaks the same
// protocol (one sequence a line in, one verdict line out, exit at the end of
// the input); the first term of a line chooses what it does with it:
//   9001  never answers (sleeps until killed)
//   9002  exits with status 3 without answering
//   9003  answers with a line that is not a verdict
//   9004  dies by a signal
//   9005  exits with status 0 without answering
//   9006  answers, then exits with status 0
//   9007  answers after 300 ms
//   9008  answers after 1500 ms (a helper slowed down by a loaded machine)
//   else  answers at once
// An answer is "knotted", the number of terms, as the name this process's id
// and how many lines it has read ("4242/3"), and as the method its command
// line and the sequence it read ("--budget-ms 2500 | 12 -7 7 -12").
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::string args;
    for (int i = 1; i < argc; ++i) args += std::string(argv[i]) + " ";
    int lines = 0;
    for (std::string line; std::getline(std::cin, line);) {
        ++lines;
        std::istringstream in(line);
        std::vector<int> terms;
        for (int t = 0; in >> t;) terms.push_back(t);
        const int first = terms.empty() ? 0 : terms.front();
        switch (first) {
            case 9001:
                while (true) ::pause();
            case 9002:
                return 3;
            case 9003:
                std::cout << "hello\n" << std::flush;
                continue;
            case 9004:
                std::raise(SIGKILL);
                return 0;
            case 9005:
                return 0;
            case 9007:
                ::usleep(300 * 1000);
                break;
            case 9008:
                ::usleep(1500 * 1000);
                break;
            default:
                break;
        }
        std::string method = args + "|";
        for (int t : terms) method += " " + std::to_string(t);
        std::cout << "knotted\t" << terms.size() << '\t' << ::getpid() << '/' << lines << '\t' << method << '\n'
                  << std::flush;
        if (first == 9006) return 0;
    }
    return 0;
}
