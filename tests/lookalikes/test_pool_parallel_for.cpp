// The look-alikes' parallel loop over a Qt thread pool: every index once,
// none for an empty loop, the work really spread over the pool's threads,
// and the loop done when it returns.
#include <gtest/gtest.h>

#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "ui/pool_parallel_for.h"

namespace cw {
namespace {

TEST(PoolParallelFor, CallsEveryIndexOnce) {
    for (const int threads : {1, 2, 4}) {
        QThreadPool pool;
        pool.setMaxThreadCount(threads);
        const ParallelFor loop = poolParallelFor(&pool);
        for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{1000}}) {
            std::vector<std::atomic<int>> calls(count);
            std::atomic<std::size_t> outside{0};
            loop(count, [&](std::size_t i) {
                if (i < count)
                    ++calls[i];
                else
                    ++outside;
            });
            // Every call has ended when the loop returns.
            for (std::size_t i = 0; i < count; ++i)
                EXPECT_EQ(calls[i].load(), 1) << threads << " threads, " << count << " calls, index " << i;
            EXPECT_EQ(outside.load(), 0u);
        }
    }
}

// Two tasks that each wait for the other to begin end only when they run at
// the same time, on two threads.
TEST(PoolParallelFor, RunsTasksAtTheSameTime) {
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    std::mutex m;
    std::condition_variable cv;
    int begun = 0;
    bool together = true;
    std::set<std::thread::id> threads;
    poolParallelFor(&pool)(2, [&](std::size_t) {
        std::unique_lock lock(m);
        threads.insert(std::this_thread::get_id());
        ++begun;
        cv.notify_all();
        if (!cv.wait_for(lock, std::chrono::seconds(30), [&] { return begun == 2; })) together = false;
    });
    EXPECT_TRUE(together);
    EXPECT_EQ(threads.size(), 2u);
}

}  // namespace
}  // namespace cw
