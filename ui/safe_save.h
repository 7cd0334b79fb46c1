// Saving a file from Qt code (the windows, and the command line's pictures):
// the Qt face of saveFile in core/safe_file.h, so that every file the
// program writes is saved the same way, whole or not at all.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace cw {

// Saves `data` as the file at `path` (a local path, in the user's file
// name encoding), as saveFile in core/safe_file.h does: a temporary file
// beside it, renamed into place once all of it is written; a symbolic link's
// target is replaced and the link kept; directories, devices, FIFOs,
// sockets and dangling links are refused.
//
// Expects nothing of `path` (an empty one is refused). Leaves, on success,
// the file holding exactly `data` and returns true. On failure returns false,
// leaves what was at `path` untouched and no temporary file, and, when
// `reason` is given, sets it to why (e.g. "Permission denied", "it is a
// directory, not a regular file"), without the path.
bool saveFile(const QString& path, QByteArrayView data, QString* reason = nullptr);

}  // namespace cw
