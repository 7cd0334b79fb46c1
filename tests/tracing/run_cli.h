// Runs cradlewise-cli with an argument list (no shell) and collects its exit
// status and output.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The spawned child gets this process's environment through environ.
extern char** environ;

namespace cw::tracing::testing {

// status stays -1 unless the child was spawned and exited normally, so a child killed by a signal
// also reads as -1.
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline CliRun runCli(const std::vector<std::string>& args) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path();
    // Keying the names on the pid keeps separate test processes from sharing capture files. Calls
    // within one process reuse the same two files one after another.
    const std::string stem = "cradlewise_cli_" + std::to_string(::getpid());
    const fs::path outPath = dir / (stem + ".out"), errPath = dir / (stem + ".err");
    std::vector<std::string> argv{CRADLEWISE_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    // posix_spawn needs a null-terminated array of char pointers. These point into argv's strings,
    // so argv must outlive the spawn.
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, descriptors 1 and 2 are opened onto the two files and truncated, which
    // captures output without a shell.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    CliRun run;
    pid_t pid = 0;
    if (posix_spawn(&pid, CRADLEWISE_CLI, &actions, nullptr, cargv.data(), environ) == 0) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    // Output is read even if the spawn failed, in which case the files may be missing and both
    // strings come back empty.
    run.out = slurp(outPath);
    run.err = slurp(errPath);
    fs::remove(outPath);
    fs::remove(errPath);
    return run;
}

}  // namespace cw::tracing::testing
