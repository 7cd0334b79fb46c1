// Finding a program that is installed or built beside the running one: the
// verdict helper, the command line's Qt half, the scenario runner's window
// program. The places looked in are directories relative to the running
// program's own directory.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace cw {

// The directory of the running program (read from /proc/self/exe); nullopt
// when the system does not tell it.
std::optional<std::filesystem::path> runningProgramDir();

// Whether `file` is a regular file (after following links) that this process
// may execute.
bool isExecutableFile(const std::filesystem::path& file);

// `dir` joined with the relative directory `place` and then `program`. In
// `place` ("" for `dir` itself, or e.g. "../libexec/cradlewise") each ".."
// takes the parent of the path so far, so the result has no ".." in it
// (e.g. "/opt/x/bin" and "../libexec/cradlewise" give
// "/opt/x/libexec/cradlewise/PROGRAM").
std::filesystem::path placeBeside(const std::filesystem::path& dir, std::string_view place, std::string_view program);

// The first of `places` (relative directories, as for placeBeside) that
// holds `program` as an executable file, seen from `dir`; nullopt when none
// does. Looks at nothing but those candidates.
std::optional<std::filesystem::path> findExecutableFrom(const std::filesystem::path& dir, std::string_view program,
                                                        std::initializer_list<std::string_view> places);

// As findExecutableFrom, seen from the running program's directory; nullopt
// also when that directory is not known.
std::optional<std::filesystem::path> findBesideProgram(std::string_view program,
                                                       std::initializer_list<std::string_view> places);

}  // namespace cw
