#pragma once
// Resampling loops spread over the cores in fixed blocks of replicates. Which replicates a block
// holds, and the random stream it draws from, depend only on the block's number, never on which
// thread runs it or when: a seeded run gives the same numbers on one core or many.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "core/analysis/progress.h"

namespace vantric {

// Replicates per block: large enough that a block's bookkeeping (a stream to seed, a progress
// update) vanishes beside its work, small enough that the cores finish together.
constexpr std::int64_t RESAMPLING_BLOCK = 256;

// Below this much work (replicates times studies) a loop stays on the calling thread: starting
// threads costs more than it saves.
constexpr std::int64_t PARALLEL_MIN_WORK = 200'000;

// The most threads a resampling loop starts; 0 means one per core. Only speed depends on it,
// never a number (tests set it to show exactly that; a front end may set it to spare cores).
inline std::atomic<int>& resampling_thread_limit() {
    static std::atomic<int> limit{0};
    return limit;
}

// How many threads a loop of `work` units may use (1 on a single core or for small loops).
inline int resampling_threads(std::int64_t work, std::int64_t blocks) {
    const int limit = resampling_thread_limit().load(std::memory_order_relaxed);
    if ((limit <= 0 && work < PARALLEL_MIN_WORK) || blocks < 2) return 1;
    const unsigned cores = limit > 0 ? static_cast<unsigned>(limit) : std::max(1u, std::thread::hardware_concurrency());
    return static_cast<int>(std::min<std::int64_t>(cores, blocks));
}

// For tests: when k > 0, the k-th thread a resampling loop tries to start fails to start, as it
// does when the system has no room for another thread's stack. 0 leaves every start alone.
inline std::atomic<int>& resampling_failing_thread_start() {
    static std::atomic<int> k{0};
    return k;
}

// Runs `body(block, first, last, worker)` for every block of `replicates`, replicates [first,
// last) of block `block`, on up to `workers` threads (the calling thread is worker 0). The calling
// thread also advances `progress` by the replicates done, so a window's progress dialog is only
// touched from its own thread. `body` must not throw; it may use per-worker state indexed by
// `worker` that the caller prepared for `workers` workers.
//
// A thread that cannot be started (no memory for its stack, a process or thread limit reached)
// is not an error: no further thread is tried, and the blocks are shared by the threads that did
// start and the calling thread, down to the calling thread alone. Blocks are taken from one
// counter, so every block runs exactly once whoever takes it, and the numbers stay the same.
template <class Body>
void run_in_blocks(std::int64_t replicates, int workers, ProgressCounter& progress, Body&& body) {
    const std::int64_t blocks = (replicates + RESAMPLING_BLOCK - 1) / RESAMPLING_BLOCK;
    std::atomic<std::int64_t> next_block{0};
    std::atomic<std::int64_t> done{0};
    const auto work = [&](int worker) {
        for (;;) {
            const std::int64_t block = next_block.fetch_add(1, std::memory_order_relaxed);
            if (block >= blocks) return;
            const std::int64_t first = block * RESAMPLING_BLOCK;
            const std::int64_t last = std::min(replicates, first + RESAMPLING_BLOCK);
            body(block, first, last, worker);
            done.fetch_add(last - first, std::memory_order_relaxed);
            if (worker == 0) progress.advance_to(done.load(std::memory_order_relaxed));
        }
    };
    std::vector<std::thread> threads;
    try {
        threads.reserve(static_cast<std::size_t>(std::max(0, workers - 1)));
        const int failing = resampling_failing_thread_start().load(std::memory_order_relaxed);
        for (int w = 1; w < workers; ++w) {
            if (w == failing) throw std::system_error(EAGAIN, std::generic_category(), "thread start");
            threads.emplace_back(work, w);
        }
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    work(0);
    for (std::thread& t : threads) t.join();
    progress.advance_to(replicates);
}

// Runs `body(task, worker)` for tasks 0 .. tasks - 1, a few long independent ones (the refits of
// a model), on up to `workers` threads of their own; `body` may keep per-worker state indexed by
// `worker` (0 .. workers - 1) and must not throw. Meanwhile the calling thread only reports: it
// calls `report(done)` whenever tasks finish, and at least every `interval`, so that a window's
// progress dialog stays alive and is touched from its own thread alone. Threads that cannot be
// started are no error: the tasks left are run by those that did, or by the calling thread alone
// (as worker 0), which then reports after each.
template <class Body, class Report>
void run_tasks(int tasks, int workers, Body&& body, Report&& report,
               std::chrono::milliseconds interval = std::chrono::milliseconds(100)) {
    std::atomic<int> next{0};
    std::mutex mutex;
    std::condition_variable changed;
    int done = 0;
    const auto work = [&](int worker) {
        for (;;) {
            const int task = next.fetch_add(1, std::memory_order_relaxed);
            if (task >= tasks) return;
            body(task, worker);
            {
                const std::lock_guard<std::mutex> lock(mutex);
                ++done;
            }
            changed.notify_one();
        }
    };
    std::vector<std::thread> threads;
    if (tasks > 1 && workers > 1) {
        try {
            threads.reserve(static_cast<std::size_t>(std::min(workers, tasks)));
            const int failing = resampling_failing_thread_start().load(std::memory_order_relaxed);
            for (int w = 0; w < std::min(workers, tasks); ++w) {
                if (w + 1 == failing) throw std::system_error(EAGAIN, std::generic_category(), "thread start");
                threads.emplace_back(work, w);
            }
        } catch (const std::system_error&) {
        } catch (const std::bad_alloc&) {
        }
    }
    if (threads.empty()) {
        for (int task = next.fetch_add(1); task < tasks; task = next.fetch_add(1)) {
            body(task, 0);
            report(task + 1);
        }
        return;
    }
    std::unique_lock<std::mutex> lock(mutex);
    int reported = -1;
    while (done < tasks) {
        changed.wait_for(lock, interval);
        const int now = done;
        lock.unlock();
        if (now != reported || now < tasks) report(now);
        reported = now;
        lock.lock();
    }
    lock.unlock();
    for (std::thread& t : threads) t.join();
}

}  // namespace vantric
