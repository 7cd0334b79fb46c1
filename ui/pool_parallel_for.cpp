// A parallel loop over a Qt thread pool; see pool_parallel_for.h.
#include "ui/pool_parallel_for.h"

#include <QtConcurrent/QtConcurrentMap>

#include <numeric>
#include <vector>

namespace cw {

ParallelFor poolParallelFor(QThreadPool* pool) {
    return [pool](std::size_t count, const std::function<void(std::size_t)>& task) {
        std::vector<std::size_t> index(count);
        std::iota(index.begin(), index.end(), std::size_t{0});
        QtConcurrent::blockingMap(pool, index, [&task](std::size_t i) { task(i); });
    };
}

}  // namespace cw
