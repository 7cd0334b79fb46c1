// Saving a file whole or not at all: every file the program writes (pictures,
// collections, tracings) goes through saveFile, which writes a temporary file
// beside the one it replaces and moves it into place only once all of it is
// written and on the disk. A failed save leaves what was there as it was.
// Standard library and POSIX only, so that tracing/ and the command line can
// use it as well as the Qt windows.
#pragma once

#include <string>
#include <string_view>

namespace cw {

// Saves `data` as the file at `path`.
//
// Expects `path` to name a regular file, a symbolic link to one (its target
// is replaced and the link kept), or nothing yet in an existing directory.
// Refuses, touching nothing, a path that names a directory, a device, a
// FIFO or a socket, a symbolic link to one of these, and a link whose
// target does not exist.
//
// Writes a temporary file in the target's directory, checks every write,
// flushes it to the disk, gives it the replaced file's permissions (a new
// file: 0666 less the umask) and its owner where the system allows, and
// only then renames it over the target.
//
// Leaves, on success, the target holding exactly `data` and returns true.
// On failure returns false with `reason` saying why, in words and the
// system's own (e.g. "Permission denied"), without the path itself unless
// a link led elsewhere; the target and the link are as they were and the
// temporary file is gone.
bool saveFile(const std::string& path, std::string_view data, std::string& reason);

}  // namespace cw
