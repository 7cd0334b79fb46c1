// Whole reads and writes on a file descriptor (a pipe between processes):
// retried after a signal, and after a short read or write until all is done.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace cw::topology {

// False when the other end closed before `n` bytes came, or on an error.
inline bool readExactly(int fd, char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t r = ::read(fd, data, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        data += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

// False on an error (a closed pipe, for one).
inline bool writeAll(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

}  // namespace cw::topology
