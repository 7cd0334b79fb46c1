// Finding a program beside the running one; see beside_program.h.
#include "core/beside_program.h"

#include <unistd.h>

#include <system_error>

namespace cw {

std::optional<std::filesystem::path> runningProgramDir() {
    std::error_code ec;
    // The error_code overload reports a failure, such as /proc not being available, through ec
    // instead of throwing, so the caller gets nullopt.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return self.parent_path();
}

bool isExecutableFile(const std::filesystem::path& file) {
    std::error_code ec;
    // is_regular_file follows links and, given ec, returns false on failure instead of throwing.
    // access then checks execute permission for the process's real user and group.
    return std::filesystem::is_regular_file(file, ec) && ::access(file.c_str(), X_OK) == 0;
}

std::filesystem::path placeBeside(const std::filesystem::path& dir, std::string_view place, std::string_view program) {
    std::filesystem::path path = dir;
    // Iterating a path yields its elements. ".." drops the last element of the result built so
    // far, while "." and empty elements are skipped, so an empty place gives dir / program.
    for (const std::filesystem::path& part : std::filesystem::path(place)) {
        if (part == "..")
            path = path.parent_path();
        else if (!part.empty() && part != ".")
            path /= part;
    }
    return path / program;
}

std::optional<std::filesystem::path> findExecutableFrom(const std::filesystem::path& dir, std::string_view program,
                                                        std::initializer_list<std::string_view> places) {
    for (const std::string_view place : places) {
        std::filesystem::path candidate = placeBeside(dir, place, program);
        // Places are tried in the order given, so an earlier place wins. A candidate that exists
        // but is not executable is passed over and the search goes on.
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> findBesideProgram(std::string_view program,
                                                       std::initializer_list<std::string_view> places) {
    const std::optional<std::filesystem::path> dir = runningProgramDir();
    if (!dir) return std::nullopt;
    return findExecutableFrom(*dir, program, places);
}

}  // namespace cw
