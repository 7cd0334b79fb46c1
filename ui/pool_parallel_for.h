// A parallel loop over a Qt thread pool, in the form the look-alikes take
// (LookalikeOptions::parallelFor): the Look-alikes window and the command
// line's lookalikes spread their weaves with it.
#pragma once

#include <QThreadPool>

#include <cstddef>
#include <functional>

namespace cw {

using ParallelFor = std::function<void(std::size_t count, const std::function<void(std::size_t)>& task)>;

// A loop that calls task(i) once for every i in [0, count), spread over the
// threads of `pool` (QtConcurrent::blockingMap), and returns when all are
// done. `pool` must outlive every call of the loop.
ParallelFor poolParallelFor(QThreadPool* pool);

}  // namespace cw
